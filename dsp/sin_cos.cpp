#include "dsp/sin_cos.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>

namespace zerbin {

void sin_cos_libm(const double* angle, double* sin_out, double* cos_out, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    // One value for both calls (not two reads that the stores might
    // alias), so the compiler makes them the one call of sincos.
    const double a = angle[j];
    sin_out[j] = std::sin(a);
    cos_out[j] = std::cos(a);
  }
}

namespace {

// The angles a kernel left in doubt, from the library: first their places
// (without a branch for each angle, which would be mispredicted at random),
// then the library for each.
void fill_in_from_library(const double* angle, double* sin_out, double* cos_out,
                          std::int32_t count) {
  constexpr std::int32_t kPart = 256;
  std::array<std::int32_t, kPart> doubtful;
  for (std::int32_t start = 0; start < count; start += kPart) {
    const std::int32_t end = std::min(count, start + kPart);
    std::int32_t n = 0;
    for (std::int32_t j = start; j < end; ++j) {
      doubtful[n] = j;
      n += std::isnan(sin_out[j]) ? 1 : 0;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t j = doubtful[i];
      sin_cos_libm(angle + j, sin_out + j, cos_out + j, 1);
    }
  }
}

}  // namespace

void sin_cos_avx2(const double* angle, double* sin_out, double* cos_out, std::int32_t count) {
  sin_cos_avx2_where_sure(angle, sin_out, cos_out, count);
  fill_in_from_library(angle, sin_out, cos_out, count);
}

void sin_cos_avx512(const double* angle, double* sin_out, double* cos_out, std::int32_t count) {
  sin_cos_avx512_where_sure(angle, sin_out, cos_out, count);
  fill_in_from_library(angle, sin_out, cos_out, count);
}

namespace {

// Double-double arithmetic: a value as an unevaluated sum hi + lo with
// |lo| <= half a unit in the last place of hi, about 106 bits.
struct DoubleDouble {
  double hi, lo;
};

DoubleDouble quick_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);
  const DoubleDouble t = two_sum(a.lo, b.lo);
  DoubleDouble u = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(u.hi, u.lo + t.lo);
}

DoubleDouble times(DoubleDouble a, double b) {
  const double p = a.hi * b;
  const double e = std::fma(a.hi, b, -p);
  return quick_two_sum(p, e + a.lo * b);
}

DoubleDouble divided_by(DoubleDouble a, double b) {
  const double q = a.hi / b;
  const double p = q * b;
  const double e = std::fma(q, b, -p);
  const double r = (((a.hi - p) - e) + a.lo) / b;
  return quick_two_sum(q, r);
}

// sin x (odd = 1) or cos x (odd = 0) by its Taylor series. x = k/256 with
// k < 2^11, so x*x is exact; the terms stay below 2^7 for x up to 6.3,
// which leaves the sum good to about 2^-98 where the value is smallest.
DoubleDouble taylor(double x, int odd) {
  const double x2 = x * x;
  DoubleDouble term{odd ? x : 1.0, 0.0};
  DoubleDouble sum = term;
  for (int n = odd; std::abs(term.hi) > 0x1p-112; n += 2) {
    term = divided_by(times(term, -x2), static_cast<double>((n + 1) * (n + 2)));
    sum = add(sum, term);
  }
  return sum;
}

using Table = std::array<SinCosEntry, kSinCosEntries>;

Table build_table() {
  Table table{};
  for (std::int32_t k = 0; k < kSinCosEntries; ++k) {
    const double x = k / kSinCosStepsPerRadian;
    const DoubleDouble s = taylor(x, 1), c = taylor(x, 0);
    table[k] = {s.hi, s.lo, c.hi, c.lo};
  }
  return table;
}

// Angles at which the C library's plain x86-64 variant of sin (which
// glibc picks on a processor without FMA and AVX2, or when told to) rounds
// the other way from its variant for FMA processors, the one the kernels
// agree with everywhere (tools/sin_cos_check).
constexpr double kVariantsDiffer[] = {
    0x1.0409d0229da37p-3, 0x1.7b00b9d699b91p-3, 0x1.02217ef220d9dp-2, 0x1.62f37a0cddd4dp+0,
    0x1.b2ceabd923729p+0, 0x1.c18a6b82cbc7ep+0, 0x1.71c7e6340642cp+1, 0x1.7a6ed4f609cbp+1,
    0x1.a268393d6a166p+1, 0x1.a9ccaa7e00d6fp+1, 0x1.b26dc888cc077p+1, 0x1.2176dfaeb8812p+2,
    0x1.35bae18fa65ecp+2, 0x1.396a899576db3p+2, 0x1.3dc045252e642p+2, 0x1.86421a62f1c74p+2,
};

// The kernel against the C library this program runs with: on angles all
// over the oscillator's range, around the zeros and the ones, and where
// the library's two variants differ, so that a kernel is not taken
// together with a library whose sine rounds otherwise.
bool agrees_with_library(SinCosFunction kernel) {
  constexpr std::int32_t kSpread = 4096;
  constexpr std::int32_t kCount = kSpread + std::size(kVariantsDiffer);
  std::array<double, kCount> angle{}, s{}, c{}, ls{}, lc{};
  for (std::int32_t j = 0; j < kSpread; ++j) {
    const double spread = 6.28 * j / kSpread;
    const double nudge = std::ldexp(static_cast<double>(j % 7) - 3.0, -40);
    angle[j] = j % 2 ? spread : std::abs(1.5707963267948966 * (j % 5) + nudge);
  }
  std::copy(std::begin(kVariantsDiffer), std::end(kVariantsDiffer), angle.begin() + kSpread);
  kernel(angle.data(), s.data(), c.data(), kCount);
  sin_cos_libm(angle.data(), ls.data(), lc.data(), kCount);
  for (std::int32_t j = 0; j < kCount; ++j) {
    if (std::bit_cast<std::uint64_t>(s[j]) != std::bit_cast<std::uint64_t>(ls[j]) ||
        std::bit_cast<std::uint64_t>(c[j]) != std::bit_cast<std::uint64_t>(lc[j])) {
      return false;
    }
  }
  return true;
}

bool has_fma() { return __builtin_cpu_supports("fma"); }

}  // namespace

const SinCosEntry* sin_cos_table() {
  static const Table table = build_table();
  return table.data();
}

SinCosFunction sin_cos_for(SimdLevel level) {
  switch (level) {
    case SimdLevel::kSse2:
      return sin_cos_libm;
    case SimdLevel::kAvx2: {
      static const bool usable = has_fma() && agrees_with_library(sin_cos_avx2);
      return usable ? sin_cos_avx2 : sin_cos_libm;
    }
    case SimdLevel::kAvx512: {
      static const bool usable = has_fma() && agrees_with_library(sin_cos_avx512);
      return usable ? sin_cos_avx512 : sin_cos_libm;
    }
  }
  return sin_cos_libm;
}

}  // namespace zerbin

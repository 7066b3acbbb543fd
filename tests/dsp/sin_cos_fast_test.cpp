// The carrier modes' sin/cos (sin_cos_fast) against long double sinl and
// cosl: within 2e-11 over the oscillator's angles, with the right signs
// on each side of every quadrant's edge; the plain and the AVX2 build, and
// an angle alone or among others, give the same bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/sin_cos_fast.h"
#include "receiver/nco.h"

namespace zerbin {
namespace {

constexpr double kTolerance = 2e-11;

// Angles a kernel is likely to slip on: next to every multiple of pi/4
// (where the reduction changes quadrant or the series is at its edge),
// the oscillator's whole range in fine steps, and random ones.
std::vector<double> test_angles() {
  std::vector<double> a;
  for (int k = 0; k <= 8; ++k) {
    const double edge = k * std::numbers::pi / 4.0;
    for (double d : {-1e-9, -1e-15, 0.0, 1e-15, 1e-9}) a.push_back(edge + d);
    a.push_back(std::nextafter(edge, -1.0));
    a.push_back(std::nextafter(edge, 10.0));
  }
  for (std::uint32_t phase = 0; phase < 0xFFFF0000u; phase += 0x10001u) {
    a.push_back(nco_angle_of(phase));
  }
  a.push_back(nco_angle_of(0xFFFFFFFFu));
  std::mt19937_64 random(24);
  std::uniform_real_distribution<double> any(-8.0, 8.0);
  for (int k = 0; k < 10000; ++k) a.push_back(any(random));
  return a;
}

TEST(SinCosFast, CloseToTheLongDoubleValues) {
  const std::vector<double> a = test_angles();
  std::vector<double> s(a.size()), c(a.size());
  sin_cos_fast_sse2(a.data(), s.data(), c.data(), static_cast<std::int32_t>(a.size()));
  for (std::size_t k = 0; k < a.size(); ++k) {
    const long double x = a[k];
    const double es = std::fabs(static_cast<double>(s[k] - sinl(x)));
    const double ec = std::fabs(static_cast<double>(c[k] - cosl(x)));
    ASSERT_LE(es, kTolerance) << "sin of " << a[k];
    ASSERT_LE(ec, kTolerance) << "cos of " << a[k];
  }
}

TEST(SinCosFast, EveryBuildAndEveryCountGiveTheSameBits) {
  const std::vector<double> a = test_angles();
  const auto n = static_cast<std::int32_t>(a.size());
  std::vector<double> s(a.size()), c(a.size());
  sin_cos_fast_sse2(a.data(), s.data(), c.data(), n);
  std::vector<SinCosFunction> builds = {sin_cos_fast_sse2, sin_cos_fast_for(simd_level_best())};
  for (SinCosFunction f : builds) {
    // Counts that fill a register, leave one to three over, or are one.
    for (std::int32_t step : {1, 2, 3, 4, 5, 7, 1024}) {
      std::vector<double> s2(a.size()), c2(a.size());
      for (std::int32_t k = 0; k < n; k += step) {
        f(a.data() + k, s2.data() + k, c2.data() + k, std::min(step, n - k));
      }
      ASSERT_EQ(std::memcmp(s.data(), s2.data(), sizeof(double) * a.size()), 0) << step;
      ASSERT_EQ(std::memcmp(c.data(), c2.data(), sizeof(double) * a.size()), 0) << step;
    }
  }
}

}  // namespace
}  // namespace zerbin

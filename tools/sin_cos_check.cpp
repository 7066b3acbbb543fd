// sin_cos_check: the oscillator's fast sines and cosines against the C
// library, on every phase 0 .. 4294967295 (or a part of them). Prints each
// phase whose bits differ, the share of angles the kernel left to the
// library, and its progress. Exit status 0 when every value is the same, or
// when the program would not take the kernel with this library anyway (its
// own check at start-up turns it down).
//
// The C library picks its sin and cos for the processor when it loads; to
// check the variant a processor without fused multiply-add would get, run
// it with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA (scripts/check-sin-cos
// runs both).

#include <array>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "dsp/sin_cos.h"
#include "platform/cli/command_line.h"
#include "platform/cli/program_exit.h"
#include "receiver/nco.h"

namespace {

constexpr const char* kProgram = "sin_cos_check";
constexpr std::int32_t kChunk = 4096;

// A phase, or any other count up to 2^32 - 1.
bool parse_phase(const std::string& text, std::uint64_t& phase) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || value > 0xffffffffull) return false;
  phase = value;
  return true;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

int main(int argc, char** argv) {
  zerbin::cli::CommandLine line({kProgram, "[OPTION]...",
                                 "Checks the fast sin/cos kernel against the C library on every "
                                 "oscillator phase from FIRST to LAST."});
  line.option({"k", "kernel", "KERNEL", "avx2 or avx512", "the processor's widest"});
  line.option({"", "first", "FIRST", "the first phase", "0"});
  line.option({"", "last", "LAST", "the last phase", "4294967295"});
  line.option({"", "show", "N", "how many differing phases to print", "20"});
  if (const int status = line.parse(argc, argv); status != zerbin::cli::CommandLine::kRun) {
    return status;
  }
  zerbin::SimdLevel level = zerbin::simd_level_best();
  if (const auto k = line.value("kernel")) {
    if (*k == "avx2") level = zerbin::SimdLevel::kAvx2;
    else if (*k == "avx512") level = zerbin::SimdLevel::kAvx512;
    else return line.usage_error("unknown kernel '" + *k + "' (avx2 or avx512)");
  }
  if (level == zerbin::SimdLevel::kSse2 || !zerbin::simd_level_supported(level) ||
      !__builtin_cpu_supports("fma")) {
    return zerbin::cli::fail(kProgram, std::string("this processor cannot run the ") +
                                           zerbin::simd_level_name(level) + " kernel");
  }
  std::uint64_t first = 0, last = 0xffffffffull;
  if (const auto v = line.value("first"); v && !parse_phase(*v, first)) {
    return line.usage_error("FIRST must be a phase 0 .. 4294967295");
  }
  if (const auto v = line.value("last"); v && !parse_phase(*v, last)) {
    return line.usage_error("LAST must be a phase 0 .. 4294967295");
  }
  if (last < first) return line.usage_error("LAST is before FIRST");
  std::uint64_t shown = 20;
  if (const auto v = line.value("show"); v && !parse_phase(*v, shown)) {
    return line.usage_error("N must be a count 0 .. 4294967295");
  }

  const auto where_sure = level == zerbin::SimdLevel::kAvx512 ? zerbin::sin_cos_avx512_where_sure
                                                             : zerbin::sin_cos_avx2_where_sure;
  const zerbin::SinCosFunction kernel = level == zerbin::SimdLevel::kAvx512
                                            ? zerbin::sin_cos_avx512
                                            : zerbin::sin_cos_avx2;
  std::printf("%s kernel, phases %" PRIu64 " .. %" PRIu64 "\n", zerbin::simd_level_name(level),
              first, last);

  std::array<double, kChunk> angle{}, s{}, c{}, ls{}, lc{};
  std::uint64_t checked = 0, in_doubt = 0, mismatches = 0;
  const std::uint64_t total = last - first + 1;
  std::uint64_t next_report = total / 16;
  for (std::uint64_t phase = first; phase <= last;) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::uint64_t>(kChunk, last - phase + 1));
    for (std::int32_t j = 0; j < n; ++j) {
      angle[j] = zerbin::nco_angle_of(static_cast<std::uint32_t>(phase + j));
    }
    where_sure(angle.data(), s.data(), c.data(), n);
    for (std::int32_t j = 0; j < n; ++j) in_doubt += std::isnan(s[j]);
    kernel(angle.data(), s.data(), c.data(), n);
    zerbin::sin_cos_libm(angle.data(), ls.data(), lc.data(), n);
    for (std::int32_t j = 0; j < n; ++j) {
      if (bits(s[j]) == bits(ls[j]) && bits(c[j]) == bits(lc[j])) continue;
      if (++mismatches <= shown) {
        std::printf("phase %" PRIu64 " angle %a: sin %a (library %a), cos %a (library %a)\n",
                    phase + j, angle[j], s[j], ls[j], c[j], lc[j]);
      }
    }
    phase += n;
    checked += n;
    if (checked >= next_report && checked < total) {
      std::printf("%3.0f %% checked, %" PRIu64 " differ\n", 100.0 * checked / total, mismatches);
      std::fflush(stdout);
      next_report += total / 16;
    }
  }
  std::printf("%" PRIu64 " phases checked, %" PRIu64 " differ; %.3f %% left to the library\n",
              checked, mismatches, 100.0 * in_doubt / checked);
  const bool taken = zerbin::sin_cos_for(level) == kernel;
  std::printf("with this library the program takes %s\n", taken ? "the kernel" : "the library itself");
  return mismatches == 0 || !taken ? 0 : 1;
}

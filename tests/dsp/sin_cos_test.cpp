// The sines and cosines the block path takes (sin_cos_for) against the C
// library: every value the same to the bit, on the oscillator's angles and
// on the angles where a kernel is most likely to slip (next to the zeros
// and the ones of sin and cos, on and halfway between the table's steps,
// outside the table), for every count of angles a register does or does
// not fill. CTest runs them once more with the library's plain variant.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/sin_cos.h"
#include "receiver/nco.h"

namespace zerbin {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Kernel {
  const char* name;
  SimdLevel level;
  SinCosFunction function;
  SinCosFunction where_sure;
};

const Kernel kKernels[] = {
    {"avx2", SimdLevel::kAvx2, sin_cos_avx2, sin_cos_avx2_where_sure},
    {"avx512", SimdLevel::kAvx512, sin_cos_avx512, sin_cos_avx512_where_sure},
};

void PrintTo(const Kernel& k, std::ostream* os) { *os << k.name; }

bool runs_here(const Kernel& k) {
  return simd_level_supported(k.level) && __builtin_cpu_supports("fma");
}

// The angles of every stride-th oscillator phase, an odd stride so that
// the low bits of the phase vary too.
std::vector<double> oscillator_angles(std::uint32_t stride) {
  std::vector<double> angles;
  for (std::uint64_t phase = 0; phase <= 0xffffffffu; phase += stride) {
    angles.push_back(nco_angle_of(static_cast<std::uint32_t>(phase)));
  }
  angles.push_back(nco_angle_of(0xffffffffu));
  return angles;
}

// The oscillator's angles next to each place where sin or cos is 0 or +-1,
// and next to 0 and to the end of the range.
std::vector<double> angles_near_zeros_and_ones() {
  std::vector<double> angles;
  for (int quarter = 0; quarter <= 4; ++quarter) {
    const double centre = std::round(quarter * (std::numbers::pi / 2) / kNcoTurn * kNcoPhaseRange);
    for (std::int64_t d = -2000; d <= 2000; ++d) {
      const std::int64_t phase = static_cast<std::int64_t>(centre) + d;
      if (phase >= 0 && phase <= 0xffffffff) {
        angles.push_back(nco_angle_of(static_cast<std::uint32_t>(phase)));
      }
    }
  }
  return angles;
}

// Every table step, a few units in the last place either side of it, and
// the points halfway between steps, where the step chosen rounds to even.
std::vector<double> angles_at_table_steps() {
  std::vector<double> angles;
  for (std::int32_t k = 0; k < kSinCosEntries - 1; ++k) {
    const double step = k / kSinCosStepsPerRadian;
    const double half = (k + 0.5) / kSinCosStepsPerRadian;
    for (double a : {step, half}) {
      angles.push_back(a);
      double up = a, down = a;
      for (int n = 0; n < 3; ++n) {
        up = std::nextafter(up, 10.0);
        down = std::nextafter(down, -10.0);
        angles.push_back(up);
        if (down >= 0.0) angles.push_back(down);
      }
    }
  }
  return angles;
}

// Angles the table does not cover: the library answers for them.
std::vector<double> angles_outside_the_table() {
  const double inf = std::numeric_limits<double>::infinity();
  return {-1e-300, -0.5, -6.28, 6.3, 7.0, 100.0, 1e6, 1e300, 0x1p51, 0x1p53,
          inf,     -inf, std::numeric_limits<double>::quiet_NaN(), -0.0};
}

void expect_same_as_library(const Kernel& kernel, const std::vector<double>& angles) {
  const auto n = static_cast<std::int32_t>(angles.size());
  std::vector<double> s(angles.size()), c(angles.size()), ls(angles.size()), lc(angles.size());
  sin_cos_for(kernel.level)(angles.data(), s.data(), c.data(), n);
  sin_cos_libm(angles.data(), ls.data(), lc.data(), n);
  int reported = 0;
  for (std::int32_t j = 0; j < n && reported < 10; ++j) {
    if (same_bits(s[j], ls[j]) && same_bits(c[j], lc[j])) continue;
    ++reported;
    ADD_FAILURE() << kernel.name << " angle " << std::hexfloat << angles[j] << ": sin " << s[j]
                  << " (library " << ls[j] << "), cos " << c[j] << " (library " << lc[j] << ")";
  }
}

struct AngleSet {
  const char* name;
  std::vector<double> (*angles)();
};

const AngleSet kAngleSets[] = {
    {"EveryOscillatorPhaseWithStride4093",
     [] { return oscillator_angles(4093); }},
    {"NearTheZerosAndOnes", angles_near_zeros_and_ones},
    {"AtAndHalfwayBetweenTableSteps", angles_at_table_steps},
    {"OutsideTheTable", angles_outside_the_table},
};

void PrintTo(const AngleSet& set, std::ostream* os) { *os << set.name; }

class SinCosKernelTest : public ::testing::TestWithParam<std::tuple<Kernel, AngleSet>> {};

TEST_P(SinCosKernelTest, SameBitsAsTheLibrary) {
  const auto& [kernel, set] = GetParam();
  if (!runs_here(kernel)) GTEST_SKIP() << "this processor has no " << kernel.name;
  expect_same_as_library(kernel, set.angles());
}

INSTANTIATE_TEST_SUITE_P(Table, SinCosKernelTest,
                         ::testing::Combine(::testing::ValuesIn(kKernels),
                                            ::testing::ValuesIn(kAngleSets)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// Counts that fill no register, some registers, and some and a part; the
// values past the count are left alone.
TEST(SinCosKernelCounts, EveryCountGivesTheLibrarysValuesAndWritesNoFurther) {
  const std::vector<double> all = oscillator_angles(1'048'573);
  for (const Kernel& kernel : kKernels) {
    if (!runs_here(kernel)) continue;
    for (std::int32_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 17, 1023, 1024}) {
      SCOPED_TRACE(std::string(kernel.name) + " count " + std::to_string(n));
      std::vector<double> angles(all.begin(), all.begin() + n);
      std::vector<double> s(n + 8, -7.0), c(n + 8, -7.0), ls(n), lc(n);
      sin_cos_for(kernel.level)(angles.data(), s.data(), c.data(), n);
      sin_cos_libm(angles.data(), ls.data(), lc.data(), n);
      for (std::int32_t j = 0; j < n; ++j) {
        ASSERT_TRUE(same_bits(s[j], ls[j]) && same_bits(c[j], lc[j])) << "angle " << j;
      }
      for (std::int32_t j = n; j < n + 8; ++j) ASSERT_EQ(s[j], -7.0) << "written past the count";
      for (std::int32_t j = n; j < n + 8; ++j) ASSERT_EQ(c[j], -7.0) << "written past the count";
    }
  }
}

// A kernel that asked the library for every angle would pass the tests
// above; the oscillator's angles are mostly its own work.
TEST(SinCosKernelShare, TheKernelItselfGivesMostValues) {
  const std::vector<double> angles = oscillator_angles(65'537);
  const auto n = static_cast<std::int32_t>(angles.size());
  for (const Kernel& kernel : kKernels) {
    if (!runs_here(kernel)) continue;
    std::vector<double> s(angles.size()), c(angles.size());
    kernel.where_sure(angles.data(), s.data(), c.data(), n);
    std::int32_t left = 0;
    for (std::int32_t j = 0; j < n; ++j) left += std::isnan(s[j]);
    EXPECT_LT(left, n / 10) << kernel.name << " left " << left << " of " << n << " angles";
  }
}

// The library's variant for FMA processors rounds sin at this angle to the
// nearest double, as the kernels do; its plain variant does not.
constexpr double kVariantsDifferAt = 0x1.0409d0229da37p-3;
constexpr double kSineThere = 0x1.035715f3d17f5p-3;  // by mpmath, to 300 bits

constexpr const char* kExpectPlainVariant = "ZERBIN_EXPECT_PLAIN_SINE";

// A level this processor runs takes its kernel, where the library in use
// is the variant the kernels agree with; otherwise, and on the plain level,
// the library itself.
TEST(SinCosChoice, TheKernelWithTheLibrarysFmaVariantAndTheLibraryOtherwise) {
  EXPECT_EQ(sin_cos_for(SimdLevel::kSse2), &sin_cos_libm);
  volatile double at = kVariantsDifferAt;  // asked at run time, not folded by the compiler
  const bool fma_variant = same_bits(std::sin(at), kSineThere);
  // Started by the test below: glibc must have given its plain variant.
  if (std::getenv(kExpectPlainVariant) != nullptr) EXPECT_FALSE(fma_variant);
  for (const Kernel& kernel : kKernels) {
    if (!simd_level_supported(kernel.level)) continue;
    const SinCosFunction expected = runs_here(kernel) && fma_variant ? kernel.function : sin_cos_libm;
    EXPECT_EQ(sin_cos_for(kernel.level), expected)
        << kernel.name << (fma_variant ? " with" : " without") << " the library's FMA variant";
  }
}

// The choice once more in a child process to which glibc gives its plain
// variant of sin and cos, as a processor without FMA gets: the kernels'
// check against the library must turn them down there. The test program
// sees to that itself, wherever it runs.
TEST(SinCosChoice, TheLibrarysPlainVariantTurnsTheKernelsDown) {
  if (std::getenv(kExpectPlainVariant) != nullptr) GTEST_SKIP() << "the child itself";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("GLIBC_TUNABLES", "glibc.cpu.hwcaps=-AVX2,-FMA", 1);
    setenv(kExpectPlainVariant, "1", 1);
    execl("/proc/self/exe", "sin_cos_tests",
          "--gtest_filter=SinCosChoice.TheKernelWithTheLibrarysFmaVariantAndTheLibraryOtherwise",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the choice under the plain variant failed (output above)";
}

}  // namespace
}  // namespace zerbin

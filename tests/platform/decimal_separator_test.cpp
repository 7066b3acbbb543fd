#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/numtext/numtext.h"

namespace zerbin {
namespace {

// Built once per locale, each with its own suite name so that the test
// runner can tell them apart; the locale comes from LC_ALL as the runner
// sets it.
#ifndef LOCALE_SUITE
#define LOCALE_SUITE DecimalSeparator
#endif

std::string expected_separator() {
  const char* locale = std::getenv("LC_ALL");
  const std::string name = locale ? locale : "";
  if (name == "de_DE.UTF-8" || name == "fr_FR.UTF-8") return ",";
  if (name == "en_US.UTF-8" || name == "C") return ".";
  return "";
}

TEST(LOCALE_SUITE, FollowsTheLocale) {
  const std::string expected = expected_separator();
  ASSERT_FALSE(expected.empty()) << "run with LC_ALL set to a locale listed above";
  EXPECT_EQ(decimal_separator(), expected);
}

TEST(LOCALE_SUITE, TextWrittenUnderTheLocaleReadsBack) {
  const std::string separator = decimal_separator();
  EXPECT_EQ(FloatToStr(1.25, separator), "1" + separator + "25");
  EXPECT_EQ(StrToFloat(FloatToStr(0.9876, separator), separator), 0.9876);
}

}  // namespace
}  // namespace zerbin

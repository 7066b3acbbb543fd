// The zerbin program's command line, answered before any window opens.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct ProgramRun {
  int status;
  std::string output;  // standard output and standard error
};

ProgramRun run_zerbin(const std::string& args, const std::string& prefix = "",
                      const std::string& redirect = " 2>&1") {
  // No display at all: the answers must not need one.
  const std::string command = prefix + "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(ZERBIN_PROGRAM) + " " + args + redirect;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct CliCase {
  const char* name;
  const char* args;
  int status;
  const char* says;
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class ZerbinCommandLine : public ::testing::TestWithParam<CliCase> {};

TEST_P(ZerbinCommandLine, AnswersWithoutADisplay) {
  const ProgramRun run = run_zerbin(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status) << run.output;
  EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZerbinCommandLine,
    ::testing::Values(
        CliCase{"help", "--help", 0, "--iq-file FILE"},
        CliCase{"unknown_option", "--bogus", 2, "unknown option '--bogus'"},
        CliCase{"record_without_file", "--record", 2, "--record needs a value"},
        CliCase{"iq_file_without_file", "--iq-file", 2, "--iq-file needs a value"},
        CliCase{"record_into_missing_folder", "--record /nonexistent/heard.wav", 1,
                "/nonexistent/heard.wav"},
        CliCase{"record_short_form", "-r /nonexistent/heard.wav", 1, "/nonexistent/heard.wav"},
        CliCase{"record_with_equals", "--record=/nonexistent/heard.wav", 1,
                "/nonexistent/heard.wav"},
        CliCase{"help_short", "-h", 0, "-i, --iq-file FILE"},
        CliCase{"help_lists_defaults", "--help", 0, "(default: the sound card)"},
        CliCase{"version", "--version", 0, "zerbin 0."},
        CliCase{"version_short", "-V", 0, "GPL-3.0-or-later"},
        CliCase{"unknown_with_value", "--bogus=3", 2, "unknown option '--bogus'"},
        CliCase{"unknown_short", "-x", 2, "unknown option '-x'"},
        CliCase{"stray_argument", "rec.wav", 2, "unexpected argument 'rec.wav'"},
        CliCase{"iq_file_from_stdin", "--iq-file -", 2, "cannot read standard input"},
        CliCase{"qt_option_without_value", "-platform", 2, "-platform needs a value"},
        // Qt's own options are let through; the unknown one is still named.
        CliCase{"qt_option_and_unknown", "-platform offscreen --bogus", 2,
                "unknown option '--bogus'"},
        CliCase{"qt_option_then_help", "-style fusion --help", 0, "usage: zerbin"},
        // The value reaches Qt, which names the platform it cannot find.
        CliCase{"qt_platform_reaches_qt", "-platform no-such-platform", 134, "no-such-platform"},
        CliCase{"qt_platform_two_dashes", "--platform=no-such-platform", 134,
                "no-such-platform"}),
    [](const auto& info) { return std::string(info.param.name); });

// With Qt's own option the window starts (and runs until it is stopped)
// where no display is set at all.
TEST(ZerbinQtOptions, PlatformOffscreenStartsTheWindow) {
  const ProgramRun run = run_zerbin("-platform offscreen", "timeout 3 ");
  EXPECT_EQ(run.status, 124) << run.output;  // still running when timeout stopped it
  EXPECT_EQ(run.output.find("usage"), std::string::npos) << run.output;
}

// A WAV recording cannot go to a pipe or a device; standard output must be
// a file. Said before any window opens.
TEST(ZerbinRecordToStdout, RefusesWhatIsNotAFile) {
  const ProgramRun run = run_zerbin("--record -", "", " 2>&1 >/dev/full");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("standard output is not a file"), std::string::npos) << run.output;
}

}  // namespace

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

ProgramRun run_zerbin(const std::string& args) {
  // No display at all: the answers must not need one.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(ZERBIN_PROGRAM) + " " + args + " 2>&1";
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
        CliCase{"record_without_file", "--record", 2, "--record needs a file name"},
        CliCase{"iq_file_without_file", "--iq-file", 2, "--iq-file needs a file name"},
        CliCase{"record_into_missing_folder", "--record /nonexistent/heard.wav", 1,
                "/nonexistent/heard.wav"},
        CliCase{"help_names_devices", "--help", 0, "--input DEVICE"},
        CliCase{"input_without_device", "--input", 2, "--input needs a device name"},
        CliCase{"output_without_device", "--output", 2, "--output needs a device name"},
        CliCase{"record_iq_without_file", "--record-iq", 2, "--record-iq needs a file name"},
        CliCase{"record_iq_into_missing_folder", "--record-iq /nonexistent/iq.wav", 1,
                "/nonexistent/iq.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The zerbin program's command line, answered before any window opens.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
                "no-such-platform"},
        CliCase{"help_names_devices", "--help", 0, "--input DEVICE"},
        CliCase{"input_without_device", "--input", 2, "--input needs a value"},
        CliCase{"output_without_device", "--output", 2, "--output needs a value"},
        CliCase{"record_iq_without_file", "--record-iq", 2, "--record-iq needs a value"},
        CliCase{"record_iq_into_missing_folder", "--record-iq /nonexistent/iq.wav", 1,
                "/nonexistent/iq.wav"}),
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

// ---------------------------------------------------------------------------
// Files named on the command line, in a folder of their own. Without a
// display the program stops where the window would open (Qt aborts): what
// it did to the files before that is what these tests see.

class ZerbinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zerbin-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  ProgramRun run_here(const std::string& args) const {
    return run_zerbin(args, "cd '" + folder_.string() + "' && ");
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
};

// A recording (any bytes: the program refuses before it reads them).
const std::string kRecording = "RIFF....WAVE" + std::string(4000, '\x11');

struct ClashCase {
  const char* name;
  const char* args;
  const char* says;
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

class ZerbinOutputIsInput : public ::testing::WithParamInterface<ClashCase>, public ZerbinFiles {};

TEST_P(ZerbinOutputIsInput, IsRefusedAndTheRecordingKeptWhole) {
  write("same.wav", kRecording);
  std::filesystem::create_symlink("same.wav", path("link.wav"));
  std::filesystem::create_hard_link(path("same.wav"), path("hard.wav"));
  // A SigMF recording whose samples are our own WAV file.
  write("rec.sigmf-meta",
        "{\"global\": {\"core:datatype\": \"ci16_le\", \"core:sample_rate\": 32000, "
        "\"core:version\": \"1.0.0\", \"core:dataset\": \"same.wav\"}, "
        "\"captures\": [{\"core:sample_start\": 0}], \"annotations\": []}");
  const std::string meta_before = read("rec.sigmf-meta");

  const ProgramRun run = run_here(GetParam().args);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
  EXPECT_EQ(read("same.wav"), kRecording);
  EXPECT_EQ(read("rec.sigmf-meta"), meta_before);
  EXPECT_FALSE(std::filesystem::exists(path("new.wav")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZerbinOutputIsInput,
    ::testing::Values(
        ClashCase{"record_iq", "--iq-file same.wav --record-iq same.wav",
                  "'same.wav' is both the input (--iq-file) and the output (--record-iq)"},
        ClashCase{"record", "--iq-file same.wav --record same.wav",
                  "'same.wav' is both the input (--iq-file) and the output (--record)"},
        ClashCase{"other_spelling", "--iq-file same.wav --record ./same.wav", "is both the input"},
        ClashCase{"symbolic_link", "--iq-file same.wav --record-iq link.wav", "is both the input"},
        ClashCase{"hard_link", "--iq-file hard.wav --record same.wav", "is both the input"},
        ClashCase{"sigmf_samples", "--iq-file rec.sigmf-meta --record-iq same.wav",
                  "'same.wav' is both the input"},
        ClashCase{"sigmf_metadata", "--iq-file rec.sigmf-meta --record-iq rec.wav",
                  "'rec.sigmf-meta' is both the input"},
        ClashCase{"two_recordings_one_file", "--record new.wav --record-iq ./new.wav",
                  "--record and --record-iq write the same file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the I/Q recording can be written is found out before the window
// opens, without changing the file: it is emptied only when the recording
// starts, and a file made to find out is gone again.
TEST_F(ZerbinFiles, WriteCheckLeavesFilesAsTheyWere) {
  write("old.wav", kRecording);
  const ProgramRun existing = run_here("--record-iq old.wav");
  EXPECT_NE(existing.status, 0) << existing.output;  // no display
  EXPECT_EQ(read("old.wav"), kRecording);

  const ProgramRun fresh = run_here("--record-iq new.wav");
  EXPECT_NE(fresh.status, 0) << fresh.output;
  EXPECT_FALSE(std::filesystem::exists(path("new.wav")));
}

// File names are bytes: one that is not UTF-8 reaches the system as given.
TEST_F(ZerbinFiles, FileNameThatIsNotUtf8IsKeptByteForByte) {
  const std::string name = "caf\xe9 \xff\xfe.wav";
  const ProgramRun run = run_here("--record '" + name + "'");
  EXPECT_NE(run.status, 0) << run.output;  // no display: stops after making the file
  EXPECT_TRUE(std::filesystem::exists(path(name))) << run.output;
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace

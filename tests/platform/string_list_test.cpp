#include "platform/strings/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/errors/app_error.h"
#include "platform/strings/atomic_file.h"

namespace zerbin {
namespace {

namespace fs = std::filesystem;

// Every test works in a fresh folder of its own, which is also the working
// directory, so file names are given as the program gives them.
class StringListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zerbin-strings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_dir_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_dir_);
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  static void write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
  }
  static std::string read_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // What the folder holds: a failed save must not leave a temporary behind.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string save_error(const TStringList& list, const std::string& name) {
    try {
      list.SaveToFile(name);
    } catch (const AppError& error) {
      return error.what();
    }
    return "(no error)";
  }

  fs::path folder_;
  fs::path previous_dir_;
};

// ---- Reading, lookup, update and writing as one round: load a file, look
// keys up, set values and compare the bytes written back.

struct FileCase {
  const char* name;
  std::string content;
  std::vector<std::pair<std::string, std::string>> lookups;  // key, value
  std::vector<std::pair<std::string, std::string>> updates;  // key, value
  std::string saved;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class StringListFileTable : public ::testing::WithParamInterface<FileCase>, public StringListFile {};

TEST_P(StringListFileTable, ReadsUpdatesAndWritesBack) {
  const FileCase& c = GetParam();
  write_bytes("zerbin.ini", c.content);
  TStringList list;
  list.LoadFromFile("zerbin.ini");
  for (const auto& [key, value] : c.lookups) {
    EXPECT_EQ(list.Values(key), value) << "key " << key;
  }
  for (const auto& [key, value] : c.updates) list.SetValue(key, value);
  list.SaveToFile("zerbin.ini");
  EXPECT_EQ(read_bytes("zerbin.ini"), c.saved);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"zerbin.ini"});
}

const FileCase kFileCases[] = {
    {"KeyInOtherLetterCaseIsFoundAndRewrittenAsPassed",
     "SampleFrequenz=48000\r\n",
     {{"samplefrequenz", "48000"}, {"SAMPLEFREQUENZ", "48000"}},
     {{"samplefrequenz", "32000"}},
     "samplefrequenz=32000\r\n"},
    {"BlankBeforeEqualsBelongsToTheName",
     "cwu =500\r\n",
     {{"cwu", ""}, {"cwu ", "500"}},
     {{"cwu", "400"}},
     "cwu =500\r\ncwu=400\r\n"},
    {"BlankAfterEqualsStaysInTheValue",
     "cwu= 500 \r\n",
     {{"cwu", " 500 "}},
     {},
     "cwu= 500 \r\n"},
    {"ValueIsEverythingAfterTheFirstEquals",
     "gain=1=2\r\n=x\r\n",
     {{"gain", "1=2"}, {"gain=1", ""}, {"", "x"}},
     {},
     "gain=1=2\r\n=x\r\n"},
    {"FirstOfTwoLinesIsReadAndRewrittenSecondUnchanged",
     "ssbo=2700\r\nSSBO=3000\r\n",
     {{"ssbo", "2700"}},
     {{"ssbo", "2400"}},
     "ssbo=2400\r\nSSBO=3000\r\n"},
    {"ForeignLinesAndLinesWithoutEqualsStayInPlace",
     "[zerbin]\r\ncwu=500\r\n; my radio\r\n\r\ncolour=red\r\ncwo\r\ncwo=900\r\n",
     {{"cwo", "900"}, {"colour", "red"}},
     {{"cwu", "450"}, {"cwo", "950"}},
     "[zerbin]\r\ncwu=450\r\n; my radio\r\n\r\ncolour=red\r\ncwo\r\ncwo=950\r\n"},
    {"MissingKeysAreAppendedInCallOrder",
     "LO_QRG=7074\r\nother=1\r\n",
     {{"delay", ""}},
     {{"samplefrequenz", "48000"}, {"LO_QRG", "7070"}, {"delay", "0"}, {"gain", "1"}},
     "LO_QRG=7070\r\nother=1\r\nsamplefrequenz=48000\r\ndelay=0\r\ngain=1\r\n"},
    {"EmptyFileGetsEveryKeyAppended",
     "",
     {{"cwu", ""}},
     {{"cwu", "500"}, {"cwo", "900"}},
     "cwu=500\r\ncwo=900\r\n"},
    {"CrLfLoneCrAndLoneLfEndLinesLastLineNeedsNoEnd",
     "a=1\rb=2\nc=3\r\nd=4",
     {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
     {},
     "a=1\r\nb=2\r\nc=3\r\nd=4\r\n"},
    {"LfBeforeCrIsTwoLineEnds",
     "a=1\n\rb=2\r\n\r\n",
     {{"a", "1"}, {"b", "2"}},
     {},
     "a=1\r\n\r\nb=2\r\n\r\n"},
    {"NulEndsTheText",
     std::string("a=1\r\nb=2\0c=3\r\n", 14),
     {{"a", "1"}, {"b", "2"}, {"c", ""}},
     {},
     "a=1\r\nb=2\r\n"},
    {"EightBitBytesRoundTripAndAreNotCaseFolded",
     "name=\xE4\xF6\xFC\xDF\r\n\xC4=1\r\nutf8=\xC3\xA4\r\n\x80\xFF\r\n",
     {{"name", "\xE4\xF6\xFC\xDF"}, {"\xE4", ""}, {"\xC4", "1"}, {"UTF8", "\xC3\xA4"}},
     {{"name", "\xE9"}},
     "name=\xE9\r\n\xC4=1\r\nutf8=\xC3\xA4\r\n\x80\xFF\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, StringListFileTable, ::testing::ValuesIn(kFileCases));

TEST_F(StringListFile, LoadingReplacesTheWholeContent) {
  write_bytes("zerbin.ini", "cwu=500\r\n");
  TStringList list;
  list.Add("old=1");
  list.LoadFromFile("zerbin.ini");
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"cwu=500"});
}

// ---- Failures and what they leave behind.

TEST_F(StringListFile, MissingFileCannotBeOpened) {
  TStringList list;
  list.Add("kept=1");
  try {
    list.LoadFromFile("zerbin.ini");
    FAIL() << "no error";
  } catch (const AppError& error) {
    EXPECT_STREQ(error.what(), "Datei zerbin.ini kann nicht geöffnet werden");
  }
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"kept=1"});
}

// What is not a plain file is refused at once, without waiting: a FIFO
// would wait for a writer, a terminal for a line, /dev/zero never ends.
struct NotAFileCase {
  const char* label;
  const char* kind;  // as the message names it
  void (*make)();    // puts it in place of zerbin.ini
};

class NotAFileTable : public ::testing::WithParamInterface<NotAFileCase>, public StringListFile {};

TEST_P(NotAFileTable, IsRefusedWithoutWaitingAndNotReplaced) {
  GetParam().make();
  TStringList list;
  list.Add("kept=1");
  try {
    list.LoadFromFile("zerbin.ini");
    FAIL() << "read";
  } catch (const AppError& error) {
    EXPECT_EQ(std::string(error.what()), std::string("File zerbin.ini is ") + GetParam().kind +
                                             ", not a regular file, and is not read");
  }
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"kept=1"});
  EXPECT_EQ(save_error(list, "zerbin.ini"), "Datei zerbin.ini kann nicht erstellt werden");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFileTable,
    ::testing::Values(
        NotAFileCase{"fifo", "a FIFO", [] { ASSERT_EQ(mkfifo("zerbin.ini", 0600), 0); }},
        NotAFileCase{"fifo_through_a_link", "a FIFO",
                     [] {
                       ASSERT_EQ(mkfifo("pipe", 0600), 0);
                       fs::create_symlink("pipe", "zerbin.ini");
                     }},
        NotAFileCase{"dev_zero", "a character device",
                     [] { fs::create_symlink("/dev/zero", "zerbin.ini"); }},
        NotAFileCase{"dev_null", "a character device",
                     [] { fs::create_symlink("/dev/null", "zerbin.ini"); }},
        NotAFileCase{"folder", "a folder", [] { fs::create_directory("zerbin.ini"); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StringListFile, FileInMissingFolderCannotBeCreated) {
  TStringList list;
  list.Add("cwu=500");
  EXPECT_EQ(save_error(list, "nowhere/zerbin.ini"),
            "Datei nowhere/zerbin.ini kann nicht erstellt werden");
  EXPECT_TRUE(folder_entries().empty());
}

TEST_F(StringListFile, FolderInPlaceOfTheFileCannotBeCreatedAndStaysAsItWas) {
  fs::create_directory("zerbin.ini");
  write_bytes("zerbin.ini/inside", "x");
  TStringList list;
  list.Add("cwu=500");
  EXPECT_EQ(save_error(list, "zerbin.ini"), "Datei zerbin.ini kann nicht erstellt werden");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"zerbin.ini"});
  EXPECT_EQ(read_bytes("zerbin.ini/inside"), "x");
}

// A user's read-only file is not replaced. Root may write anything, so the
// check has nothing to show there.
TEST_F(StringListFile, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  write_bytes("zerbin.ini", "cwu=500\r\n");
  fs::permissions("zerbin.ini", fs::perms::owner_read, fs::perm_options::replace);
  TStringList list;
  list.Add("cwu=600");
  EXPECT_EQ(save_error(list, "zerbin.ini"), "Datei zerbin.ini kann nicht erstellt werden");
  EXPECT_EQ(read_bytes("zerbin.ini"), "cwu=500\r\n");
}

// A write that breaks off part-way, made real with a file size limit: the
// kernel refuses bytes beyond it (EFBIG), as a full disk would. The save
// runs in a child process so the limit touches nothing else; the child
// hands the error text back through a pipe.
TEST_F(StringListFile, WriteBreakingOffLeavesThePreviousFileWhole) {
  const std::string previous = "samplefrequenz=48000\r\n\xE4=\r\nLO_QRG=7074\r\n";
  write_bytes("zerbin.ini", previous);
  TStringList list;
  list.LoadFromFile("zerbin.ini");
  for (int k = 0; k < 200; ++k) list.Add("line" + std::to_string(k) + "=some value");

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256, 256};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string message = save_error(list, "zerbin.ini");
    const ssize_t written = write(pipe_fds[1], message.data(), message.size());
    _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  close(pipe_fds[1]);
  std::string message;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0) {
    message.append(chunk, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(message, "Stream-Write-Fehler");
  EXPECT_EQ(read_bytes("zerbin.ini"), previous);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"zerbin.ini"});
}

TEST_F(StringListFile, ShorterContentLeavesNoOldBytesBehind) {
  write_bytes("zerbin.ini", std::string(5000, 'x') + "\r\n");
  TStringList list;
  list.Add("cwu=500");
  list.SaveToFile("zerbin.ini");
  EXPECT_EQ(read_bytes("zerbin.ini"), "cwu=500\r\n");
}

TEST_F(StringListFile, SavingCreatesAMissingFile) {
  TStringList list;
  list.Add("cwu=500");
  list.SaveToFile("zerbin.ini");
  EXPECT_EQ(read_bytes("zerbin.ini"), "cwu=500\r\n");
}

TEST_F(StringListFile, ReplacedFileKeepsItsPermissions) {
  write_bytes("zerbin.ini", "cwu=500\r\n");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions("zerbin.ini", mode, fs::perm_options::replace);
  TStringList list;
  list.Add("cwu=600");
  list.SaveToFile("zerbin.ini");
  EXPECT_EQ(fs::status("zerbin.ini").permissions(), mode);
}

// A settings file kept elsewhere and linked into the working folder stays
// linked; the file behind the link gets the new content.
TEST_F(StringListFile, LinkedFileIsWrittenThroughTheLink) {
  fs::create_directory("store");
  write_bytes("store/zerbin.ini", "cwu=500\r\n");
  fs::create_symlink("store/zerbin.ini", "zerbin.ini");
  TStringList list;
  list.LoadFromFile("zerbin.ini");
  list.SetValue("cwu", "600");
  list.SaveToFile("zerbin.ini");
  EXPECT_TRUE(fs::is_symlink("zerbin.ini"));
  EXPECT_EQ(read_bytes("store/zerbin.ini"), "cwu=600\r\n");
}

// ---- Where a new file cannot stand in for the old one, the old one is
// rewritten in place.

// A hard link stays a link: both names show the new content.
TEST_F(StringListFile, HardLinkedFileIsRewrittenInPlace) {
  write_bytes("zerbin.ini", "cwu=500\r\n");
  fs::create_hard_link("zerbin.ini", "other-name.ini");
  TStringList list;
  list.Add("cwu=600");
  list.SaveToFile("zerbin.ini");
  EXPECT_EQ(read_bytes("other-name.ini"), "cwu=600\r\n");
  EXPECT_EQ(fs::hard_link_count("zerbin.ini"), 2u);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"other-name.ini", "zerbin.ini"}));
}

// A file of another owner (root saving a user's file) keeps its owner.
TEST_F(StringListFile, FileOfAnotherOwnerKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  write_bytes("zerbin.ini", "cwu=500\r\n");
  ASSERT_EQ(chown("zerbin.ini", 12345, 23456), 0);
  TStringList list;
  list.Add("cwu=600");
  list.SaveToFile("zerbin.ini");
  struct stat info {};
  ASSERT_EQ(stat("zerbin.ini", &info), 0);
  EXPECT_EQ(info.st_uid, 12345u);
  EXPECT_EQ(info.st_gid, 23456u);
  EXPECT_EQ(read_bytes("zerbin.ini"), "cwu=600\r\n");
}

// A writable file in a folder the user cannot write: no temporary can be
// made beside it, and the file is written all the same. Run in a child
// that, under root, gives up root so that the folder's permissions count.
TEST_F(StringListFile, WritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  write_bytes("zerbin.ini", "cwu=500\r\n");
  fs::permissions("zerbin.ini", fs::perms::all & ~fs::perms::others_exec & ~fs::perms::group_exec &
                                    ~fs::perms::owner_exec, fs::perm_options::replace);
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec, fs::perm_options::replace);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (mkdir("probe", 0700) == 0) _exit(4);  // the folder must really be read-only
    TStringList list;
    list.Add("cwu=600");
    _exit(save_error(list, "zerbin.ini") == "(no error)" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_bytes("zerbin.ini"), "cwu=600\r\n");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"zerbin.ini"});
}

// During a slider's move the file is replaced without waiting for the
// disk: just as whole, and nothing is left beside it.
TEST_F(StringListFile, SaveWithoutFlushReplacesTheFileWhole) {
  write_bytes("zerbin.ini", std::string(3000, 'x') + "\r\n");
  TStringList list;
  list.Add("cwu=600");
  list.SaveToFile("zerbin.ini", false);
  EXPECT_EQ(read_bytes("zerbin.ini"), "cwu=600\r\n");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"zerbin.ini"});
}

// What a save killed half-way leaves behind goes; other files stay.
TEST_F(StringListFile, StaleTemporariesAreRemovedAndNothingElse) {
  const std::vector<std::string> ours = {".zerbin.ini.a1B2c3", ".zerbin.ini.XXXXXX",
                                         ".zerbin.ini.000000"};
  const std::vector<std::string> others = {
      ".other.ini.a1B2c3", ".zerbin.ini.a1B2c",  ".zerbin.ini.a1B2c3d", ".zerbin.ini.a1-2c3",
      "zerbin.ini.a1B2c3", ".zerbin.ini",        "zerbin.ini"};
  for (const auto& name : ours) write_bytes(name, "half");
  for (const auto& name : others) write_bytes(name, "keep");
  fs::create_directory(".zerbin.ini.dir123");
  remove_stale_temporaries("zerbin.ini");

  std::vector<std::string> expected = others;
  expected.push_back(".zerbin.ini.dir123");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(), expected);
}

// What the next start finds after a crash during an in-place rewrite:
// the copy is the whole new content; the file may be anything.
struct RestoreCase {
  const char* name;
  const char* file;  // nullptr: no file
  const char* copy;  // nullptr: no copy
  bool restored;     // written back from the copy, with a line saying so
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreTable : public ::testing::WithParamInterface<RestoreCase>, public StringListFile {};

TEST_P(RestoreTable, BringsBackTheCopyWhereTheFileDiffers) {
  const RestoreCase& c = GetParam();
  if (c.file != nullptr) write_bytes("zerbin.ini", c.file);
  if (c.copy != nullptr) write_bytes(".zerbin.ini.copy", c.copy);
  if (c.file != nullptr) fs::create_hard_link("zerbin.ini", "other-name.ini");
  const std::string said = restore_interrupted_save("zerbin.ini");
  EXPECT_EQ(!said.empty(), c.restored) << said;
  if (c.restored) {
    EXPECT_EQ(said.rfind("zerbin.ini: a save was interrupted; restored from ./.zerbin.ini.copy", 0),
              0u)
        << said;
    EXPECT_EQ(read_bytes("zerbin.ini"), c.copy);
    EXPECT_EQ(read_bytes("other-name.ini"), c.copy);  // in place: the link stays
  } else if (c.file != nullptr) {
    EXPECT_EQ(read_bytes("zerbin.ini"), c.file);
  }
  // The copy goes once the file holds it; without a file it stays.
  EXPECT_EQ(fs::exists(".zerbin.ini.copy"), c.copy != nullptr && c.file == nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreTable,
    ::testing::Values(RestoreCase{"Emptied", "", "cwu=600\r\n", true},
                      RestoreCase{"CutShort", "cwu=6", "cwu=600\r\n", true},
                      RestoreCase{"NewHeadOldTail", "cwu=600\r\nssbo=2700\r\n", "cwu=600\r\n",
                                  true},
                      RestoreCase{"OldWhole", "cwu=500\r\n", "cwu=600\r\n", true},
                      RestoreCase{"SavedButCopyLeft", "cwu=600\r\n", "cwu=600\r\n", false},
                      RestoreCase{"NoCopy", "cwu=500\r\n", nullptr, false},
                      RestoreCase{"NoFile", nullptr, "cwu=600\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A hard-linked file is rewritten in place: the copy beside it while it is
// written is gone after the save.
TEST_F(StringListFile, InPlaceRewriteLeavesNoCopyBehind) {
  write_bytes("zerbin.ini", std::string(5000, 'x') + "\r\n");
  fs::create_hard_link("zerbin.ini", "other-name.ini");
  TStringList list;
  list.Add("cwu=600");
  for (const bool flush : {true, false}) {
    list.SaveToFile("zerbin.ini", flush);
    EXPECT_EQ(read_bytes("other-name.ini"), "cwu=600\r\n");
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"other-name.ini", "zerbin.ini"}));
  }
}

// A settings file is small: beyond 1 MiB it is refused rather than read
// until the memory runs out.
TEST_F(StringListFile, FileLargerThan1MiBIsRefused) {
  const std::string refused = "File zerbin.ini is larger than 1 MiB and is not read";
  write_bytes("zerbin.ini", std::string(1024 * 1024, 'x'));
  TStringList list;
  EXPECT_NO_THROW(list.LoadFromFile("zerbin.ini"));
  write_bytes("zerbin.ini", std::string(1024 * 1024 + 1, 'x'));
  try {
    list.LoadFromFile("zerbin.ini");
    FAIL() << "read";
  } catch (const AppError& error) {
    EXPECT_EQ(std::string(error.what()), refused);
  }
}

}  // namespace
}  // namespace zerbin

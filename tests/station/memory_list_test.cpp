// Memories as CSV: what a spreadsheet or another program writes is read,
// what zerbin writes reads back the same, and a faulty file is refused
// whole with its line named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/memory_list.h"

namespace zerbin {
namespace {

// Names with a comma, doubled quotes and a non-ASCII letter, across five modes including both CW
// sidebands and AM, so the round trip covers quoting, UTF-8 and mode spellings. The refusal tests
// also pre-fill their output with this list.
const std::vector<Memory> kTricky = {
    {"FT8 40 m", 7074000, Mode::usb},
    {"Net, Sunday \"morning\"", 3760000, Mode::lsb},
    {"Beacon DK0WCY", 10144000, Mode::cw_upper},
    {"Küstenfunk", 518000, Mode::cw_lower},
    {"AM broadcast", 6070000, Mode::am},
};

TEST(MemoryList, WrittenListReadsBackTheSame) {
  const std::string csv = memories_to_csv(kTricky);
  // Quoted only where needed, quotes doubled, CR LF ends.
  EXPECT_NE(csv.find("\"Net, Sunday \"\"morning\"\"\",3760000,lsb\r\n"), std::string::npos) << csv;
  // rfind from position 0 can match only at the very start, so this checks that the header and the
  // first row open the text.
  EXPECT_EQ(csv.rfind("name,frequency_hz,mode\r\nFT8 40 m,7074000,usb\r\n", 0), 0u) << csv;
  std::vector<Memory> back;
  std::string error;
  ASSERT_TRUE(memories_from_csv(csv, back, error)) << error;
  EXPECT_EQ(back, kTricky);
}

struct Good {
  const char* name;
  std::string text;
  std::vector<Memory> memories;
};

// Input other tools may write. Header names are matched regardless of case or column order, and
// unknown columns are ignored. A mode of cwl reads as cw_lower. A UTF-8 byte order mark and blank
// lines are skipped. Quoted headers and fields are read. A header with no rows gives an empty
// list.
const Good kGood[] = {
    {"columns_in_another_order_and_extra", "Mode,Comment,Frequency_Hz,Name\nUSB,x,14074000,FT8\n",
     {{"FT8", 14074000, Mode::usb}}},
    {"no_final_line_end", "name,frequency_hz,mode\nA,7000000,cwl", {{"A", 7000000, Mode::cw_lower}}},
    {"byte_order_mark_and_blank_lines", "\xEF\xBB\xBFname,frequency_hz,mode\n\nA,1,lsb\n\n",
     {{"A", 1, Mode::lsb}}},
    {"quoted_everything", "\"name\",\"frequency_hz\",\"mode\"\r\n\"A\",\"7074000\",\"usb\"\r\n",
     {{"A", 7074000, Mode::usb}}},
    {"header_alone", "name,frequency_hz,mode\n", {}},
};

class MemoryCsvGood : public ::testing::TestWithParam<Good> {};

TEST_P(MemoryCsvGood, IsRead) {
  std::vector<Memory> out;
  std::string error;
  ASSERT_TRUE(memories_from_csv(GetParam().text, out, error)) << error;
  EXPECT_EQ(out, GetParam().memories);
}

// The case's name becomes the test's name, so a failure names the input that caused it.
INSTANTIATE_TEST_SUITE_P(Table, MemoryCsvGood, ::testing::ValuesIn(kGood),
                         [](const auto& info) { return std::string(info.param.name); });

struct Bad {
  const char* name;
  std::string text;
  std::string error;  // what the message must hold
};

const Bad kBad[] = {
    {"empty", "", "the file is empty"},
    {"no_header", "A,7074000,usb\n", "line 1: no column \"name\""},
    {"missing_mode_column", "name,frequency_hz\nA,1\n", "no column \"mode\""},
    {"short_row", "name,frequency_hz,mode\nA,1,usb\nB,2\n", "line 3: 2 fields where the header has 3"},
    {"frequency_text", "name,frequency_hz,mode\nA,7.074 MHz,usb\n",
     "line 2: \"7.074 MHz\" is not a frequency in whole hertz"},
    {"frequency_fraction", "name,frequency_hz,mode\nA,7074000.5,usb\n", "line 2: \"7074000.5\""},
    {"frequency_zero", "name,frequency_hz,mode\nA,0,usb\n", "line 2: \"0\""},
    {"frequency_negative", "name,frequency_hz,mode\nA,-7074000,usb\n", "line 2"},
    {"frequency_too_high", "name,frequency_hz,mode\nA,1000000000000,usb\n", "line 2"},
    {"frequency_overflow", "name,frequency_hz,mode\nA,99999999999999999999,usb\n", "line 2"},
    {"unknown_mode", "name,frequency_hz,mode\nA,7074000,RTTY\n", "line 2: \"RTTY\" is not a mode"},
    {"empty_name", "name,frequency_hz,mode\n  ,7074000,usb\n", "line 2: the name is empty"},
    {"control_character_in_name", "name,frequency_hz,mode\n\"a\nb\",7074000,usb\n",
     "line 2: the name holds a control character"},
    {"name_too_long", "name,frequency_hz,mode\n" + std::string(101, 'x') + ",1,usb\n",
     "line 2: the name is longer than 100 bytes"},
    {"stray_quote", "name,frequency_hz,mode\nA\"b,1,usb\n", "line 2: not CSV"},
    {"unclosed_quote", "name,frequency_hz,mode\nA,1,usb\n\"B,2,usb\n", "not CSV"},
    {"fault_after_multiline_field", "name,frequency_hz,mode\n\"x\ny\",1,usb\n", "line 2"},
    {"row_after_multiline_row", "name,frequency_hz,mode,note\nA,1,usb,\"two\nlines\"\nB,x,usb,\n",
     "line 4: \"x\""},
    {"too_big", "name,frequency_hz,mode\n" + std::string(kMaxMemoryFile, 'a'), "larger than 1 MiB"},
};

class MemoryCsvBad : public ::testing::TestWithParam<Bad> {};

TEST_P(MemoryCsvBad, IsRefusedWholeWithItsLine) {
  // The output is pre-filled, so the test shows that a refused file leaves it as it was, neither
  // cleared nor partly filled.
  std::vector<Memory> out = kTricky;
  std::string error;
  EXPECT_FALSE(memories_from_csv(GetParam().text, out, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(out, kTricky);  // untouched
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryCsvBad, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin

// The headless programs' commands: the headless window's bars, moved by a
// command, run the handlers the window's sliders run.

#include <gtest/gtest.h>

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver/headless_commands.h"
#include "receiver_rig.h"
#include "tests/support/tiny_file_size_limit.h"

namespace zerbin::test {
namespace {

class HeadlessCommandsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    write_file("zerbin.ini", ini_text(default_settings()));
    ASSERT_NO_THROW(rig.rx.initsys());
  }
  Rig rig;
  HeadlessCommands commands{rig.rx, rig.window};
};

// Built after start-up here: start-up left the bars where the window's
// sliders stand, and the first command takes the same steps.
TEST_F(HeadlessCommandsTest, TuneShowsTheFrequencyAndRefusesWhatLiesOutsideTheBand) {
  EXPECT_TRUE(commands.tune_offset(-15990));
  EXPECT_EQ(rig.window.tunebar().Position(), -1599);
  EXPECT_EQ(rig.rx.state.tune_offset, -15990);
  EXPECT_EQ(rig.window.QrgText(), "7058" + decimal_separator() + "010");
  EXPECT_FALSE(commands.tune_offset(16010));  // 32000 Hz: the band ends at 16000
  EXPECT_EQ(rig.rx.state.tune_offset, -15990);
  EXPECT_EQ(rig.window.QrgText(), "7058" + decimal_separator() + "010");
  const ReceiverStatus s = commands.status();
  EXPECT_EQ(s.tune_lowest, -16000);
  EXPECT_EQ(s.tune_highest, 16000);
  EXPECT_EQ(s.frequency_hz(), 7058010);
  EXPECT_TRUE(s.started);
}

// A save that fails leaves the command as the handler's error, with what
// the handler did before the save done: the CW width slider has designed
// the filter and set the mode; zerbin.ini is as it was.
TEST_F(HeadlessCommandsTest, AFailedSaveLeavesTheCommandAsAnError) {
  const std::string before = read_file("zerbin.ini");
  const FilterArray cw_before = rig.rx.cw_coef;
  {
    TinyFileSizeLimit full_disk;
    EXPECT_THROW(commands.set_cw_width(300), AppError);
  }
  EXPECT_EQ(rig.window.CWWIDBAR().Position(), 300);
  EXPECT_EQ(rig.rx.state.cwu, 600);
  EXPECT_EQ(rig.rx.state.cwo, 900);
  EXPECT_EQ(rig.rx.state.mode, Mode::cw_lower);
  EXPECT_NE(rig.rx.cw_coef, cw_before);
  EXPECT_EQ(read_file("zerbin.ini"), before);

  // The next move saves.
  commands.set_cw_width(400);
  EXPECT_NE(read_file("zerbin.ini").find("cwu=550\r\ncwo=950\r\n"), std::string::npos);
}

// Before start-up has run, the filter and trim bars' handlers do nothing,
// as the window's do: start-up's own moves of the bars change nothing.
TEST_F(TempFolderTest, CommandsBuiltBeforeStartUpLeaveStartUpAsItWas) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "ssbo", "3000")));
  Rig with_commands;
  HeadlessCommands commands(with_commands.rx, with_commands.window);
  ASSERT_NO_THROW(with_commands.rx.initsys());
  Rig without;
  ASSERT_NO_THROW(without.rx.initsys());
  const ReceiverState& a = with_commands.rx.state;
  const ReceiverState& b = without.rx.state;
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.ssbo, b.ssbo);
  EXPECT_EQ(a.cwu, b.cwu);
  EXPECT_EQ(a.cwo, b.cwo);
  EXPECT_EQ(a.iq_gain, b.iq_gain);
  EXPECT_EQ(with_commands.rx.cw_coef, without.rx.cw_coef);
  EXPECT_EQ(with_commands.window.QrgText(), without.window.QrgText());
  EXPECT_EQ(read_file("zerbin.ini"), ini_text(with(default_settings(), "ssbo", "3000")));
}

}  // namespace
}  // namespace zerbin::test

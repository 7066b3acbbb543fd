// zerbin-demod --mode cwu and --mode cwl hear what the window hears after
// its USB or LSB button and then CW, and --mode am|sam|samu|saml|nfm with
// --width what it hears after the same mode and width in its Modes menu:
// one recording through both, the program as the user runs it and the
// window with real widgets, sample for sample.


#include <QAction>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/track_bar.h"
#include "tests/receiver/child_process.h"
#include "tests/support/test_signals.h"
#include "tests/ui/window_fixture.h"
#include "ui/extra_modes.h"

namespace zerbin::test {
namespace {

struct DemodModeCase {
  const char* name;
  const char* mode;                  // --mode
  std::vector<const char*> buttons;  // pressed in the window
  std::int32_t width = 0;            // --width, and the Modes menu's width
};

void PrintTo(const DemodModeCase& c, std::ostream* os) { *os << c.name; }

class DemodWindowTest : public ::testing::WithParamInterface<DemodModeCase>, public WindowTest {};

TEST_P(DemodWindowTest, DemodOutputEqualsTheWindowsAfterTheButtons) {
  const DemodModeCase& c = GetParam();
  write_file("zerbin.ini", settings_text(48000));
  // Carriers on both sides of the tuning, so each sideband hears its own;
  // for FM one carrier far stronger than the other (which modulates it),
  // so the squelch opens.
  const bool fm = std::string(c.mode) == "nfm";
  const ProcessResult gen =
      run(ZERBIN_IQGEN, {"--rate", "48000", "--seconds", "1.3", "--tone", "2800:0.2", "--tone",
                         fm ? "1300:0.02" : "1300:0.2", "--noise", "0.01", "in.wav"});
  ASSERT_TRUE(gen.exited && gen.exit_code == 0) << gen.err;
  std::vector<std::string> args = {"--mode", c.mode, "--tune", "2050", "in.wav", "out.wav"};
  if (c.width != 0) args.insert(args.begin(), {"--width", std::to_string(c.width)});
  const ProcessResult r = run(ZERBIN_DEMOD, args);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  const WavContent demodulated = read_wav("out.wav");

  open_window(nullptr);
  ASSERT_TRUE(errors.empty()) << errors.front();
  for (const std::string button : c.buttons) {
    if (button == "Modes") {
      // The extra modes switched on, the width and the mode picked in the menu.
      ExtraModes& extra = form->extraModes();
      extra.switch_action()->trigger();
      const Mode mode = *mode_from_name(c.mode);
      if (mode == Mode::nfm) {
        extra.set_fm_width(c.width);
      } else {
        extra.set_am_width(c.width);
      }
      extra.mode_action(mode)->trigger();
      ASSERT_EQ(state().mode, mode);
      continue;
    }
    (button == "USB" ? form->Button2 : button == "LSB" ? form->Button3 : form->CWBTN)->click();
  }
  form->tunebar_->SetPosition(205);

  // The recording in the sound card's buffers: an eighth of a second each,
  // the last one shorter, as zerbin-demod feeds them.
  const WavContent input = read_wav("in.wav");
  ASSERT_EQ(input.channels, 2);
  std::vector<short> heard;
  const std::size_t buffer_samples = 48000 / 8 * 2;
  for (std::size_t first = 0; first < input.samples.size(); first += buffer_samples) {
    const std::size_t count = std::min(buffer_samples, input.samples.size() - first);
    std::vector<std::uint8_t> bytes(count * 2);
    for (std::size_t s = 0; s < count; ++s) {
      const auto u = static_cast<std::uint16_t>(input.samples[first + s]);
      bytes[2 * s] = static_cast<std::uint8_t>(u & 0xFF);
      bytes[2 * s + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    std::int32_t size = static_cast<std::int32_t>(bytes.size());
    Receiver& rx = form->receiver();
    rx.AudioIn1BufferFilled(bytes.data(), size);
    heard.insert(heard.end(), rx.out_samples.begin(), rx.out_samples.begin() + rx.out_count);
  }
  ASSERT_EQ(heard.size(), 10400u);  // 1.3 s at 8000 Hz
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](short v) { return v != 0; }));
  EXPECT_EQ(demodulated.samples, heard);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DemodWindowTest,
    ::testing::Values(DemodModeCase{"CwUpper", "cwu", {"USB", "CW"}},
                      DemodModeCase{"CwLower", "cwl", {"LSB", "CW"}},
                      DemodModeCase{"CwIsTheCwButton", "cw", {"CW"}},
                      DemodModeCase{"Usb", "usb", {"USB"}},
                      DemodModeCase{"Am6k", "am", {"Modes"}, 6000},
                      DemodModeCase{"Am9k", "am", {"Modes"}, 9000},
                      DemodModeCase{"Sam", "sam", {"Modes"}, 6000},
                      DemodModeCase{"SamUpper", "samu", {"USB", "Modes"}, 9000},
                      DemodModeCase{"SamLower", "saml", {"Modes"}, 6000},
                      DemodModeCase{"Fm12k5", "nfm", {"CW", "Modes"}, 12500},
                      DemodModeCase{"Fm25k", "nfm", {"Modes"}, 25000}),
    [](const auto& info) { return std::string(info.param.name); });

class DemodSidebandTest : public WindowTest {};

// The two CW sidebands hear different carriers: the comparison above could
// not pass by both being silent or alike.
TEST_F(DemodSidebandTest, TheTwoCwSidebandsDiffer) {
  write_file("zerbin.ini", settings_text(48000));
  const ProcessResult gen = run(ZERBIN_IQGEN, {"--rate", "48000", "--seconds", "0.5", "--tone",
                                               "2800:0.2", "--tone", "1300:0.2", "in.wav"});
  ASSERT_TRUE(gen.exited && gen.exit_code == 0) << gen.err;
  for (const char* mode : {"cwu", "cwl"}) {
    const ProcessResult r = run(ZERBIN_DEMOD, {"--mode", mode, "--tune", "2050", "in.wav",
                                               std::string(mode) + ".wav"});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  }
  const WavContent upper = read_wav("cwu.wav");
  const WavContent lower = read_wav("cwl.wav");
  ASSERT_EQ(upper.samples.size(), 4000u);
  double upper_power = 0, lower_power = 0, difference = 0;
  for (std::size_t n = 2000; n < 4000; ++n) {  // past the filters' start
    upper_power += double{upper.samples[n]} * upper.samples[n];
    lower_power += double{lower.samples[n]} * lower.samples[n];
    const double d = double{upper.samples[n]} - lower.samples[n];
    difference += d * d;
  }
  EXPECT_GT(upper_power, 0.0);
  EXPECT_GT(lower_power, 0.0);
  EXPECT_GT(difference, 0.1 * (upper_power + lower_power));
}

}  // namespace
}  // namespace zerbin::test

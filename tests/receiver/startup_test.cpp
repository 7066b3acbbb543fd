// Start-up from zerbin.ini: the order of its steps, the sample-rate rule,
// the sliders' clamping, and what each failure leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

// Zero coefficients mark a filter that start-up has not designed yet; the tests use this to tell
// how far start-up got before it stopped.
bool all_zero(const FilterArray& a) {
  return std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; });
}

// Runs start-up and returns the AppError message as text, so failure cases compare by string;
// other exception types pass through to the test, and a start-up that succeeds yields "(no
// error)", which matches no expected message.
std::string error_of(Receiver& rx) {
  try {
    rx.initsys();
  } catch (const AppError& e) {
    return e.what();
  }
  return "(no error)";
}

// ---------------------------------------------------------------------------
// The order of the steps, seen from the window and the audio components.

std::vector<std::string>* g_log = nullptr;

// Logs every min, max and position change under the slider's name, then passes it on to
// TrackBarValue, so slider moves appear in the same log as audio starts and the QRG text; g_log
// must point at a live log while these run.
class LoggingTrackBar : public TrackBarValue {
 public:
  LoggingTrackBar(std::string name, int min, int max, int pos)
      : TrackBarValue(min, max, pos), name_(std::move(name)) {}
  void SetMin(int v) override {
    g_log->push_back(name_ + ".Min=" + std::to_string(v));
    TrackBarValue::SetMin(v);
  }
  void SetMax(int v) override {
    g_log->push_back(name_ + ".Max=" + std::to_string(v));
    TrackBarValue::SetMax(v);
  }
  void SetPosition(int v) override {
    g_log->push_back(name_ + ".Position=" + std::to_string(v));
    TrackBarValue::SetPosition(v);
  }

 private:
  std::string name_;
};

// Hands start-up the logging sliders and has no spectrum canvas; on_display_fil lets a test check
// the receiver state at the moment the first markers are drawn.
class LoggingWindow : public ReceiverWindow {
 public:
  TrackBarControl& tunebar() override { return tunebar_; }
  TrackBarControl& SSBBAR() override { return ssb_; }
  TrackBarControl& CWWIDBAR() override { return cwwid_; }
  TrackBarControl& CWMIDbar() override { return cwmid_; }
  TrackBarControl& kfbar() override { return kf_; }
  TrackBarControl& delbar() override { return del_; }
  void SetQrgText(const std::string& text) override { g_log->push_back("QRG=" + text); }
  Canvas* spektrum() override { return nullptr; }
  void display_fil() override {
    g_log->push_back("display_fil");
    if (on_display_fil) on_display_fil();
  }
  std::function<void()> on_display_fil;

  // The starting ranges are the ones seen before start-up: tunebar at ±1600 fits 32000 Hz, so a
  // 48000 Hz file must widen it, and the expected log shows Max set before Min.
  LoggingTrackBar tunebar_{"tunebar", -1600, 1600, 0};
  LoggingTrackBar ssb_{"SSBBAR", 1600, 3800, 2700};
  LoggingTrackBar cwmid_{"CWMIDbar", 500, 1000, 750};
  LoggingTrackBar cwwid_{"CWWIDBAR", 200, 800, 500};
  // Position 10000 is what gain 1.0 gives; the failure tests use this untouched value to show the
  // trim step never ran.
  LoggingTrackBar kf_{"kfbar", 2000, 18000, 10000};
  LoggingTrackBar del_{"delbar", -200, 200, 0};
};

// Points g_log at this test's own log for the test's duration and resets it to null afterwards, so
// the logging sliders never write into a vector that is gone.
class StartupOrderTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    g_log = &log;
  }
  void TearDown() override {
    g_log = nullptr;
    TempFolderTest::TearDown();
  }
  std::vector<std::string> log;
};

TEST_F(StartupOrderTest, StepsRunInOrderAndEachSeesTheStateOfTheStepsBefore) {
  // Gain 0 maps to kfbar position 0, below the slider's minimum of 2000, so this file also checks
  // that the slider clamps while iq_gain keeps 0.0.
  write_file("zerbin.ini", ini_text(with(with(with(default_settings(), "samplefrequenz", "48000"),
                                             "delay", "25"),
                                        "gain", "0")));
  LoggingWindow window;
  RecordingAudioIn audio_in;
  RecordingAudioOut audio_out;
  Receiver rx(window, audio_in, audio_out);

  // At the start of recording: receive filters designed, the trim not yet,
  // the oscillator step not yet set.
  audio_in.on_start = [&] {
    log.push_back("AudioIn1.Start");
    EXPECT_FALSE(all_zero(rx.cw_coef));
    EXPECT_FALSE(all_zero(rx.ssb_i_coef));
    EXPECT_FALSE(all_zero(rx.ssb_q_coef));
    // The trim pair is still zero here: it is designed only after audio is running.
    EXPECT_TRUE(all_zero(rx.del_i_coef));
    EXPECT_EQ(rx.state.nco_step, 0);
    EXPECT_EQ(audio_in.FrameRate, 48000);
    // The buffer size is half the frame rate: 48000 / 2 = 24000.
    EXPECT_EQ(audio_in.BufferSize, 24000);
  };
  audio_out.on_start = [&] { log.push_back("AudioOut1.Start"); };
  // The first markers: mode and step set, the trim keys not read yet.
  window.on_display_fil = [&] {
    EXPECT_EQ(rx.state.mode, Mode::lsb);
    EXPECT_EQ(rx.state.mark_lo, 300);
    EXPECT_EQ(rx.state.mark_hi, 2700);
    EXPECT_EQ(rx.state.nco_step, 89478);  // 4294967295 / 48000 = 89478.49
    // iq_delay is still 0 although the file says 25, because the delay key is read after the first
    // display_fil; the log shows kfbar and delbar set only after it.
    EXPECT_EQ(rx.state.iq_delay, 0);
    EXPECT_TRUE(all_zero(rx.del_q_coef));
  };
  ASSERT_NO_THROW(rx.initsys());

  // The QRG text uses the locale's decimal separator, so the expected text for LO_QRG 7074 is
  // built from it.
  const std::string qrg = "QRG=7074" + decimal_separator() + "000";
  const std::vector<std::string> expected = {
      "tunebar.Max=2400",   "tunebar.Min=-2400",  "SSBBAR.Position=2700",
      "CWWIDBAR.Position=500", "CWMIDbar.Position=750", "AudioIn1.Start",
      "AudioOut1.Start",    "display_fil",        "kfbar.Position=0",
      "delbar.Position=25", qrg};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(rx.state.init_busy);
  EXPECT_TRUE(rx.startup_complete());
  EXPECT_EQ(rx.state.iq_delay, 25);
  EXPECT_EQ(rx.state.iq_gain, 0.0);
  // Position 0 from gain 0 is clamped to the minimum of 2000, while iq_gain keeps the file's 0.0.
  EXPECT_EQ(window.kf_.Position(), 2000);  // clamped from 0
}

// ---------------------------------------------------------------------------

class StartupTest : public TempFolderTest {
 protected:
  Rig rig;
};

TEST_F(StartupTest, PlaybackStartsWithSilenceFromTheOutputBlock) {
  write_file("zerbin.ini", ini_text(default_settings()));
  ASSERT_NO_THROW(rig.rx.initsys());
  // Playback is primed with four zeroed buffers of 2000 bytes each before any input is processed.
  ASSERT_EQ(rig.audio_out.filled.size(), 4u);
  for (const auto& buffer : rig.audio_out.filled) {
    ASSERT_EQ(buffer.size(), 2000u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(rig.audio_in.starts, 1);
}

// A save cut short by a kill leaves its temporary; the next start-up
// removes it, and only it.
TEST_F(StartupTest, RemovesTemporariesThatAnInterruptedSaveLeft) {
  write_file("zerbin.ini", ini_text(default_settings()));
  write_file(".zerbin.ini.Q7xk2P", "samplefrequenz=48");
  // The .bak file shares the prefix but must survive, so the clean-up cannot simply remove every
  // file that starts with ".zerbin.ini.".
  write_file(".zerbin.ini.bak", "kept");
  ASSERT_NO_THROW(rig.rx.initsys());
  EXPECT_FALSE(std::filesystem::exists(".zerbin.ini.Q7xk2P"));
  EXPECT_TRUE(std::filesystem::exists(".zerbin.ini.bak"));
}

TEST_F(StartupTest, LeavesTheReceiverInLowerSidebandAtTheBandCentre) {
  write_file("zerbin.ini", ini_text(default_settings()));
  ASSERT_NO_THROW(rig.rx.initsys());
  const ReceiverState& s = rig.rx.state;
  EXPECT_EQ(s.mode, Mode::lsb);
  EXPECT_EQ(s.tune_offset, 0);
  EXPECT_EQ(rig.window.tunebar().Position(), 0);
  EXPECT_EQ(s.lo_qrg, 7074);
  EXPECT_EQ(s.iq_gain, 1.0);
  EXPECT_EQ(rig.rx.decim_count, 0);
  EXPECT_EQ(rig.window.QrgText(), "7074" + decimal_separator() + "000");
}

TEST_F(StartupTest, DesignsTheFiltersFromTheFileValues) {
  write_file("zerbin.ini", ini_text(with(with(with(default_settings(), "ssbo", "4000"),
                                             "cwu", "450"),
                                        "delay", "300")));
  ASSERT_NO_THROW(rig.rx.initsys());
  FilterArray expected{};
  design_bandpass(kSsbTaps, 32000, 300, 4000, 0, 0, expected);
  EXPECT_EQ(rig.rx.ssb_i_coef, expected);
  design_bandpass(kSsbTaps, 32000, 300, 4000, 0, 1, expected);
  EXPECT_EQ(rig.rx.ssb_q_coef, expected);
  design_bandpass(kCwTaps, 8000, 450, 1000, 0, 0, expected);
  EXPECT_EQ(rig.rx.cw_coef, expected);
  FilterArray plain{}, delayed{};
  design_delay_pair(kTrimTaps, 300, 32000, plain, delayed);
  EXPECT_EQ(rig.rx.del_q_coef, plain);
  EXPECT_EQ(rig.rx.del_i_coef, delayed);
}

// ---------------------------------------------------------------------------
// The sample rate: anything but a positive multiple of 8000 up to 48000
// runs at 32000.

struct RateCase {
  const char* text;
  std::int32_t rate;
  // In every row this is rate / 8000 - 1; for example 32000 gives 3.
  std::int32_t decim_limit;
  // This is rate / 20; for example 32000 gives 1600, and the tunebar minimum is its negative.
  int tunebar_max;
  // This is 4294967295 / rate, rounded to nearest: 8000 gives 536870.91, which becomes 536871, and
  // 48000 gives 89478.49, which becomes 89478.
  std::int32_t nco_step;
};

// Names each case by its ini text, so a failing parameter shows which input it was.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.text; }

class SampleRateTest : public ::testing::WithParamInterface<RateCase>, public StartupTest {};

TEST_P(SampleRateTest, ValidatesTheRateAndConfiguresInputAndTuning) {
  const RateCase& c = GetParam();
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", c.text)));
  ASSERT_NO_THROW(rig.rx.initsys());
  EXPECT_EQ(rig.rx.state.sample_rate, c.rate);
  EXPECT_EQ(rig.rx.state.decim_limit, c.decim_limit);
  EXPECT_EQ(rig.window.tunebar().Max(), c.tunebar_max);
  EXPECT_EQ(rig.window.tunebar().Min(), -c.tunebar_max);
  EXPECT_EQ(rig.audio_in.started_rate, c.rate);
  // The input buffer size is always half the rate, such as 16000 for the 32000 fallback.
  EXPECT_EQ(rig.audio_in.started_buffer_size, c.rate / 2);
  EXPECT_EQ(rig.rx.state.nco_step, c.nco_step);
}

// 44100 is not a multiple of 8000, 56000 is above 48000, and 0 and -8000 are not positive, so all
// four run at 32000; "+24000", with a leading plus, is accepted as 24000.
INSTANTIATE_TEST_SUITE_P(
    Rates, SampleRateTest,
    ::testing::Values(RateCase{"8000", 8000, 0, 400, 536871},     // 536870.91
                      RateCase{"16000", 16000, 1, 800, 268435},   // 268435.46
                      RateCase{"32000", 32000, 3, 1600, 134218},  // 134217.73
                      RateCase{"44100", 32000, 3, 1600, 134218},
                      RateCase{"48000", 48000, 5, 2400, 89478},   // 89478.49
                      RateCase{"56000", 32000, 3, 1600, 134218},
                      RateCase{"0", 32000, 3, 1600, 134218},
                      RateCase{"-8000", 32000, 3, 1600, 134218},
                      RateCase{"+24000", 24000, 2, 1200, 178957}));  // 178956.97

// ---------------------------------------------------------------------------
// Values outside a slider's range: the slider clamps, the variable keeps
// the file's value.

TEST_F(StartupTest, SsbUpperEdgeAboveTheSliderKeepsItsValue) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "ssbo", "4000")));
  ASSERT_NO_THROW(rig.rx.initsys());
  // SSBBAR's range ends at 3800, so the slider shows 3800 while ssbo and the upper marker stay at
  // 4000.
  EXPECT_EQ(rig.window.SSBBAR().Position(), 3800);
  EXPECT_EQ(rig.rx.state.ssbo, 4000);
  EXPECT_EQ(rig.rx.state.mark_hi, 4000);
}

TEST_F(StartupTest, CwCentreFollowsTheClampedWidth) {
  write_file("zerbin.ini", ini_text(with(with(default_settings(), "cwu", "500"), "cwo", "1500")));
  ASSERT_NO_THROW(rig.rx.initsys());
  // cwo - cwu = 1000 exceeds CWWIDBAR's maximum of 800, so the width clamps, and the centre is
  // then taken from the clamped width rather than from the file's edges.
  EXPECT_EQ(rig.window.CWWIDBAR().Position(), 800);
  EXPECT_EQ(rig.window.CWMIDbar().Position(), 900);  // 800 div 2 + 500
  EXPECT_EQ(rig.rx.state.cwu, 500);
  EXPECT_EQ(rig.rx.state.cwo, 1500);
}

struct TrimCase {
  const char* gain;  // "." stands for the locale's decimal separator
  const char* delay;
  int kfbar;
  int delbar;
  double iq_gain;
  std::int32_t iq_delay;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
  *os << "gain" << c.gain << "_delay" << c.delay;
}

class TrimSliderTest : public ::testing::WithParamInterface<TrimCase>, public StartupTest {};

TEST_P(TrimSliderTest, PositionsTheTrimSliders) {
  const TrimCase& c = GetParam();
  std::string gain = c.gain;
  const auto dot = gain.find('.');
  // Only the first '.' is replaced, which is enough because every case has at most one.
  if (dot != std::string::npos) gain.replace(dot, 1, decimal_separator());
  write_file("zerbin.ini",
             ini_text(with(with(default_settings(), "gain", gain.c_str()), "delay", c.delay)));
  ASSERT_NO_THROW(rig.rx.initsys());
  EXPECT_EQ(rig.window.kfbar().Position(), c.kfbar);
  EXPECT_EQ(rig.window.delbar().Position(), c.delbar);
  EXPECT_EQ(rig.rx.state.iq_gain, c.iq_gain);
  EXPECT_EQ(rig.rx.state.iq_delay, c.iq_delay);
}

// kfbar is gain × 10000, rounded half to even and clamped to 2000..18000: 5 gives 50000, which
// clamps to 18000, and 0.1 gives 1000, which clamps to 2000; delbar clamps to ±200 while iq_delay
// keeps 300 or -999.
INSTANTIATE_TEST_SUITE_P(
    Trim, TrimSliderTest,
    ::testing::Values(TrimCase{"1", "0", 10000, 0, 1.0, 0},
                      TrimCase{"0.5", "-15", 5000, -15, 0.5, -15},
                      TrimCase{"0.50005", "0", 5000, 0, 0.50005, 0},  // 5000.5: half to even
                      TrimCase{"0.50015", "0", 5002, 0, 0.50015, 0},  // 5001.5: half to even
                      TrimCase{"5", "300", 18000, 200, 5.0, 300},
                      TrimCase{"0.1", "-999", 2000, -200, 0.1, -999},
                      TrimCase{"1e30", "0", 18000, 0, 1e30, 0}));

// ---------------------------------------------------------------------------
// Failures: the message, and the state each one leaves. Start-up stays
// busy and never counts as complete, so nothing is saved afterwards.

struct FailureCase {
  const char* name;
  std::string file;  // empty: no zerbin.ini at all
  std::string message;
  // How far start-up got: 0 file not readable, 1 file loaded, 2 rate
  // configured, 3 receive filters and audio running, 4 iq_delay read.
  int reached;
};

// Quotes the offending text exactly, so trailing blanks and empty text stay visible in the
// expected message.
std::string integer_error(const std::string& text) {
  return "'" + text + "' ist kein gültiger Integerwert";
}

// "samplefrequenz =32000" does not count as the key, so the rate is still missing; 2147483648 is
// one past the int32 maximum; after a NUL byte no keys are seen, so the first key missing after
// the rate fails; the gain cases set delay 15 so the reached-4 check can see it.
std::vector<FailureCase> failure_cases() {
  const Settings d = default_settings();
  return {
      {"NoFile", "", "Datei zerbin.ini kann nicht geöffnet werden", 0},
      {"RateMissing", ini_text(with(d, "samplefrequenz", nullptr)), integer_error(""), 1},
      {"RateNotANumber", ini_text(with(d, "samplefrequenz", "32k")), integer_error("32k"), 1},
      {"RateBlankBeforeEquals", "samplefrequenz =32000\r\n" + ini_text(with(d, "samplefrequenz", nullptr)),
       integer_error(""), 1},
      {"CwuMissing", ini_text(with(d, "cwu", nullptr)), integer_error(""), 2},
      {"CwoBlankAfterDigits", ini_text(with(d, "cwo", "1000 ")), integer_error("1000 "), 2},
      {"SsbuMissing", ini_text(with(d, "ssbu", nullptr)), integer_error(""), 2},
      {"SsboTooLarge", ini_text(with(d, "ssbo", "2147483648")), integer_error("2147483648"), 2},
      {"LoQrgMissing", ini_text(with(d, "LO_QRG", nullptr)), integer_error(""), 2},
      {"KeysAfterANul", ini_text({{"samplefrequenz", "32000"}, {"cwu", "500"}}) + '\0' +
                            ini_text(with(with(d, "samplefrequenz", nullptr), "cwu", nullptr)),
       integer_error(""), 2},
      {"DelayMissing", ini_text(with(d, "delay", nullptr)), integer_error(""), 3},
      {"DelayNotANumber", ini_text(with(d, "delay", "1.5")), integer_error("1.5"), 3},
      {"GainMissing", ini_text(with(with(d, "gain", nullptr), "delay", "15")),
       "'' ist kein gültiger Gleitkommawert", 4},
      {"GainNotANumber", ini_text(with(with(d, "gain", "1x"), "delay", "15")),
       "'1x' ist kein gültiger Gleitkommawert", 4},
  };
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailureTest : public ::testing::WithParamInterface<FailureCase>, public StartupTest {};

TEST_P(StartupFailureTest, StopsWithTheMessageAndLeavesTheStepsDoneSoFar) {
  const FailureCase& c = GetParam();
  // An empty file string means no zerbin.ini is written at all.
  if (!c.file.empty()) write_file("zerbin.ini", c.file);
  const ReceiverState& s = rig.rx.state;

  EXPECT_EQ(error_of(rig.rx), c.message);
  EXPECT_TRUE(s.init_busy);
  EXPECT_FALSE(rig.rx.startup_complete());
  ASSERT_NE(rig.rx.settings, nullptr);
  // The settings object exists even when the file could not be read, and its lines are empty only
  // in that case.
  EXPECT_EQ(rig.rx.settings->Lines().empty(), c.reached == 0);

  // Rate, tuning range and input configuration.
  if (c.reached >= 2) {
    EXPECT_EQ(s.sample_rate, 32000);
    EXPECT_EQ(s.decim_limit, 3);
    EXPECT_EQ(rig.window.tunebar().Max(), 1600);
    EXPECT_EQ(rig.audio_in.BufferSize, 16000);
  } else {
    EXPECT_EQ(s.sample_rate, 0);
    // A BufferSize still equal to a fresh RecordingAudioIn's default shows the input was never
    // configured.
    EXPECT_EQ(rig.audio_in.BufferSize, RecordingAudioIn{}.BufferSize);
  }

  // Receive filters, audio, oscillator, mode and markers.
  const bool running = c.reached >= 3;
  EXPECT_EQ(all_zero(rig.rx.ssb_i_coef), !running);
  EXPECT_EQ(all_zero(rig.rx.cw_coef), !running);
  EXPECT_EQ(rig.audio_in.starts, running ? 1 : 0);
  EXPECT_EQ(rig.audio_out.starts, running ? 1 : 0);
  // A non-zero oscillator step appears exactly when audio is running.
  EXPECT_EQ(s.nco_step != 0, running);
  // The mode is lsb in every case, whether or not start-up got as far as setting it.
  EXPECT_EQ(s.mode, Mode::lsb);
  EXPECT_EQ(s.mark_hi, running ? 2700 : 0);

  // Never reached on any failure: the trim pair, the gain, the display.
  EXPECT_TRUE(all_zero(rig.rx.del_i_coef));
  EXPECT_TRUE(all_zero(rig.rx.del_q_coef));
  EXPECT_EQ(s.iq_gain, 0.0);
  // kfbar still at 10000 and the QRG text still at "0,000" show the trim and display steps never
  // ran.
  EXPECT_EQ(rig.window.kfbar().Position(), 10000);
  EXPECT_EQ(rig.window.QrgText(), "0,000");
  // Only the gain failures read delay 15 before stopping; every earlier failure leaves iq_delay at
  // 0.
  EXPECT_EQ(s.iq_delay, c.reached >= 4 ? 15 : 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, StartupFailureTest, ::testing::ValuesIn(failure_cases()));

// The keys read before the failing one are stored; those after are not.
TEST_F(StartupTest, KeysReadBeforeAFailureAreKept) {
  write_file("zerbin.ini", ini_text(with(with(default_settings(), "ssbo", "3000"), "LO_QRG", "x")));
  EXPECT_EQ(error_of(rig.rx), integer_error("x"));
  // cwu, cwo and ssbu hold the default file values because they were read before LO_QRG failed.
  EXPECT_EQ(rig.rx.state.cwu, 500);
  EXPECT_EQ(rig.rx.state.cwo, 1000);
  EXPECT_EQ(rig.rx.state.ssbu, 300);
  EXPECT_EQ(rig.rx.state.ssbo, 3000);
  // lo_qrg stays 0 because its own parse is the one that failed, so nothing was stored.
  EXPECT_EQ(rig.rx.state.lo_qrg, 0);
  EXPECT_EQ(rig.window.SSBBAR().Position(), 2700);  // not moved: the step after
}

}  // namespace
}  // namespace zerbin::test

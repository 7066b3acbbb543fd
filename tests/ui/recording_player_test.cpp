// Recording from the window and the player of an I/Q recording, with real
// widgets and the file components as sound card: the menu items, the
// indicator, the files (names, metadata, every frame as it arrived), and
// seeking within a recording whose pitch changes at 10.0 s.

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QtEndian>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/audio/input_switch.h"
#include "platform/audio/sigmf_meta.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/image_control.h"
#include "receiver/null_audio.h"
#include "tests/support/test_signals.h"
#include "tests/ui/window_fixture.h"
#include "ui/device_menu.h"
#include "ui/player_control.h"
#include "ui/recording_control.h"
#include "ui/recording_names.h"
#include "ui/recording_opener.h"
#include "ui/spectrum_menu.h"
#include "ui/user_settings.h"
#include "ui/picture_overlay.h"
#include "ui/view_extras.h"

namespace zerbin::test {
namespace {

// Compares each direct action's text exactly and returns the first match; submenu items are not
// searched, and nullptr comes back when nothing matches.
QAction* find_action(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Frame k: I and Q unlike any other frame of the file, never both 0.
std::vector<std::int16_t> numbered_iq(int frames) {
  std::vector<std::int16_t> s;
  for (int k = 0; k < frames; ++k) {
    s.push_back(static_cast<std::int16_t>(k % 32000 + 1));
    s.push_back(static_cast<std::int16_t>(-(k / 32000) - 1));
  }
  return s;
}

// Lets a test build the window itself on file components instead of a sound card.
class WindowExtrasTest : public WindowTest {
 protected:
  // The window reads I/Q from iq_path and plays into out_path, or into a NullAudioOut when no path
  // is given; every error text the window reports is appended to errors.
  void open_on_files(const std::string& iq_path, const std::string& out_path = {}) {
    auto in = std::make_unique<WavFileAudioIn>(iq_path);
    // The raw pointer is taken before the move empties `in`; the window owns the object
    // afterwards, so iq_file is only valid while form lives.
    iq_file = in.get();
    std::unique_ptr<TAudioOut> out;
    if (out_path.empty()) out = std::make_unique<NullAudioOut>();
    else out = std::make_unique<WavFileAudioOut>(out_path);
    form = std::make_unique<TForm1>(std::move(in), std::move(out),
                                    [this](const std::string& text) { errors.push_back(text); });
  }
  WavFileAudioIn* iq_file = nullptr;
};

// A window built with the constructor alone is the baseline: with the device menu and recording
// control attached but unused, size, picture geometry and drawn picture must match it, and the
// settings file must not be rewritten.
TEST_F(WindowExtrasTest, WindowLooksTheSameWithTheExtrasUntilTheyAreUsed) {
  write_file("zerbin.ini", settings_text());
  TForm1 plain(std::make_unique<NullAudioIn>(), std::make_unique<NullAudioOut>(),
               [](const std::string&) {});
  open_window(nullptr);
  DeviceMenu devices(*form);
  RecordingControl recording(*form);
  plain.show();
  form->show();
  EXPECT_EQ(form->geometry().size(), plain.geometry().size());
  EXPECT_EQ(form->spektrum_->geometry(), plain.spektrum_->geometry());
  EXPECT_FALSE(recording.indicator()->isVisible());
  EXPECT_EQ(form->spektrum_->grab().toImage(), plain.spektrum_->grab().toImage());
  EXPECT_TRUE(devices.menu()->isEmpty());  // no sound card to choose for
  EXPECT_EQ(read_file("zerbin.ini"), settings_text());
}

TEST_F(WindowExtrasTest, IqRecordingFromTheMenuKeepsEveryFrameAsItArrived) {
  write_file("zerbin.ini", settings_text());
  // Four seconds at 48000 Hz, 192000 numbered frames, so every recorded frame can be located in
  // the source.
  const std::vector<std::int16_t> source = numbered_iq(48000 * 4);
  write_wav("source.wav", 48000, 2, source);
  open_on_files("source.wav");
  RecordingControl recording(*form);
  const QString folder = QString::fromStdString((folder_ / "recordings").string());
  set_recording_folder(folder);
  form->show();

  QAction* record_iq = find_action(recording.menu(), "Record I/Q input");
  ASSERT_NE(record_iq, nullptr);
  // The input runs for a while first, so the recording starts somewhere inside the file rather
  // than at frame 0.
  run_for(300);
  record_iq->trigger();
  ASSERT_TRUE(recording.iq().is_open());
  // 54000 frames is one second plus one 6000-frame buffer, enough for the indicator to reach
  // 00:01.
  run_until([&] { return recording.iq().frames_written() >= 48000 + 6000; }, 4000);
  // The indicator follows on its own timer.
  run_until([&] { return recording.indicator()->text().contains("REC I/Q 00:01"); }, 4000);
  EXPECT_TRUE(recording.indicator()->isVisible());
  EXPECT_TRUE(recording.indicator()->text().startsWith(QStringLiteral("\u25CF REC I/Q 00:01")))
      << recording.indicator()->text().toStdString();
  // A second trigger toggles recording off: the file is closed, the indicator is hidden and the
  // item is unchecked.
  record_iq->trigger();
  EXPECT_FALSE(recording.iq().is_open());
  EXPECT_FALSE(recording.indicator()->isVisible());
  EXPECT_FALSE(record_iq->isChecked());

  const QStringList files = QDir(folder).entryList({"*.wav"});
  ASSERT_EQ(files.size(), 1);
  // The name carries a UTC time stamp (the trailing Z) and the tuned frequency in kHz with three
  // decimals.
  EXPECT_TRUE(QRegularExpression(
                  "^zerbin_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\dZ_7074\\.000kHz_iq\\.wav$")
                  .match(files.first())
                  .hasMatch())
      << files.first().toStdString();
  const std::string path = QDir(folder).filePath(files.first()).toStdString();
  SigmfRecording meta;
  // An empty string from read_sigmf_meta means the metadata file beside the recording was read.
  ASSERT_EQ(read_sigmf_meta(sigmf_meta_path(path), meta), "");
  EXPECT_EQ(meta.sample_rate, 48000);
  EXPECT_EQ(meta.frequency_hz, 7074000.0);
  EXPECT_EQ(meta.dataset, files.first().toStdString());

  // Whole buffers, each frame the source's, in order from where it began.
  const WavContent got = read_wav(path);
  EXPECT_EQ(got.rate, 48000);
  EXPECT_EQ(got.channels, 2);
  ASSERT_GE(got.samples.size(), 2u * 54000);
  // Only whole 6000-frame buffers are written, never a part of one.
  EXPECT_EQ(got.samples.size() % (2 * 6000), 0u);
  const std::size_t first = static_cast<std::size_t>(got.samples[0] - 1) * 2;
  // The recording began on a buffer boundary of the source.
  EXPECT_EQ(first % (2 * 6000), 0u);
  // Every sample, Q included, must equal the source from that point on; the index wraps at the
  // source's end because the file input loops.
  for (std::size_t k = 0; k < got.samples.size(); ++k) {
    ASSERT_EQ(got.samples[k], source[(first + k) % source.size()]) << "sample " << k;
  }
}

TEST_F(WindowExtrasTest, AudioRecordingFromTheMenuHoldsWhatIsPlayed) {
  write_file("zerbin.ini", settings_text());
  // Generates a three-second test tone at 48000 Hz with the project's generator; a nonzero exit
  // status stops the test.
  ASSERT_EQ(std::system((std::string(ZERBIN_IQGEN) +
                         " --rate 48000 --seconds 3 --tone -1200:0.3 tone.wav >/dev/null")
                            .c_str()),
            0);
  open_on_files("tone.wav", "played.wav");
  RecordingControl recording(*form);
  set_recording_folder(QString::fromStdString(folder_.string()));
  form->show();
  run_for(400);
  ASSERT_EQ(recording.start_audio(), "");
  EXPECT_TRUE(find_action(recording.menu(), "Record audio")->isChecked());
  run_until([&] { return recording.audio().frames_written() >= 12000; }, 4000);
  run_until([&] { return recording.indicator()->text().contains("REC audio 00:01"); }, 4000);
  EXPECT_TRUE(recording.indicator()->text().contains("REC audio 00:01"));
  recording.stop_audio();

  const QStringList files = QDir(QString::fromStdString(folder_.string())).entryList({"*_audio.wav"});
  ASSERT_EQ(files.size(), 1);
  const WavContent heard = read_wav((folder_ / files.first().toStdString()).string());
  // The audio recording is the played audio at 8000 Hz mono, not the 48000 Hz input.
  EXPECT_EQ(heard.rate, 8000);
  EXPECT_EQ(heard.channels, 1);
  // 12000 samples is 1.5 s at 8000 Hz.
  ASSERT_GE(heard.samples.size(), 12000u);
  // Only the last 8000 samples, the final second, are analysed.
  const std::vector<double> tail(heard.samples.end() - 8000, heard.samples.end());
  EXPECT_NEAR(dominant_frequency(tail, 8000.0), 1200.0, 10.0);
}

TEST_F(WindowExtrasTest, RecordingIntoAFolderThatCannotBeMadeSaysSoAndGoesOn) {
  write_file("zerbin.ini", settings_text());
  // A plain file stands where a folder is needed, so not-a-folder/sub cannot be created.
  write_file("not-a-folder", "x");
  open_window(nullptr);
  RecordingControl recording(*form);
  set_recording_folder(QString::fromStdString((folder_ / "not-a-folder" / "sub").string()));
  const std::string problem = recording.start_iq({}, false);
  // The returned message must name the blocking path; nothing opens and the indicator stays
  // hidden.
  EXPECT_NE(problem.find("not-a-folder"), std::string::npos) << problem;
  EXPECT_FALSE(recording.iq().is_open());
  EXPECT_FALSE(recording.indicator()->isVisible());
}

// At 32000 Hz, heard in LSB at `before_hz` up to frame `change`, then at
// `after_hz`.
void write_tones(const std::string& path, double before_hz, double after_hz,
                 std::int64_t change, std::int64_t total) {
  std::vector<std::int16_t> samples;
  // exp(-j 2 pi f t): I = cos, Q = -sin, a tone below the centre.
  for (std::int64_t n = 0; n < total; ++n) {
    // The phase is computed from the absolute frame index n, so at `change` only the frequency in
    // the formula switches.
    const double f = n < change ? before_hz : after_hz;
    // The angle is 2 pi f n / 32000; at 1000 Hz the phase advances by 2 pi / 32 per frame.
    const double angle = 6.283185307179586 * f * static_cast<double>(n) / 32000.0;
    samples.push_back(static_cast<std::int16_t>(std::lround(9000 * std::cos(angle))));
    samples.push_back(static_cast<std::int16_t>(std::lround(-9000 * std::sin(angle))));
  }
  write_wav(path, 32000, 2, samples);
}

// 14 s; 1000 Hz up to 10.0 s, then 1800 Hz.
void write_pitch_change(const std::string& path) { write_tones(path, 1000.0, 1800.0, 320000, 448000); }

TEST_F(WindowExtrasTest, SeekingHalfASecondBeforeAPitchChangeHearsTheChangeHalfASecondLater) {
  write_file("zerbin.ini", settings_text(32000));
  write_pitch_change("pitch.wav");
  open_on_files("pitch.wav");
  PlayerControl player(*form, *iq_file);
  ASSERT_NE(form->spectrumMenu().submenu("Player"), nullptr);
  // The time text shows position / length, and the length is the 14 s written above.
  EXPECT_EQ(player.time_text(), "00:00.0 / 00:14.0");

  // What the receiver makes of each buffer is what is played.
  std::vector<double> heard;
  bool listening = false;
  // The window's own handler is moved out and called first, so the receiver has processed the
  // buffer before its output is read.
  TBufferEvent receive = std::move(form->AudioIn1->OnBufferFilled);
  form->AudioIn1->OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t& size) {
    const bool keep = receive(buffer, size);
    Receiver& rx = form->receiver();
    // Output is gathered only once listening is set, so audio played before the seek is not
    // counted.
    if (listening) heard.insert(heard.end(), rx.out_samples.begin(), rx.out_samples.begin() + rx.out_count);
    return keep;
  };
  run_for(300);

  // The slider dragged to 9.5 s and let go.
  player.slider()->setSliderDown(true);
  player.slider()->setValue(95);
  player.slider()->setSliderDown(false);
  EXPECT_TRUE(player.time_text().startsWith("00:09.5")) << player.time_text().toStdString();
  listening = true;
  // 10000 samples at 8000 Hz is 1.25 s of output, past the expected change.
  ASSERT_TRUE(run_until([&] { return heard.size() >= 8000 + 2000; }, 4000));

  // 25 ms blocks: the first where the new pitch is the louder.
  std::size_t change = 0;
  // Each 200-sample block is 25 ms at 8000 Hz; the scan starts at the second block and stops at
  // the first block where 1800 Hz is stronger.
  for (std::size_t first = 200; first + 200 <= heard.size(); first += 200) {
    const std::vector<double> block(heard.begin() + first, heard.begin() + first + 200);
    if (tone_power(block, 1800.0, 8000.0) > tone_power(block, 1000.0, 8000.0)) {
      change = first;
      break;
    }
  }
  // 4000 samples is 0.5 s after 9.5 s, which is the 10.0 s change; 1000 samples of slack allows
  // one buffer.
  EXPECT_NEAR(static_cast<double>(change), 4000.0, 1000.0);  // 0.5 s, +-1 buffer
  // Samples 800 to 3200 are 0.1 to 0.4 s after the seek, well before the change.
  const std::vector<double> before(heard.begin() + 800, heard.begin() + 3200);
  EXPECT_NEAR(dominant_frequency(before, 8000.0), 1000.0, 10.0);
}

TEST_F(WindowExtrasTest, PlayerPausesAndStopsAtTheEndWhenNotLooping) {
  write_file("zerbin.ini", settings_text(32000));
  write_wav("short.wav", 32000, 2, numbered_iq(32000));
  open_on_files("short.wav");
  PlayerControl player(*form, *iq_file);
  // Paused, the position must not move during the 400 ms wait below.
  player.set_playing(false);
  const std::int64_t held = iq_file->position_frames();
  run_for(400);
  EXPECT_EQ(iq_file->position_frames(), held);

  QAction* loop = find_action(player.menu(), "Loop at the end");
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(loop->isChecked());  // looping, as the file input always did
  // Unchecking the item turns looping off and stores false under player/loop.
  loop->trigger();
  EXPECT_FALSE(open_user_settings()->value("player/loop").toBool());
  player.set_playing(true);
  // One second of 32000 frames; without looping the input pauses at the end instead of wrapping.
  ASSERT_TRUE(run_until([&] { return iq_file->paused(); }, 3000));
  EXPECT_EQ(iq_file->position_frames(), 32000);
  EXPECT_EQ(player.time_text(), "00:01.0 / 00:01.0");
  // Playing again from the end starts over, so the position drops below the end.
  player.set_playing(true);  // from the start again
  EXPECT_FALSE(iq_file->paused());
  EXPECT_LT(iq_file->position_frames(), 32000);
}


// With the dB labels shown the indicator stands right of them, clear of
// "100 dB"; without them in the corner, as always.
TEST_F(WindowExtrasTest, RecordingIndicatorKeepsClearOfTheDbLabels) {
  write_file("zerbin.ini", settings_text());
  write_wav("source.wav", 48000, 2, numbered_iq(48000 * 2));
  open_on_files("source.wav");
  RecordingControl recording(*form);
  set_recording_folder(QString::fromStdString((folder_ / "recordings").string()));
  form->show();
  ASSERT_EQ(recording.start_audio(), "");
  ASSERT_TRUE(run_until([&] { return recording.indicator()->isVisible(); }, 3000));
  // Without dB labels the indicator sits 6 pixels in from the picture's top-left corner.
  EXPECT_EQ(recording.indicator()->pos(), QPoint(6, 6));
  form->viewExtras().set(ViewExtras::kScale, true);
  // The move follows the scale being switched on, so the test waits until the indicator has left x
  // = 6.
  ASSERT_TRUE(run_until([&] { return recording.indicator()->x() > 6; }, 3000));
  for (const QRect& label : form->viewExtras().overlay()->db_label_rects()) {
    EXPECT_FALSE(recording.indicator()->geometry().intersects(label));
  }
  // Although shifted, the indicator must still lie wholly inside the picture.
  EXPECT_TRUE(form->spektrum_->rect().contains(recording.indicator()->geometry()));
  recording.stop_audio();
}

// A window on the "sound card" (a file component standing in for it) whose
// input is switched to a recording from the Player menu and back.
class OpenRecordingTest : public WindowExtrasTest {
 protected:
  // The card is a file input wrapped in an InputSwitch that the window owns; the switch is also
  // given a callback that stops the card.
  void open_with_card(const std::string& card_path) {
    auto card_owned = std::make_unique<WavFileAudioIn>(card_path);
    card = card_owned.get();
    auto input_owned = std::make_unique<InputSwitch>(std::move(card_owned), [this] { card->Stop(); });
    input = input_owned.get();
    form = std::make_unique<TForm1>(std::move(input_owned), std::make_unique<NullAudioOut>(),
                                    [this](const std::string& text) { errors.push_back(text); });
    // The opener works on the window and the switch, so it is created after both.
    opener = std::make_unique<RecordingOpener>(*form, *input);
    // What the receiver makes of each buffer, as it is played.
    TBufferEvent receive = std::move(form->AudioIn1->OnBufferFilled);
    // receive is captured by copy; unlike the pitch-change test, every buffer's output is
    // appended.
    form->AudioIn1->OnBufferFilled = [this, receive](std::uint8_t* buffer, std::int32_t& size) {
      const bool keep = receive(buffer, size);
      Receiver& rx = form->receiver();
      heard.insert(heard.end(), rx.out_samples.begin(), rx.out_samples.begin() + rx.out_count);
      return keep;
    };
    form->show();
  }
  void TearDown() override {
    opener.reset();  // before the window that holds it
    WindowExtrasTest::TearDown();
  }
  // The pitch heard over the next second, after a second to settle.
  double pitch_now() {
    // 16000 samples is two seconds at 8000 Hz, and the first 8000 are skipped before the pitch is
    // measured.
    heard.clear();
    EXPECT_TRUE(run_until([&] { return heard.size() >= 16000; }, 6000));
    return dominant_frequency(std::vector<double>(heard.begin() + 8000, heard.end()), 8000.0);
  }
  // Returns the first visible top-level message box, or nullptr if none is showing.
  QMessageBox* shown_message() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
  }

  // card and input point into objects the window owns and are only valid while it lives.
  WavFileAudioIn* card = nullptr;
  InputSwitch* input = nullptr;
  std::unique_ptr<RecordingOpener> opener;
  std::vector<double> heard;
};

TEST_F(OpenRecordingTest, RecordingOpensWithAPositionBarAndTheCardComesBackInOneStep) {
  write_file("zerbin.ini", settings_text(32000));
  // The card plays 1000 Hz for 4 s; the file to open plays 1800 Hz for 20 s.
  write_tones("card.wav", 1000.0, 1000.0, 0, 32000 * 4);
  write_tones("opened.wav", 1800.0, 1800.0, 0, 32000 * 20);
  open_with_card("card.wav");
  const QSize plain_size = form->size();
  EXPECT_EQ(opener->player(), nullptr);
  EXPECT_FALSE(opener->back_action()->isEnabled());
  EXPECT_NEAR(pitch_now(), 1000.0, 10.0);

  // open returns an empty string on success.
  ASSERT_EQ(opener->open("opened.wav"), "");
  ASSERT_NE(input->file(), nullptr);
  // While the recording plays, the card input is stopped.
  EXPECT_FALSE(card->Running());
  ASSERT_NE(opener->player(), nullptr);
  QWidget* bar = opener->player()->bar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->y(), form->spektrum_->geometry().bottom() + 1);  // under the picture
  // The window grows by exactly the bar's height and shrinks back when the card returns.
  EXPECT_EQ(form->size(), plain_size + QSize(0, bar->height()));
  EXPECT_TRUE(opener->back_action()->isEnabled());
  // The recent list holds the absolute path, not the name that was passed.
  EXPECT_EQ(opener->recent(), QStringList{QString::fromStdString((folder_ / "opened.wav").string())});
  EXPECT_NEAR(pitch_now(), 1800.0, 10.0);

  // A click at three quarters of the bar moves the play position there.
  QSlider* slider = opener->player()->bar_slider();
  // A click at three quarters of the slider is 15 s into the 20 s file; 1 s of slack is allowed.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
  const double seconds = input->file()->position_frames() / 32000.0;
  EXPECT_NEAR(seconds, 15.0, 1.0);

  // The back action removes the file and the player, restarts the card and restores the window's
  // size in one step.
  opener->back_action()->trigger();
  EXPECT_EQ(input->file(), nullptr);
  EXPECT_EQ(opener->player(), nullptr);
  EXPECT_TRUE(card->Running());
  EXPECT_EQ(form->size(), plain_size);
  EXPECT_NEAR(pitch_now(), 1000.0, 10.0);
  EXPECT_TRUE(errors.empty());
}

// What cannot be played is named in one line; the card plays on and the
// file is left as it was.
TEST_F(OpenRecordingTest, RecordingThatCannotBePlayedIsNamedAndTheCardGoesOn) {
  write_file("zerbin.ini", settings_text(32000));
  write_tones("card.wav", 1000.0, 1000.0, 0, 32000 * 4);
  write_file("notes.wav", "not a recording at all\n");
  write_wav("mono.wav", 32000, 1, std::vector<std::int16_t>(32000, 5));
  write_wav("fast.wav", 48000, 2, std::vector<std::int16_t>(96000, 5));
  open_with_card("card.wav");
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"notes.wav", "notes.wav"}, Case{"mono.wav", "mono.wav"},
                        Case{"fast.wav", "48000"}, Case{"missing.wav", "missing.wav"}}) {
    SCOPED_TRACE(c.file);
    // The contents are saved so a failed open can be shown to leave the file unchanged; a missing
    // file is recorded as empty and not checked.
    const std::string before = std::filesystem::exists(c.file) ? read_file(c.file) : "";
    const std::string problem = opener->open(c.file);
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    QMessageBox* box = shown_message();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), problem);
    // Closing the box means the next case can only find its own.
    box->close();
    EXPECT_EQ(input->file(), nullptr);
    EXPECT_TRUE(card->Running());
    if (!before.empty()) {
      EXPECT_EQ(read_file(c.file), before);
    }
  }
  // Failed opens are never added to the recent list.
  EXPECT_TRUE(opener->recent().isEmpty());
  EXPECT_NEAR(pitch_now(), 1000.0, 10.0);
}

}  // namespace
}  // namespace zerbin::test

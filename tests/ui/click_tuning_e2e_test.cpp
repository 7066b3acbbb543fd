// One click on a CW signal makes it heard: the real window on the demo
// recording (zerbin-iqgen --demo), played into a recording as the zerbin
// program's --record does, the mode chosen with its key and the click sent
// to the spectrum picture as a mouse event. The recorded audio's strongest
// tone lies at the CW passband's centre.
//
// The window runs in this process rather than as a separate program under
// a display server with a synthetic pointer: the click then reaches the
// same event handling, with no test hook in the program and no guessing
// where the window manager put the window.

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "dsp/spectrum.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/image_control.h"
#include "tests/support/test_signals.h"
#include "tests/support/work_folder.h"
#include "ui/tform1.h"
#include "ui/tuning_map.h"

namespace zerbin {
namespace {

constexpr double kCarrierHz = 3000.0;  // the demo's "CQ CQ TEST"
constexpr int kPoints = 1024;

TEST(ClickTuningEndToEnd, OneClickOnTheCwSignalMakesItHeardAtThePassbandCentre) {
  test::WorkFolder dir;
  ASSERT_TRUE(dir.valid());
  ASSERT_EQ(QProcess::execute(ZERBIN_IQGEN,
                              {"--demo", "--seconds", "12", "--rate", "48000", "demo.wav"}),
            0);
  spec_hold.fill(0.0);
  {
    TForm1 form(std::make_unique<WavFileAudioIn>("demo.wav"),
                std::make_unique<WavFileAudioOut>("played.wav"),
                [](const std::string& text) { ADD_FAILURE() << text; });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QTest::keyClick(&form, Qt::Key_C);  // CW, on LSB where every run starts
    ASSERT_EQ(form.receiver().state.mode, zerbin::Mode::cw_lower);

    // The user clicks once the picture shows the signal: wait for the
    // carrier to stand clear in the picture.
    const int width = form.spektrum_->width();
    const int column = static_cast<int>(std::lround(offset_column(kCarrierHz, width, 48000)));
    const int point = kPoints / 2 + static_cast<int>(std::lround(kCarrierHz * kPoints / 48000));
    ASSERT_TRUE(test::run_until([&] { return spec_hold[point] > 1000.0 * (spec_hold[point + 40] + 1); },
                                8000));
    // One column beside the carrier, as a hand would land.
    QTest::mouseClick(form.spektrum_, Qt::LeftButton, {}, QPoint(column + 1, 50));
    const std::int32_t tuned = form.receiver().state.tune_offset;
    EXPECT_NEAR(tuned, kCarrierHz + 750.0, 10.0);

    test::run_for(3500);
    EXPECT_EQ(form.receiver().state.tune_offset, tuned);
  }
  const test::WavContent played = test::read_wav("played.wav");
  ASSERT_EQ(played.rate, 8000);
  ASSERT_GT(played.samples.size(), 24000u);
  // The last 2.5 s were all played after the click.
  const std::vector<double> after(played.samples.end() - 20000, played.samples.end());
  EXPECT_GT(test::rms(after), 100.0);
  EXPECT_NEAR(test::dominant_frequency(after, 8000.0, 2.0), 750.0, 20.0);
}

}  // namespace
}  // namespace zerbin

// The trim panel's extras on a real X display (Xvfb), on a recording with
// 1 dB of gain error and 5 us of skew: the readout shows the rejection of
// the tone at +3 kHz, the picture of the panel is saved for the README,
// and one click on "Trim" takes the image down into the noise.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/track_bar.h"
#include "tests/support/test_signals.h"
#include "tests/support/work_folder.h"
#include "ui/tform1.h"
#include "ui/trim_extras.h"

namespace zerbin {
namespace {

TEST(TrimScreenshot, TheReadoutShowsTheImageAndOneClickRemovesIt) {
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string generate = std::string(ZERBIN_IQGEN) +
                               " --rate 48000 --seconds 4 --tone 3000:0.3 --tone -9000:0.03"
                               " --noise 0.0003 --gain-error 1 --skew 5 goal.wav";
  ASSERT_EQ(std::system(generate.c_str()), 0);

  TForm1 form(std::make_unique<WavFileAudioIn>("goal.wav"),
              std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  form.trimExtras().toggle()->setChecked(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Button2->click();           // USB, tuned to hear the tone
  form.tunebar_->SetPosition(200); // +2000 Hz: the tone at 1000 Hz
  form.trimming->trigger();
  test::run_for(1800);  // a second of input averaged, the readout refreshed

  TrimExtras& extras = form.trimExtras();
  EXPECT_EQ(extras.readout()->text(), "Image rejection 23 dB at +3.0 kHz");
  EXPECT_EQ(extras.gain_label()->text(), "gain 1.0000");
  // On a real display too, the readout is read whole.
  EXPECT_LE(extras.readout()->fontMetrics().horizontalAdvance(extras.readout()->text()),
            extras.readout()->width());

  // The trim panel with its strip and a little of the window around them.
  const QImage screen = form.screen()->grabWindow(0).toImage();
  ASSERT_FALSE(screen.isNull());
  const QPoint panel_on_screen = form.trimpan->mapToGlobal(QPoint(0, 0));
  const QRect area(panel_on_screen - QPoint(12, 12),
                   QSize(form.trimpan->width() + 24,
                         form.trimpan->height() + extras.strip()->height() + 24));
  const char* out = std::getenv("ZERBIN_TRIM_SCREENSHOT");
  screen.copy(area).save(out ? out : "zerbin-trim.png");

  extras.trim_button()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !extras.searching(); }, 5000));
  // 1 dB and 5 us: 8913 and 50, give or take the last step, which the
  // noise in the part of the input searched decides.
  EXPECT_NEAR(form.kfbar_->Position(), 8913, 2);
  EXPECT_NEAR(form.delbar_->Position(), 50, 1);
  test::run_for(2000);
  EXPECT_TRUE(extras.readout()->text().startsWith("Image rejection > "))
      << extras.readout()->text().toStdString();
}

}  // namespace
}  // namespace zerbin

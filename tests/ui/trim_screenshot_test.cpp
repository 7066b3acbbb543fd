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

#include "dsp/iq_correction_fit.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/track_bar.h"
#include "tests/support/test_signals.h"
#include "tests/support/work_folder.h"
#include "ui/tform1.h"
#include "receiver/iq_correction_store.h"
#include "ui/iq_correction_control.h"
#include "ui/rejection_plot.h"
#include "ui/trim_extras.h"
#include "ui/user_settings.h"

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

// The full correction on: fitted on a sweep through a front end with 1 dB
// of gain error, 2 degrees of phase error and 5 us of skew, stored for
// 40 m, and applied to three stations on the same front end. The plot
// below the strip shows each; its picture is the README's.
TEST(TrimScreenshot, ThePlotShowsEveryStationsImageGoneWithTheFullCorrection) {
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string front_end = " --rate 48000 --gain-error 1 --phase-error 2 --skew 5";
  ASSERT_EQ(std::system((std::string(ZERBIN_IQGEN) + front_end +
                         " --seconds 10 --sweep --noise 0.0001 sweep.wav")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((std::string(ZERBIN_IQGEN) + front_end +
                         " --seconds 6 --tone 3000:0.3 --tone -9000:0.1 --tone 15000:0.1"
                         " --noise 0.0003 stations.wav")
                            .c_str()),
            0);
  // What zerbin-iqcal --correct stores, with the trim at its start-up
  // values (which pass the signal unchanged but for their delay).
  const test::WavContent sweep = test::read_wav("sweep.wav");
  std::vector<double> i, q;
  for (std::size_t k = 0; k + 1 < sweep.samples.size(); k += 2) {
    i.push_back(sweep.samples[k]);
    q.push_back(sweep.samples[k + 1]);
  }
  std::string problem;
  ASSERT_TRUE(save_iq_correction(*open_user_settings(), 48000, 7074,
                                 fit_iq_correction(48000, i, q, 16).taps, problem))
      << problem;

  TForm1 form(std::make_unique<WavFileAudioIn>("stations.wav"),
              std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  form.trimExtras().toggle()->setChecked(true);
  auto* control = static_cast<IqCorrectionControl*>(
      form.findChild<QObject*>(kIqCorrectionControlName, Qt::FindDirectChildrenOnly));
  ASSERT_NE(control, nullptr);
  control->toggle()->setChecked(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.trimming->trigger();
  test::run_for(2500);  // a second of corrected input averaged, the plot redrawn

  ASSERT_TRUE(form.receiver().iq_correction_on());
  RejectionPlot* plot = control->plot();
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->signal_count(), 3);
  EXPECT_GE(form.trimExtras().monitor().spread().worst_db, 50.0) << plot->caption().toStdString();
  EXPECT_LE(plot->fontMetrics().horizontalAdvance(plot->caption()), plot->width() - 8);

  const QImage screen = form.screen()->grabWindow(0).toImage();
  ASSERT_FALSE(screen.isNull());
  const QPoint panel_on_screen = form.trimpan->mapToGlobal(QPoint(0, 0));
  const QRect area(panel_on_screen - QPoint(12, 12),
                   QSize(form.trimpan->width() + 24, form.trimpan->height() +
                                                         form.trimExtras().strip()->height() +
                                                         plot->height() + 24));
  const char* out = std::getenv("ZERBIN_IQ_PLOT_SCREENSHOT");
  screen.copy(area).save(out ? out : "zerbin-iq-correction.png");
}

}  // namespace
}  // namespace zerbin

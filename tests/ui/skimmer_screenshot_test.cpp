// The CW skimmer on a real X display (Xvfb): the window playing a band of
// keyed CW from the skimmer's test corpus, with the decoded text over the
// waterfall and the panel beside the window, saved as the README's
// picture.

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/whole_pixel_scaling.h"
#include "tests/skim/cw_corpus.h"
#include "tests/support/test_signals.h"
#include "tests/support/work_folder.h"
#include "ui/skimmer_labels.h"
#include "ui/skimmer_view.h"
#include "ui/tform1.h"
#include "ui/view_extras.h"

namespace zerbin {
namespace {

corpus::Band band_of_four() {
  struct Sender {
    const char* text;
    double wpm, offset_hz, snr_db;
  };
  const Sender senders[] = {
      {"CQ CQ DE DL1ABC DL1ABC K", 22, -14300, 22},
      {"TNX FER CALL UR 599 5NN", 28, -5150, 16},
      {"CQ TEST OK1XYZ OK1XYZ", 32, 3870, 18},
      {"R R 73 ES GL <SK>", 18, 11200, 12},
  };
  corpus::Band band;
  band.rate = 48000;
  for (const Sender& s : senders) {
    corpus::CwSignal signal;
    signal.text = s.text;
    signal.wpm = s.wpm;
    signal.offset_hz = s.offset_hz;
    signal.snr_db = s.snr_db;
    signal.jitter = 0.05;
    signal.start_s = 0.3 * static_cast<double>(band.senders.size());
    band.senders.push_back(signal);
    band.seconds = std::max(band.seconds, signal.start_s + corpus::keyed_seconds(signal) + 2.0);
  }
  return band;
}

TEST(SkimmerScreenshot, DecodedTextOverTheWaterfallAndThePanel) {
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
  const corpus::Band band = band_of_four();
  ASSERT_EQ(corpus::write_iq_wav("band.wav", band.rate, corpus::make_band(band)), "");

  TForm1 form(std::make_unique<WavFileAudioIn>("band.wav"),
              std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  form.viewExtras().set(ViewExtras::kScale, true);
  form.viewExtras().set(ViewExtras::kWaterfall, true);
  form.move(0, 0);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  SkimmerView& skimmer = form.skimmerView();
  skimmer.set_on(true);
  // The whole band once (it plays in real time), and the last redraw.
  test::run_for(static_cast<int>(band.seconds * 1000) + 600);

  QTableWidget* table = skimmer.table();
  ASSERT_GE(table->rowCount(), 1);
  ASSERT_FALSE(skimmer.labels()->labels().empty());

  // The window and the panel beside it.
  const QRect shown = form.frameGeometry() | skimmer.panel()->frameGeometry();
  const QImage screen = form.screen()->grabWindow(0).toImage().copy(shown);
  const char* out = std::getenv("ZERBIN_SKIMMER_SCREENSHOT");
  screen.save(out ? out : "zerbin-skimmer.png");

  // Each label is drawn on the screen: light text on its dark box.
  QWidget* labels = skimmer.labels();
  for (const SkimmerLabels::Label& label : skimmer.labels()->labels()) {
    const QRect box(labels->mapToGlobal(label.box.topLeft()) - shown.topLeft(), label.box.size());
    int light = 0, dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        const int gray = qGray(screen.pixel(x, y));
        light += gray > 180;
        dark += gray < 40;
      }
    }
    EXPECT_GT(light, label.text.size() * 3) << label.text.toStdString();
    EXPECT_GT(dark, light) << label.text.toStdString();
  }
}

}  // namespace
}  // namespace zerbin

int main(int argc, char** argv) {
  zerbin::use_whole_device_pixel_ratios();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The recording indicator on a real X display (Xvfb): while an I/Q and an
// audio recording run, a red label in the spectrum's corner names them
// with their elapsed time. The screen is saved for the README.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/image_control.h"
#include "ui/player_control.h"
#include "ui/recording_control.h"
#include "ui/recording_names.h"
#include "tests/support/work_folder.h"
#include "ui/tform1.h"

namespace zerbin {
namespace {

TEST(RecordingScreenshot, IndicatorShowsWhatIsRecordedAndForHowLong) {
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string generate =
      std::string(ZERBIN_IQGEN) + " --demo --seconds 5 --rate 48000 demo.wav >/dev/null";
  ASSERT_EQ(std::system(generate.c_str()), 0);

  auto in = std::make_unique<WavFileAudioIn>("demo.wav");
  WavFileAudioIn* file = in.get();
  TForm1 form(std::move(in), std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  RecordingControl recording(form);
  PlayerControl player(form, *file);
  set_recording_folder(folder.file("recordings"));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(recording.start_iq(), "");
  ASSERT_EQ(recording.start_audio(), "");

  QElapsedTimer clock;
  clock.start();
  // The indicator counts the frames written, refreshed by its own timer:
  // wait for two seconds of recording however slowly the machine runs.
  while (clock.elapsed() < 15000 && !recording.indicator()->text().contains("REC I/Q 00:02")) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  EXPECT_TRUE(recording.indicator()->isVisible());
  EXPECT_TRUE(recording.indicator()->text().contains("REC I/Q 00:02"))
      << recording.indicator()->text().toStdString();
  const QImage screen = form.screen()->grabWindow(0).toImage();
  const char* out = std::getenv("ZERBIN_SCREENSHOT");
  screen.copy(form.frameGeometry()).save(out ? out : "zerbin-recording.png");

  // The label is drawn over the picture: red pixels in its corner.
  const QRect label(recording.indicator()->mapTo(&form, QPoint(0, 0)) + form.geometry().topLeft(),
                    recording.indicator()->size());
  int red = 0;
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x) {
      const QRgb p = screen.pixel(x, y);
      red += qRed(p) > 120 && qGreen(p) < 60 && qBlue(p) < 60;
    }
  EXPECT_GT(red, label.width() * label.height() / 3);
}

}  // namespace
}  // namespace zerbin

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

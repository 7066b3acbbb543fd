// The window on a real X display (Xvfb): it opens at its size, with its
// controls drawn and the spectrum of an I/Q recording moving in the
// picture. The screen is saved as a picture for a person to look at.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "ui/tform1.h"

namespace zerbin {
namespace {

int count_pixels(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    }
  }
  return n;
}

TEST(Screenshot, WindowOpensAtItsSizeAndShowsTheSpectrum) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zerbin-shot";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  std::ofstream("zerbin.ini", std::ios::binary)
      << "samplefrequenz=48000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
         "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n";
  const std::string generate =
      std::string(ZERBIN_IQGEN) + " --demo --seconds 3 --rate 48000 demo.wav";
  ASSERT_EQ(std::system(generate.c_str()), 0);

  TForm1 form(std::make_unique<WavFileAudioIn>("demo.wav"),
              std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Button2->click();       // USB, so the passband shows right of the line
  form.tunebar_->SetPosition(300);  // +3000 Hz, on the CW signal

  // Let a dozen input buffers arrive and be drawn.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1600) QApplication::processEvents(QEventLoop::AllEvents, 50);

  const double s = form.screen()->logicalDotsPerInch() / 120.0;
  EXPECT_NEAR(form.width(), 1144 * s, 2);
  EXPECT_EQ(form.QRG->text(), "7077.000");

  const QImage screen = form.screen()->grabWindow(0).toImage();
  ASSERT_FALSE(screen.isNull());
  const char* out = std::getenv("ZERBIN_SCREENSHOT");
  screen.copy(form.frameGeometry()).save(out ? out : "zerbin-window.png");

  // The picture as it stands on the screen: black background, green trace
  // and grid, the red passband outline and the blue tuning line.
  const QRect picture(form.spektrum_->mapTo(&form, QPoint(0, 0)) + form.geometry().topLeft(),
                      form.spektrum_->size());
  EXPECT_GT(count_pixels(screen, picture, qRgb(0, 0, 0)), picture.width() * picture.height() / 2);
  EXPECT_GT(count_pixels(screen, picture, qRgb(0, 128, 0)), picture.width());
  EXPECT_GT(count_pixels(screen, picture, qRgb(255, 0, 0)), picture.height());
  EXPECT_GT(count_pixels(screen, picture, qRgb(0, 0, 255)), picture.height() / 4);

  // The frequency display has its text drawn (dark pixels on the light field).
  const QRect qrg(form.QRG->mapTo(&form, QPoint(0, 0)) + form.geometry().topLeft(),
                  form.QRG->size());
  int dark = 0;
  for (int y = qrg.top(); y <= qrg.bottom(); ++y)
    for (int x = qrg.left(); x <= qrg.right(); ++x) dark += qGray(screen.pixel(x, y)) < 80;
  EXPECT_GT(dark, 200);
}

}  // namespace
}  // namespace zerbin

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

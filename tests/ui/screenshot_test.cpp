// The window on a real X display (Xvfb): it opens at its size, with its
// controls drawn and the spectrum of an I/Q recording moving in the
// picture. The screen is saved as a picture for a person to look at.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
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
#include "ui/view_extras.h"
#include "ui/waterfall.h"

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


// The same window with every view extra on, tuned by a click on the CW
// signal: the picture for the README's second screenshot.
TEST(Screenshot, WindowWithTheViewExtras) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "zerbin-shot-extras";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString((folder / "config").string()));
  std::ofstream("zerbin.ini", std::ios::binary)
      << "samplefrequenz=48000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
         "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n";
  const std::string generate =
      std::string(ZERBIN_IQGEN) + " --demo --seconds 8 --rate 48000 demo.wav";
  ASSERT_EQ(std::system(generate.c_str()), 0);

  TForm1 form(std::make_unique<WavFileAudioIn>("demo.wav"),
              std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  for (int e = 0; e < ViewExtras::kExtraCount; ++e) {
    form.viewExtras().set(static_cast<ViewExtras::Extra>(e), true);
  }
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Button2->click();  // USB, then CW on the upper sideband
  form.CWBTN->click();

  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const int width = form.spektrum_->width();
  const int carrier = width / 2 + static_cast<int>(3000.0 * width / 48000.0);
  QTest::mouseClick(form.spektrum_, Qt::LeftButton, {}, QPoint(carrier, 60));
  const QPoint over(width / 2 - static_cast<int>(9000.0 * width / 48000.0), 80);
  while (clock.elapsed() < 5500) {
    QMouseEvent hover(QEvent::MouseMove, over, form.spektrum_->mapToGlobal(over), Qt::NoButton,
                      Qt::NoButton, {});
    QCoreApplication::sendEvent(form.spektrum_, &hover);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  const QImage screen = form.screen()->grabWindow(0).toImage();
  const char* out = std::getenv("ZERBIN_SCREENSHOT_EXTRAS");
  screen.copy(form.frameGeometry()).save(out ? out : "zerbin-window-extras.png");

  // The waterfall shows the signals (the noise floor stays dark).
  Waterfall* waterfall = form.viewExtras().waterfall();
  const QRect area(waterfall->mapTo(&form, QPoint(0, 0)) + form.geometry().topLeft(),
                   waterfall->size());
  int bright = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) bright += qGray(screen.pixel(x, y)) > 60;
  EXPECT_GT(bright, area.height());
  EXPECT_TRUE(form.CWBTN->isChecked());
}

}  // namespace
}  // namespace zerbin

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The window on a real X display (Xvfb): it opens at its size, with its
// controls drawn and the spectrum of an I/Q recording moving in the
// picture. The screen is saved as a picture for a person to look at.
// CTest runs it on a 96 dpi and on a 120 dpi screen (where Qt scales
// windows by 1.25); on both the picture must sit on exact device pixels.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/whole_pixel_scaling.h"
#include "tests/support/work_folder.h"
#include "ui/tform1.h"
#include "ui/audio_extras.h"
#include "ui/picture_overlay.h"
#include "ui/trim_extras.h"
#include "ui/view_extras.h"
#include "ui/window_place.h"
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

int count_in_row(const QImage& image, const QRect& picture, int row, QRgb colour) {
  return count_pixels(image, QRect(picture.left(), picture.top() + row, picture.width(), 1),
                      colour);
}

int count_in_column(const QImage& image, const QRect& picture, int column, int from, int to,
                    QRgb colour) {
  return count_pixels(
      image, QRect(picture.left() + column, picture.top() + from, 1, to - from + 1), colour);
}

// Where the picture's lines must land on the two screens, worked out by
// hand for the window's design geometry: the picture is 1077 x 307 design
// pixels at (77 + its offset) and the receiver is in USB at +3000 Hz with the
// SSB passband 300..2700 Hz (48000 Hz input).
struct ScreenCase {
  int dpi;                    // device pixels per inch
  int window_left;            // the window's left edge, device pixels
  QSize picture;              // the picture in device pixels
  std::vector<int> grid_rows; // the nine dotted 10 dB lines
  int red_lo, red_hi;         // the passband outline's two sides
  int blue;                   // the tuning line
};

const ScreenCase kScreens[] = {
    // 120 dpi: design pixels are device pixels.
    {120, 77, QSize(1077, 307), {31, 61, 92, 123, 154, 184, 215, 246, 276}, 612, 666, 605},
    // 96 dpi: everything at 0.8, rounded once.
    {96, 62, QSize(862, 246), {25, 49, 74, 98, 123, 148, 172, 197, 221}, 490, 533, 485},
};

TEST(Screenshot, WindowOpensAtItsSizeAndShowsTheSpectrum) {
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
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

  // The lines of the picture on exact device pixels.
  const double ratio = form.devicePixelRatioF();
  const int dpi = static_cast<int>(std::lround(form.screen()->logicalDotsPerInch() * ratio));
  const ScreenCase* expected = nullptr;
  for (const ScreenCase& c : kScreens) {
    if (c.dpi == dpi) expected = &c;
  }
  ASSERT_NE(expected, nullptr) << "no expected pixels for a screen of " << dpi << " dpi";
  const ScreenCase& e = *expected;
  EXPECT_EQ(std::lround(form.geometry().left() * ratio), e.window_left);
  EXPECT_EQ(form.spektrum_->device_size().width(), e.picture.width());
  EXPECT_EQ(form.spektrum_->device_size().height(), e.picture.height());
  EXPECT_EQ(form.spektrum_->image().size(), form.spektrum_->device_size());

  const QPoint origin = (form.geometry().topLeft() + form.spektrum_->mapTo(&form, QPoint(0, 0)));
  const QRect device(std::lround(origin.x() * ratio), std::lround(origin.y() * ratio),
                     e.picture.width(), e.picture.height());
  const int W = e.picture.width(), H = e.picture.height();
  const QRgb green = qRgb(0, 128, 0), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);

  // The green frame on the first and last row and column of the picture,
  // dash-dot (the pen style the markers leave behind).
  EXPECT_GT(count_in_row(screen, device, 0, green), W * 4 / 10);
  EXPECT_GT(count_in_row(screen, device, H - 1, green), W * 4 / 10);
  EXPECT_GT(count_in_column(screen, device, W - 1, 0, H - 1, green), H * 4 / 10);
  // Each grid row is dotted (3 on, 3 off) on one pixel row alone; the
  // trace crosses the rows near the bottom here and there.
  for (int row : e.grid_rows) {
    SCOPED_TRACE(row);
    EXPECT_GT(count_in_row(screen, device, row, green), W * 4 / 10);
    EXPECT_LT(count_in_row(screen, device, row - 1, green), W / 4);
    EXPECT_LT(count_in_row(screen, device, row + 1, green), W / 4);
  }
  // The red sides, one pixel wide, from row 10 down; the blue line dash-dot.
  for (int column : {e.red_lo, e.red_hi}) {
    SCOPED_TRACE(column);
    EXPECT_GT(count_in_column(screen, device, column, 11, H - 1, red), (H - 11) * 9 / 10);
    EXPECT_EQ(count_in_column(screen, device, column - 1, 11, H - 1, red), 0);
    EXPECT_EQ(count_in_column(screen, device, column + 1, 11, H - 1, red), 0);
  }
  EXPECT_GT(count_in_row(screen, device, 10, red), e.red_hi - e.red_lo - 2);
  EXPECT_GT(count_in_column(screen, device, e.blue, 0, H - 1, blue), H * 4 / 10);
  EXPECT_EQ(count_in_column(screen, device, e.blue - 1, 0, H - 1, blue), 0);
  EXPECT_EQ(count_in_column(screen, device, e.blue + 1, 0, H - 1, blue), 0);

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
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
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


// Every widget shown that is not a container: what a person reads or
// works. The picture's transparent overlay is drawn over the picture on
// purpose and is left out.
std::vector<QWidget*> visible_leaves(TForm1& form) {
  std::vector<QWidget*> out;
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&form) || w->size().isEmpty() || w == form.viewExtras().overlay()) continue;
    const auto children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (std::any_of(children.begin(), children.end(),
                    [&](QWidget* c) { return c->isVisibleTo(&form); })) {
      continue;
    }
    out.push_back(w);
  }
  return out;
}

QString describe(QWidget* w, TForm1& form) {
  const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
  QString text = w->metaObject()->className();
  if (auto* label = qobject_cast<QLabel*>(w)) text += " \"" + label->text() + "\"";
  if (auto* button = qobject_cast<QPushButton*>(w)) text += " \"" + button->text() + "\"";
  return text + QString(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Every extra on (view, audio panel and meter, trim panel), on this dpi's
// screen: the window fits a laptop's screen once fitted (1366 x 768 at 96
// dpi; scaled by 1.25 at 120 dpi, or by 1.5, the 1920 x 1080 of a larger
// one, a title bar of 32 pixels allowed for), and no two widgets overlap,
// nor does any reach outside the window.
TEST(Screenshot, EveryExtraOnFitsTheScreenAndNothingOverlaps) {
  test::WorkFolder folder;
  ASSERT_TRUE(folder.valid());
  const std::string generate =
      std::string(ZERBIN_IQGEN) + " --demo --seconds 4 --rate 48000 demo.wav";
  ASSERT_EQ(std::system(generate.c_str()), 0);
  TForm1 form(std::make_unique<WavFileAudioIn>("demo.wav"),
              std::make_unique<WavFileAudioOut>("heard.wav"),
              [](const std::string& text) { ADD_FAILURE() << text; });
  for (int e = 0; e < ViewExtras::kExtraCount; ++e) {
    form.viewExtras().set(static_cast<ViewExtras::Extra>(e), true);
  }
  for (const char* item : {"Signal meter", "Audio panel (volume, latency)"}) {
    QAction* action = form.audioExtras().action(item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
  }
  form.trimExtras().toggle()->setChecked(true);
  form.Button2->click();
  form.CWBTN->click();  // the mode shown with its sideband

  // A scaled desktop (by its font dpi, or by a scale factor) is taken to
  // be a larger screen.
  const double ratio = form.devicePixelRatio();
  const bool scaled = form.screen()->logicalDotsPerInch() > 100 || ratio > 1.0;
  const QSize screen = scaled ? QSize(1920, 1080) : QSize(1366, 768);
  const int title = 32;
  const int designed = form.height();
  fit_within(form, static_cast<int>(std::floor(screen.height() / ratio)) - title);
  RecordProperty("height_before_fitting", designed);
  RecordProperty("height_fitted", form.height());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::processEvents();
  EXPECT_LE(form.width() * ratio, screen.width());
  EXPECT_LE((form.height() + title) * ratio, screen.height());
  EXPECT_TRUE(form.viewExtras().waterfall()->isVisible());

  // The picture for the README: a few seconds of the demo signal first.
  if (const char* out = std::getenv("ZERBIN_SCREENSHOT_ALL"); out != nullptr && !scaled) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    form.screen()->grabWindow(0).toImage().copy(form.frameGeometry()).save(out);
  }

  const std::vector<QWidget*> leaves = visible_leaves(form);
  const QRect window(QPoint(0, 0), form.size());
  for (std::size_t a = 0; a < leaves.size(); ++a) {
    const QRect ra(leaves[a]->mapTo(&form, QPoint(0, 0)), leaves[a]->size());
    EXPECT_TRUE(window.contains(ra)) << describe(leaves[a], form).toStdString();
    for (std::size_t b = a + 1; b < leaves.size(); ++b) {
      const QRect rb(leaves[b]->mapTo(&form, QPoint(0, 0)), leaves[b]->size());
      EXPECT_FALSE(ra.intersects(rb)) << describe(leaves[a], form).toStdString() << " and "
                                      << describe(leaves[b], form).toStdString();
    }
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

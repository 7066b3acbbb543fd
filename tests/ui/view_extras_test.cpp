// The view extras: off by default and then invisible (same window, same
// picture), switched from the spectrum's menu, remembered per user, and
// each showing what the receiver does.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "dsp/spectrum.h"
#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "tests/ui/window_fixture.h"
#include "ui/frequency_scale.h"
#include "ui/picture_overlay.h"
#include "ui/spectrum_menu.h"
#include "ui/tuning_map.h"
#include "ui/view_extras.h"
#include "ui/waterfall.h"
#include "ui/waterfall_line.h"

namespace zerbin::test {
namespace {

using Extra = ViewExtras::Extra;
// The four extras in the order the loops switch them; the menu check below expects the View
// submenu to hold exactly this many actions.
constexpr Extra kAll[] = {ViewExtras::kScale, ViewExtras::kWaterfall, ViewExtras::kReadout,
                          ViewExtras::kMode};

// spec_hold is zeroed before and after every test, and again between the two windows of the pixel
// test, so each picture starts from the same state as the last.
class ViewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    spec_hold.fill(0.0);
  }
  void TearDown() override {
    spec_hold.fill(0.0);
    WindowTest::TearDown();
  }

  // The window opens with settings for a 48000 rate, which the column arithmetic below relies on.
  // The failure message reads errors.front() only when the assertion fails, so an empty list is
  // never dereferenced.
  void open() {
    open_window(settings_text(48000).c_str());
    ASSERT_TRUE(errors.empty()) << errors.front();
    form->show();
  }
  ViewExtras& extras() { return form->viewExtras(); }

  // The mouse over the picture with no button held.
  void hover(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, form->spektrum_->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, {});
    QCoreApplication::sendEvent(form->spektrum_, &move);
  }

  // Every caller uses the same second and fourth arguments, so only the frequency and the number
  // of buffers vary between tests.
  void feed(double hz, int buffers) { feed_carrier(hz, 2000.0, buffers, true); }

  // Every widget of the window with its place, by its path of class names.
  std::map<QWidget*, QRect> geometries() {
    std::map<QWidget*, QRect> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (w->isVisible()) out[w] = w->geometry();
    }
    return out;
  }
};

TEST_F(ViewTest, EveryExtraIsOffUntilSwitchedOn) {
  open();
  for (const Extra e : kAll) {
    EXPECT_FALSE(extras().is_on(e));
    EXPECT_FALSE(extras().action(e)->isChecked());
  }
  EXPECT_FALSE(extras().scale()->isVisible());
  EXPECT_FALSE(extras().waterfall()->isVisible());
  EXPECT_FALSE(extras().overlay()->isVisible());
  EXPECT_FALSE(extras().sideband_indicator()->isVisible());
  // With every extra off, the picture does not track the mouse, so it receives no moves without a
  // button held.
  EXPECT_FALSE(form->spektrum_->hasMouseTracking());
  // The mode buttons become checkable only under the mode extra; by default they stay plain push
  // buttons.
  for (QPushButton* b : {form->CWBTN, form->Button2, form->Button3}) EXPECT_FALSE(b->isCheckable());
  // No minimum size: the window shrinks as it always could.
  EXPECT_EQ(form->centralWidget()->minimumSize(), QSize(0, 0));
  // The menu offers them.
  QMenu* view = form->spectrumMenu().submenu("View");
  // One action for each entry of kAll.
  EXPECT_EQ(view->actions().size(), 4);
}

TEST_F(ViewTest, AllOnThenAllOffGivesBackTheSameWindow) {
  open();
  const QSize window = form->size();
  // Taken before any extra is shown, so a leftover visible extra widget would make the later map
  // comparison fail.
  const auto before = geometries();
  for (const Extra e : kAll) extras().set(e, true);
  // Switching extras on must actually grow the window, or the restore check would pass trivially.
  EXPECT_GT(form->height(), window.height());
  for (const Extra e : kAll) extras().set(e, false);
  EXPECT_EQ(form->size(), window);
  EXPECT_EQ(geometries(), before);
  EXPECT_EQ(form->centralWidget()->minimumSize(), QSize(0, 0));
  for (QPushButton* b : {form->CWBTN, form->Button2, form->Button3}) EXPECT_FALSE(b->isCheckable());
}

// The picture is drawn exactly as without the extras: they draw in widgets
// of their own.
TEST_F(ViewTest, ThePicturesPixelsDoNotDependOnTheExtras) {
  open();
  feed(3013.0, 4);
  // copy() keeps the pixels after form.reset() destroys the widget that owns the image.
  const QImage plain = form->spektrum_->image().copy();
  form.reset();
  spec_hold.fill(0.0);

  open();
  for (const Extra e : kAll) extras().set(e, true);
  // Hovering makes the readout draw, so every extra is active while the same four buffers are fed.
  hover(QPoint(300, 50));
  feed(3013.0, 4);
  EXPECT_EQ(form->spektrum_->size(), plain.size());
  EXPECT_EQ(form->spektrum_->image(), plain);
}

TEST_F(ViewTest, TheWindowGrowsForTheStripAndThePictureKeepsItsSize) {
  open();
  const QSize window = form->size();
  const QRect picture = form->spektrum_->geometry();
  const QRect tunebar = form->tunebar_->geometry();
  const QPoint filter = form->Panel5->pos();

  extras().set(ViewExtras::kScale, true);
  const int scale_height = extras().scale()->height();
  // A scale height of 8 or less would make the growth checks below too weak to mean anything.
  EXPECT_GT(scale_height, 8);
  EXPECT_EQ(form->size(), window + QSize(0, scale_height));
  EXPECT_EQ(form->spektrum_->geometry(), picture);
  // QRect::bottom() is top + height - 1, so the scale starts on the row just below the picture.
  // For a picture at top 10 with height 200, the bottom is 209 and the scale's top is 210.
  EXPECT_EQ(extras().scale()->geometry(),
            QRect(picture.left(), picture.bottom() + 1, picture.width(), scale_height));

  extras().set(ViewExtras::kWaterfall, true);
  const QRect waterfall = extras().waterfall()->geometry();
  // The waterfall sits directly under the scale, and the window grows by the two heights together.
  EXPECT_EQ(waterfall.top(), picture.bottom() + 1 + scale_height);
  EXPECT_EQ(waterfall.width(), picture.width());
  EXPECT_EQ(form->size(), window + QSize(0, scale_height + waterfall.height()));
  EXPECT_EQ(form->spektrum_->geometry(), picture);
  EXPECT_EQ(form->tunebar_->geometry(), tunebar);
  EXPECT_EQ(form->Panel5->pos(), filter);
  // The mode buttons stay at the bottom, below the waterfall.
  const QPoint buttons = form->Button3->mapTo(form.get(), QPoint(0, 0));
  EXPECT_GT(buttons.y(), extras().waterfall()->mapTo(form.get(), QPoint(0, waterfall.height())).y());
}

TEST_F(ViewTest, AMinimumSizeKeepsEveryControlUsableWhileAnExtraIsOn) {
  open();
  extras().set(ViewExtras::kReadout, true);
  // The requested size is meant to be smaller than the extras need; processEvents lets the layout
  // settle before anything is measured.
  form->resize(500, 350);
  QCoreApplication::processEvents();
  EXPECT_GE(form->centralWidget()->width(), extras().minimum_client_size().width());
  // The filter box stays clear of the trim panel and the frequency display.
  EXPECT_GT(form->Panel5->x(), form->trimpan->geometry().right());
  EXPECT_GT(form->Panel5->x(), form->Panel3->geometry().right());
  EXPECT_GT(form->spektrum_->height(), 50);
  // The mode buttons must still lie below the bottom edge of the tuning bar.
  EXPECT_GT(form->Button3->mapTo(form.get(), QPoint()).y(),
            form->tunebar_->mapTo(form.get(), QPoint(0, form->tunebar_->height())).y());
}

TEST_F(ViewTest, ExtrasAreRememberedAcrossARestartOutsideTheSettingsFile) {
  open();
  // The settings file is read before any change so the test can show later that the extras never
  // write to it.
  const std::string ini = read_file("zerbin.ini");
  const int plain_height = form->height();
  // One extra is switched through its menu action and one through set(); both paths must be
  // stored.
  extras().action(ViewExtras::kWaterfall)->trigger();  // as the menu does
  extras().set(ViewExtras::kMode, true);
  const int grown = form->height();
  ASSERT_GT(grown, plain_height);
  form.reset();

  open();
  EXPECT_TRUE(extras().is_on(ViewExtras::kWaterfall));
  EXPECT_TRUE(extras().is_on(ViewExtras::kMode));
  EXPECT_FALSE(extras().is_on(ViewExtras::kScale));
  EXPECT_TRUE(extras().action(ViewExtras::kWaterfall)->isChecked());
  EXPECT_TRUE(extras().waterfall()->isVisible());
  EXPECT_EQ(form->height(), grown);
  // The stored choices live in a separate per-user conf file under the test folder and are read
  // back as INI values.
  EXPECT_EQ(read_file("zerbin.ini"), ini);
  QSettings prefs(QString::fromStdString((folder_ / "config" / "zerbin" / "zerbin.conf").string()),
                  QSettings::IniFormat);
  EXPECT_TRUE(prefs.value("view/waterfall").toBool());
  EXPECT_FALSE(prefs.value("view/scale").toBool());
}

TEST_F(ViewTest, WaterfallLinesShowTheCarrierAtItsColumnWithTheMarkersOver) {
  open();
  extras().set(ViewExtras::kWaterfall, true);
  // The test expects the tuning marker at the 5000 Hz column and the red filter edge at the 5300
  // Hz column once USB is chosen and the bar is at 500.
  form->Button2->click();  // USB
  form->tunebar_->SetPosition(500);
  // At least 240 lines are needed for 30 s at 8 lines a second.
  EXPECT_GE(kWaterfallLines / 8, 30);  // 8 lines a second: 30 s and more
  EXPECT_EQ(extras().waterfall()->height(), kWaterfallLines);  // a row each
  feed(3013.0, 3);
  // history() holds the lines alone. grab() below also includes the markers painted over them.
  const QImage history = extras().waterfall()->history();
  const int width = history.width();
  ASSERT_EQ(width, form->spektrum_->width());
  const int carrier = static_cast<int>(std::lround(offset_column(3013.0, width, 48000)));
  const auto brightness = [&](int row, int x) { return qGray(history.pixel(x, row)); };
  // Rows 0 to 2 are the three fed buffers. The carrier column must be at least 60 grey levels
  // brighter than the column 40 pixels to its side.
  for (int row = 0; row < 3; ++row) {
    EXPECT_GT(brightness(row, carrier), brightness(row, carrier + 40) + 60) << row;
  }
  // An unfilled row keeps the first and darkest colour of the map.
  EXPECT_EQ(history.pixel(carrier, 3), inferno_map()[0]);  // no fourth line yet

  // The screen shows the markers over the lines.
  const QImage shown = extras().waterfall()->grab().toImage();
  const int tuning = static_cast<int>(std::lround(offset_column(5000.0, width, 48000)));
  EXPECT_EQ(shown.pixelColor(tuning, 0), QColor(0, 0, 255));
  const int low_edge = static_cast<int>(std::lround(offset_column(5300.0, width, 48000)));
  EXPECT_EQ(shown.pixelColor(low_edge, shown.height() / 2), QColor(255, 0, 0));
}

// A resize rescales the lines kept: the carrier stays at its frequency's
// column at the new width, the rows keep their order, nothing is added.
TEST_F(ViewTest, WaterfallKeepsItsLinesAcrossAResize) {
  open();
  extras().set(ViewExtras::kWaterfall, true);
  feed(3013.0, 2);
  // Row 0 is the newest line, so after this buffer it shows -6000 Hz while rows 1 and 2 still show
  // 3013 Hz.
  feed(-6000.0, 1);  // the newest line: another column
  int previous_width = extras().waterfall()->history().width();
  // The window grows by 300 and then shrinks by 100. The picture's width must follow one for one,
  // and the history width must follow the picture.
  for (const int grow : {300, -100}) {
    SCOPED_TRACE(grow);
    form->resize(form->width() + grow, form->height());
    QCoreApplication::processEvents();
    const QImage history = extras().waterfall()->history();
    const int width = history.width();
    ASSERT_EQ(width, form->spektrum_->width());
    ASSERT_EQ(width, previous_width + grow);
    previous_width = width;
    const auto brightness = [&](int row, double hz) {
      return qGray(history.pixel(static_cast<int>(std::lround(offset_column(hz, width, 48000))), row));
    };
    EXPECT_GT(brightness(0, -6000.0), brightness(0, 3013.0) + 60);
    for (int row = 1; row < 3; ++row) {
      EXPECT_GT(brightness(row, 3013.0), brightness(row, -6000.0) + 60) << row;
    }
    // A fourth row still in the darkest colour shows that the rescale added no line. ASSERT stops
    // at the first wrong column.
    for (int x = 0; x < width; ++x) ASSERT_EQ(history.pixel(x, 3), inferno_map()[0]) << x;
  }
}

TEST(WaterfallLine, EachColumnShowsItsStrongestPoint) {
  // 8 points on 4 columns (two points a column) and on 16 (one point for
  // two columns). Point j shows bin (j + 4) mod 8.
  SpectrumArray power{};  // bins' power: N^2 times the picture's
  // Point 5 maps to bin 1 and point 2 to bin 6. The factor 64 is 8 squared, so the picture powers
  // are 99^2 = 9801 and 9^2 = 81.
  power[(5 + 4) % 8] = 64.0 * 99.0 * 99.0;  // point 5: P = 99^2... dB = 10 log10(P + 1)
  power[(2 + 4) % 8] = 64.0 * 9.0 * 9.0;    // point 2
  ColourMap map{};
  // With the identity map, each output pixel holds its colour index.
  for (int i = 0; i < kColourMapSize; ++i) map[i] = static_cast<std::uint32_t>(i);
  // The index maps 0 to 100 dB onto 0 to 255. For 9801: 10 log10(9802) = 39.91 dB, times 2.55 =
  // 101.8, truncated to 101. For 81: 19.14 dB gives 48.
  const auto index = [](double power) {
    return static_cast<std::uint32_t>(10.0 * std::log10(power + 1.0) * 255 / 100.0);
  };
  std::uint32_t row[16] = {};
  // On 4 columns, column 1 holds points 2 and 3 and column 2 holds points 4 and 5, so the
  // strongest point of each pair wins.
  waterfall_line(power, 8, row, 4, map);
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[1], index(81.0));
  EXPECT_EQ(row[2], index(9801.0));
  EXPECT_EQ(row[3], 0u);
  // On 16 columns, point j fills columns 2j and 2j+1: point 2 fills 4 and 5, and point 5 fills 10
  // and 11.
  waterfall_line(power, 8, row, 16, map);
  EXPECT_EQ(row[4], index(81.0));
  EXPECT_EQ(row[5], index(81.0));
  EXPECT_EQ(row[10], index(9801.0));
  EXPECT_EQ(row[11], index(9801.0));
  EXPECT_EQ(row[12], 0u);
  // Above 100 dB the top colour.
  power[(5 + 4) % 8] = 64.0 * 1e12;
  waterfall_line(power, 8, row, 4, map);
  EXPECT_EQ(row[2], 255u);
}

TEST(WaterfallLine, InfernoRunsFromDarkToBrightEvenly) {
  const ColourMap& map = inferno_map();
  EXPECT_EQ(map.front(), 0xff000004u);
  EXPECT_EQ(map.back(), 0xfffcffa4u);
  int previous = -1;
  for (const std::uint32_t colour : map) {
    const int grey = qGray(colour);
    // Grey may fall by one between neighbouring colours, which allows for rounding in qGray.
    EXPECT_GE(grey, previous - 1);
    previous = grey;
  }
}

TEST_F(ViewTest, ScaleLabelsAreRoundApartAndTheLoSitsAtTheCentre) {
  // Both rates and four widths are tried, because the label step depends on pixels per kHz.
  for (const int rate : {48000, 8000}) {
    open_window(settings_text(rate).c_str());
    form->show();
    extras().set(ViewExtras::kScale, true);
    for (const int width : {1077, 862, 501, 300}) {
      extras().scale()->resize(width, extras().scale()->height());
      const auto labels = extras().scale()->labels();
      ASSERT_GE(labels.size(), 3u) << width;
      bool lo_found = false;
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const ScaleLabel& l = labels[i];
        EXPECT_GE(l.left, 0);
        EXPECT_LE(l.left + l.width, width);
        const double khz = StrToFloat(l.text.toStdString(), decimal_separator());
        // Each label's text is parsed back to kHz; its offset from 7074 kHz gives the column it
        // should mark, within rounding of half a pixel.
        const double column = offset_column((khz - 7074) * 1000.0, width, rate);
        EXPECT_NEAR(l.x, column, 0.51) << l.text.toStdString();
        // The centre column is width / 2 in integer division, and a label there must read exactly
        // 7074.
        if (l.x == width / 2) {
          lo_found = true;
          EXPECT_DOUBLE_EQ(khz, 7074.0);
        }
        if (i == 0) continue;
        // Each label must begin right of the previous label's right edge.
        EXPECT_GT(l.left, labels[i - 1].left + labels[i - 1].width) << width;  // no collision
        const double step = khz - StrToFloat(labels[i - 1].text.toStdString(), decimal_separator());
        // The 1e-9 keeps a step such as 0.1, stored a little under its true value, in its own
        // decade. 0.5 gives floor(-0.301) = -1, so the mantissa is 0.5 / 0.1 = 5.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
                    std::abs(mantissa - 5) < 1e-6)
            << step;
      }
      EXPECT_TRUE(lo_found) << rate << " " << width;
    }
    form.reset();
  }
}

TEST(ScaleStep, SmallestRoundStepThatFits) {
  // At 22.4 px a kHz, steps of 1, 2 and 5 kHz span 22.4, 44.8 and 112 px. The expected step rises
  // from 2 to 5 as the second argument goes from 30 to 80.
  EXPECT_DOUBLE_EQ(scale_step_khz(22.4, 30, 12), 2.0);   // 1077 px over 48 kHz
  EXPECT_DOUBLE_EQ(scale_step_khz(22.4, 80, 12), 5.0);
  // At 134.6 px a kHz, 0.2 kHz spans 26.9 px and 0.5 kHz spans 67.3 px.
  EXPECT_DOUBLE_EQ(scale_step_khz(134.6, 30, 12), 0.5);  // 1077 px over 8 kHz
  EXPECT_DOUBLE_EQ(scale_step_khz(1.0, 30, 12), 50.0);
}

TEST_F(ViewTest, ReadoutShowsTheFrequencyAndLevelUnderTheMouse) {
  open();
  extras().set(ViewExtras::kReadout, true);
  // A fixed 1000 px width gives 48000 / 1000 = 48 Hz a column, with the LO at column 500.
  form->spektrum_->resize(1000, 200);
  // 500 + 3024 / 48 = 500 + 63 = 563.
  feed(3024.0, 2);  // 3024 Hz: column 563 at 48 Hz a column
  hover(QPoint(563, 60));
  const QString text = extras().overlay()->readout();
  // 7074 kHz plus the 3.024 kHz offset, formatted with the locale's separator.
  EXPECT_TRUE(text.startsWith(QString::fromStdString(frequency_text(7077.024, decimal_separator()))))
      << text.toStdString();
  // The level is the fourth space-separated field of the readout.
  const double db = StrToFloat(text.section(' ', 3, 3).toStdString(), decimal_separator());
  EXPECT_GT(db, 40.0) << text.toStdString();
  hover(QPoint(100, 60));
  const double quiet =
      StrToFloat(extras().overlay()->readout().section(' ', 3, 3).toStdString(), decimal_separator());
  EXPECT_LT(quiet, db - 20.0);

  // Leaving the picture clears the readout.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(form->spektrum_, &leave);
  EXPECT_TRUE(extras().overlay()->readout().isEmpty());
}

TEST_F(ViewTest, ModeShownChecksTheActiveButtonAndNamesCwsSideband) {
  open();
  extras().set(ViewExtras::kMode, true);
  // Under the mode extra, the active mode's button is shown checked.
  EXPECT_TRUE(form->Button3->isChecked());  // every run starts in LSB
  EXPECT_FALSE(form->Button2->isChecked());
  form->Button2->click();
  EXPECT_TRUE(form->Button2->isChecked());
  EXPECT_FALSE(form->Button3->isChecked());
  EXPECT_FALSE(extras().sideband_indicator()->isVisible());
  form->CWBTN->click();
  EXPECT_TRUE(form->CWBTN->isChecked());
  EXPECT_FALSE(form->Button2->isChecked());
  EXPECT_TRUE(extras().sideband_indicator()->isVisible());
  // The indicator names the sideband that was active when CW was chosen.
  EXPECT_EQ(extras().sideband_indicator()->text(), "CW on USB");
  // A second click on a checkable button would normally uncheck it, but the active mode stays
  // checked.
  form->CWBTN->click();  // pressing the active mode keeps it shown
  EXPECT_TRUE(form->CWBTN->isChecked());
  // A filter slider that changes the mode shows with the next buffer.
  form->SSBBAR_->SetPosition(2800);
  feed(1000.0, 1);
  EXPECT_TRUE(form->Button2->isChecked());
  EXPECT_FALSE(form->CWBTN->isChecked());
  EXPECT_FALSE(extras().sideband_indicator()->isVisible());
  form->Button3->click();
  form->CWBTN->click();
  EXPECT_EQ(extras().sideband_indicator()->text(), "CW on LSB");
}

TEST_F(ViewTest, DbLabelsNameTheTenGridRows) {
  open();
  extras().set(ViewExtras::kScale, true);
  // The scale extra also shows the dB overlay. It covers the whole picture and passes mouse events
  // through, so hovering still reaches the picture.
  EXPECT_TRUE(extras().overlay()->isVisible());
  EXPECT_EQ(extras().overlay()->geometry(), form->spektrum_->rect());
  EXPECT_TRUE(extras().overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Drawn on the screen, not on the picture: the left edge of the shown
  // window differs from the picture's own pixels only where the labels are.
  const QImage shown = form->spektrum_->grab().toImage();
  const QImage& own = form->spektrum_->image();
  int differing_rows = 0;
  for (int y = 0; y < own.height(); ++y) {
    bool differs = false;
    // Only the leftmost 40 columns are compared, where the labels are drawn.
    for (int x = 0; x < 40 && !differs; ++x) differs = shown.pixel(x, y) != own.pixel(x, y);
    differing_rows += differs;
  }
  // More than 30 differing rows: on average, over three rows for each of the ten grid labels.
  EXPECT_GT(differing_rows, 10 * 3);
  // Turning the scale off hides the overlay as well.
  extras().set(ViewExtras::kScale, false);
  EXPECT_FALSE(extras().overlay()->isVisible());
}

}  // namespace
}  // namespace zerbin::test

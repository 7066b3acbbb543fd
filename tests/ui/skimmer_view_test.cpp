// The CW skimmer in the window: off by default and then nothing of it
// runs or shows; switched on, keyed CW fed through the receiver's input
// handler is listed in the panel and written over the waterfall, and a
// click on either tunes there through the window's controls.

#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "receiver/station_frequency.h"
#include "tests/skim/cw_corpus.h"
#include "tests/ui/window_fixture.h"
#include "ui/skimmer_labels.h"
#include "ui/skimmer_view.h"
#include "ui/spectrum_menu.h"
#include "ui/view_extras.h"
#include "ui/waterfall.h"

namespace zerbin::test {
namespace {

constexpr int kRate = 48000;
constexpr int kLoKhz = 7074;  // the fixture's settings

struct Sender {
  const char* text;
  double wpm;
  double offset_hz;
};
constexpr Sender kSenders[] = {
    {"CQ CQ DE DL1ABC DL1ABC K", 24.0, -6230.0},
    {"R 599 OK1XYZ TU", 28.0, 5410.0},
};

corpus::Band keyed_band() {
  corpus::Band band;
  band.rate = kRate;
  for (const Sender& s : kSenders) {
    corpus::CwSignal signal;
    signal.text = s.text;
    signal.wpm = s.wpm;
    signal.offset_hz = s.offset_hz;
    signal.snr_db = 20.0;
    signal.jitter = 0.05;
    band.senders.push_back(signal);
    // Time after the last sign for the last character to be decided.
    band.seconds = std::max(band.seconds, signal.start_s + corpus::keyed_seconds(signal) + 1.5);
  }
  return band;
}

class SkimmerTest : public WindowTest {
 protected:
  void open(bool waterfall = true) {
    open_window(settings_text(kRate).c_str());
    ASSERT_TRUE(errors.empty()) << errors.front();
    form->viewExtras().set(ViewExtras::kWaterfall, waterfall);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  SkimmerView& skimmer() { return form->skimmerView(); }

  // The band through the receiver's input handler, a buffer at a time as
  // the sound card hands them over; each buffer is let through the
  // skimmer before the next, so none is dropped however busy the machine.
  void feed_band() {
    const std::vector<std::complex<float>> samples = corpus::make_band(keyed_band());
    const std::size_t buffer = kRate / 8;
    std::vector<std::uint8_t> bytes(buffer * 4);
    for (std::size_t at = 0; at + buffer <= samples.size(); at += buffer) {
      for (std::size_t k = 0; k < buffer; ++k) {
        const std::complex<float> v = samples[at + k] * 32767.0f;
        const auto i = static_cast<std::int16_t>(std::lround(v.real()));
        const auto q = static_cast<std::int16_t>(std::lround(v.imag()));
        bytes[4 * k] = static_cast<std::uint8_t>(i & 0xff);
        bytes[4 * k + 1] = static_cast<std::uint8_t>((i >> 8) & 0xff);
        bytes[4 * k + 2] = static_cast<std::uint8_t>(q & 0xff);
        bytes[4 * k + 3] = static_cast<std::uint8_t>((q >> 8) & 0xff);
      }
      std::int32_t size = static_cast<std::int32_t>(bytes.size());
      form->receiver().AudioIn1BufferFilled(bytes.data(), size);
      while (skimmer().feed().blocks_waiting() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      QCoreApplication::processEvents();
    }
    // Every result has come back; the panel's next redraw shows them all.
    QTRY_VERIFY_WITH_TIMEOUT(panel_shows_board(), 10000);
  }

  bool panel_shows_board() {
    const std::vector<SkimBoard::Row> rows = skimmer().board().rows();
    QTableWidget* table = skimmer().table();
    if (rows.empty() || table->rowCount() != static_cast<int>(rows.size())) return false;
    for (int r = 0; r < table->rowCount(); ++r) {
      if (table->item(r, 3)->text().toStdString() != rows[static_cast<std::size_t>(r)].recent) return false;
    }
    return true;
  }

  // The panel's row for a sender (-1 if none).
  int row_of(const Sender& s) {
    QTableWidget* table = skimmer().table();
    for (int r = 0; r < table->rowCount(); ++r) {
      const double khz = table->item(r, 0)->text().toDouble();
      if (std::abs(khz * 1000.0 - (kLoKhz * 1000.0 + s.offset_hz)) <= 20.0) return r;
    }
    return -1;
  }

  const SkimmerLabels::Label* label_of(const Sender& s) {
    for (const SkimmerLabels::Label& label : skimmer().labels()->labels()) {
      if (std::abs(label.offset_hz - s.offset_hz) <= 20.0) return &label;
    }
    return nullptr;
  }
};

TEST_F(SkimmerTest, OffByDefaultNothingRunsAndTheWindowIsAsBefore) {
  open();
  feed_carrier(3000.0, 8000.0, 12, true);
  QCoreApplication::processEvents();
  const QSize size = form->size();
  const QImage before = form->grab().toImage();

  EXPECT_FALSE(skimmer().is_on());
  EXPECT_FALSE(skimmer().switch_action()->isChecked());
  EXPECT_FALSE(skimmer().feed().running());
  EXPECT_EQ(form->receiver().iq_tap.load(), nullptr);
  EXPECT_EQ(skimmer().panel(), nullptr);
  EXPECT_EQ(skimmer().labels(), nullptr);

  // On and off again: the worker gone, the tap off, the window as it was.
  skimmer().switch_action()->trigger();
  EXPECT_TRUE(skimmer().feed().running());
  EXPECT_NE(form->receiver().iq_tap.load(), nullptr);
  EXPECT_TRUE(skimmer().panel()->isVisible());
  EXPECT_EQ(form->size(), size);
  skimmer().switch_action()->trigger();
  EXPECT_FALSE(skimmer().feed().running());
  EXPECT_EQ(form->receiver().iq_tap.load(), nullptr);
  EXPECT_FALSE(skimmer().panel()->isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(form->size(), size);
  const QImage after = form->grab().toImage();
  EXPECT_TRUE(after == before);
}

TEST_F(SkimmerTest, TheSwitchIsRememberedPerUserAndNeverInTheSettingsFile) {
  open();
  const std::string ini = read_file("zerbin.ini");
  skimmer().set_on(true);
  EXPECT_EQ(read_file("zerbin.ini"), ini);
  form.reset();
  open();
  EXPECT_TRUE(skimmer().is_on());
  EXPECT_TRUE(skimmer().switch_action()->isChecked());
  EXPECT_TRUE(skimmer().feed().running());
  EXPECT_TRUE(skimmer().panel()->isVisible());
  EXPECT_EQ(read_file("zerbin.ini"), ini);
}

TEST_F(SkimmerTest, KeyedSignalsAreListedAndWrittenOverTheWaterfall) {
  open();
  skimmer().set_on(true);
  feed_band();
  EXPECT_EQ(skimmer().feed().frames_dropped(), 0);

  for (const Sender& s : kSenders) {
    SCOPED_TRACE(s.text);
    const int row = row_of(s);
    ASSERT_GE(row, 0) << "not listed";
    QTableWidget* table = skimmer().table();
    EXPECT_NEAR(table->item(row, 1)->text().toDouble(), s.wpm, 3.0);
    EXPECT_GE(table->item(row, 2)->text().toDouble(), 3.0);  // a clear signal, in dB
    const std::string text = table->item(row, 3)->text().trimmed().toStdString();
    EXPECT_LE(corpus::character_error_rate(s.text, text), 0.05) << text;

    // Its latest text beside its column, drawn light on dark.
    const SkimmerLabels::Label* label = label_of(s);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(QString::fromStdString(text).endsWith(label->text.right(6)))
        << label->text.toStdString();
    const QImage drawn = skimmer().labels()->grab().toImage();
    int light = 0;
    for (int y = label->box.top(); y <= label->box.bottom(); ++y) {
      for (int x = label->box.left(); x <= label->box.right(); ++x) light += qGray(drawn.pixel(x, y)) > 180;
    }
    EXPECT_GT(light, label->text.size() * 3);
    const int column = static_cast<int>(std::lround(
        form->viewExtras().waterfall()->width() * (0.5 + s.offset_hz / kRate)));
    EXPECT_NEAR(label->column, column, 1);
    EXPECT_LE(std::abs(label->box.left() - column), 4 + (label->box.right() < column ? label->box.width() : 0));
  }
}

// How a click reaches a signal: in the panel, or on its text over the
// waterfall.
enum class ClickOn { kPanel, kWaterfall };
struct ClickCase {
  const char* name;
  ClickOn where;
  bool upper;  // the sideband in use before (USB or LSB)
};

class SkimmerClickTest : public SkimmerTest, public ::testing::WithParamInterface<ClickCase> {};

// The click works the controls: CW on the sideband in use (the CW
// button's handler), the tuning slider moved so its handler writes the
// frequency display, and the signal heard at the CW passband's centre.
TEST_P(SkimmerClickTest, AClickTunesToTheSignalInCw) {
  const ClickCase& c = GetParam();
  open();
  skimmer().set_on(true);
  feed_band();
  (c.upper ? form->Button2 : form->Button3)->click();
  ASSERT_FALSE(is_cw(state().mode));

  const Sender& s = kSenders[1];
  if (c.where == ClickOn::kPanel) {
    QTableWidget* table = skimmer().table();
    const int row = row_of(s);
    ASSERT_GE(row, 0);
    const QRect cell = table->visualItemRect(table->item(row, 3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  } else {
    const SkimmerLabels::Label* label = label_of(s);
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(skimmer().labels(), Qt::LeftButton, {}, label->box.center());
  }

  EXPECT_EQ(state().mode, c.upper ? Mode::cw_upper : Mode::cw_lower);
  const std::int32_t offset = state().tune_offset;
  EXPECT_EQ(form->tunebar().Position() * 10, offset);
  EXPECT_EQ(form->QRG->text().toStdString(), form->receiver().frequency_shown(offset));
  // The station heard at the passband's centre lies at the signal, within
  // the slider's 10 Hz step and the skimmer's 20 Hz.
  const ReceiverStatus now = form->commands().status();
  const double heard = offset + station_offset_hz(now.mode, now.cw_low, now.cw_high);
  EXPECT_NEAR(heard, s.offset_hz, 25.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkimmerClickTest,
                         ::testing::Values(ClickCase{"PanelFromUsb", ClickOn::kPanel, true},
                                           ClickCase{"PanelFromLsb", ClickOn::kPanel, false},
                                           ClickCase{"WaterfallFromLsb", ClickOn::kWaterfall, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin::test

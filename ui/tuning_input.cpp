/*
 * Turns clicks, drags, wheel turns, keys and typed text into tuning and mode commands on the form.
 * The constructor filters events of the spectrum picture, the frequency label QRG and Panel3, adds
 * the window's shortcuts, and makes a hidden line editor over Panel3 with a message label under
 * it. Wheel turns gather in wheel_rest_ and, like the +/- keys, end in step(), which clamps to the
 * band. A click goes through the picture-to-band mapping and, in CW, a nearby peak. A typed
 * frequency is parsed, turned into slider steps, and then tuned, handed to the front end, or
 * refused with a message.
 */
#include "ui/tuning_input.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "dsp/spectrum.h"
#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "receiver/front_end.h"
#include "receiver/station_frequency.h"
#include "ui/cw_station_display.h"
#include "ui/tform1.h"
#include "ui/tuning_map.h"

namespace zerbin {

namespace {

// One wheel notch in angle-delta units of 1/8 degree; smaller deltas wait in wheel_rest_ until
// they add up to this.
constexpr int kWheelNotch = 120;
// Multipliers on the step count: a notch moves 10 steps with Shift and 100 with Ctrl.
constexpr int kShiftFactor = 10;
constexpr int kCtrlFactor = 100;
// Steps in one kilohertz for the Ctrl shortcuts, at the help text's 10 Hz a step.
constexpr int kStepsPerKilohertz = 100;
// A CW click this many picture columns beside a clear peak takes the peak.
constexpr double kPeakSearchColumns = 3.0;

// The text as a number, with "." or the locale's separator; nothing else
// may follow. Not finite counts as not a number.
std::optional<double> parse_khz(QString text) {
  // from_chars reads only "." and takes no leading blanks or plus sign, hence the trim and the
  // swap: with "," as the separator, " 7,074 " becomes "7.074". "7.074" is still accepted, and
  // "+7" is refused.
  text = text.trimmed();
  const QString separator = QString::fromStdString(decimal_separator());
  if (separator != ".") text.replace(separator, ".");
  const std::string bytes = text.toStdString();
  double value = 0.0;
  const char* end = bytes.data() + bytes.size();
  // The whole text must be consumed, so "7.0k" stops at "k" and is refused; "inf" and "nan" parse
  // but fail the finite test.
  const auto [stop, error] = std::from_chars(bytes.data(), end, value);
  if (bytes.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Parented to the form, so it is deleted with it. The three filters give the picture its click,
// drag and wheel handling, and give QRG and Panel3 their wheel and double click.
TuningInput::TuningInput(TForm1& form) : QObject(&form), form_(form) {
  form_.spektrum_->installEventFilter(this);
  form_.QRG->installEventFilter(this);
  form_.Panel3->installEventFilter(this);
  form_.spektrum_->setToolTip(help_text());
  add_shortcuts();
  create_editor();
}

QString TuningInput::help_text() {
  return QStringLiteral(
      "Click or drag: tune there (CW: the signal is heard at the CW passband's centre)\n"
      "Wheel here or on the frequency: 10 Hz a notch, Shift 100 Hz, Ctrl 1 kHz\n"
      "Double click on the frequency or Ctrl+F: type a frequency in kHz\n"
      "U, L, C: USB, LSB, CW\n"
      "A, S, Shift+U, Shift+L, F: AM, SAM, SAM upper, SAM lower, FM (while the extra modes are on)\n"
      "+ or =, -: 10 Hz up, down; Ctrl++ or Ctrl+=, Ctrl+-: 1 kHz up, down\n"
      "Right click, Menu or Shift+F10: the menu of extras (View, Audio, Trim, ...)");
}

// Each shortcut is a child of the form with window context, so it works in any part of the window
// rather than only on one widget. `this` as the connection context drops the connection if this
// object is destroyed first.
void TuningInput::add_shortcuts() {
  const auto key = [this](const QKeySequence& sequence, auto action) {
    auto* shortcut = new QShortcut(sequence, &form_);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  key(QKeySequence(Qt::Key_U), [this] { form_.commands().set_mode(Mode::usb); });
  key(QKeySequence(Qt::Key_L), [this] { form_.commands().set_mode(Mode::lsb); });
  key(QKeySequence(Qt::Key_C), [this] { press_cw(); });
  // Both Plus and Equal are bound, each with and without Ctrl, so the unshifted key that carries +
  // on many layouts works too.
  for (const auto up : {Qt::Key_Plus, Qt::Key_Equal}) {
    key(QKeySequence(up), [this] { step(1); });
    key(QKeySequence(Qt::CTRL | up), [this] { step(kStepsPerKilohertz); });
  }
  key(QKeySequence(Qt::Key_Minus), [this] { step(-1); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { step(-kStepsPerKilohertz); });
  key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { open_editor(); });
}

// The sum is taken in 64 bits, so a large step count cannot overflow before the clamp.
void TuningInput::step(int steps) {
  ReceiverCommands& commands = form_.commands();
  const ReceiverStatus now = commands.status();
  // Steps past either end of the band stop there.
  const std::int64_t wanted = now.tune_offset + std::int64_t{steps} * kTunebarHzPerStep;
  commands.tune_offset(static_cast<std::int32_t>(
      std::clamp<std::int64_t>(wanted, now.tune_lowest, now.tune_highest)));
}

// The CW mode depends on the mode in use, passed through cw_on_sideband_of.
void TuningInput::press_cw() {
  ReceiverCommands& commands = form_.commands();
  commands.set_mode(cw_on_sideband_of(commands.status().mode));
}

void TuningInput::tune_to_picture_point(QPointF point) {
  const ReceiverState& state = form_.receiver().state;
  // A zero sample rate or width would divide by zero in the mapping below, so the click is
  // ignored.
  if (state.sample_rate <= 0 || form_.spektrum_->width() <= 0) return;
  // The picture's own columns (its surface may have more pixels than the
  // widget on a scaled screen).
  const int width = form_.spektrum_->canvas().Width();
  // Widget x is scaled to canvas columns and floored to a whole column, the same mapping the
  // readout uses. With the widget 500 wide and the canvas 1000, x = 250.3 gives column 500, the
  // centre, so 0 Hz.
  const double column =
      std::floor(point.x() * width / static_cast<double>(form_.spektrum_->width()));
  double signal_hz = column_offset_hz(column, width, state.sample_rate);
  if (is_cw(state.mode)) {
    // The search reaches three columns' worth of Hz on either side: at 48000 samples a second on a
    // 1000-column picture that is 144 Hz. A clear peak found there replaces the clicked frequency;
    // if none is found the click stands.
    const double search_hz = kPeakSearchColumns * state.sample_rate / width;
    if (const auto peak = clear_peak_near(spec_hold, kSpectrumPoints, state.sample_rate,
                                          signal_hz, search_hz)) {
      signal_hz = *peak;
    }
  }
  const ReceiverStatus now = form_.commands().status();
  // The slider limits are given in steps, and the position returned is in steps, scaled back to Hz
  // for tune_offset.
  const int position = tunebar_position_for(tuning_for_signal(signal_hz, state),
                                            now.tune_lowest / kTunebarHzPerStep,
                                            now.tune_highest / kTunebarHzPerStep);
  form_.commands().tune_offset(position * kTunebarHzPerStep);
}

void TuningInput::wheel(int delta, Qt::KeyboardModifiers modifiers) {
  // A turn in the other direction forgets what was gathered the other way.
  if ((delta > 0 && wheel_rest_ < 0) || (delta < 0 && wheel_rest_ > 0)) wheel_rest_ = 0;
  wheel_rest_ += delta;
  // Integer division truncates toward zero, so both directions behave alike: a rest of -130 gives
  // -1 notch and keeps -10, and deltas of 60 then 60 give one notch and a rest of 0.
  const int notches = wheel_rest_ / kWheelNotch;
  if (notches == 0) return;
  wheel_rest_ -= notches * kWheelNotch;
  int factor = 1;
  // Ctrl is tested first, so Ctrl+Shift counts as Ctrl.
  if (modifiers & Qt::ControlModifier) {
    factor = kCtrlFactor;
  } else if (modifiers & Qt::ShiftModifier) {
    factor = kShiftFactor;
  }
  step(notches * factor);
}

bool TuningInput::eventFilter(QObject* watched, QEvent* event) {
  // The editor's own events are looked at first. Only Escape is taken, closing the editor and the
  // message; every other key reaches the editor.
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancel_editor();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
  const bool on_picture = watched == form_.spektrum_;
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      // Some systems turn a Shift+wheel into a horizontal turn.
      const QPoint angle = e->angleDelta();
      wheel(angle.y() != 0 ? angle.y() : angle.x(), e->modifiers());
      // Wheel turns on any watched widget are consumed, so the picture or panel never scrolls as
      // well.
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Only the picture tunes, and only while the left button is held; plain mouse moves pass on
      // unconsumed.
      if (on_picture && (e->buttons() & Qt::LeftButton)) {
        tune_to_picture_point(e->position());
        return true;
      }
      break;
    }
    case QEvent::MouseButtonDblClick:
      // A double click on QRG or Panel3 opens the editor. On the picture it passes on, after the
      // press that already tuned.
      if (!on_picture) {
        open_editor();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// The editor is a child of Panel3, over QRG. The message label is a child of Panel3's parent
// because say() places it from Panel3's geometry, which is in that parent's coordinates.
void TuningInput::create_editor() {
  editor_ = new QLineEdit(form_.Panel3);
  editor_->setFont(form_.QRG->font());
  editor_->hide();
  connect(editor_, &QLineEdit::returnPressed, this,
          [this] { enter_frequency(editor_->text()); });
  editor_->installEventFilter(this);  // for Escape

  message_ = new QLabel(form_.Panel3->parentWidget());
  // The filled background keeps the message readable over whatever lies beneath it.
  message_->setAutoFillBackground(true);
  message_->hide();
}

void TuningInput::open_editor() {
  QLabel* qrg = form_.QRG;
  // The editor is a quarter wider than the label, leaving room for more digits; the shown text is
  // selected so that typing replaces it.
  editor_->setGeometry(qrg->geometry().adjusted(0, 0, qrg->width() / 4, 0));
  editor_->setText(qrg->text());
  editor_->selectAll();
  editor_->show();
  editor_->raise();
  editor_->setFocus();
}

void TuningInput::cancel_editor() {
  editor_->hide();
  message_->hide();
}

void TuningInput::say(const QString& text) {
  message_->setText(text);
  // Sized to its text, then placed one pixel below Panel3's bottom edge and raised over its
  // siblings.
  message_->adjustSize();
  const QRect panel = form_.Panel3->geometry();
  message_->move(panel.left(), panel.bottom() + 1);
  message_->show();
  message_->raise();
}

bool TuningInput::enter_frequency(const QString& text) {
  ReceiverCommands& commands = form_.commands();
  const ReceiverStatus now = commands.status();
  // The band limits in whole slider steps (integer division), as the slider holds them.
  const int min = now.tune_lowest / kTunebarHzPerStep;
  const int max = now.tune_highest / kTunebarHzPerStep;
  const std::string separator = decimal_separator();
  auto khz = parse_khz(text);
  // In CW with the station's frequency shown, the typed frequency is the
  // station's, as the display's is.
  const double shown_khz =
      cw_station_switched_on() ? station_offset_hz(now.mode, now.cw_low, now.cw_high) / 1000.0
                               : 0.0;
  // Subtracting the station's offset turns the typed station frequency into the frequency the
  // slider works in; outside CW the shift is 0.
  if (khz) *khz -= shown_khz;
  if (!khz) {
    // The example in the message is the band's centre, lo_khz, written in the locale's form.
    say(QStringLiteral("\"%1\" is not a frequency: type it in kHz, like %2")
            .arg(text.trimmed(),
                 QString::fromStdString(frequency_text(now.lo_khz, separator))));
    return false;
  }
  // Slider steps from the band's centre, before rounding.
  const double steps = (*khz - now.lo_khz) * 1000.0 / kTunebarHzPerStep;
  // A tolerance for rounding in the double arithmetic, so a typed band edge still counts as
  // inside.
  constexpr double kSlack = 1e-6;
  if (steps < min - kSlack || steps > max + kSlack) {
    // A radio that moves the band takes the frequency there.
    if (front_end_ != nullptr && front_end_->drive_to(std::llround(*khz * 1000.0))) {
      cancel_editor();
      return true;
    }
    // The edges are given with the station offset added back, in the same terms as what was typed.
    const auto edge = [&](int position) {
      return QString::fromStdString(frequency_text(
          now.lo_khz + shown_khz + position * kTunebarHzPerStep / 1000.0, separator));
    };
    say(QStringLiteral("%1 kHz is outside the band, %2 to %3 kHz")
            .arg(text.trimmed(), edge(min), edge(max)));
    return false;
  }
  // tunebar_position_for gets Hz from the centre and the step limits and returns a slider
  // position, which is scaled back to Hz.
  commands.tune_offset(tunebar_position_for(steps * kTunebarHzPerStep, min, max) *
                       kTunebarHzPerStep);
  // On success the editor and any earlier message close. On failure both stay open so the text can
  // be corrected.
  cancel_editor();
  return true;
}

}  // namespace zerbin

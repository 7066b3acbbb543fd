/*
 * Adds four optional view extras to the spectrum window: a frequency scale and a waterfall below
 * the picture, a readout of frequency and level under the mouse, and the mode shown on the mode
 * buttons. The constructor builds them hidden and puts one checkable action per extra in the View
 * menu, its state read from the user's preferences. A toggle goes through set(), which stores the
 * state and calls apply(). apply() works out the height reserved below the picture, resizes the
 * window by the change and shows what is on, while place_strip() stacks scale, waterfall and any
 * strip under the picture. spectrum_drawn() and lo_changed() keep the extras current.
 */
#include "ui/view_extras.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "dsp/spectrum.h"
#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "ui/frequency_scale.h"
#include "ui/picture_overlay.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/tuning_map.h"
#include "ui/user_settings.h"
#include "ui/waterfall.h"

namespace zerbin {

namespace {

// An extra's preference key and menu caption. kExtras is indexed by the Extra value, so its order
// must follow that enumeration.
struct ExtraInfo {
  const char* key;
  const char* caption;
};
constexpr ExtraInfo kExtras[ViewExtras::kExtraCount] = {
    {"view/scale", "Frequency scale and dB labels"},
    {"view/waterfall", "Waterfall"},
    {"view/readout", "Readout under the mouse"},
    {"view/mode", "Mode shown"},
};

// What the label beside the mode buttons says.
const char* mode_shown_text(Mode mode) {
  // Every mode not listed, cw_lower among them, falls to the default text.
  switch (mode) {
    case Mode::cw_upper: return "CW on USB";
    case Mode::am: return "AM";
    case Mode::sam: return "SAM";
    case Mode::sam_upper: return "SAM upper";
    case Mode::sam_lower: return "SAM lower";
    case Mode::nfm: return "FM";
    default: return "CW on LSB";
  }
}

}  // namespace

ViewExtras::ViewExtras(TForm1& form) : QObject(&form), form_(form) {
  QWidget* picture = form_.spektrum_;
  QWidget* around = picture->parentWidget();
  // Scale and waterfall are siblings of the picture, so place_strip can set their positions from
  // the picture's geometry in the same coordinates; the overlay is drawn on the picture itself.
  scale_ = new FrequencyScale(form_.receiver().state, around);
  waterfall_ = new Waterfall(form_.receiver().state, around);
  overlay_ = new PictureOverlay(picture);
  scale_->hide();
  waterfall_->hide();
  // A pixel row for each line: the newest line is copied, never scaled.
  waterfall_height_ = waterfall_->sizeHint().height();

  QPushButton* lsb = form_.Button3;
  sideband_ = new QLabel(lsb->parentWidget());
  QFont small = lsb->font();
  // Two thirds of the button's pixel size, at least 8. A font sized in points reports a pixelSize
  // of -1 and so gets 8.
  small.setPixelSize(std::max(8, small.pixelSize() * 2 / 3));
  sideband_->setFont(small);
  // As wide as its longest text needs, so that the audio panel beside it
  // starts after it.
  int sideband_width = 0;
  for (const Mode mode : {Mode::cw_upper, Mode::cw_lower, Mode::am, Mode::sam, Mode::sam_upper,
                          Mode::sam_lower, Mode::nfm}) {
    sideband_width = std::max(sideband_width, QFontMetrics(small).horizontalAdvance(
                                                  QString::fromLatin1(mode_shown_text(mode))));
  }
  // The widest of the texts plus 8 pixels, placed 12 pixels right of the LSB button at that
  // button's height.
  sideband_width += 8;
  sideband_->setGeometry(lsb->geometry().right() + 12, lsb->y(), sideband_width, lsb->height());
  sideband_->hide();

  // The window as designed, and the least that keeps every control
  // usable: the filter box right of the trim panel (and so of the
  // frequency display), and a third of the picture's height.
  design_client_ = form_.centralWidget()->size();
  // The room that can go from the width is the gap between trimpan's right edge and Panel5, less 4
  // pixels. With Panel5 at x 600 and trimpan ending at 500 that is 600 - 501 - 4 = 95, and a
  // negative gap takes nothing. The height may lose two thirds of the picture.
  const int spare_width = form_.Panel5->x() - (form_.trimpan->geometry().right() + 1) - 4;
  minimum_client_ = QSize(design_client_.width() - std::max(0, spare_width),
                          design_client_.height() - picture->height() * 2 / 3);

  picture->installEventFilter(this);
  for (QPushButton* button : {form_.CWBTN, form_.Button2, form_.Button3}) {
    // Connected after the handlers, so this runs once the mode changed.
    connect(button, &QPushButton::clicked, this, [this] { show_mode(); });
  }

  QMenu* view = form_.spectrumMenu().submenu("View");
  const auto settings = open_user_settings();
  for (int e = 0; e < kExtraCount; ++e) {
    on_[e] = read_flag(*settings, kExtras[e].key, false);
    QAction* action = view->addAction(kExtras[e].caption);
    action->setCheckable(true);
    action->setChecked(on_[e]);
    connect(action, &QAction::toggled, this,
            [this, e](bool checked) { set(static_cast<Extra>(e), checked); });
    actions_[e] = action;
  }
  // With every extra off the window is left as designed and apply() is skipped.
  if (on_ != std::array<bool, kExtraCount>{}) apply();
}

void ViewExtras::set(Extra extra, bool on) {
  // Changing the action's check emits toggled, which calls set() again with the action now
  // matching, so returning here keeps the work from running twice. A repeated value is ignored, so
  // the preference is written only on a real change.
  if (actions_[extra]->isChecked() != on) {
    actions_[extra]->setChecked(on);  // comes back here through toggled
    return;
  }
  if (on_[extra] == on) return;
  on_[extra] = on;
  open_user_settings()->setValue(kExtras[extra].key, on);
  apply();
}

QSize ViewExtras::minimum_client_size() const {
  return minimum_client_ + QSize(0, reserved_);
}

int ViewExtras::shrink_waterfall(int pixels) {
  if (!on_[kWaterfall] || pixels <= 0) return 0;
  // The waterfall never goes below a quarter of its preferred height, and the return is what was
  // actually taken. With a hint of 200, asking for 80 takes 80 and leaves 120; asking for 100 next
  // takes only 70, down to 50.
  const int least = waterfall_->sizeHint().height() / 4;
  const int taken = std::min(pixels, waterfall_height_ - least);
  if (taken <= 0) return 0;
  waterfall_height_ -= taken;
  apply();  // the window shrinks by what the strip no longer needs
  return taken;
}

void ViewExtras::set_strip_below(QWidget* strip) {
  strip_below_ = strip;
  apply();
}

void ViewExtras::apply() {
  const int scale_height = on_[kScale] ? scale_->sizeHint().height() : 0;
  const int reserve = scale_height + (on_[kWaterfall] ? waterfall_height_ : 0) +
                      (strip_below_ != nullptr ? strip_below_->sizeHint().height() : 0);
  // grow is the change from the last reserve. Switching on a scale of 20 and a waterfall of 120
  // from nothing grows the window by 140; turning the scale off then grows it by -20.
  const int grow = reserve - reserved_;
  reserved_ = reserve;

  QWidget* client = form_.centralWidget();
  // The minimum is cleared first so the window may shrink below the old minimum. It is set again
  // only while an extra is on.
  client->setMinimumSize(0, 0);
  form_.anchors().reserve_below(form_.spektrum_, reserved_);
  // A maximized or full-screen window keeps its size.
  if (grow != 0 && !form_.isMaximized() && !form_.isFullScreen()) {
    form_.resize(form_.width(), form_.height() + grow);
  }
  const bool any = on_ != std::array<bool, kExtraCount>{};
  if (any) client->setMinimumSize(minimum_client_size());

  scale_->setVisible(on_[kScale]);
  waterfall_->setVisible(on_[kWaterfall]);
  overlay_->set_db_labels(on_[kScale]);
  // Mouse tracking is on only while the readout is on, so moves without a button reach the filter;
  // when the readout is off it is also cleared.
  form_.spektrum_->setMouseTracking(on_[kReadout]);
  if (!on_[kReadout]) overlay_->set_readout({});
  place_strip();
  show_mode();
}

// Stacked from one pixel below the picture: scale, then waterfall, then the strip, each as wide as
// the picture.
void ViewExtras::place_strip() {
  const QRect picture = form_.spektrum_->geometry();
  int y = picture.bottom() + 1;
  if (on_[kScale]) {
    scale_->setGeometry(picture.left(), y, picture.width(), scale_->sizeHint().height());
    y += scale_->height();
  }
  if (on_[kWaterfall]) {
    waterfall_->setGeometry(picture.left(), y, picture.width(), waterfall_height_);
    y += waterfall_height_;
  }
  if (strip_below_ != nullptr) {
    strip_below_->setGeometry(picture.left(), y, picture.width(), strip_below_->sizeHint().height());
    strip_below_->show();
  }
}

// With the extra off the buttons are made uncheckable. With it on, CWBTN, Button2 and Button3 show
// as checked for CW, USB and LSB.
void ViewExtras::show_mode() {
  const ReceiverState& state = form_.receiver().state;
  const bool on = on_[kMode];
  const auto show = [on](QPushButton* button, bool active) {
    button->setCheckable(on);  // not checkable: the button's plain look
    if (on) button->setChecked(active);
  };
  show(form_.CWBTN, is_cw(state.mode));
  show(form_.Button2, state.mode == Mode::usb);
  show(form_.Button3, state.mode == Mode::lsb);
  // CW names its sideband; an extra mode, which has no button of the
  // three, is named there too.
  sideband_->setText(QString::fromLatin1(mode_shown_text(state.mode)));
  // The label shows only with the extra on and in CW or a carrier mode; USB and LSB each have
  // their own checked button.
  sideband_->setVisible(on && (is_cw(state.mode) || is_carrier_mode(state.mode)));
}

// Runs for each drawn spectrum. It adds one waterfall line, refreshes the readout whose level just
// changed, and re-shows the mode in case it changed without a button.
void ViewExtras::spectrum_drawn() {
  if (on_[kWaterfall]) {
    waterfall_->add_line(form_.receiver().spectrum.power, kSpectrumPoints);
  }
  if (on_[kReadout]) update_readout();
  if (on_[kMode]) show_mode();
}

// The scale's labels and the readout's frequency both depend on the LO, so both are redrawn when
// it moves.
void ViewExtras::lo_changed() {
  if (on_[kScale]) scale_->update();
  if (on_[kReadout]) update_readout();
}

void ViewExtras::update_readout() {
  const ReceiverState& state = form_.receiver().state;
  ImageControl* picture = form_.spektrum_;
  // An x below 0 is the mark set on Leave: the mouse is off the picture and the readout is
  // blanked.
  if (mouse_.x() < 0 || state.sample_rate <= 0 || picture->width() <= 0) {
    overlay_->set_readout({});
    return;
  }
  const int width = picture->canvas().Width();
  const double column = std::floor(mouse_.x() * width / static_cast<double>(picture->width()));
  const double hz = column_offset_hz(column, width, state.sample_rate);
  // Hz to spectrum point: hz x N / rate, rounded, plus N/2, clamped to the array. A quarter of the
  // rate above the centre lands at point 3N/4.
  const int point = std::clamp(
      static_cast<int>(std::lround(hz * kSpectrumPoints / state.sample_rate)) + kSpectrumPoints / 2,
      0, kSpectrumPoints - 1);
  // Adding 1 before the log keeps zero power at 0 dB instead of minus infinity.
  const double db = 10.0 * std::log10(spec_hold[point] + 1.0);
  const std::string separator = decimal_separator();
  // QString::number always writes ".", so it is swapped for the locale's separator to match the
  // frequency.
  overlay_->set_readout(
      QStringLiteral("%1 kHz  %2 dB")
          .arg(QString::fromStdString(frequency_text(state.lo_qrg + hz / 1000.0, separator)))
          .arg(QString::number(db, 'f', 1).replace('.', QString::fromStdString(separator))));
}

bool ViewExtras::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // A moved or resized picture re-places the strip beneath it. Every event is passed on and none
    // is consumed.
    case QEvent::Move:
    case QEvent::Resize:
      place_strip();
      break;
    case QEvent::MouseMove:
      if (on_[kReadout]) {
        mouse_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        update_readout();
      }
      break;
    // Leave blanks the readout whether or not the readout is on.
    case QEvent::Leave:
      mouse_ = QPoint(-1, -1);
      overlay_->set_readout({});
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zerbin

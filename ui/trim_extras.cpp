#include "ui/trim_extras.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "platform/numtext/numtext.h"
#include "platform/toolkit/track_bar.h"
#include "ui/design_scale.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {

// Twice a second: a number that changes faster cannot be read.
constexpr int kReadoutIntervalMs = 500;
// Search work per event-loop turn, so that input and playback buffers are
// served between turns.
constexpr qint64 kSearchSliceNs = 4'000'000;

QString with_separator(QString text) {
  return text.replace('.', QString::fromStdString(decimal_separator()));
}

QString khz_text(double hz) {
  return with_separator(QString::asprintf("%+.1f", hz / 1000.0)) + " kHz";
}

// The scale the window was laid out at, read off the panel's design width
// of 296 pixels.
DesignScale scale_of(const TForm1& form) {
  return DesignScale(120.0 * form.trimpan->width() / 296.0);
}

}  // namespace

TrimExtras::TrimExtras(TForm1& form) : QObject(nullptr), form_(form), monitor_(form.receiver().state) {
  toggle_ = form_.spectrumMenu().submenu("Trim")->addAction("Image rejection and one-click trim");
  toggle_->setCheckable(true);
  connect(toggle_, &QAction::toggled, this, [this](bool on) {
    set_enabled(on);
    open_user_settings()->setValue(kTrimExtrasKey, on);
  });
  form_.trimpan->installEventFilter(this);
  if (open_user_settings()->value(kTrimExtrasKey, false).toBool()) toggle_->setChecked(true);
}

TrimExtras::~TrimExtras() {
  if (form_.receiver().capture_tap == &monitor_) form_.receiver().capture_tap = nullptr;
}

void TrimExtras::build_widgets() {
  const DesignScale s(scale_of(form_));
  // Beside the gain slider, in the panel's empty right half under it.
  gain_label_ = new QLabel(form_.trimpan);
  gain_label_->move(s.px(200), s.px(52));
  connect(form_.kfbar_, &QSlider::valueChanged, this, [this] { show_gain(); });

  // The strip directly below the panel, as wide as it.
  strip_ = new QFrame(form_.Panel2);
  strip_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  strip_->setLineWidth(1);
  const QRect panel = form_.trimpan->geometry();
  strip_->setGeometry(panel.x(), panel.y() + panel.height(), panel.width(), s.px(30));
  strip_->setPalette(form_.trimpan->palette());
  strip_->setAutoFillBackground(true);
  readout_ = new QLabel(strip_);
  readout_->setGeometry(s.rect(6, 6, 216, 18));
  trim_button_ = new QPushButton("Trim", strip_);
  trim_button_->setGeometry(s.rect(224, 4, 53, 21));
  trim_button_->setToolTip("Find the gain and skew that reject the image best on the signal now present");
  connect(trim_button_, &QPushButton::clicked, this, [this] { start_trim(); });
  // In the tab order right after the panel's own SAVE.
  QWidget::setTabOrder(form_.trbt, trim_button_);

  readout_timer_ = new QTimer(this);
  readout_timer_->setInterval(kReadoutIntervalMs);
  connect(readout_timer_, &QTimer::timeout, this, [this] { refresh_readout(); });
  search_timer_ = new QTimer(this);
  search_timer_->setInterval(0);
  connect(search_timer_, &QTimer::timeout, this, [this] { search_turn(); });
}

void TrimExtras::set_enabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on && strip_ == nullptr) build_widgets();
  // Only while switched on does the signal path tell anyone about its
  // buffers.
  form_.receiver().capture_tap = on ? &monitor_ : nullptr;
  if (!on) {
    // A search under way is dropped; nothing has moved yet.
    search_timer_->stop();
    search_.reset();
    evaluator_.reset();
    trim_button_->setEnabled(true);
  }
  follow_panel();
}

bool TrimExtras::eventFilter(QObject* watched, QEvent* event) {
  // ShowToParent and HideToParent come whether or not the window itself is
  // on screen yet.
  if (watched == form_.trimpan &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
    follow_panel();
  }
  return false;
}

// The extras are seen, and the readout kept up to date, while the panel is.
void TrimExtras::follow_panel() {
  if (strip_ == nullptr) return;
  const bool shown = enabled_ && form_.trimpan->isVisibleTo(form_.Panel2);
  strip_->setVisible(shown);
  gain_label_->setVisible(shown);
  if (shown) {
    show_gain();
    refresh_readout();
    readout_timer_->start();
  } else {
    readout_timer_->stop();
  }
}

void TrimExtras::show_gain() {
  const double gain = gain_at_position(form_.kfbar_->Position());
  gain_label_->setText("gain " + with_separator(QString::asprintf("%.4f", gain)));
  gain_label_->adjustSize();
}

QString TrimExtras::readout_text(const ImageMeasurement& m, std::int32_t averaged_buffers) {
  if (averaged_buffers == 0) return "Image rejection: no input yet";
  switch (m.status) {
    case ImageStatus::kNoSignal: return "Image rejection: no usable signal";
    case ImageStatus::kBelowNoise:
      return QString("Image rejection > %1 dB at %2")
          .arg(std::floor(m.rejection_db), 0, 'f', 0)
          .arg(khz_text(m.frequency_hz));
    case ImageStatus::kMeasured: break;
  }
  return QString("Image rejection %1 dB at %2")
      .arg(std::round(m.rejection_db), 0, 'f', 0)
      .arg(khz_text(m.frequency_hz));
}

void TrimExtras::refresh_readout() {
  if (readout_ == nullptr || searching()) return;
  // After a trim, the result stays up until a new second of input has
  // been averaged with the new positions.
  if (buffers_at_trim_ >= 0 &&
      monitor_.buffers_seen() - buffers_at_trim_ < kBalanceAverageBuffers) {
    return;
  }
  buffers_at_trim_ = -1;
  readout_->setText(readout_text(monitor_.latest(), monitor_.averaged_buffers()));
}

void TrimExtras::start_trim() {
  if (!enabled_ || searching()) return;
  const std::vector<std::int16_t> recent = monitor_.recent_frames();
  evaluator_ = std::make_unique<TrimEvaluator>(form_.receiver().state.sample_rate, recent.data(),
                                               static_cast<std::int32_t>(recent.size() / 2));
  if (!evaluator_->usable()) {
    evaluator_.reset();
    readout_->setText("Trim: not enough input yet");
    return;
  }
  const TrimPositions start{form_.kfbar_->Position(), form_.delbar_->Position()};
  const TrimLimits limits{form_.kfbar_->Min(), form_.kfbar_->Max(), form_.delbar_->Min(),
                          form_.delbar_->Max()};
  search_ = std::make_unique<TrimSearch>(*evaluator_, start, limits);
  search_clock_ = std::make_unique<QElapsedTimer>();
  search_clock_->start();
  readout_->setText("Trimming...");
  trim_button_->setEnabled(false);
  search_timer_->start();
}

void TrimExtras::search_turn() {
  QElapsedTimer slice;
  slice.start();
  bool more = true;
  while (more && slice.nsecsElapsed() < kSearchSliceNs) more = search_->step();
  if (!more) finish_search();
}

void TrimExtras::finish_search() {
  search_timer_->stop();
  trim_button_->setEnabled(true);
  const TrimSearchResult result = search_->result();
  search_.reset();
  evaluator_.reset();
  if (!result.usable) {
    readout_->setText("No usable signal: nothing moved");
    return;
  }
  // Through the window's commands, which move the sliders, so that their
  // handlers set the gain and design the trim pair exactly as for a
  // user's move. Nothing is saved.
  form_.commands().set_trim(gain_at_position(result.best.gain), result.best.delay);
  buffers_at_trim_ = monitor_.buffers_seen();
  const QString figure =
      result.after.status == ImageStatus::kBelowNoise
          ? QString("> %1").arg(std::floor(result.after.rejection_db), 0, 'f', 0)
          : QString::number(std::round(result.after.rejection_db), 'f', 0);
  readout_->setText(QString("Trimmed: %1 dB at %2").arg(figure, khz_text(result.after.frequency_hz)));
}

}  // namespace zerbin

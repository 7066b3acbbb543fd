/*
 * Adds a stored "Full I/Q correction" toggle to the Trim submenu. While it is on, a timer calls
 * refresh(). refresh() reloads the correction taps from the user settings when the sample rate
 * changes or the LO leaves the band last loaded. It also draws a rejection plot under the trim
 * extras' strip while that strip is visible. Turning it off stops the timer, clears the receiver's
 * correction and hides the plot.
 */
#include "ui/iq_correction_control.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QTimer>

#include "receiver/iq_correction_store.h"
#include "ui/rejection_plot.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/trim_extras.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {

// As often as the trim readout: the plot follows the same average.
constexpr int kRefreshMs = 500;
constexpr int kPlotHeight = 64;

}  // namespace

IqCorrectionControl::IqCorrectionControl(TForm1& form) : QObject(&form), form_(form) {
  setObjectName(kIqCorrectionControlName);
  toggle_ = form_.spectrumMenu().submenu("Trim")->addAction("Full I/Q correction");
  toggle_->setCheckable(true);
  toggle_->setToolTip("Apply the correction zerbin-iqcal --correct stored for this band");
  connect(toggle_, &QAction::toggled, this, [this](bool on) {
    set_enabled(on);
    open_user_settings()->setValue(kFullCorrectionKey, on);
  });
  timer_ = new QTimer(this);
  timer_->setInterval(kRefreshMs);
  connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
  // Checked after the connection exists, so a stored "on" runs set_enabled() at start.
  if (read_flag(*open_user_settings(), kFullCorrectionKey, false)) toggle_->setChecked(true);
}

void IqCorrectionControl::set_enabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) {
    // -1 makes the next check see a change, and because same_band requires a non-negative LO, the
    // taps are reloaded.
    applied_lo_ = -1;
    refresh();
    timer_->start();
    return;
  }
  timer_->stop();
  form_.receiver().use_iq_correction(nullptr);
  applied_band_.clear();
  if (plot_) plot_->hide();
}

void IqCorrectionControl::refresh() {
  if (!enabled_) return;
  apply_for_lo();
  show_plot();
}

// A radio may move the LO into another band at any time.
void IqCorrectionControl::apply_for_lo() {
  const ReceiverState& state = form_.receiver().state;
  if (state.lo_qrg == applied_lo_ && state.sample_rate == applied_rate_) return;
  // Retuning within the same band at the same rate only records the new LO and keeps the taps
  // loaded.
  const bool same_band = applied_lo_ >= 0 && state.sample_rate == applied_rate_ &&
                         iq_correction_band(state.lo_qrg) == iq_correction_band(applied_lo_);
  applied_lo_ = state.lo_qrg;
  applied_rate_ = state.sample_rate;
  if (same_band) return;
  std::string problem;
  const auto taps = load_iq_correction(*open_user_settings(), state.sample_rate, state.lo_qrg,
                                       problem);
  // Without taps the correction is cleared, and the status tip carries the problem text instead of
  // the band.
  form_.receiver().use_iq_correction(taps ? &*taps : nullptr);
  applied_band_ = taps ? iq_correction_band(state.lo_qrg) : std::string();
  toggle_->setStatusTip(QString::fromStdString(taps ? "Correcting the " + applied_band_ + " band"
                                                    : problem));
}

// Below the trim extras' strip, while it is seen.
void IqCorrectionControl::show_plot() {
  TrimExtras& extras = form_.trimExtras();
  QFrame* strip = extras.strip();
  // Visibility is checked relative to Panel2, the plot's parent.
  const bool shown = extras.enabled() && strip != nullptr && strip->isVisibleTo(form_.Panel2);
  if (!shown) {
    if (plot_) plot_->hide();
    return;
  }
  // The plot is created on first showing, parented to Panel2.
  if (plot_ == nullptr) {
    plot_ = new RejectionPlot(form_.Panel2);
    plot_->setObjectName(kRejectionPlotName);
  }
  const QRect s = strip->geometry();
  // It takes the strip's width and sits directly under it at a fixed height.
  plot_->setGeometry(s.x(), s.y() + s.height(), s.width(), kPlotHeight);
  const IqBalanceMonitor& monitor = extras.monitor();
  plot_->show_signals(monitor.every(), monitor.every_count(), form_.receiver().state.sample_rate,
                      monitor.spread());
  plot_->show();
  plot_->raise();
}

}  // namespace zerbin

#pragma once

// The trim panel's extras, switched on from the spectrum's context menu
// (Trim > "Image rejection and one-click trim", remembered per user under
// "trim/"): while the panel is open, a readout of the image rejection
// measured on the live input, the gain as a number beside the gain
// slider, and a button that finds the best gain and skew on the signal
// now present and moves the two trim sliders there.
//
// With the extras off nothing is added: the panel, its handlers and the
// signal path are as they always were. The readout and the button sit in
// a strip of their own just below the panel, so the panel's own
// components keep their places and sizes.

#include <QObject>
#include <QString>
#include <memory>

#include "receiver/iq_balance_monitor.h"
#include "receiver/trim_search.h"

class QAction;
class QElapsedTimer;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace zerbin {

class TForm1;

inline constexpr const char* kTrimExtrasKey = "trim/balance_tools";

class TrimExtras : public QObject {
 public:
  explicit TrimExtras(TForm1& form);
  ~TrimExtras() override;

  void set_enabled(bool on);
  bool enabled() const { return enabled_; }

  // The one-click trim: starts the search (it runs over several turns of
  // the event loop); does nothing while one runs.
  void start_trim();
  bool searching() const { return search_ != nullptr; }

  // Shows the latest measurement now (the timer does it twice a second).
  void refresh_readout();

  QAction* toggle() const { return toggle_; }
  QLabel* readout() const { return readout_; }
  QLabel* gain_label() const { return gain_label_; }
  QPushButton* trim_button() const { return trim_button_; }
  QFrame* strip() const { return strip_; }
  const IqBalanceMonitor& monitor() const { return monitor_; }

  // Text of a measurement as the readout shows it.
  static QString readout_text(const ImageMeasurement& m, std::int32_t averaged_buffers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_widgets();
  void follow_panel();
  void show_gain();
  void search_turn();
  void finish_search();

  TForm1& form_;
  IqBalanceMonitor monitor_;
  bool enabled_ = false;

  QAction* toggle_ = nullptr;
  QFrame* strip_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* gain_label_ = nullptr;
  QPushButton* trim_button_ = nullptr;
  QTimer* readout_timer_ = nullptr;
  QTimer* search_timer_ = nullptr;

  std::unique_ptr<TrimEvaluator> evaluator_;
  std::unique_ptr<TrimSearch> search_;
  std::unique_ptr<QElapsedTimer> search_clock_;
  std::int64_t buffers_at_trim_ = -1;
};

}  // namespace zerbin

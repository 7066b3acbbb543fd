#pragma once

// The full I/Q correction in the window (Trim > "Full I/Q correction",
// remembered per user under "trim/"): switched on, the receiver applies
// the correction zerbin-iqcal --correct stored for the sample rate and the
// band of the current LO, and follows the LO into other bands (a band
// with none stored runs without). The trim sliders keep their meaning: the
// correction comes after the trim pair.
//
// With the trim panel's extras on as well, a small plot below their strip
// shows the image rejection of every signal the monitor sees against its
// offset, with the worst and the median. With the switch off nothing is
// added and the signal path is as it always was.

#include <QObject>
#include <QString>
#include <string>

class QAction;
class QLabel;
class QTimer;

namespace zerbin {

class RejectionPlot;
class TForm1;

inline constexpr const char* kFullCorrectionKey = "trim/full_correction";
// The window's child objects' names, for finding them.
inline constexpr const char* kIqCorrectionControlName = "iqCorrectionControl";
inline constexpr const char* kRejectionPlotName = "rejectionPlot";

class IqCorrectionControl : public QObject {
 public:
  explicit IqCorrectionControl(TForm1& form);

  QAction* toggle() const { return toggle_; }
  // The band whose correction is applied; empty when none is.
  const std::string& applied_band() const { return applied_band_; }
  RejectionPlot* plot() const { return plot_; }

  // Applies the stored correction for the LO now, and redraws the plot.
  void refresh();

 private:
  void set_enabled(bool on);
  void apply_for_lo();
  void show_plot();

  TForm1& form_;
  QAction* toggle_ = nullptr;
  QTimer* timer_ = nullptr;
  RejectionPlot* plot_ = nullptr;
  bool enabled_ = false;
  std::int32_t applied_lo_ = -1;  // kHz; -1: not applied yet
  std::int32_t applied_rate_ = 0;
  std::string applied_band_;
};

}  // namespace zerbin

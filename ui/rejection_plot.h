#pragma once

// A small plot of image rejection against offset: one dot per signal, the
// band's centre in the middle, 0 dB at the bottom and 100 dB at the top,
// and the worst and median over all signals written in the corner. A
// signal whose image is lost in the noise is drawn hollow at its lower
// bound.

#include <QWidget>
#include <vector>

#include "dsp/image_rejection.h"
#include "receiver/iq_balance_monitor.h"

namespace zerbin {

class RejectionPlot : public QWidget {
 public:
  explicit RejectionPlot(QWidget* parent);

  void show_signals(const ImageMeasurement* measured, std::int32_t count, std::int32_t rate,
                    const RejectionSpread& spread);
  QString caption() const;  // the corner's text
  std::int32_t signal_count() const { return static_cast<std::int32_t>(signals_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<ImageMeasurement> signals_;
  std::int32_t rate_ = 0;
  RejectionSpread spread_;
};

}  // namespace zerbin

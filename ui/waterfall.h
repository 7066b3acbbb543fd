#pragma once

// The waterfall under the spectrum: one line per input buffer, newest at
// the top, from the same transform the spectrum was drawn from (no second
// transform). It keeps kWaterfallLines lines (30 s at 8 buffers a second),
// one pixel row each at its natural height (other heights scale them, and
// a new width rescales the lines kept rather than dropping them), and
// draws the passband and the tuning line over them as the spectrum's
// markers stand.

#include <QImage>
#include <QWidget>

#include "dsp/fft.h"
#include "receiver/receiver_state.h"

namespace zerbin {

inline constexpr int kWaterfallLines = 240;

class Waterfall : public QWidget {
 public:
  Waterfall(const ReceiverState& state, QWidget* parent);

  // Adds the line of a transform of N points (re/im as the spectrum left
  // them) and asks for a repaint.
  void add_line(const SpectrumArray& power, std::int32_t N);

  // The history as kept: kWaterfallLines rows, the newest row first.
  QImage history() const;

  QSize sizeHint() const override { return {0, kWaterfallLines}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const ReceiverState& state_;
  QImage lines_;   // a ring of rows, one per buffer
  int newest_ = 0;  // the ring's row holding the newest line
};

}  // namespace zerbin

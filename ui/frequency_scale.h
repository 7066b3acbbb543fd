#pragma once

// The frequency scale under the spectrum: the receive frequency in kHz
// under columns at round steps (1, 2 or 5 times a power of ten), the LO
// under the centre column, labels never closer than a gap. The picture it
// stands under has its width and its place.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "receiver/receiver_state.h"

namespace zerbin {

struct ScaleLabel {
  int x = 0;      // the labelled picture column
  QString text;   // kHz
  int left = 0;   // the text's extent, centred under the column
  int width = 0;
};

// A named frequency shown on the scale (a memory).
struct ScaleMark {
  std::int64_t hz = 0;
  QString text;
};

// The smallest round step (kHz) whose labels, `label_px` wide, stay at
// least `gap_px` apart when a kHz is `px_per_khz` pixels.
double scale_step_khz(double px_per_khz, double label_px, double gap_px);

class FrequencyScale : public QWidget {
 public:
  FrequencyScale(const ReceiverState& state, QWidget* parent);

  // The labels for the current width and state, left to right; a label
  // that would reach past either end is left out.
  std::vector<ScaleLabel> labels() const;

  // Named frequencies to show (none by default: the scale is then as it
  // always is). Those inside the band are labelled at their column, in
  // their own colour; a frequency label they would touch is left out, and
  // of marks that would touch each other the first in the list wins.
  void set_marks(std::vector<ScaleMark> marks);
  const std::vector<ScaleMark>& marks() const { return marks_; }
  // The marks' labels for the current width and state.
  std::vector<ScaleLabel> mark_labels() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ReceiverState& state_;
  std::vector<ScaleMark> marks_;
};

}  // namespace zerbin

#pragma once

// The skimmer's decoded text over the waterfall, in a transparent widget
// of its own on top of it (the waterfall's pixels are never drawn on):
// beside each signal's column a short piece of its latest text, light on
// a dark box so it reads over any colour, with a tick down to the top of
// the waterfall where the signal is. Labels that would overlap go to the
// next row down. A click on a label tunes to its signal; elsewhere the
// click passes through.

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "receiver/skim_board.h"

namespace zerbin {

class SkimmerLabels : public QWidget {
 public:
  // The latest characters shown beside a signal.
  static constexpr int kShownCharacters = 18;

  struct Label {
    QRect box;       // in this widget's pixels
    int column = 0;  // the signal's column
    QString text;
    double offset_hz = 0.0;
  };

  using Tune = std::function<void(double offset_hz)>;

  // Covers `waterfall` and follows its size.
  SkimmerLabels(QWidget* waterfall, Tune tune);

  // The signals to show, at a sample rate (the waterfall spans it).
  void show_rows(const std::vector<SkimBoard::Row>& rows, std::int32_t sample_rate);
  const std::vector<Label>& labels() const { return labels_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void lay_out();

  Tune tune_;
  std::vector<SkimBoard::Row> rows_;
  std::int32_t sample_rate_ = 0;
  std::vector<Label> labels_;
};

}  // namespace zerbin

#pragma once

// The signal meter as a bar: the level in the passband from -100 to 0 dBFS,
// a tick at the held peak, and the reading in S-units and dBFS.

#include <QWidget>

namespace zerbin {

class MeterBar : public QWidget {
 public:
  explicit MeterBar(QWidget* parent);
  void set_reading(double level_dbfs, double peak_dbfs, const QString& text);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double level_ = -120.0;
  double peak_ = -120.0;
  QString text_;
};

}  // namespace zerbin

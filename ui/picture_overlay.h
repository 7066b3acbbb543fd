#pragma once

// Texts over the spectrum picture, in a transparent widget of their own on
// top of it (the picture itself is never drawn on): the dB value of the
// ten grid rows at the left edge, and the readout of the frequency and
// level under the mouse at the top right. Mouse events pass through.

#include <QString>
#include <QRect>
#include <QWidget>
#include <vector>

namespace zerbin {

class PictureOverlay : public QWidget {
 public:
  explicit PictureOverlay(QWidget* picture);

  void set_db_labels(bool on);
  // An empty text hides the readout.
  void set_readout(const QString& text);
  const QString& readout() const { return readout_; }

  // Where the dB labels are drawn while they are on (the ten grid rows',
  // 100 dB first), in the picture's pixels; what else is put over the
  // picture keeps clear of them.
  std::vector<QRect> db_label_rects() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QString db_label_text(int row);
  int db_label_top(int row) const;

  bool db_labels_ = false;
  QString readout_;
};

}  // namespace zerbin

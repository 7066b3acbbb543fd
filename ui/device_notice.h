#pragma once

// A line over the spectrum while a sound device is away ("Sound output
// lost — reconnecting…"), gone once the device is back. The components
// raise their notices on whatever thread runs them; the window takes them
// through its own event loop.

#include <QObject>
#include <QString>

class QLabel;

namespace zerbin {

class TForm1;

class DeviceNotice : public QObject {
 public:
  // Listens to the window's audio input and output.
  explicit DeviceNotice(TForm1& window);

  QLabel* label() const { return label_; }

 private:
  void show(QString& slot, const QString& text);

  QLabel* label_;
  QString input_;
  QString output_;
};

}  // namespace zerbin

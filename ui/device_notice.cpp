/*
 * Shows a yellow label at the spectrum's top-left that joins the latest notices from the audio
 * input and output, the input first. A component may raise its notice on another thread. So its
 * callback queues the text to this object's thread, and there show() stores it in that direction's
 * slot and redraws the label.
 */
#include "ui/device_notice.h"

#include <QLabel>
#include <QMetaObject>

#include "platform/toolkit/image_control.h"
#include "ui/tform1.h"

namespace zerbin {

DeviceNotice::DeviceNotice(TForm1& window) : QObject(&window) {
  label_ = new QLabel(window.spektrum_);
  label_->setStyleSheet("QLabel { background: #fff3c4; color: black; padding: 2px 6px; }");
  label_->move(4, 4);
  label_->hide();
  const auto listen = [this](TAudioComponent& component, QString* slot) {
    component.OnDeviceNotice = [this, slot](const std::string& text) {
      QMetaObject::invokeMethod(
          this, [this, slot, line = QString::fromStdString(text)] { show(*slot, line); },
          Qt::QueuedConnection);
    };
  };
  listen(*window.AudioIn1, &input_);
  listen(*window.AudioOut1, &output_);
}

void DeviceNotice::show(QString& slot, const QString& text) {
  slot = text;
  QString shown = input_;
  if (!output_.isEmpty()) shown += (shown.isEmpty() ? "" : "\n") + output_;
  label_->setText(shown);
  label_->adjustSize();
  // An empty notice clears its slot, and the label hides once both slots are empty.
  label_->setVisible(!shown.isEmpty());
  if (!shown.isEmpty()) label_->raise();
}

}  // namespace zerbin

#include "ui/player_control.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QWidgetAction>
#include <cmath>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/toolkit/image_control.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {
namespace {

constexpr const char* kLoopKey = "player/loop";
constexpr int kSliderSteps = 10;  // slider positions per second

QString seconds_text(double seconds) {
  const int tenths = static_cast<int>(std::floor(seconds * 10.0));
  return QStringLiteral("%1:%2.%3")
      .arg(tenths / 600, 2, 10, QChar('0'))
      .arg(tenths / 10 % 60, 2, 10, QChar('0'))
      .arg(tenths % 10);
}

}  // namespace

PlayerControl::PlayerControl(TForm1& form, WavFileAudioIn& file)
    : QObject(form.spektrum_), file_(file), menu_(form.spectrumMenu().submenu("Player")) {
  auto* bar = new QWidget(menu_);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 2, 6, 2);
  play_ = new QToolButton(bar);
  slider_ = new QSlider(Qt::Horizontal, bar);
  slider_->setMinimumWidth(260);
  time_ = new QLabel(bar);
  row->addWidget(play_);
  row->addWidget(slider_);
  row->addWidget(time_);
  auto* holder = new QWidgetAction(menu_);
  holder->setDefaultWidget(bar);
  menu_->addAction(holder);

  loop_ = menu_->addAction("Loop at the end");
  loop_->setCheckable(true);
  set_loop(read_flag(*open_user_settings(), kLoopKey, true));

  connect(play_, &QToolButton::clicked, this, [this] { set_playing(file_.paused()); });
  // A drag seeks where it is let go; a click or key on the slider at once.
  connect(slider_, &QSlider::sliderReleased, this,
          [this] { seek_seconds(slider_->value() / double(kSliderSteps)); });
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove) {
      QTimer::singleShot(0, this, [this] {
        seek_seconds(slider_->value() / double(kSliderSteps));
      });
    }
  });
  connect(loop_, &QAction::triggered, this, [this](bool on) {
    set_loop(on);
    open_user_settings()->setValue(kLoopKey, on);
  });
  tick_.setInterval(200);
  connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
  tick_.start();
  refresh();
}

void PlayerControl::seek_seconds(double seconds) {
  file_.seek(static_cast<std::int64_t>(std::llround(seconds * file_.FrameRate)));
  refresh();
}

void PlayerControl::set_playing(bool playing) {
  // Play at the end of a recording that stopped there starts it again.
  if (playing && file_.position_frames() >= file_.length_frames()) file_.seek(0);
  file_.set_paused(!playing);
  refresh();
}

void PlayerControl::set_loop(bool loop) {
  file_.set_loop(loop);
  loop_->setChecked(loop);
}

QString PlayerControl::time_text() const {
  const double rate = file_.FrameRate > 0 ? file_.FrameRate : 1;
  return seconds_text(file_.position_frames() / rate) + " / " +
         seconds_text(file_.length_frames() / rate);
}

void PlayerControl::refresh() {
  const double rate = file_.FrameRate > 0 ? file_.FrameRate : 1;
  slider_->setRange(0, static_cast<int>(file_.length_frames() * kSliderSteps / rate));
  if (!slider_->isSliderDown()) {
    slider_->setValue(static_cast<int>(file_.position_frames() * kSliderSteps / rate));
  }
  time_->setText(time_text());
  play_->setText(file_.paused() ? QStringLiteral("Play") : QStringLiteral("Pause"));
}

}  // namespace zerbin

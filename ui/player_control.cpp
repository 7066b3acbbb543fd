/*
 * Controls playback of a WAV file input through two views: a row with a play button, a slider and
 * a time in the Player submenu, and a slider with a time in a bar that ViewExtras places below the
 * picture. Both sliders count in tenths of a second and are wired the same way to seek the file. A
 * 200 ms timer calls refresh, which sets both sliders' ranges and positions from the file, except
 * for a handle the user is holding, and updates the texts and the play button. The destructor
 * detaches the bar from ViewExtras before deleting it and the menu items.
 */
#include "ui/player_control.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSlider>
#include <QToolButton>
#include <QWidgetAction>
#include <cmath>

#include "platform/audio/wav_file_audio_in.h"
#include "platform/toolkit/image_control.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"
#include "ui/view_extras.h"

namespace zerbin {
namespace {

constexpr const char* kLoopKey = "player/loop";
constexpr int kSliderSteps = 10;  // slider positions per second

// Formats as mm:ss.t with the tenths floored; 83.47 s gives 834 tenths, shown as "01:23.4".
QString seconds_text(double seconds) {
  const int tenths = static_cast<int>(std::floor(seconds * 10.0));
  return QStringLiteral("%1:%2.%3")
      .arg(tenths / 600, 2, 10, QChar('0'))
      .arg(tenths / 10 % 60, 2, 10, QChar('0'))
      .arg(tenths % 10);
}

}  // namespace

PlayerControl::PlayerControl(TForm1& form, WavFileAudioIn& file)
    : QObject(form.spektrum_),
      form_(form),
      file_(file),
      menu_(form.spectrumMenu().submenu("Player")) {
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
  holder_ = holder;

  loop_ = menu_->addAction("Loop at the end");
  loop_->setCheckable(true);
  // Looping is on unless the user switched it off.
  set_loop(read_flag(*open_user_settings(), kLoopKey, true));

  // The window's bar: the position seen without opening the menu.
  bar_ = new QWidget(form.centralWidget());
  auto* bar_row = new QHBoxLayout(bar_);
  bar_row->setContentsMargins(0, 2, 0, 2);
  bar_slider_ = new QSlider(Qt::Horizontal, bar_);
  bar_slider_->setAccessibleName(QStringLiteral("Play position"));
  bar_time_ = new QLabel(bar_);
  bar_row->addWidget(bar_slider_);
  bar_row->addWidget(bar_time_);

  // Clicking while paused plays, and clicking while playing pauses.
  connect(play_, &QToolButton::clicked, this, [this] { set_playing(file_.paused()); });
  wire(slider_);
  wire(bar_slider_);
  // Only the window's bar gets the click-to-point handling; the menu slider keeps the style's own
  // behaviour.
  bar_slider_->installEventFilter(this);
  connect(loop_, &QAction::triggered, this, [this](bool on) {
    set_loop(on);
    open_user_settings()->setValue(kLoopKey, on);
  });
  tick_.setInterval(200);
  connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
  tick_.start();
  refresh();
  form.viewExtras().set_strip_below(bar_);
}

PlayerControl::~PlayerControl() {
  form_.viewExtras().set_strip_below(nullptr);
  delete bar_;
  delete holder_;
  delete loop_;
}

// A left click on the bar's groove moves the play position to that point
// (not a page towards it), and the press goes on to the slider, whose
// handle is then under the pointer for a drag.
bool PlayerControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_slider_ && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) {
      QStyleOptionSlider option;
      option.initFrom(bar_slider_);
      option.orientation = Qt::Horizontal;
      option.minimum = bar_slider_->minimum();
      option.maximum = bar_slider_->maximum();
      const QRect groove = bar_slider_->style()->subControlRect(
          QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, bar_slider_);
      const QRect handle = bar_slider_->style()->subControlRect(
          QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar_slider_);
      // The handle's width is taken off the span, so the ends of the groove map to the minimum and
      // maximum with the handle fully inside.
      const int span = groove.width() - handle.width();
      // Taking off half the handle makes the click point the handle's centre.
      const int x = static_cast<int>(press->position().x()) - groove.x() - handle.width() / 2;
      const int value = QStyle::sliderValueFromPosition(bar_slider_->minimum(),
                                                         bar_slider_->maximum(), x, span);
      bar_slider_->setValue(value);
      seek_seconds(value / double(kSliderSteps));
    }
  }
  // The press is not consumed, so the slider still starts a drag from there.
  return QObject::eventFilter(watched, event);
}

// A drag seeks where it is let go; a click (a jump straight to the point:
// the style's absolute set on a left click) or a key at once.
void PlayerControl::wire(QSlider* slider) {
  connect(slider, &QSlider::sliderReleased, this,
          [this, slider] { seek_seconds(slider->value() / double(kSliderSteps)); });
  connect(slider, &QSlider::actionTriggered, this, [this, slider](int action) {
    // Dragging moves (SliderMove) wait for sliderReleased. Other actions are deferred by one
    // event-loop turn, because the value is not yet updated when actionTriggered fires.
    if (action != QAbstractSlider::SliderMove) {
      QTimer::singleShot(0, this, [this, slider] {
        seek_seconds(slider->value() / double(kSliderSteps));
      });
    }
  });
}

void PlayerControl::seek_seconds(double seconds) {
  // Seconds become a frame index at the file's rate; 12.5 s at 48000 Hz is frame 600000.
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
  // Guards against a zero rate before dividing.
  const double rate = file_.FrameRate > 0 ? file_.FrameRate : 1;
  return seconds_text(file_.position_frames() / rate) + " / " +
         seconds_text(file_.length_frames() / rate);
}

void PlayerControl::refresh() {
  const double rate = file_.FrameRate > 0 ? file_.FrameRate : 1;
  for (QSlider* slider : {slider_, bar_slider_}) {
    // A 90 s file at 48000 Hz gives 4320000 × 10 / 48000, so a range of 0 to 900.
    slider->setRange(0, static_cast<int>(file_.length_frames() * kSliderSteps / rate));
    // A handle being dragged is not moved back under the user's hand.
    if (!slider->isSliderDown()) {
      slider->setValue(static_cast<int>(file_.position_frames() * kSliderSteps / rate));
    }
  }
  time_->setText(time_text());
  bar_time_->setText(time_->text());
  play_->setText(file_.paused() ? QStringLiteral("Play") : QStringLiteral("Pause"));
}

}  // namespace zerbin

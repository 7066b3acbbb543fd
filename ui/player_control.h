#pragma once

// The player of an I/Q recording, there only while the input is one: in
// the "Player" submenu of the spectrum's context menu a position slider
// with the time (position / length), play and pause, and whether the
// recording starts over at its end or stops there ("player/loop",
// remembered per user); in the window, a position bar under the waterfall
// with the same slider and time, to see and move the play position.

#include <QObject>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class QWidget;

namespace zerbin {

class TForm1;
class WavFileAudioIn;

class PlayerControl : public QObject {
 public:
  PlayerControl(TForm1& form, WavFileAudioIn& file);
  // Takes its items out of the menu and its bar out of the window.
  ~PlayerControl() override;
  PlayerControl(const PlayerControl&) = delete;
  PlayerControl& operator=(const PlayerControl&) = delete;

  // What the slider and the buttons do.
  void seek_seconds(double seconds);
  void set_playing(bool playing);
  void set_loop(bool loop);

  QMenu* menu() const { return menu_; }
  QSlider* slider() const { return slider_; }
  QLabel* time_label() const { return time_; }
  // The position bar in the window.
  QWidget* bar() const { return bar_; }
  QSlider* bar_slider() const { return bar_slider_; }
  // "01:23.4 / 05:00.0"
  QString time_text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void refresh();
  void wire(QSlider* slider);

  TForm1& form_;
  WavFileAudioIn& file_;
  QMenu* menu_;
  QToolButton* play_;
  QSlider* slider_;
  QLabel* time_;
  QAction* holder_;
  QAction* loop_;
  QWidget* bar_;
  QSlider* bar_slider_;
  QLabel* bar_time_;
  QTimer tick_;
};

}  // namespace zerbin

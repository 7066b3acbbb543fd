#pragma once

// The "Player" submenu of the spectrum's context menu, there only when the
// input is an I/Q recording (--iq-file): a position slider with the time
// (position / length), play and pause, and whether the recording starts
// over at its end or stops there ("player/loop", remembered per user).

#include <QObject>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace zerbin {

class TForm1;
class WavFileAudioIn;

class PlayerControl : public QObject {
 public:
  PlayerControl(TForm1& form, WavFileAudioIn& file);

  // What the slider and the buttons do.
  void seek_seconds(double seconds);
  void set_playing(bool playing);
  void set_loop(bool loop);

  QMenu* menu() const { return menu_; }
  QSlider* slider() const { return slider_; }
  QLabel* time_label() const { return time_; }
  // "01:23.4 / 05:00.0"
  QString time_text() const;

 private:
  void refresh();

  WavFileAudioIn& file_;
  QMenu* menu_;
  QToolButton* play_;
  QSlider* slider_;
  QLabel* time_;
  QAction* loop_;
  QTimer tick_;
};

}  // namespace zerbin

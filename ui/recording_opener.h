#pragma once

// I/Q recordings opened from the window, in the "Player" submenu: "Open
// I/Q recording…" (a file dialog in the recordings' folder), "Recent I/Q
// recordings" (the last eight opened, remembered per user as
// "player/recent"), and "Back to the sound card". An opened recording
// takes the sound card's place as the input and its player is shown (the
// position bar in the window among it); one that cannot be played is named
// in one line and the input that was playing goes on. Recordings are only
// read.

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace zerbin {

class InputSwitch;
class PlayerControl;
class TForm1;

class RecordingOpener : public QObject {
 public:
  RecordingOpener(TForm1& form, InputSwitch& input);
  ~RecordingOpener() override;

  // What the items do. open() gives "" or the problem it has shown.
  std::string open(const QString& path);
  void back_to_card();

  PlayerControl* player() const { return player_.get(); }
  QMenu* recent_menu() const { return recent_; }
  QAction* back_action() const { return back_; }
  QStringList recent() const;

 private:
  void choose_file();
  void switched();
  void rebuild_recent();

  TForm1& form_;
  InputSwitch& input_;
  QMenu* menu_;
  QMenu* recent_;
  QAction* back_;
  std::unique_ptr<PlayerControl> player_;
};

}  // namespace zerbin

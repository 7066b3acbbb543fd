/*
 * Connects the "Player" submenu to an InputSwitch. Opening a file asks the switch to play it, and
 * the switch's OnSwitched callback is where the PlayerControl is created or destroyed, so the
 * player follows the actual input whatever caused the switch. The recent list lives only in user
 * settings under "player/recent"; each successful open rewrites it, and the submenu is rebuilt
 * from it.
 */
#include "ui/recording_opener.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include "platform/audio/input_switch.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/toolkit/image_control.h"
#include "ui/device_menu.h"
#include "ui/player_control.h"
#include "ui/recording_names.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {
namespace {

constexpr const char* kRecentKey = "player/recent";
constexpr int kRecentCount = 8;

}  // namespace

RecordingOpener::RecordingOpener(TForm1& form, InputSwitch& input)
    : QObject(form.spektrum_),
      form_(form),
      input_(input),
      menu_(form.spectrumMenu().submenu("Player")) {
  connect(menu_->addAction("&Open I/Q recording…"), &QAction::triggered, this,
          [this] { choose_file(); });
  recent_ = menu_->addMenu("&Recent I/Q recordings");
  back_ = menu_->addAction("&Back to the sound card");
  connect(back_, &QAction::triggered, this, [this] { back_to_card(); });
  menu_->addSeparator();
  // Cleared again in the destructor, so the switch cannot call into an opener that is gone.
  input_.OnSwitched = [this] { switched(); };
  rebuild_recent();
  // Run once here so that a recording already playing at construction gets its player and an
  // enabled "Back" item.
  switched();
}

RecordingOpener::~RecordingOpener() { input_.OnSwitched = nullptr; }

QStringList RecordingOpener::recent() const {
  return open_user_settings()->value(kRecentKey).toStringList();
}

std::string RecordingOpener::open(const QString& path) {
  const std::string problem = input_.play_file(path.toStdString());
  // On failure the recent list is left untouched.
  if (!problem.empty()) {
    show_device_problem(&form_, problem);
    return problem;
  }
  QStringList list = recent();
  // Stored as absolute paths, so one file reached by different relative paths makes one entry;
  // removing then prepending moves a repeat to the top, and the trim below drops the oldest entry
  // once a ninth file arrives.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > kRecentCount) list.removeLast();
  open_user_settings()->setValue(kRecentKey, list);
  rebuild_recent();
  return {};
}

void RecordingOpener::back_to_card() {
  // Acts only while a file is the input; false from back_to_usual means the card did not start
  // again.
  if (input_.file() != nullptr && !input_.back_to_usual()) {
    show_device_problem(&form_, "the sound card's input did not start again; see the Devices menu");
  }
}

void RecordingOpener::choose_file() {
  const QString path = QFileDialog::getOpenFileName(
      &form_, "Open I/Q recording", recording_folder(),
      "I/Q recordings (*.wav *.WAV *.rf64 *.flac *.sigmf-meta *.sigmf-data);;All files (*)");
  if (!path.isEmpty()) open(path);
}

// The player follows the input: shown for a recording, gone with the card.
void RecordingOpener::switched() {
  // The old player goes first, taking its menu items and bar with it, before one is built for the
  // new file.
  player_.reset();
  if (WavFileAudioIn* file = input_.file(); file != nullptr) {
    player_ = std::make_unique<PlayerControl>(form_, *file);
  }
  back_->setEnabled(input_.file() != nullptr);
}

void RecordingOpener::rebuild_recent() {
  recent_->clear();
  const QStringList list = recent();
  for (const QString& path : list) {
    // Each action captures its own path by value; clear() above removes the previous actions along
    // with their connections.
    connect(recent_->addAction(path), &QAction::triggered, this, [this, path] { open(path); });
  }
  recent_->setEnabled(!list.isEmpty());
}

}  // namespace zerbin

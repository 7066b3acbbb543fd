#pragma once

// The "Recording" submenu of the spectrum's context menu and its indicator.
// Two recordings, each started and stopped on its own:
//   - audio: what is played, 8000 Hz mono WAV (as --record);
//   - I/Q: the input exactly as it arrives, stereo 16-bit at the input
//     rate, RF64 past 4 GB, with SigMF metadata beside it.
// Files are named by start time and receive frequency, in the folder the
// user picked (recording_folder()). While one runs, a small label in the
// corner of the spectrum shows what is recorded and for how long; with
// none running the window is as it always is.
//
// Both recorders keep the file's header up to date after every buffer, so
// a recording cut short by a crash or a full disk is a valid file up to
// its last whole buffer.

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <string>

#include "platform/audio/wav_recorder.h"

class QAction;
class QLabel;
class QMenu;

namespace zerbin {

class TForm1;

class RecordingControl : public QObject {
 public:
  // Wraps the window's input and output handlers (a closed recorder takes
  // nothing) and adds the submenu.
  explicit RecordingControl(TForm1& form);

  // Starts a recording into `path` (empty: a new name in the folder).
  // Empty on success, else the message, which is also shown in the window
  // when `show_problem` is set.
  std::string start_iq(const std::string& path = {}, bool show_problem = true);
  std::string start_audio(const std::string& path = {}, bool show_problem = true);
  void stop_iq();
  void stop_audio();

  const WavRecorder& iq() const { return iq_; }
  const WavRecorder& audio() const { return audio_; }
  QLabel* indicator() const { return indicator_; }
  QMenu* menu() const { return menu_; }
  // The indicator's text as it is now (also what the label shows).
  QString indicator_text() const;

 private:
  std::string new_path(const QString& kind, QDateTime& start) const;
  std::string report(const std::string& problem, bool show);
  void update_indicator();
  void choose_folder();

  TForm1& form_;
  WavRecorder iq_;
  WavRecorder audio_;
  std::int32_t iq_rate_ = 0;
  QMenu* menu_;
  QAction* iq_action_;
  QAction* audio_action_;
  QLabel* indicator_;
  QTimer tick_;
};

}  // namespace zerbin

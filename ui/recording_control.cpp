/*
 * Drives the two recordings from the spectrum's "Recording" submenu. Each checkable action starts
 * or stops one WavRecorder, and every start, stop and report ends in update_indicator, which keeps
 * the checkmarks and the red label in step with the recorders. The recorders are bound to the
 * window's input and output handlers once, in the constructor. An I/Q start also writes a SigMF
 * metadata file beside the WAV and closes the WAV again if that write fails. A 500 ms timer,
 * running only while a recording is open, refreshes the elapsed time and notices a recorder that
 * has closed.
 */
#include "ui/recording_control.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "platform/audio/record_played.h"
#include "platform/audio/sigmf_meta.h"
#include "platform/audio/stream_format.h"
#include "platform/toolkit/image_control.h"
#include "ui/cw_station_display.h"
#include "ui/device_menu.h"
#include "ui/recording_names.h"
#include "ui/picture_overlay.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/view_extras.h"

namespace zerbin {
namespace {

// The audio recording's rate, and also the divisor that turns its written frames into seconds in
// indicator_text: 40000 frames give 00:05.
constexpr std::int32_t kAudioRate = 8000;

}  // namespace

RecordingControl::RecordingControl(TForm1& form)
    : QObject(form.spektrum_),
      form_(form),
      menu_(form.spectrumMenu().submenu("Recording")),
      iq_action_(menu_->addAction("Record I/Q input")),
      audio_action_(menu_->addAction("Record audio")),
      indicator_(new QLabel(form.spektrum_)) {
  // Bound here, before any menu action can open a recorder, and never unbound during the object's
  // life.
  record_recorded(*form.AudioIn1, iq_);
  record_played(*form.AudioOut1, audio_);

  iq_action_->setCheckable(true);
  audio_action_->setCheckable(true);
  // The action's new checked state picks start or stop; a start that fails is put right by
  // update_indicator, which resets the checkmark from is_open().
  connect(iq_action_, &QAction::triggered, this,
          [this](bool on) { on ? (void)start_iq() : stop_iq(); });
  connect(audio_action_, &QAction::triggered, this,
          [this](bool on) { on ? (void)start_audio() : stop_audio(); });
  menu_->addSeparator();
  connect(menu_->addAction("Folder..."), &QAction::triggered, this, [this] { choose_folder(); });

  indicator_->setStyleSheet(
      "QLabel { color: white; background: rgba(170, 0, 0, 200); padding: 2px 6px;"
      " font-weight: bold; }");
  indicator_->move(6, 6);
  indicator_->hide();
  // Started only by update_indicator while the label is shown, and stopped there once nothing is
  // recording.
  tick_.setInterval(500);
  connect(&tick_, &QTimer::timeout, this, [this] { update_indicator(); });
}

// Overwrites `start` with the current UTC time, so the caller's metadata and the file name share
// one instant, and creates the folder with mkpath if it does not exist yet.
std::string RecordingControl::new_path(const QString& kind, QDateTime& start) const {
  start = QDateTime::currentDateTimeUtc();
  const QString folder = recording_folder();
  QDir().mkpath(folder);
  return QDir(folder)
      .filePath(recording_file_name(start, named_frequency_now(form_), kind))
      .toStdString();
}

// Every start's result passes through here: a non-empty problem is logged and, with `show`, put in
// the window; the indicator is refreshed either way and the problem returned unchanged, so ""
// still means success.
std::string RecordingControl::report(const std::string& problem, bool show) {
  if (!problem.empty()) {
    report_audio_problem(problem);
    if (show) show_device_problem(&form_, problem);
  }
  update_indicator();
  return problem;
}

std::string RecordingControl::start_iq(const std::string& path, bool show_problem) {
  // Stopping first makes a start act as a restart: any running I/Q file is closed before the new
  // one is opened.
  stop_iq();
  QDateTime start = QDateTime::currentDateTimeUtc();
  const std::string file = path.empty() ? new_path("iq", start) : path;
  const ReceiverState& state = form_.receiver().state;
  // Kept because indicator_text divides the written frames by it: at 96000 Hz, 480000 frames show
  // 00:05.
  iq_rate_ = state.sample_rate;
  std::string problem = iq_.open(file, iq_rate_, 2, WavRecorder::Size::kOpenEnded);
  if (problem.empty()) {
    SigmfRecording meta;
    meta.sample_rate = iq_rate_;
    // lo_qrg times 1000 gives the metadata's Hz: 7074 becomes 7074000.0.
    meta.frequency_hz = static_cast<double>(state.lo_qrg) * 1000.0;
    meta.datetime = start.toString(Qt::ISODateWithMs).toStdString();
    meta.dataset = file.substr(file.rfind('/') + 1);  // npos + 1: the whole name
    // Where the samples begin in the WAV, so that a SigMF reader can skip the header.
    meta.header_bytes = wav_data_offset(file);
    problem = write_sigmf_meta(sigmf_meta_path(file), meta);
    // A failed metadata write closes the WAV that was just opened, so the recording counts as not
    // started and its action comes back unchecked.
    if (!problem.empty()) iq_.close();
  }
  return report(problem, show_problem);
}

std::string RecordingControl::start_audio(const std::string& path, bool show_problem) {
  stop_audio();
  // Left unset when a path is given; audio writes no metadata, so only new_path needs the time.
  QDateTime start;
  const std::string file = path.empty() ? new_path("audio", start) : path;
  // One channel at kAudioRate; open's message, empty on success, goes straight to report.
  return report(audio_.open(file, kAudioRate, 1), show_problem);
}

void RecordingControl::stop_iq() {
  iq_.close();
  update_indicator();
}

void RecordingControl::stop_audio() {
  audio_.close();
  update_indicator();
}

QString RecordingControl::indicator_text() const {
  QStringList parts;
  // The rate check keeps the division from running on a zero rate.
  if (iq_.is_open() && iq_rate_ > 0) {
    parts << "REC I/Q " + elapsed_text(iq_.frames_written() / iq_rate_);
  }
  if (audio_.is_open()) {
    parts << "REC audio " + elapsed_text(audio_.frames_written() / kAudioRate);
  }
  // The parts are joined by three spaces after a filled circle, e.g. "● REC I/Q 00:05   REC audio
  // 01:02"; an empty string means nothing is recording and hides the label.
  return parts.isEmpty() ? QString() : QStringLiteral("\u25CF ") + parts.join("   ");
}

// Also notices a recording that ended by itself (a full disk).
void RecordingControl::update_indicator() {
  // The checkmarks follow the recorders rather than the clicks, so a failed start or a recorder
  // that closed itself shows unchecked.
  iq_action_->setChecked(iq_.is_open());
  audio_action_->setChecked(audio_.is_open());
  const QString text = indicator_text();
  if (text.isEmpty()) {
    tick_.stop();
    indicator_->hide();
    return;
  }
  indicator_->setText(text);
  indicator_->adjustSize();
  // In the picture's top left corner, right of the dB labels while they
  // are shown.
  int left = 6;
  // Each dB label's right edge plus 8 pixels pushes the label further right: labels ending at x =
  // 40 put it at 48.
  if (form_.viewExtras().is_on(ViewExtras::kScale)) {
    for (const QRect& label : form_.viewExtras().overlay()->db_label_rects()) {
      left = std::max(left, label.right() + 8);
    }
  }
  indicator_->move(left, 6);
  indicator_->show();
  indicator_->raise();
  // Started only when idle, so the per-tick refresh does not restart the 500 ms interval.
  if (!tick_.isActive()) tick_.start();
}

void RecordingControl::choose_folder() {
  const QString folder =
      QFileDialog::getExistingDirectory(&form_, "Folder for recordings", recording_folder());
  // A cancelled dialog returns an empty string and leaves the saved folder as it was.
  if (!folder.isEmpty()) set_recording_folder(folder);
}

}  // namespace zerbin

#include "platform/audio/wav_file_audio_out.h"

namespace zerbin {

WavFileAudioOut::WavFileAudioOut(std::string path) : path_(std::move(path)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { on_time(); });
}

WavFileAudioOut::~WavFileAudioOut() { Stop(); }

bool WavFileAudioOut::Start() {
  Stop();
  std::string problem;
  format_ = stream_format(*this, problem);
  if (!problem.empty()) {
    problem = "cannot write \"" + path_ + "\": " + problem;
  } else {
    problem = recorder_.open(path_, format_.rate, format_.channels);
  }
  if (!problem.empty()) {
    report_audio_problem(problem);
    return false;
  }
  ring_.allocate(format_.buffers, BufferSize);
  queue_.reset(format_.buffers);
  underruns_ = 0;
  if (!fill_ring_at_start(*this, ring_, queue_, format_.bytes_per_frame) ||
      !Running()) {
    Stop();
    return false;
  }
  clock_.start(format_.rate);
  schedule();
  return true;
}

void WavFileAudioOut::Stop() {
  EventGate::forget(this);
  timer_.stop();
  recorder_.close();
}

void WavFileAudioOut::resume() {
  if (Running()) on_time();
}

void WavFileAudioOut::schedule() {
  if (queue_.empty()) return;
  timer_.start(clock_.ms_until(queue_.front().end));
}

// The oldest queued buffer has played once the clock passes its end: it
// goes to the file, is refilled through the handler and queued again.
void WavFileAudioOut::on_time() {
  if (!Running()) return;
  EventGate::Turn turn(this);
  if (!turn.granted()) return;
  const auto now = std::chrono::steady_clock::now();
  // Behind by more than everything queued and a buffer more: a sound card
  // would have run dry. Go on at the normal pace from here.
  if (now >= clock_.due(queue_.total_frames() + format_.frames_per_buffer)) {
    ++underruns_;
    clock_.restart_at(queue_.front().end, now);
  }
  for (int k = 0; k < ring_.count() && !queue_.empty() && now >= clock_.due(queue_.front().end); ++k) {
    const QueuedBuffer played = queue_.pop();
    recorder_.append(ring_.data(played.index), played.frames * format_.bytes_per_frame);
    refill(*this, ring_, queue_, played.index, format_.bytes_per_frame);
    if (!Running()) return;  // the handler stopped the stream, or the disk is full
  }
  if (queue_.empty()) {
    Stop();
    return;
  }
  schedule();
}

}  // namespace zerbin

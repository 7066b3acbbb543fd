/*
 * Derives a StreamFormat from a component's settings and reports audio problems on standard error
 * and to scoped listeners. stream_format fills channels, frame size, rate and buffers first, then
 * checks the settings in a fixed order and stops at the first failure, leaving frames_per_buffer
 * at zero. Listeners form a chain through outer_, with current_listener naming the newest;
 * report_audio_problem hands each message to that one only.
 */
#include "platform/audio/stream_format.h"

#include <unistd.h>

#include <atomic>

namespace zerbin {

StreamFormat stream_format(const TAudioComponent& s, std::string& problem) {
  StreamFormat f;
  f.channels = s.Stereo ? 2 : 1;
  // Two bytes per 16-bit sample, so a stereo frame is 4 bytes.
  f.bytes_per_frame = 2 * f.channels;
  f.rate = s.FrameRate;
  f.buffers = s.NumBuffers;
  // Cleared so that a reused string reads empty on success.
  problem.clear();
  if (s.Quantization != 16) {
    problem = std::to_string(s.Quantization) +
              "-bit samples are not supported, only 16-bit";
  } else if (s.FrameRate <= 0) {
    problem = "a frame rate of " + std::to_string(s.FrameRate) +
              " Hz is not valid";
  } else if (s.NumBuffers < 1) {
    problem = "a ring of " + std::to_string(s.NumBuffers) +
              " buffers cannot carry a stream";
  } else if (s.BufferSize < f.bytes_per_frame ||
             s.BufferSize % f.bytes_per_frame != 0) {
    // Sizes below one frame, zero and negative ones included, fail the first test; 4098 stereo
    // bytes fail the second, since 4098 % 4 = 2.
    problem = "a buffer of " + std::to_string(s.BufferSize) +
              " bytes is not a whole number of " +
              std::to_string(f.bytes_per_frame) + "-byte frames";
  } else {
    // Reached only when every check passed: 4096 stereo bytes give 1024 frames.
    f.frames_per_buffer = s.BufferSize / f.bytes_per_frame;
  }
  return f;
}

namespace {
// Set on the window's thread; read by whichever thread reports, also the
// audio thread that runs a Start the window waits for.
std::atomic<AudioProblemListener*> current_listener{nullptr};
}  // namespace

void report_audio_problem(const std::string& message) {
  const std::string line = "zerbin: " + message + "\n";
  // Standard error is unbuffered; one write keeps the line whole.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  AudioProblemListener* listener = current_listener.load(std::memory_order_acquire);
  // A listener holding an empty function takes the message from outer ones without showing it.
  if (listener != nullptr && listener->listener_) listener->listener_(message);
}

AudioProblemListener::AudioProblemListener(std::function<void(const std::string&)> listener)
    : listener_(std::move(listener)), outer_(current_listener.load(std::memory_order_acquire)) {
  current_listener.store(this, std::memory_order_release);
}

AudioProblemListener::~AudioProblemListener() {
  current_listener.store(outer_, std::memory_order_release);
}

}  // namespace zerbin

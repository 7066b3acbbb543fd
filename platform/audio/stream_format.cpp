#include "platform/audio/stream_format.h"

#include <unistd.h>

namespace zerbin {

StreamFormat stream_format(const TAudioComponent& s, std::string& problem) {
  StreamFormat f;
  f.channels = s.Stereo ? 2 : 1;
  f.bytes_per_frame = 2 * f.channels;
  f.rate = s.FrameRate;
  f.buffers = s.NumBuffers;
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
    problem = "a buffer of " + std::to_string(s.BufferSize) +
              " bytes is not a whole number of " +
              std::to_string(f.bytes_per_frame) + "-byte frames";
  } else {
    f.frames_per_buffer = s.BufferSize / f.bytes_per_frame;
  }
  return f;
}

namespace {
AudioProblemListener* current_listener = nullptr;
}  // namespace

void report_audio_problem(const std::string& message) {
  const std::string line = "zerbin: " + message + "\n";
  // Standard error is unbuffered; one write keeps the line whole.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  if (current_listener != nullptr && current_listener->listener_) {
    current_listener->listener_(message);
  }
}

AudioProblemListener::AudioProblemListener(std::function<void(const std::string&)> listener)
    : listener_(std::move(listener)), outer_(current_listener) {
  current_listener = this;
}

AudioProblemListener::~AudioProblemListener() { current_listener = outer_; }

}  // namespace zerbin

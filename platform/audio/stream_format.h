#pragma once

// What every backend derives from a component's settings before it starts:
// channels, frame size, frames per buffer, and whether the settings make a
// stream at all.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/audio_component.h"

namespace zerbin {

struct StreamFormat {
  int channels = 1;
  int bytes_per_frame = 2;
  std::int32_t rate = 0;
  std::int32_t frames_per_buffer = 0;
  int buffers = 0;
  int wake_ups_per_buffer = 1;  // device periods per buffer
};

// The format of the stream the settings describe, and in `problem` why
// they describe none (empty when they are fine). Samples are always
// 16-bit little-endian, so a buffer must hold whole frames of them.
StreamFormat stream_format(const TAudioComponent& settings, std::string& problem);

// Writes "zerbin: <message>" as one line to standard error, in one write,
// so that lines from different places never interleave.
void report_audio_problem(const std::string& message);

// While one of these lives, every problem reported above is also handed to
// `listener` (the window shows it too). Scopes nest; the innermost hears.
class AudioProblemListener {
 public:
  explicit AudioProblemListener(std::function<void(const std::string&)> listener);
  ~AudioProblemListener();
  AudioProblemListener(const AudioProblemListener&) = delete;
  AudioProblemListener& operator=(const AudioProblemListener&) = delete;

 private:
  friend void report_audio_problem(const std::string& message);
  std::function<void(const std::string&)> listener_;
  AudioProblemListener* outer_;
};

}  // namespace zerbin

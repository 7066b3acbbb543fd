#pragma once

// Writes 16-bit PCM frames to a WAV file as they come. The header is
// brought up to date after every appended buffer, so the file is a valid
// WAV up to its last whole buffer however the program ends (a crash, a
// SIGKILL, a full disk).

#include <cstdint>
#include <string>

struct sf_private_tag;

namespace zerbin {

class WavRecorder {
 public:
  WavRecorder() = default;
  ~WavRecorder();
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // How big the file may grow: a plain WAV stops at 4 GB; an open-ended
  // one becomes RF64 past that and stays plain RIFF WAV while smaller.
  enum class Size { kPlain, kOpenEnded };

  // Creates (or empties) `path` as a 16-bit PCM WAV with `channels` at
  // `rate`; "-" is standard output, which must then be a file. Empty on success, else a message naming the file and the
  // reason.
  std::string open(const std::string& path, std::int32_t rate, int channels,
                   Size size = Size::kPlain);
  void close();
  bool is_open() const { return file_ != nullptr; }

  // Appends `size` bytes of 16-bit little-endian interleaved samples; a
  // trailing part of a frame is dropped. A failing write (a full disk) is
  // reported once on standard error and ends the recording.
  void append(const std::uint8_t* bytes, std::int32_t size);

  std::int64_t frames_written() const { return frames_; }
  const std::string& path() const { return path_; }

 private:
  sf_private_tag* file_ = nullptr;
  std::string path_;
  int channels_ = 1;
  std::int64_t frames_ = 0;
};

}  // namespace zerbin

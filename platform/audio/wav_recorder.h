#pragma once

// Writes 16-bit PCM frames to a WAV file as they come. The header is kept
// up to date after every write, so the file is a valid WAV however the
// program ends.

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

  // Creates (or empties) `path` as a 16-bit PCM WAV with `channels` at
  // `rate`; "-" is standard output, which must then be a file. Empty on success, else a message naming the file and the
  // reason.
  std::string open(const std::string& path, std::int32_t rate, int channels);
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

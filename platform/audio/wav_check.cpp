/*
 * Checks a recording before it feeds a stream, and returns a message for the first mismatch or an
 * empty string. The file is first opened with fopen so that a failure gives the system's reason,
 * then opened with libsndfile to read its header. Channels, sample format, rate and frame count
 * are compared in that order. check_iq_file fixes the channel count at two.
 */
#include "platform/audio/wav_check.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audio/sound_file.h"

namespace zerbin {
namespace {

// Keeps the noun singular for one channel.
std::string channel_count(int channels) {
  if (channels == 1) return "1 channel";
  return std::to_string(channels) + " channels";
}

}  // namespace

std::string check_wav_input(const std::string& path, std::int32_t rate,
                            int channels, const std::string& what) {
  const std::string name = what + " \"" + path + "\"";
  // libsndfile's own message for a missing file is vague; ask the system.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    // errno is read straight after the failed fopen, before another call can change it.
    return name + " cannot be opened: " + std::strerror(errno);
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // With a null handle, sf_strerror gives the error from the failed open.
    return name + " is not a sound file that can be read: " + sf_strerror(nullptr);
  }
  // Only the header copied into info is needed from here on.
  sf_close(file);

  // For stereo the message also states the channel layout.
  const std::string wanted = channels == 2 ? "2 (I left, Q right)" : std::to_string(channels);
  if (info.channels != channels) {
    return name + " has " + channel_count(info.channels) + "; it needs " + wanted;
  }
  if (!readable_sample_format(info.format)) {
    return name + " holds " + sample_format_name(info.format) + " samples; it needs " +
           kReadableSampleFormats;
  }
  if (info.samplerate != rate) {
    return name + " is recorded at " + std::to_string(info.samplerate) +
           " Hz; the receiver runs at " + std::to_string(rate) + " Hz";
  }
  // A file with a header but no whole frame reports zero frames.
  if (info.frames <= 0) {
    return name + " holds no complete frame";
  }
  return {};
}

std::string check_iq_file(const std::string& path, std::int32_t rate) {
  return check_wav_input(path, rate, 2, "I/Q file");
}

}  // namespace zerbin

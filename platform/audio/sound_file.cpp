#include "platform/audio/sound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

std::string sound_input_label(const std::string& path) {
  return path == "-" ? "standard input" : "'" + path + "'";
}

std::string sound_output_label(const std::string& path) {
  return path == "-" ? "standard output" : "'" + path + "'";
}

SndfilePtr open_sound_input(const std::string& path, SF_INFO& info, std::string& problem) {
  info = SF_INFO{};
  SndfilePtr file(path == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE)
                              : sf_open(path.c_str(), SFM_READ, &info));
  if (!file) problem = sf_strerror(nullptr);
  return file;
}

SndfilePtr open_sound_output(const std::string& path, SF_INFO& info, std::string& problem) {
  if (path == "-") {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) {
      problem = "standard output is not a file (a WAV file cannot be written to a pipe or "
                "terminal; redirect it to a file with > or name the file)";
      return nullptr;
    }
    SndfilePtr file(sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE));
    if (!file) problem = sf_strerror(nullptr);
    return file;
  }
  SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) problem = sf_strerror(nullptr);
  return file;
}

bool readable_sample_format(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return true;
    default: return false;
  }
}

std::string sample_format_name(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return "8-bit PCM";
    case SF_FORMAT_PCM_16: return "16-bit PCM";
    case SF_FORMAT_PCM_24: return "24-bit PCM";
    case SF_FORMAT_PCM_32: return "32-bit PCM";
    case SF_FORMAT_FLOAT: return "32-bit floating-point";
    case SF_FORMAT_DOUBLE: return "64-bit floating-point";
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return "companded 8-bit";
    default: return "compressed";
  }
}

std::int16_t to_pcm16(double fraction) {
  const double scaled = round_half_even(fraction * 32768.0);
  if (std::isnan(scaled)) return 0;  // no number: silence
  if (scaled <= -32768.0) return -32768;
  if (scaled >= 32767.0) return 32767;
  return static_cast<std::int16_t>(scaled);
}

sf_count_t read_pcm16_frames(SNDFILE* file, int format, int channels, std::int16_t* to,
                             sf_count_t frames) {
  // 16-bit PCM needs no conversion, and libsndfile gives it as it is.
  if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) return sf_readf_short(file, to, frames);

  constexpr int kBlockSamples = 1024;
  double block[kBlockSamples];
  const sf_count_t block_frames = std::max(1, kBlockSamples / channels);
  sf_count_t done = 0;
  while (done < frames) {
    // PCM arrives as value / 2^(bits - 1), float as it is stored.
    const sf_count_t got = sf_readf_double(file, block, std::min(frames - done, block_frames));
    if (got <= 0) break;
    for (sf_count_t k = 0; k < got * channels; ++k) to[k] = to_pcm16(block[k]);
    to += got * channels;
    done += got;
  }
  return done;
}

}  // namespace zerbin

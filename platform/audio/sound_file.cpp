#include "platform/audio/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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

namespace {

constexpr const char* kNotToAPipe =
    "standard output is not a file (a WAV file cannot be written to a pipe or "
    "terminal; redirect it to a file with > or name the file)";

}  // namespace

std::string writable_problem(const std::string& path) {
  if (path == "-") {
    struct stat st {};
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) ? "" : kNotToAPipe;
  }
  // No O_TRUNC: opening for writing is the whole test. Without waiting, in
  // case the name is a FIFO.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  if (errno != ENOENT) return std::strerror(errno);
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  unlink(path.c_str());
  return {};
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;  // standard input is never standard output's file
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // One not made yet: the same name once "." and ".." and links of the
  // folders are resolved.
  const auto resolved = [](const std::string& name, std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    if (error || absolute.empty()) return false;
    path = std::filesystem::weakly_canonical(absolute, error);
    return !error;
  };
  std::filesystem::path path_a, path_b;
  return resolved(a, path_a) && resolved(b, path_b) && path_a == path_b;
}

SndfilePtr open_sound_output(const std::string& path, SF_INFO& info, std::string& problem) {
  if (path == "-") {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) {
      problem = kNotToAPipe;
      return nullptr;
    }
    SndfilePtr file(sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE));
    if (!file) problem = sf_strerror(nullptr);
    return file;
  }
  struct stat before {};
  const bool existed = stat(path.c_str(), &before) == 0;
  SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) {
    problem = sf_strerror(nullptr);
    // The file was made (or emptied) but its header could not be written
    // (a full disk): no broken output is left behind. A file that could
    // not be opened at all, and so did not change, is not ours to remove.
    struct stat after {};
    if (stat(path.c_str(), &after) == 0 && S_ISREG(after.st_mode)) {
      const bool changed = !existed || after.st_size != before.st_size ||
                           after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                           after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
      if (changed) std::remove(path.c_str());
    }
  }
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

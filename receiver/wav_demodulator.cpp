#include "receiver/wav_demodulator.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/errors/app_error.h"

namespace zerbin {

namespace {

constexpr int kOutputRate = 8000;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string sample_format_name(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: return "8-bit PCM";
    case SF_FORMAT_PCM_U8: return "8-bit PCM";
    case SF_FORMAT_PCM_24: return "24-bit PCM";
    case SF_FORMAT_PCM_32: return "32-bit PCM";
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_DOUBLE: return "64-bit float";
    default: return "compressed or other";
  }
}

SndfilePtr open_input(const std::string& path, SF_INFO& info, std::int32_t sample_rate) {
  info = SF_INFO{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    throw AppError("Cannot read " + quoted(path) + ": " + sf_strerror(nullptr));
  }
  if (info.channels != 2) {
    throw AppError(quoted(path) + " has " + std::to_string(info.channels) +
                   " channel(s); an I/Q recording needs 2 (I left, Q right)");
  }
  if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
    throw AppError(quoted(path) + " holds " + sample_format_name(info.format) +
                   " samples; an I/Q recording needs 16-bit PCM");
  }
  if (info.samplerate != sample_rate) {
    throw AppError(quoted(path) + " is recorded at " + std::to_string(info.samplerate) +
                   " Hz; the receiver runs at " + std::to_string(sample_rate) +
                   " Hz (samplefrequenz in zerbin.ini)");
  }
  return file;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

SndfilePtr create_output(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kOutputRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  struct stat before {};
  const bool existed = stat(path.c_str(), &before) == 0;
  SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) {
    const std::string error = sf_strerror(nullptr);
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
    throw AppError("Cannot write " + quoted(path) + ": " + error);
  }
  return file;
}

void run(Receiver& receiver, SNDFILE* input, std::int64_t total_frames, const std::string& input_path,
         SNDFILE* output, const std::string& output_path, const DemodProgress& progress) {
  // The buffer the sound card would deliver: sample_rate div 2 bytes.
  const std::int32_t buffer_bytes = receiver.state.sample_rate / 2;
  const sf_count_t buffer_frames = buffer_bytes / 4;
  std::vector<short> samples(static_cast<std::size_t>(buffer_frames) * 2);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(buffer_bytes));

  std::int64_t done = 0;
  for (;;) {
    const sf_count_t frames = sf_readf_short(input, samples.data(), buffer_frames);
    if (frames <= 0) break;
    for (sf_count_t s = 0; s < frames * 2; ++s) {
      const auto u = static_cast<std::uint16_t>(samples[s]);
      bytes[2 * s] = static_cast<std::uint8_t>(u & 0xFF);
      bytes[2 * s + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    std::int32_t size = static_cast<std::int32_t>(frames * 4);
    receiver.AudioIn1BufferFilled(bytes.data(), size);

    const sf_count_t stored = receiver.out_count;
    if (sf_write_short(output, receiver.out_samples.data(), stored) != stored) {
      throw AppError("Cannot write " + quoted(output_path) + ": " + sf_strerror(output));
    }
    done += frames;
    if (progress) progress(done, total_frames);
    if (frames < buffer_frames) break;
  }
  if (sf_error(input) != SF_ERR_NO_ERROR) {
    throw AppError("Cannot read " + quoted(input_path) + ": " + sf_strerror(input));
  }
}

}  // namespace

void demodulate_wav(Receiver& receiver, const std::string& input_path,
                    const std::string& output_path, const DemodProgress& progress) {
  SF_INFO info;
  SndfilePtr input = open_input(input_path, info, receiver.state.sample_rate);
  if (same_file(input_path, output_path)) {
    throw AppError(quoted(input_path) + " is both the input and the output");
  }
  SndfilePtr output = create_output(output_path);
  try {
    run(receiver, input.get(), info.frames, input_path, output.get(), output_path, progress);
  } catch (...) {
    output.reset();
    std::remove(output_path.c_str());
    throw;
  }
  // Closing writes the final header; a failure there is a failed write.
  if (sf_close(output.release()) != 0) {
    std::remove(output_path.c_str());
    throw AppError("Cannot write " + quoted(output_path) + ": could not finish the file");
  }
}

}  // namespace zerbin

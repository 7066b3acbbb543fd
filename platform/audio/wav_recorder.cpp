/*
 * Writes 16-bit PCM WAV files through libsndfile, turning incoming little-endian byte buffers into
 * native shorts in stack blocks. open closes any earlier file, creates the new one and turns on
 * automatic header updates. append writes whole frames and counts them. A short write closes the
 * file, so is_open then reads false and later appends do nothing.
 */
#include "platform/audio/wav_recorder.h"

#include <sndfile.h>

#include <QtEndian>
#include <algorithm>

#include "platform/audio/sound_file.h"
#include "platform/audio/stream_format.h"

namespace zerbin {

WavRecorder::~WavRecorder() { close(); }

std::string WavRecorder::open(const std::string& path, std::int32_t rate, int channels) {
  // Any earlier file is closed first; on failure path_, channels_ and frames_ keep their earlier
  // values.
  close();
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::string problem;
  // The recorder takes the raw handle and closes it only in close.
  file_ = open_sound_output(path, info, problem).release();
  if (!file_) {
    return "WAV file \"" + path + "\" cannot be written: " + problem;
  }
  sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  path_ = path;
  channels_ = channels;
  frames_ = 0;
  return {};
}

void WavRecorder::close() {
  if (file_) {
    sf_close(file_);
    file_ = nullptr;
  }
}

void WavRecorder::append(const std::uint8_t* bytes, std::int32_t size) {
  if (!file_ || size <= 0) return;
  const int frame_bytes = 2 * channels_;
  // 4098 stereo bytes give 1024 frames; the 2 trailing bytes are dropped.
  std::int64_t frames = size / frame_bytes;
  // Through a small block on the stack: nothing allocated per buffer.
  constexpr int kBlockSamples = 2048;
  short block[kBlockSamples];
  // 2048 / 2 = 1024 frames per block for stereo, 2048 for mono.
  const std::int64_t block_frames = kBlockSamples / channels_;
  while (frames > 0) {
    const std::int64_t n = std::min(frames, block_frames);
    for (std::int64_t k = 0; k < n * channels_; ++k) {
      // Reading the bytes as little-endian makes the result independent of host byte order.
      block[k] = qFromLittleEndian<qint16>(bytes + 2 * k);
    }
    // A partial write counts as failure too; frames_ leaves out the failed block.
    if (sf_writef_short(file_, block, n) != n) {
      report_audio_problem("WAV file \"" + path_ + "\" cannot be written: " +
                           sf_strerror(file_) + "; recording stopped");
      close();
      return;
    }
    frames_ += n;
    frames -= n;
    bytes += n * frame_bytes;
  }
}

}  // namespace zerbin

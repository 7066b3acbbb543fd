/*
 * Feeds an I/Q recording through the receiver and writes its audio to a mono 16-bit WAV file at
 * 8000 Hz. open_input checks the input, and demodulate_wav seeks to the requested span and refuses
 * an output that is also an input file. run then moves sound-card-sized buffers into
 * AudioIn1BufferFilled and appends each buffer's out_samples to the output. Any error after the
 * output is opened closes and deletes it, unless the output is standard output.
 */
#include "receiver/wav_demodulator.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio/sigmf_meta.h"
#include "platform/audio/sound_file.h"
#include "platform/errors/app_error.h"

namespace zerbin {

namespace {

constexpr int kOutputRate = 8000;

// SigMF recordings get their checks from open_sigmf_samples. Any other file must be stereo, in a
// readable sample format and at exactly sample_rate, and each refusal is thrown as an AppError
// naming the file.
SndfilePtr open_input(const std::string& path, SF_INFO& info, std::int32_t sample_rate) {
  info = SF_INFO{};
  if (is_sigmf_path(path)) {
    std::string problem;
    SndfilePtr file(open_sigmf_samples(path, sample_rate, info, problem));
    if (!file) throw AppError(problem);
    return file;
  }
  std::string problem;
  SndfilePtr file = open_sound_input(path, info, problem);
  if (!file) {
    throw AppError("Cannot read " + sound_input_label(path) + ": " + problem);
  }
  if (info.channels != 2) {
    throw AppError(sound_input_label(path) + " has " + std::to_string(info.channels) +
                   " channel(s); an I/Q recording needs 2 (I left, Q right)");
  }
  if (!readable_sample_format(info.format)) {
    throw AppError(sound_input_label(path) + " holds " + sample_format_name(info.format) +
                   " samples; an I/Q recording needs " + kReadableSampleFormats);
  }
  if (info.samplerate != sample_rate) {
    throw AppError(sound_input_label(path) + " is recorded at " + std::to_string(info.samplerate) +
                   " Hz; the receiver runs at " + std::to_string(sample_rate) +
                   " Hz (samplefrequenz in zerbin.ini)");
  }
  return file;
}

SndfilePtr create_output(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kOutputRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::string problem;
  SndfilePtr file = open_sound_output(path, info, problem);
  if (!file) {
    throw AppError("Cannot write " + sound_output_label(path) + ": " + problem);
  }
  return file;
}

// Removes what an error left of the output; standard output stays.
void remove_output(const std::string& path) {
  if (path != "-") std::remove(path.c_str());
}

// Runs at most `limit` frames (below 0: all) from where `input` stands.
void run(Receiver& receiver, SNDFILE* input, const SF_INFO& info, std::int64_t limit,
         const std::string& input_path, SNDFILE* output, const std::string& output_path,
         const DemodProgress& progress) {
  // The buffer the sound card would deliver: sample_rate div 2 bytes.
  const std::int32_t buffer_bytes = receiver.state.sample_rate / 2;
  const sf_count_t buffer_frames = buffer_bytes / 4;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(buffer_frames) * 2);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(buffer_bytes));

  std::int64_t done = 0;
  for (;;) {
    // With a limit, the last read is cut to the frames left. A limit of 10000 with 6000-frame
    // buffers reads 6000, then 4000; wanted is then 0 and the loop ends.
    const sf_count_t wanted =
        limit < 0 ? buffer_frames : std::min<sf_count_t>(buffer_frames, limit - done);
    if (wanted <= 0) break;
    const sf_count_t frames = read_pcm16_frames(input, info.format, 2, samples.data(), wanted);
    if (frames <= 0) break;
    // Packs each sample low byte first into the byte buffer that AudioIn1BufferFilled takes, as a
    // sound card delivers it.
    for (sf_count_t s = 0; s < frames * 2; ++s) {
      const auto u = static_cast<std::uint16_t>(samples[s]);
      bytes[2 * s] = static_cast<std::uint8_t>(u & 0xFF);
      bytes[2 * s + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    std::int32_t size = static_cast<std::int32_t>(frames * 4);
    receiver.AudioIn1BufferFilled(bytes.data(), size);

    // out_count is the number of samples the receiver produced for this buffer; they are all
    // written before the next buffer is fed.
    const sf_count_t stored = receiver.out_count;
    if (sf_write_short(output, receiver.out_samples.data(), stored) != stored) {
      throw AppError("Cannot write " + sound_output_label(output_path) + ": " + sf_strerror(output));
    }
    done += frames;
    // The total is the file's frame count when reading to the end, and the limit otherwise.
    if (progress) progress(done, limit < 0 ? info.frames : limit);
    if (frames < wanted) break;
  }
  // A read failure also ends the loop with 0 frames, as the end of file does; the error state
  // tells the two apart.
  if (sf_error(input) != SF_ERR_NO_ERROR) {
    throw AppError("Cannot read " + sound_input_label(input_path) + ": " + sf_strerror(input));
  }
}

}  // namespace

void demodulate_wav(Receiver& receiver, const std::string& input_path,
                    const std::string& output_path, const DemodProgress& progress,
                    const DemodSpan& span) {
  SF_INFO info;
  SndfilePtr input = open_input(input_path, info, receiver.state.sample_rate);
  std::int64_t limit = span.frames;
  // A start at or past the last frame gives an empty output instead of a failing seek. A start of
  // 0 never seeks.
  if (span.start_frame >= info.frames && span.start_frame > 0) {
    limit = 0;  // past the end: nothing
  } else if (span.start_frame > 0 && sf_seek(input.get(), span.start_frame, SEEK_SET) < 0) {
    throw AppError("Cannot read " + sound_input_label(input_path) + " from frame " +
                   std::to_string(span.start_frame) + " on: " + sf_strerror(input.get()));
  }
  // This check runs before create_output opens the output for writing.
  for (const std::string& read : recording_files(input_path)) {
    if (same_file(read, output_path)) {
      throw AppError(sound_input_label(read) + " is both the input and the output");
    }
  }
  SndfilePtr output = create_output(output_path);
  try {
    run(receiver, input.get(), info, limit, input_path, output.get(), output_path, progress);
  } catch (...) {
    output.reset();
    remove_output(output_path);
    throw;
  }
  // Closing writes the final header; a failure there is a failed write.
  if (sf_close(output.release()) != 0) {
    remove_output(output_path);
    throw AppError("Cannot write " + sound_output_label(output_path) + ": could not finish the file");
  }
}

}  // namespace zerbin

// SigMF metadata as the receiver reads it (zerbin --iq-file x.sigmf-meta,
// zerbin-demod x.sigmf-meta): the input is the .sigmf-meta file, beside a
// small raw ci16_le dataset and one of our own WAV recordings it may name.
// Whatever the JSON holds (numbers of any size, wrong types, a dataset
// name reaching elsewhere), reading either gives the fields in their
// ranges or a message, and opening the samples gives a stereo 16-bit
// recording or a message.

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/audio/sigmf_meta.h"

namespace {

constexpr std::int32_t kRate = 8000;
constexpr const char* kMeta = "in.sigmf-meta";

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz_sigmf: %s\n", what.c_str());
  std::abort();
}

void write_samples() {
  std::vector<std::uint8_t> raw(4 * 300);
  for (std::size_t k = 0; k < raw.size(); ++k) raw[k] = static_cast<std::uint8_t>(k * 37);
  zerbin::fuzz::write_file("in.sigmf-data", raw.data(), raw.size());
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* wav = sf_open("rec.wav", SFM_WRITE, &info);
  if (wav == nullptr) fault("cannot write rec.wav");
  std::vector<short> frames(2 * 300, 1000);
  sf_writef_short(wav, frames.data(), 300);
  sf_close(wav);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zerbin::fuzz::enter_scratch_folder();
  write_samples();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zerbin::fuzz::write_file(kMeta, data, size);
  zerbin::SigmfRecording meta;
  const std::string problem = zerbin::read_sigmf_meta(kMeta, meta);
  if (problem.empty() && (meta.sample_rate < 0 || meta.header_bytes < 0)) {
    fault("a negative rate or header length was read");
  }
  if (zerbin::recording_files(kMeta).empty()) fault("no files for a recording");

  SF_INFO info{};
  std::string open_problem;
  if (SNDFILE* file = zerbin::open_sigmf_samples(kMeta, kRate, info, open_problem)) {
    if (info.channels != 2) fault("a SigMF recording opened that is not stereo");
    short frames[2 * 64];
    sf_readf_short(file, frames, 64);
    sf_close(file);
  } else if (open_problem.empty()) {
    fault("a recording refused without a message");
  }
  return 0;
}

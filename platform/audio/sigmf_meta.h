#pragma once

// SigMF metadata for the receiver's I/Q recordings: a small JSON file
// beside the recording (its stem with ".sigmf-meta") telling other tools
// the sample format, rate, centre frequency and start time. The samples
// stay in the WAV file, which the metadata names as its dataset with the
// header's length to skip; a plain SigMF recording (raw samples in
// STEM.sigmf-data) is read as well.

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

namespace zerbin {

struct SigmfRecording {
  std::string datatype = "ci16_le";  // complex 16-bit integers, little-endian
  std::int32_t sample_rate = 0;      // Hz
  double frequency_hz = 0.0;         // the radio's local oscillator
  std::string datetime;              // UTC, ISO 8601, of the first sample
  std::string dataset;               // file name of the samples, "" for STEM.sigmf-data
  std::int64_t header_bytes = 0;     // bytes before the samples in the dataset
};

// "dir/name.sigmf-meta" for "dir/name.wav" (or any extension).
std::string sigmf_meta_path(const std::string& recording_path);

// True for a name ending in ".sigmf-meta" or ".sigmf-data".
bool is_sigmf_path(const std::string& path);

// Where the samples of the 16-bit WAV `wav_path` start: the offset of its
// data chunk's contents, or 0 when it has none yet.
std::int64_t wav_data_offset(const std::string& wav_path);

// Writes the metadata (atomically). Empty on success, else the message.
std::string write_sigmf_meta(const std::string& meta_path, const SigmfRecording& recording);

// Reads the metadata of `path` (the .sigmf-meta or .sigmf-data name).
// Empty on success, else a message naming the file and what is wrong.
std::string read_sigmf_meta(const std::string& path, SigmfRecording& recording);

// The files a recording named `path` is read from: the name itself, and
// for a SigMF recording its metadata and its samples (as far as the
// metadata can be read).
std::vector<std::string> recording_files(const std::string& path);

// Opens the samples of the SigMF recording `path` for reading through
// libsndfile, as stereo 16-bit frames (I left, Q right). `rate` is the
// receiver's: a recording at another rate, or of another datatype, is
// refused with a message in `problem` and nullptr.
sf_private_tag* open_sigmf_samples(const std::string& path, std::int32_t rate, SF_INFO& info,
                                   std::string& problem);

}  // namespace zerbin

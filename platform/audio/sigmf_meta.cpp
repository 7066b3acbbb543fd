/*
 * Writes and reads SigMF metadata as JSON through Qt, finds where a WAV file's samples start, and
 * opens a recording's samples through libsndfile. Paths are derived from the recording's stem, so
 * the .sigmf-meta, .sigmf-data or WAV name of one recording all lead to the same metadata.
 * read_sigmf_meta checks every number before converting it. open_sigmf_samples reads the metadata,
 * refuses any datatype other than ci16_le and any rate other than the receiver's, then opens
 * either raw interleaved samples or the named WAV dataset and checks that it is stereo 16-bit.
 */
#include "platform/audio/sigmf_meta.h"

#include <sndfile.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/strings/atomic_file.h"

namespace zerbin {
namespace {

constexpr const char* kMetaExtension = ".sigmf-meta";
constexpr const char* kDataExtension = ".sigmf-data";
constexpr const char* kSigmfVersion = "1.0.0";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A dot before the last slash belongs to a folder: "a.d/file" stays whole, while "a.d/name.wav"
// becomes "a.d/name".
std::string stem_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Keeps the trailing slash so a file name can be appended directly; with no slash the result is
// "", leaving the name relative.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A JSON number is a double of any size: a whole number within [0, max]
// is converted, anything else (1e10 Hz, -1 byte, 3.5 bytes, 1e300) is
// refused before a conversion could overflow.
bool whole_number_up_to(const QJsonValue& value, double max, double& number) {
  number = value.toDouble(0.0);  // an absent key or a text: 0, as before
  return std::isfinite(number) && number >= 0.0 && number <= max && std::trunc(number) == number;
}

// Seventeen significant digits show the exact double that was read, so a refused 3.5 or 1e10
// appears as given.
std::string number_text(double number) { return QString::number(number, 'g', 17).toStdString(); }

// Reads little-endian. The top byte is widened to unsigned first, so shifting it by 24 cannot
// reach an int's sign bit.
std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string sigmf_meta_path(const std::string& recording_path) {
  return stem_of(recording_path) + kMetaExtension;
}

bool is_sigmf_path(const std::string& path) {
  return ends_with(path, kMetaExtension) || ends_with(path, kDataExtension);
}

std::int64_t wav_data_offset(const std::string& wav_path) {
  std::ifstream in(wav_path, std::ios::binary);
  unsigned char head[12];
  // A short file, or one that is not WAVE at byte 8, reads as having no samples yet.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
  if (std::memcmp(head + 8, "WAVE", 4) != 0) return 0;
  // Chunks follow one another, each an id, a 32-bit size and an even
  // number of bytes; "data" holds the samples.
  std::int64_t at = 12;
  unsigned char chunk[8];
  while (in.seekg(at) && in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
    // The samples start 8 bytes past the chunk's id: with "fmt " holding 16 bytes at offset 12,
    // "data" sits at 36 and its samples at 44.
    if (std::memcmp(chunk, "data", 4) == 0) return at + 8;
    // An odd size is followed by one pad byte. The loop ends, giving 0, once a seek or read past
    // the end fails.
    at += 8 + le32(chunk + 4) + (le32(chunk + 4) & 1);
  }
  return 0;
}

std::string write_sigmf_meta(const std::string& meta_path, const SigmfRecording& recording) {
  QJsonObject global{
      {"core:datatype", QString::fromStdString(recording.datatype)},
      {"core:sample_rate", recording.sample_rate},
      {"core:version", kSigmfVersion},
      {"core:recorder", "zerbin"},
  };
  QJsonObject capture{
      {"core:sample_start", 0},
      {"core:frequency", recording.frequency_hz},
      {"core:datetime", QString::fromStdString(recording.datetime)},
  };
  // An empty dataset means plain SigMF samples in STEM.sigmf-data, with no header to skip.
  if (!recording.dataset.empty()) {
    // A WAV file is a non-conforming dataset: named, with its header to skip.
    global.insert("core:dataset", QString::fromStdString(recording.dataset));
    // A QJsonValue holds its numbers as doubles.
    capture.insert("core:header_bytes", static_cast<double>(recording.header_bytes));
  }
  const QJsonObject meta{{"global", global},
                         {"captures", QJsonArray{capture}},
                         {"annotations", QJsonArray{}}};
  // By its bytes: a name that is not UTF-8 stays the name the user gave.
  const QByteArray json = QJsonDocument(meta).toJson(QJsonDocument::Indented);
  if (write_file_atomically(meta_path, std::string_view(json.constData(), json.size())) !=
      AtomicWriteResult::ok) {
    return "SigMF metadata \"" + meta_path + "\" cannot be written: " + std::strerror(errno);
  }
  return {};
}

std::string read_sigmf_meta(const std::string& path, SigmfRecording& recording) {
  // Built from the stem, so the .sigmf-data name and the .sigmf-meta name find the same file.
  const std::string meta_path = stem_of(path) + kMetaExtension;
  std::ifstream file(meta_path, std::ios::binary);
  if (!file) return "cannot read \"" + meta_path + "\": " + std::strerror(errno);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  const QJsonObject global = doc.object().value("global").toObject();
  // A parse error leaves doc null; JSON without a global datatype is refused as well.
  if (doc.isNull() || !global.contains("core:datatype")) {
    return "\"" + meta_path + "\" is not SigMF metadata (no global core:datatype)";
  }
  // Cleared so that nothing from an earlier read survives; absent text keys become "" and absent
  // numbers 0.
  recording = SigmfRecording{};
  recording.datatype = global.value("core:datatype").toString().toStdString();
  double rate = 0.0;
  // The INT32_MAX bound keeps the cast below exact. An absent rate reads as 0, passes here, and is
  // then refused by open_sigmf_samples as a mismatch.
  if (!whole_number_up_to(global.value("core:sample_rate"), INT32_MAX, rate)) {
    return "\"" + meta_path + "\" gives core:sample_rate " + number_text(rate) +
           ", not a whole number of Hz the receiver could run at";
  }
  recording.sample_rate = static_cast<std::int32_t>(rate);
  recording.dataset = global.value("core:dataset").toString().toStdString();
  const QJsonObject capture = doc.object().value("captures").toArray().first().toObject();
  recording.frequency_hz = capture.value("core:frequency").toDouble();
  recording.datetime = capture.value("core:datetime").toString().toStdString();
  // Up to 2^53: every whole number of bytes a double holds exactly.
  double header_bytes = 0.0;
  if (!whole_number_up_to(capture.value("core:header_bytes"), 9007199254740992.0, header_bytes)) {
    return "\"" + meta_path + "\" gives core:header_bytes " + number_text(header_bytes) +
           ", not a whole number of bytes";
  }
  recording.header_bytes = static_cast<std::int64_t>(header_bytes);
  return {};
}

namespace {

// Raw interleaved I, Q pairs in STEM.sigmf-data, or the dataset the
// metadata names (our own WAV), beside the metadata.
std::string samples_path(const std::string& path, const SigmfRecording& meta) {
  if (meta.dataset.empty()) return stem_of(path) + kDataExtension;
  // The dataset name is taken as lying in the metadata's own folder.
  return folder_of(path) + meta.dataset;
}

}  // namespace

std::vector<std::string> recording_files(const std::string& path) {
  std::vector<std::string> files{path};
  if (!is_sigmf_path(path)) return files;
  files.push_back(stem_of(path) + kMetaExtension);
  SigmfRecording meta;
  // If the metadata cannot be read, only the name and the metadata path are listed.
  if (read_sigmf_meta(path, meta).empty()) files.push_back(samples_path(path, meta));
  return files;
}

sf_private_tag* open_sigmf_samples(const std::string& path, std::int32_t rate, SF_INFO& info,
                                   std::string& problem) {
  SigmfRecording meta;
  problem = read_sigmf_meta(path, meta);
  if (!problem.empty()) return nullptr;
  const std::string meta_path = stem_of(path) + kMetaExtension;
  // Checked before any sample file is opened, so a wrong datatype or rate is reported even when
  // the samples are missing.
  if (meta.datatype != "ci16_le") {
    problem = "\"" + meta_path + "\" holds " + meta.datatype +
              " samples; the receiver reads ci16_le (I/Q as 16-bit integers)";
    return nullptr;
  }
  if (meta.sample_rate != rate) {
    problem = "\"" + meta_path + "\" is recorded at " + std::to_string(meta.sample_rate) +
              " Hz; the receiver runs at " + std::to_string(rate) +
              " Hz (samplefrequenz in zerbin.ini)";
    return nullptr;
  }
  info = SF_INFO{};
  const std::string data_path = samples_path(path, meta);
  // Raw samples carry no header, so libsndfile must be told the rate, the channels and the format.
  // A WAV dataset is opened with info zeroed, and its own header fills it in.
  if (meta.dataset.empty()) {
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  }  // else our own WAV: its header says the rest
  SNDFILE* file = sf_open(data_path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    problem = "cannot read \"" + data_path + "\": " + sf_strerror(nullptr);
    return nullptr;
  }
  // Checked for both kinds of file: a WAV dataset could hold something other than stereo 16-bit
  // samples.
  if (info.channels != 2 || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
    sf_close(file);
    problem = "\"" + data_path + "\" is not a stereo 16-bit recording";
    return nullptr;
  }
  return file;
}

}  // namespace zerbin

#include "platform/audio/sigmf_meta.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstring>
#include <fstream>

namespace zerbin {
namespace {

constexpr const char* kMetaExtension = ".sigmf-meta";
constexpr const char* kDataExtension = ".sigmf-data";
constexpr const char* kSigmfVersion = "1.0.0";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string stem_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
  if (std::memcmp(head + 8, "WAVE", 4) != 0) return 0;
  // Chunks follow one another, each an id, a 32-bit size and an even
  // number of bytes; "data" holds the samples.
  std::int64_t at = 12;
  unsigned char chunk[8];
  while (in.seekg(at) && in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
    if (std::memcmp(chunk, "data", 4) == 0) return at + 8;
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
  if (!recording.dataset.empty()) {
    // A WAV file is a non-conforming dataset: named, with its header to skip.
    global.insert("core:dataset", QString::fromStdString(recording.dataset));
    capture.insert("core:header_bytes", static_cast<double>(recording.header_bytes));
  }
  const QJsonObject meta{{"global", global},
                         {"captures", QJsonArray{capture}},
                         {"annotations", QJsonArray{}}};
  QSaveFile file(QString::fromStdString(meta_path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(meta).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
    return "SigMF metadata \"" + meta_path + "\" cannot be written: " +
           file.errorString().toStdString();
  }
  return {};
}

std::string read_sigmf_meta(const std::string& path, SigmfRecording& recording) {
  const std::string meta_path = stem_of(path) + kMetaExtension;
  QFile file(QString::fromStdString(meta_path));
  if (!file.open(QIODevice::ReadOnly)) {
    return "cannot read \"" + meta_path + "\": " + file.errorString().toStdString();
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  const QJsonObject global = doc.object().value("global").toObject();
  if (doc.isNull() || !global.contains("core:datatype")) {
    return "\"" + meta_path + "\" is not SigMF metadata (no global core:datatype)";
  }
  recording = SigmfRecording{};
  recording.datatype = global.value("core:datatype").toString().toStdString();
  recording.sample_rate = static_cast<std::int32_t>(global.value("core:sample_rate").toDouble());
  recording.dataset = global.value("core:dataset").toString().toStdString();
  const QJsonObject capture = doc.object().value("captures").toArray().first().toObject();
  recording.frequency_hz = capture.value("core:frequency").toDouble();
  recording.datetime = capture.value("core:datetime").toString().toStdString();
  recording.header_bytes = static_cast<std::int64_t>(capture.value("core:header_bytes").toDouble());
  return {};
}

sf_private_tag* open_sigmf_samples(const std::string& path, std::int32_t rate, SF_INFO& info,
                                   std::string& problem) {
  SigmfRecording meta;
  problem = read_sigmf_meta(path, meta);
  if (!problem.empty()) return nullptr;
  const std::string meta_path = stem_of(path) + kMetaExtension;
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
  std::string data_path;
  if (meta.dataset.empty()) {
    // Raw interleaved I, Q pairs.
    data_path = stem_of(path) + kDataExtension;
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  } else {
    data_path = folder_of(meta_path) + meta.dataset;  // our own WAV: its header says the rest
  }
  SNDFILE* file = sf_open(data_path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    problem = "cannot read \"" + data_path + "\": " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels != 2 || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
    sf_close(file);
    problem = "\"" + data_path + "\" is not a stereo 16-bit recording";
    return nullptr;
  }
  return file;
}

}  // namespace zerbin

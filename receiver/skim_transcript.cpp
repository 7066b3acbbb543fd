/*
 * Builds per-signal transcripts from skimmer events. add collects text pieces into an open word;
 * at a word end it moves the word into the signal's text and returns it. decoded reports each
 * signal with its unfinished word appended, filtered by worth_reporting. line formats one signal
 * for output.
 */
#include "receiver/skim_transcript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zerbin {

namespace {

std::size_t characters_of(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
}

// The share of the characters that noise makes most often.
double noise_letters_share(const std::string& text) {
  std::size_t noise = 0;
  std::size_t all = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    ++all;
    if (c == 'E' || c == 'I' || c == 'S' || c == 'H' || c == 'T') ++noise;
  }
  // Text with no characters counts as all noise. E.g. "TEST" gives 4 of 4, so 1.0; "CQ DX" gives 0
  // of 4.
  return all == 0 ? 1.0 : static_cast<double>(noise) / static_cast<double>(all);
}

}  // namespace

std::optional<SkimWord> SkimTranscript::add(const SkimEvent& event) {
  if (event.kind == SkimEvent::Kind::kDropped) {
    open_.erase(event.id);
    return std::nullopt;
  }
  Open& open = open_[event.id];
  SkimSignal& signal = open.signal;
  signal.id = event.id;
  signal.offset_hz = event.mean_offset_hz;
  signal.wpm = event.wpm;
  signal.snr_db = event.snr_db;
  // kEnded is tested first, so the text is read only for other kinds.
  const bool word_end = event.kind == SkimEvent::Kind::kEnded || event.text[0] == ' ';
  if (event.kind == SkimEvent::Kind::kText && !word_end) {
    open.word += event.text;
    return std::nullopt;
  }
  if (event.kind == SkimEvent::Kind::kEnded) signal.ended = true;
  if (open.word.empty()) return std::nullopt;
  if (!signal.text.empty()) signal.text += ' ';
  signal.text += open.word;
  // The word carries the event's own offset, while the signal keeps the mean offset.
  SkimWord word{event.id, event.offset_hz, open.word, event};
  open.word.clear();
  return word;
}

bool SkimTranscript::worth_reporting(const std::string& text, double wpm) {
  return characters_of(text) >= kMinCharacters && wpm >= kMinWpm && wpm <= kMaxWpm &&
         noise_letters_share(text) < kMostNoiseLetters;
}

std::vector<SkimSignal> SkimTranscript::decoded() const {
  std::vector<SkimSignal> out;
  for (const auto& [id, open] : open_) {
    SkimSignal signal = open.signal;
    if (!open.word.empty()) {
      if (!signal.text.empty()) signal.text += ' ';
      signal.text += open.word;
    }
    if (worth_reporting(signal.text, signal.wpm)) out.push_back(signal);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const SkimSignal& a, const SkimSignal& b) { return a.offset_hz < b.offset_hz; });
  return out;
}

std::string SkimTranscript::line(const SkimSignal& signal, double lo_khz) {
  const long offset = std::lround(signal.offset_hz);
  char head[128];
  // Tab-separated: offset in Hz, frequency in kHz, wpm, SNR in dB. E.g. an offset of 1234.6 Hz
  // with lo_khz 14000 gives 1235 and 14001.235.
  std::snprintf(head, sizeof head, "%ld\t%.3f\t%ld\t%ld\t", offset,
                lo_khz + static_cast<double>(offset) / 1000.0, std::lround(signal.wpm),
                std::lround(signal.snr_db));
  return head + signal.text;
}

}  // namespace zerbin

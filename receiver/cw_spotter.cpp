/*
 * Turns a signal's decoded words into cluster spots. looks_like_callsign screens each word by its
 * shape. CwSpotter::add keeps, per signal id, the last words, how often each call came and whether
 * it was spotted, plus a record across signals of each call's last spot time and frequency that
 * holds back repeats. spot_line formats a finished spot.
 */
#include "receiver/cw_spotter.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace zerbin {

namespace {

constexpr std::size_t kWordsKept = 12;

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The prefix is everything before the last digit. DL1ABC has its last digit at 2, prefix DL and a
// 3-letter suffix, so it passes. 1AB fails because its only digit comes first.
bool is_base_call(const std::string& call) {
  if (call.size() < 3 || call.size() > 8) return false;
  std::size_t last_digit = std::string::npos;
  for (std::size_t i = 0; i < call.size(); ++i) {
    if (!is_letter(call[i]) && !is_digit(call[i])) return false;
    if (is_digit(call[i])) last_digit = i;
  }
  if (last_digit == std::string::npos || last_digit == 0 || last_digit > 3) return false;
  const std::size_t suffix = call.size() - last_digit - 1;
  if (suffix < 1 || suffix > 4) return false;
  bool prefix_letter = false;
  for (std::size_t i = 0; i < last_digit; ++i) prefix_letter = prefix_letter || is_letter(call[i]);
  return prefix_letter;
}

bool is_portable_part(const std::string& part) {
  if (part.empty() || part.size() > 4) return false;
  for (const char c : part) {
    if (!is_letter(c) && !is_digit(c)) return false;
  }
  return true;
}

}  // namespace

bool looks_like_callsign(const std::string& word) {
  const std::size_t slash = word.find('/');
  if (slash == std::string::npos) return is_base_call(word);
  // A second slash rejects the word. With one slash, either side may be the base call and the
  // other its portable part.
  if (word.find('/', slash + 1) != std::string::npos) return false;
  const std::string left = word.substr(0, slash);
  const std::string right = word.substr(slash + 1);
  // DL/OK2XYZ or OK2XYZ/P, OK2XYZ/QRP, OK2XYZ/3
  if (is_base_call(right) && is_portable_part(left)) return true;
  return is_base_call(left) && is_portable_part(right);
}

std::optional<Spot> CwSpotter::add(const SkimWord& word) {
  Heard& heard = heard_[word.id];
  const std::string& w = word.word;
  std::optional<Spot> result;
  if (looks_like_callsign(w)) {
    bool announced = false;  // after DE, CQ or TEST, or after itself
    bool cq = false;
    // cq becomes true when CQ or TEST is any of the kept words, not only the word just before.
    for (auto it = heard.words.rbegin(); it != heard.words.rend(); ++it) {
      if (*it == "CQ" || *it == "TEST") cq = true;
    }
    if (!heard.words.empty()) {
      const std::string& before = heard.words.back();
      announced = before == "DE" || before == "CQ" || before == "TEST";
    }
    const int times = ++heard.seen[w];
    // A call gets its mark only from an announced sighting and needs two sightings in all. The
    // mark turns true once, so a call is spotted at most once per signal, even when the respot
    // test below holds that spot back.
    if (announced) heard.spotted.try_emplace(w, false);
    const auto marked = heard.spotted.find(w);
    if (times >= 2 && marked != heard.spotted.end() && !marked->second) {
      marked->second = true;
      const double khz = lo_khz_ + word.event.offset_hz / 1000.0;
      const auto last = last_spot_.find(w);
      // A call spotted under 600 s ago within 0.5 kHz is held back, whichever signal spotted it.
      const bool recent = last != last_spot_.end() &&
                          word.event.at_seconds - last->second.first < kRespotSeconds &&
                          std::abs(khz - last->second.second) < 0.5;
      if (!recent) {
        last_spot_[w] = {word.event.at_seconds, khz};
        result = Spot{w, khz, word.event.snr_db, word.event.wpm, cq, word.event.at_seconds};
      }
    }
  }
  heard.words.push_back(w);
  // Only the last kWordsKept words stay for the CQ and announce tests.
  if (heard.words.size() > kWordsKept) heard.words.pop_front();
  return result;
}

std::string spot_line(const Spot& spot, const std::string& spotter, std::time_t utc) {
  std::tm t{};
  gmtime_r(&utc, &t);
  char comment[64];
  std::snprintf(comment, sizeof comment, "CW %ld dB %ld WPM %s", std::lround(spot.snr_db),
                std::lround(spot.wpm), spot.cq ? "CQ" : "DE");
  char line[160];
  const std::string from = "DX de " + spotter + ":";
  std::snprintf(line, sizeof line, "%-15s%8.1f  %-12s %-30s %02d%02dZ", from.c_str(),
                spot.frequency_khz, spot.call.substr(0, 12).c_str(), comment, t.tm_hour, t.tm_min);
  return line;
}

}  // namespace zerbin

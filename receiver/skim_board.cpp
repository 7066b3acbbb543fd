/*
 * Keeps one Entry per signal id. Each note updates its entry in add, and ended signals more than
 * kKeepSeconds behind the latest note time are dropped. rows filters and sorts a copy for display.
 */
#include "receiver/skim_board.h"

#include <algorithm>

#include "receiver/skim_transcript.h"

namespace zerbin {

void SkimBoard::add(const SkimNote& note) {
  now_ = std::max(now_, note.at_seconds);
  if (note.kind == SkimEvent::Kind::kDropped) {
    entries_.erase(note.id);
    return;
  }
  Entry& entry = entries_[note.id];
  Row& row = entry.row;
  row.id = note.id;
  row.offset_hz = note.offset_hz;
  row.wpm = note.wpm;
  row.snr_db = note.snr_db;
  entry.last_at = note.at_seconds;
  if (note.kind == SkimEvent::Kind::kEnded) {
    row.ended = true;
  } else if (note.text == " ") {
    if (!row.recent.empty() && row.recent.back() != ' ') row.recent += ' ';
  } else {
    row.recent += note.text;
  }
  if (row.recent.size() > kRecentCharacters) {
    // Cut at a word's start where there is one, so no prosign is split.
    std::size_t cut = row.recent.size() - kRecentCharacters;
    // E.g. 50 characters with a space at index 5: cut starts at 2, moves to 6, and 44 characters
    // remain.
    const std::size_t space = row.recent.find(' ', cut);
    if (space != std::string::npos && space + 1 < row.recent.size()) cut = space + 1;
    row.recent.erase(0, cut);
  }
  forget_old();
}

void SkimBoard::forget_old() {
  std::erase_if(entries_, [this](const auto& item) {
    const Entry& entry = item.second;
    return entry.row.ended && entry.last_at < now_ - kKeepSeconds;
  });
}

std::vector<SkimBoard::Row> SkimBoard::rows() const {
  std::vector<Row> out;
  for (const auto& [id, entry] : entries_) {
    if (SkimTranscript::worth_reporting(entry.row.recent, entry.row.wpm)) out.push_back(entry.row);
  }
  // The map yields entries in id order, so rows with equal offsets stay ordered by id.
  std::stable_sort(out.begin(), out.end(),
                   [](const Row& a, const Row& b) { return a.offset_hz < b.offset_hz; });
  return out;
}

}  // namespace zerbin

#pragma once

// Runs the skimmer over a corpus band in memory and pairs each sent signal
// with what was decoded near its frequency.

#include <optional>
#include <vector>

#include "receiver/cw_spotter.h"
#include "receiver/skim_transcript.h"
#include "tests/skim/cw_corpus.h"

namespace zerbin::corpus {

// The spots heard go to `spots` when given (LO 0 kHz: a spot's frequency
// is its offset in kHz).
std::vector<SkimSignal> skim(const Band& band, std::vector<Spot>* spots = nullptr);

// The sent signal's mean frequency while it keys (drift moves it).
double mean_offset_hz(const CwSignal& signal);

// The decoded signal nearest the sent one within `reach_hz`, if any.
std::optional<SkimSignal> decoded_near(const std::vector<SkimSignal>& decoded,
                                       const CwSignal& sent, double reach_hz = 20.0);

}  // namespace zerbin::corpus

/*
 * Synthesises a corpus band and feeds it to a CwSkimmer in blocks of an eighth of a second. After
 * each block it drains the skimmer's events into a transcript and, when spots are wanted, a
 * spotter. The result is the transcript's decoded signals. decoded_near pairs a sent signal with
 * the decoded one closest to its mean frequency while drifting.
 */
#include "tests/skim/skim_band.h"

#include <cmath>

namespace zerbin::corpus {

std::vector<SkimSignal> skim(const Band& band, std::vector<Spot>* spots) {
  const std::vector<std::complex<float>> samples = make_band(band);
  CwSkimmer skimmer;
  // A rate the skimmer refuses yields no signals at all.
  if (!skimmer.set_up(band.rate)) return {};
  SkimTranscript transcript;
  CwSpotter spotter(0.0);
  std::vector<SkimEvent> events(CwSkimmer::kMaxEvents);
  auto drain = [&] {
    const int n = skimmer.take_events(events.data(), static_cast<int>(events.size()));
    for (int k = 0; k < n; ++k) {
      const SkimEvent& event = events[static_cast<std::size_t>(k)];
      // The transcript sees each event before the spotter forgets its id, so a word completed by
      // an ending event can still be spotted.
      if (const std::optional<SkimWord> word = transcript.add(event); word && spots) {
        if (const std::optional<Spot> spot = spotter.add(*word)) spots->push_back(*spot);
      }
      if (event.kind != SkimEvent::Kind::kText) spotter.forget(event.id);
    }
  };
  // Blocks of an eighth of a second, as the sound card delivers them.
  const std::size_t block = static_cast<std::size_t>(band.rate / 8);
  for (std::size_t start = 0; start < samples.size(); start += block) {
    skimmer.process(samples.data() + start,
                    static_cast<std::int64_t>(std::min(block, samples.size() - start)));
    drain();
  }
  // Finishing may emit the last words and endings, hence the second drain.
  skimmer.finish();
  drain();
  return transcript.decoded();
}

double mean_offset_hz(const CwSignal& signal) {
  // Drift is linear, so the mean is the frequency halfway through keying: 1000 Hz drifting +1 Hz/s
  // over 20 keyed seconds gives 1010 Hz.
  return signal.offset_hz + 0.5 * signal.drift_hz_per_s * keyed_seconds(signal);
}

std::optional<SkimSignal> decoded_near(const std::vector<SkimSignal>& decoded,
                                       const CwSignal& sent, double reach_hz) {
  const double want = mean_offset_hz(sent);
  std::optional<SkimSignal> best;
  for (const SkimSignal& s : decoded) {
    const double distance = std::abs(s.offset_hz - want);
    // Equal distances keep the earlier signal; none within reach gives an empty result.
    if (distance <= reach_hz && (!best || distance < std::abs(best->offset_hz - want))) best = s;
  }
  return best;
}

}  // namespace zerbin::corpus

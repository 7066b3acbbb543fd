#pragma once

// Synthetic I/Q with a known imbalance, and the image rejection that the
// imbalance gives, from the algebra alone (independent of the receiver).

#include <cstdint>
#include <vector>

namespace zerbin::test {

struct ToneSpec {
  double hz;         // offset from the band's centre
  double amplitude;  // fraction of full scale
};

// Interleaved 16-bit I/Q: I louder by gain_db and sampled skew_us after Q;
// a little Gaussian noise (3 units RMS) on both, so the noise floor is real.
std::vector<std::int16_t> imbalanced_iq(int rate, double seconds,
                                        const std::vector<ToneSpec>& tones, double gain_db,
                                        double skew_us);

// The rejection of a tone at hz: with g the gain and theta = -2 pi hz skew,
// g cos(wt + theta) + j sin(wt) has its image
// (g^2 + 2g cos theta + 1) / (g^2 - 2g cos theta + 1) below it.
double expected_rejection_db(double hz, double gain_db, double skew_us);

// Little-endian bytes of 16-bit samples, as the sound card delivers them.
std::vector<std::uint8_t> sample_bytes(const std::int16_t* samples, std::size_t count);

}  // namespace zerbin::test

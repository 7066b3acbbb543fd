/*
 * Builds the colour map once, then turns a spectrum's power bins into one row of pixels.
 * point_level_db gives each display point's level in dB with the halves of the transform swapped.
 * waterfall_line maps levels from 0 to kTopDb onto the map's indices. When columns outnumber
 * points, each column takes one sampled point; otherwise each column keeps its strongest point.
 */
#include "ui/waterfall_line.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

namespace {

constexpr double kTopDb = 100.0;  // the picture's full height

ColourMap make_inferno() {
  // Eleven evenly spaced samples of the map; linear in between.
  static constexpr std::uint32_t kStops[] = {
      0x000004, 0x160b39, 0x420a68, 0x6a176e, 0x932667, 0xbc3754,
      0xdd513a, 0xf37819, 0xfca50a, 0xf6d746, 0xfcffa4};
  constexpr int kLast = static_cast<int>(std::size(kStops)) - 1;
  ColourMap map{};
  for (int i = 0; i < kColourMapSize; ++i) {
    // at runs from 0 to kLast, and lower is clamped so the last entry takes the top stop with f =
    // 1; for i = 128, at is about 5.02, so lower is 5 and f is about 0.02.
    const double at = static_cast<double>(i) * kLast / (kColourMapSize - 1);
    const int lower = std::min(static_cast<int>(at), kLast - 1);
    const double f = at - lower;
    std::uint32_t colour = 0xff000000u;
    for (int shift : {16, 8, 0}) {
      const double a = (kStops[lower] >> shift) & 0xff;
      const double b = (kStops[lower + 1] >> shift) & 0xff;
      colour |= static_cast<std::uint32_t>(std::lround(a + (b - a) * f)) << shift;
    }
    map[i] = colour;
  }
  return map;
}

}  // namespace

const ColourMap& inferno_map() {
  static const ColourMap map = make_inferno();
  return map;
}

double point_level_db(const SpectrumArray& power, std::int32_t N, std::int32_t j) {
  // Swaps the halves: with N = 8, point 0 shows bin 4 and point 4 shows bin 0.
  const std::int32_t k = (j + N / 2) % N;
  // Dividing by N squared scales the bins; the + 1 keeps the log finite, so zero power gives 0 dB.
  return 10.0 * std::log10(power[k] / (static_cast<double>(N) * N) + 1.0);
}

void waterfall_line(const SpectrumArray& power, std::int32_t N, std::uint32_t* row, int width, const ColourMap& map) {
  const auto colour = [&](double db) {
    // 50 dB gives index 127 (127.5, truncated); levels below 0 or above 100 dB are clamped to the
    // map's ends.
    const int index = static_cast<int>(db * (kColourMapSize - 1) / kTopDb);
    return map[std::clamp(index, 0, kColourMapSize - 1)];
  };
  if (width <= 0 || N <= 0) return;
  if (width >= N) {
    for (int x = 0; x < width; ++x) {
      // The 64-bit product avoids overflow; with width = 2N, columns 0 and 1 both show point 0.
      row[x] = colour(point_level_db(power, N, static_cast<std::int32_t>(
                                                    static_cast<std::int64_t>(x) * N / width)));
    }
    return;
  }
  int x = 0;
  // Starts below any level of non-negative power, so the first point always wins.
  double strongest = -1.0;
  for (std::int32_t j = 0; j < N; ++j) {
    const int column = static_cast<int>(static_cast<std::int64_t>(j) * width / N);
    // With width below N, the column grows by at most one per point, so every column from 0 to
    // width - 1 is written once.
    if (column != x) {
      row[x] = colour(strongest);
      x = column;
      strongest = -1.0;
    }
    strongest = std::max(strongest, point_level_db(power, N, j));
  }
  // The last column, which ends at point N - 1, is written here.
  row[x] = colour(strongest);
}

}  // namespace zerbin

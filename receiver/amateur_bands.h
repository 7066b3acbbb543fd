#pragma once

// The amateur bands from 160 to 10 m (IARU region 1 edges, the widest of
// the regions where they differ little), each with where a first visit
// starts: a frequency and a mode.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "receiver/mode.h"

namespace zerbin {

struct AmateurBand {
  std::string_view name;  // "40 m"
  std::int64_t low_hz, high_hz;
  std::int64_t start_hz;  // a first visit's frequency
  Mode start_mode;
};

inline constexpr std::array<AmateurBand, 10> kAmateurBands = {{
    {"160 m", 1810000, 2000000, 1840000, Mode::lsb},
    {"80 m", 3500000, 3800000, 3700000, Mode::lsb},
    {"60 m", 5351500, 5366500, 5357000, Mode::usb},
    {"40 m", 7000000, 7200000, 7100000, Mode::lsb},
    {"30 m", 10100000, 10150000, 10116000, Mode::cw_upper},
    {"20 m", 14000000, 14350000, 14200000, Mode::usb},
    {"17 m", 18068000, 18168000, 18130000, Mode::usb},
    {"15 m", 21000000, 21450000, 21250000, Mode::usb},
    {"12 m", 24890000, 24990000, 24940000, Mode::usb},
    {"10 m", 28000000, 29700000, 28500000, Mode::usb},
}};

// The band `hz` lies in (edges included), or null.
constexpr const AmateurBand* amateur_band_of(std::int64_t hz) {
  for (const AmateurBand& b : kAmateurBands) {
    if (hz >= b.low_hz && hz <= b.high_hz) return &b;
  }
  return nullptr;
}

}  // namespace zerbin

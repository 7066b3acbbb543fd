#pragma once

// FIR filter design and the FIR runtime of the receiver.
//
// A FilterArray holds either the coefficients of an n-tap filter (elements
// 0..n-1, coefficient k meets the sample k steps old) or its delay line:
// elements 0..n-1 are a ring of the last n inputs and element n holds the
// slot the next input goes to, as a whole-valued double. A zero-filled
// array is an empty delay line. n runs from 2 to 1000.
//
// The routines check nothing: the caller keeps 2 <= n <= 1000, rate != 0.
// They write only elements 0..n-1 of a coefficient array and 0..n of a delay
// line, and allocate nothing.

#include <array>
#include <cstdint>

namespace zerbin {

inline constexpr int kFilterArraySize = 1001;
using FilterArray = std::array<double, kFilterArraySize>;

// Multiplies coefficients 0..n-1 by the raised-cosine taper built on 6.28.
void hann_taper(std::int32_t n, FilterArray& coefficients);

// Tapered sinc low-pass with cutoff f (Hz) whose peak is moved by delay
// tenths of a microsecond; normalised to unit gain at 0 Hz.
void design_lowpass(std::int32_t n, std::int32_t rate, std::int32_t f,
                    std::int32_t delay, FilterArray& coefficients);

// The low-pass of half the bandwidth, modulated up to the band's centre by a
// cosine (branch 0) or a sine (any other branch).
void design_bandpass(std::int32_t n, std::int32_t rate, std::int32_t lower,
                     std::int32_t upper, std::int32_t delay,
                     std::int32_t branch, FilterArray& coefficients);

// Two half-band low-passes that differ only by delay: running I and Q
// through one each shifts them against each other by delay x 0.1 us.
void design_delay_pair(std::int32_t n, std::int32_t delay, std::int32_t rate,
                       FilterArray& plain, FilterArray& delayed);

// Pushes x into the delay line and returns the filter output rounded to a
// whole number (halves to even).
double fir_step(const FilterArray& coefficients, FilterArray& delay_line,
                std::int32_t n, double x);

}  // namespace zerbin

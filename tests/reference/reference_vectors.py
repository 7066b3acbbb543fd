#!/usr/bin/env python3
"""Reference vectors for the receiver's filters and signal path.

Written from the receiver's formulas alone, independently of its C++ code,
so that a slip in either shows as a difference. Every value is an IEEE
double computed in the same order of operations as the formulas give; sine,
cosine and the divisions are those of the C library (Python's math module),
sums run sequentially (never numpy's pairwise sums), and rounding is half to
even (Python's round). Doubles are written in hexadecimal, exact to the bit.

Usage: reference_vectors.py OUTPUT_FILE

Each line of the output is one record: a keyword, its parameters, then its
values, separated by blanks.
  lowpass n rate f delay : n coefficients
  bandpass n rate lower upper delay branch : n coefficients
  delay_pair_plain / delay_pair_delayed n delay rate : n coefficients
  signal name rate mode tune gain_position delay ssbu ssbo cwu cwo frames
  input, output : integers of the last signal
  spectrum_i, spectrum_q : its trimmed I and Q of the first 1024 frames
  oscillator phase angle sin cos : the oscillator after the last signal
"""

import math
import sys

import numpy as np

SINC_TURN = 6.28        # stands where 2 pi would in the low-pass and taper
MODULATION_TURN = 6.24  # the band-pass modulation's turn
PHASE_RANGE = 4294967295.0  # the oscillator phase's full range, 2^32 - 1


def wrap32(value):
    """A 32-bit signed integer result, wrapped modulo 2^32."""
    return (value + 2**31) % 2**32 - 2**31


def div_trunc(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def round_even(x):
    """Half to even, as IEEE rounds to an integral value: keeps the sign of a
    zero result (-0.3 gives -0.0)."""
    return math.copysign(float(round(x)), x)


# --- FIR design and runtime ---------------------------------------------------

def hann_taper(n, coef):
    step = SINC_TURN / (n - 1)
    for k in range(n):
        coef[k] = coef[k] * 0.5 * (1.0 - math.cos(step * k))


def design_lowpass(n, rate, f, delay):
    coef = np.zeros(n, dtype=np.float64)
    c = n // 2
    dt = delay / 1e7
    for k in range(n):
        x = f * SINC_TURN * ((k - c) / rate + dt)
        coef[k] = 1.0 if x == 0.0 else math.sin(x) / x
    hann_taper(n, coef)
    total = 0.0
    for k in range(n):
        total = total + float(coef[k])
    for k in range(n):
        coef[k] = float(coef[k]) / total
    return coef


def design_bandpass(n, rate, lower, upper, delay, branch):
    half = div_trunc(wrap32(upper - lower), 2)
    coef = design_lowpass(n, rate, half, delay)
    centre = wrap32(lower + half)
    for k in range(n):
        angle = k * MODULATION_TURN * centre / rate
        coef[k] = float(coef[k]) * (math.cos(angle) if branch == 0 else math.sin(angle))
    return coef


def design_delay_pair(n, delay, rate):
    f = div_trunc(rate, 2)
    return design_lowpass(n, rate, f, 0), design_lowpass(n, rate, f, delay)


class Fir:
    """A running filter: coefficients and a delay line with its position."""

    def __init__(self, coef):
        self.coef = coef
        self.n = len(coef)
        self.line = np.zeros(self.n, dtype=np.float64)
        self.position = 0

    def step(self, x):
        n = self.n
        p = self.position
        self.line[p] = x
        self.position = 0 if p + 1 > n - 1 else p + 1
        total = 0.0
        r = p
        for k in range(n):
            total = total + float(self.coef[k]) * float(self.line[r])
            r = r - 1
            if r < 0:
                r = n - 1
        return round_even(total)


# --- the signal path ------------------------------------------------------------

class Receiver:
    """Start-up's state for a rate and settings, then frame by frame."""

    def __init__(self, rate, ssbu, ssbo, cwu, cwo, delay):
        self.decim_limit = rate // 8000 - 1
        self.nco_step = int(round(PHASE_RANGE / rate))
        self.sideband_sign = 1  # every run starts in the lower sideband
        self.cw_mode = False
        self.tune_offset = 0
        self.iq_gain = 1.0
        self.nco_phase = 0
        self.nco_angle = self.nco_sin = self.nco_cos = 0.0
        self.decim_count = 0
        self.cw = Fir(design_bandpass(200, 8000, cwu, cwo, 0, 0))
        self.ssb_i = Fir(design_bandpass(100, rate, ssbu, ssbo, 0, 0))
        self.ssb_q = Fir(design_bandpass(100, rate, ssbu, ssbo, 0, 1))
        plain, delayed = design_delay_pair(41, delay, rate)
        self.del_q = Fir(plain)    # Q through the plain member,
        self.del_i = Fir(delayed)  # I through the delayed one

    def demod(self, i, q):
        advance = (self.tune_offset * self.nco_step) % 2**32
        self.nco_phase = (self.nco_phase + advance) % 2**32
        self.nco_angle = float(self.nco_phase) * SINC_TURN / PHASE_RANGE
        self.nco_sin = math.sin(self.nco_angle)
        self.nco_cos = math.cos(self.nco_angle)
        mixed_i = self.nco_cos * i + self.nco_sin * q
        mixed_q = self.nco_cos * q - self.nco_sin * i
        i = self.ssb_i.step(mixed_i)
        q = self.ssb_q.step(mixed_q)
        return int(round(self.sideband_sign * q + i))

    def run(self, frames):
        """Output samples and the trimmed I and Q of the first 1024 frames."""
        out, spec_i, spec_q = [], [], []
        for left, right in frames:
            i = int(left) * self.iq_gain
            q = float(right)
            self.decim_count += 1
            q = self.del_q.step(q)
            i = self.del_i.step(i)
            if len(spec_i) < 1024:
                spec_i.append(i)
                spec_q.append(q)
            y = self.demod(i, q)
            if self.decim_count > self.decim_limit:
                self.decim_count = 0
                if self.cw_mode:
                    y = int(self.cw.step(float(y)))
                # The receiver's output saturates rather than wrapping.
                out.append(max(-32768, min(32767, y)))
        return out, spec_i, spec_q


def test_frames(count, rate, tune, seed):
    """Two tones either side of the tuning plus a little pseudo-random noise."""
    frames = np.zeros((count, 2), dtype=np.int16)
    state = seed
    for t in range(count):
        state = (state * 1103515245 + 12345) % 2**31
        noise = (state >> 16) % 401 - 200
        a = 2 * math.pi * (tune + 700) * t / rate
        b = 2 * math.pi * (tune - 1100) * t / rate
        frames[t, 0] = round(6000 * math.cos(a) + 3000 * math.cos(b) + noise)
        frames[t, 1] = round(6000 * math.sin(a) + 3000 * math.sin(b) - noise)
    return frames


# --- the records ------------------------------------------------------------------

LOWPASS = [  # n, rate, f, delay
    (41, 32000, 16000, 100), (41, 48000, 24000, -57), (100, 48000, 1200, 0),
    (100, 8000, 250, 3), (41, 48000, 0, 0), (2, 8000, 1000, 0), (1000, 48000, 2000, 5)]
BANDPASS = [  # n, rate, lower, upper, delay, branch
    (100, 48000, 300, 2700, 0, 0), (100, 48000, 300, 2700, 0, 1),
    (200, 8000, 500, 1000, 0, 0), (200, 8000, 451, 950, 0, 7),
    (100, 32000, 2700, 300, 0, 0), (100, 48000, 700, 701, 0, 1),
    (200, 8000, -2147483648, 2147483647, 0, 0), (200, 8000, 2147483647, -2147483648, 0, 1)]
DELAY_PAIR = [(41, 100, 32000), (41, -200, 48000), (41, 0, 8000)]  # n, delay, rate
SIGNALS = [  # name, rate, mode, tune (Hz), gain position, delay, ssbu, ssbo, cwu, cwo, frames
    ("usb48", 48000, "usb", 1230, 10500, 37, 300, 2700, 500, 1000, 2400),
    ("lsb32", 32000, "lsb", -2500, 9300, -20, 200, 3100, 500, 1000, 1600),
    ("cw24", 24000, "cw_lsb", 7000, 10000, 5, 300, 2700, 451, 950, 1200),
    ("lsb32edge", 32000, "lsb", 16000, 10000, 0, 300, 2700, 500, 1000, 1600),
]


def hexes(values):
    return " ".join(float(v).hex() for v in values)


def ints(values):
    return " ".join(str(int(v)) for v in values)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    lines = []
    for n, rate, f, delay in LOWPASS:
        lines.append(f"lowpass {n} {rate} {f} {delay} {hexes(design_lowpass(n, rate, f, delay))}")
    for n, rate, lower, upper, delay, branch in BANDPASS:
        coef = design_bandpass(n, rate, lower, upper, delay, branch)
        lines.append(f"bandpass {n} {rate} {lower} {upper} {delay} {branch} {hexes(coef)}")
    for n, delay, rate in DELAY_PAIR:
        plain, delayed = design_delay_pair(n, delay, rate)
        lines.append(f"delay_pair_plain {n} {delay} {rate} {hexes(plain)}")
        lines.append(f"delay_pair_delayed {n} {delay} {rate} {hexes(delayed)}")
    for seed, (name, rate, mode, tune, gain, delay, ssbu, ssbo, cwu, cwo, count) in enumerate(SIGNALS):
        rx = Receiver(rate, ssbu, ssbo, cwu, cwo, delay)
        # usb, lsb, or cw_lsb: CW pressed while in the lower sideband.
        if mode == "usb":
            rx.sideband_sign = -1
        rx.cw_mode = mode.startswith("cw")
        rx.tune_offset = tune
        rx.iq_gain = gain / 10000.0
        frames = test_frames(count, rate, tune, seed + 1)
        out, spec_i, spec_q = rx.run(frames)
        lines.append(f"signal {name} {rate} {mode} {tune} {gain} {delay} "
                     f"{ssbu} {ssbo} {cwu} {cwo} {count}")
        lines.append(f"input {ints(frames.reshape(-1))}")
        lines.append(f"output {ints(out)}")
        lines.append(f"spectrum_i {hexes(spec_i)}")
        lines.append(f"spectrum_q {hexes(spec_q)}")
        lines.append(f"oscillator {rx.nco_phase} "
                     f"{hexes([rx.nco_angle, rx.nco_sin, rx.nco_cos])}")
    with open(sys.argv[1], "w", encoding="ascii") as out_file:
        out_file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

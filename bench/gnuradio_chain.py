#!/usr/bin/python3
"""zerbin-demod's chain built from GNU Radio's float blocks, for timing the
two side by side (scripts/bench-gnuradio): an I/Q WAV file in, 8000 Hz audio
out, through the same stages with the same filter lengths:

  WAV source (I, Q) -> gain on I -> 41-tap trim filter on each of I and Q
  -> rotator (the oscillator and mixer) -> the SSB pair, two 100-tap
  filters that keep every D-th output -> I - Q (USB) or I + Q (LSB)
  -> CW: the 200-tap CW filter at 8000 Hz -> WAV sink

--filter fir uses GNU Radio's direct-form FIR blocks (VOLK kernels), fft
its fast-convolution blocks; the faster of the two is GNU Radio's best
float chain. Run it with Debian's python3 (/usr/bin/python3), which has the
gnuradio package's modules.

  gnuradio_chain.py --mode usb|lsb|cw --tune HZ [--filter fir|fft] IN.wav OUT.wav
"""

import argparse
import math
import sys

from gnuradio import blocks, filter, gr

OUTPUT_RATE = 8000
TRIM_TAPS = 41
SSB_TAPS = 100
CW_TAPS = 200


def hann(n):
    return [0.5 - 0.5 * math.cos(2 * math.pi * (k + 0.5) / n) for k in range(n)]


def lowpass(n, rate, cutoff):
    """Hann-tapered sinc, unit gain at 0 Hz."""
    w = hann(n)
    mid = (n - 1) / 2
    taps = []
    for k in range(n):
        x = k - mid
        s = 2 * cutoff / rate if x == 0 else math.sin(2 * math.pi * cutoff * x / rate) / (math.pi * x)
        taps.append(s * w[k])
    total = sum(taps)
    return [t / total for t in taps]


def bandpass(n, rate, lower, upper, sine):
    """The low-pass of half the bandwidth moved up to the band's centre by a
    cosine (one branch of the SSB pair) or a sine (the other)."""
    base = lowpass(n, rate, (upper - lower) / 2)
    centre = (upper + lower) / 2
    mid = (n - 1) / 2
    turn = math.sin if sine else math.cos
    return [2 * t * turn(2 * math.pi * centre * (k - mid) / rate) for k, t in enumerate(base)]


class Chain(gr.top_block):
    def __init__(self, source, sink, mode, tune, fir_kind, gain=1.0):
        gr.top_block.__init__(self, "zerbin chain")
        src = blocks.wavfile_source(source, False)
        rate = src.sample_rate()
        if rate % OUTPUT_RATE != 0:
            sys.exit("gnuradio_chain.py: the recording's rate must be a multiple of 8000 Hz")
        decimation = rate // OUTPUT_RATE
        fir = filter.fir_filter_fff if fir_kind == "fir" else filter.fft_filter_fff
        edges = (500, 1000) if mode == "cw" else (300, 2700)
        ssb_low, ssb_high = (300, 2700)

        gain_i = blocks.multiply_const_ff(gain)
        trim = lowpass(TRIM_TAPS, rate, rate / 4)
        trim_i = fir(1, trim)
        trim_q = fir(1, trim)
        to_complex = blocks.float_to_complex()
        rotator = blocks.rotator_cc(-2 * math.pi * tune / rate)
        to_float = blocks.complex_to_float()
        ssb_i = fir(decimation, bandpass(SSB_TAPS, rate, ssb_low, ssb_high, False))
        ssb_q = fir(decimation, bandpass(SSB_TAPS, rate, ssb_low, ssb_high, True))
        # CW as zerbin-demod's --mode cw after start-up: on the lower sideband.
        combine = blocks.sub_ff() if mode == "usb" else blocks.add_ff()
        out = blocks.wavfile_sink(sink, 1, OUTPUT_RATE, blocks.FORMAT_WAV, blocks.FORMAT_PCM_16,
                                  False)

        self.connect((src, 0), gain_i, trim_i, (to_complex, 0))
        self.connect((src, 1), trim_q, (to_complex, 1))
        self.connect(to_complex, rotator, to_float)
        self.connect((to_float, 0), ssb_i, (combine, 0))
        self.connect((to_float, 1), ssb_q, (combine, 1))
        if mode == "cw":
            cw = fir(1, bandpass(CW_TAPS, OUTPUT_RATE, edges[0], edges[1], False))
            self.connect(combine, cw, out)
        else:
            self.connect(combine, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mode", choices=("usb", "lsb", "cw"), default="usb")
    parser.add_argument("--tune", type=float, default=0.0, help="Hz from the band's centre")
    parser.add_argument("--filter", choices=("fir", "fft"), default="fir")
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args()
    chain = Chain(args.input, args.output, args.mode, args.tune, args.filter)
    chain.run()


if __name__ == "__main__":
    main()

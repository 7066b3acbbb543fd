#pragma once

// Sound files through libsndfile, shared by the window, zerbin-demod and
// the tools: opening by name with "-" for standard input or output, and
// reading any common sample format as the 16-bit values the signal path
// takes.
//
// The one conversion rule: a sample is scaled to 16-bit full scale (a
// float of 1.0 and a PCM sample at the top of its range both become
// 32768), rounded to the nearest whole number with a half going to the
// even neighbour, and saturated to -32768 .. 32767. A 16-bit PCM sample
// keeps its value; a 24-bit one becomes its value / 256, rounded.

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zerbin {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// The file as messages name it: 'name', or standard input or output.
std::string sound_input_label(const std::string& path);
std::string sound_output_label(const std::string& path);

// Opens `path` ("-": standard input, a file or a pipe) for reading.
// Empty with the reason in `problem` when it cannot be read.
SndfilePtr open_sound_input(const std::string& path, SF_INFO& info, std::string& problem);

// Creates `path` ("-": standard output) for writing. WAV cannot be written
// to a pipe (its header is rewritten at the end): standard output must
// then be a file, else `problem` says so.
SndfilePtr open_sound_output(const std::string& path, SF_INFO& info, std::string& problem);

// Whether `path` ("-": standard output) could be written as a sound file,
// found out without changing anything: an existing file keeps its bytes,
// and a file made to find out is removed again. Empty when it could, else
// the reason.
std::string writable_problem(const std::string& path);

// Whether the two names lead to one file (through links or other spellings
// too); "-" is never the same file as a name.
bool same_file(const std::string& a, const std::string& b);

// Whether the sample format (SF_INFO::format) is one the receiver reads:
// 16-, 24- or 32-bit PCM, 32- or 64-bit float.
bool readable_sample_format(int format);
// "24-bit PCM", "32-bit floating-point", ... for messages.
std::string sample_format_name(int format);
inline constexpr const char* kReadableSampleFormats = "16- or 24-bit PCM or 32-bit float";

// The conversion rule for one sample given as a fraction of full scale.
std::int16_t to_pcm16(double full_scale_fraction);

// Reads up to `frames` frames of `channels` interleaved samples as 16-bit
// values by the rule above; returns the frames read (0 at the end). `to`
// must hold `frames` frames even at the end of the file (libsndfile may
// clear what it does not fill). Reads through a block on the stack:
// nothing is allocated.
sf_count_t read_pcm16_frames(SNDFILE* file, int format, int channels, std::int16_t* to,
                             sf_count_t frames);

}  // namespace zerbin

#pragma once

// Runs the receiver over an I/Q recording: the file is fed to the signal
// path in the buffers the sound card would deliver, and every buffer's
// output samples are appended to an 8000 Hz mono WAV file. Memory stays
// the same whatever the file's length.

#include <cstdint>
#include <functional>
#include <string>

#include "receiver/receiver.h"

namespace zerbin {

// Called after every buffer with the frames done so far and the frames in
// the file.
using DemodProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The receiver must have completed start-up. "-" names standard input or
// output. The input may hold any sample format sound_file.h reads, turned
// into 16-bit values by its one rule. Throws AppError, naming the file,
// when the input cannot be read or is not stereo at the receiver's sample
// rate in such a format, or the output cannot be written; an output file
// left incomplete by an error is removed.
void demodulate_wav(Receiver& receiver, const std::string& input_path,
                    const std::string& output_path, const DemodProgress& progress);

}  // namespace zerbin

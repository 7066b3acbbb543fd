/*
 * Wraps a component's buffer handler so that each buffer also reaches a WavRecorder. The old
 * handler is moved into the wrapper, while the component and the recorder are captured by
 * reference, so both must outlive it.
 */
#include "platform/audio/record_played.h"

#include <algorithm>
#include <utility>

namespace zerbin {

void record_played(TAudioOut& out, WavRecorder& recorder) {
  TBufferEvent fill = std::move(out.OnFillBuffer);
  out.OnFillBuffer = [fill = std::move(fill), &recorder, &out](std::uint8_t* buffer,
                                                                std::int32_t& size) {
    const bool keep = fill ? fill(buffer, size) : true;
    // The component plays no more than its buffer holds; neither do we.
    if (keep) recorder.append(buffer, std::clamp(size, 0, out.BufferSize));
    return keep;
  };
}

void record_recorded(TAudioIn& in, WavRecorder& recorder) {
  TBufferEvent filled = std::move(in.OnBufferFilled);
  in.OnBufferFilled = [filled = std::move(filled), &recorder, &in](std::uint8_t* buffer,
                                                                  std::int32_t& size) {
    // The clamp applies only to what the recorder takes; the handler still gets the unclamped
    // size.
    recorder.append(buffer, std::clamp(size, 0, in.BufferSize));
    return filled ? filled(buffer, size) : true;
  };
}

}  // namespace zerbin

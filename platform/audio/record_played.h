#pragma once

// Recording what a playback component plays (every buffer its handler
// fills and queues) or what a recording component delivers, to a WAV
// file. Works with any component, the sound card included, since it only
// wraps the handler.

#include "platform/audio/audio_component.h"
#include "platform/audio/wav_recorder.h"

namespace zerbin {

// Wraps out.OnFillBuffer so that each buffer the handler queues (returns
// true for) goes to `recorder` with the Size the handler left. Call it
// after the handler is set and before Start(); the recorder must outlive
// the component's use of the handler.
void record_played(TAudioOut& out, WavRecorder& recorder);

// Wraps in.OnBufferFilled so that every recorded buffer goes to `recorder`
// exactly as it arrived, before the handler sees it (the handler may
// change it). Same rules as above; a closed recorder takes nothing.
void record_recorded(TAudioIn& in, WavRecorder& recorder);

}  // namespace zerbin

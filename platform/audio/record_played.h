#pragma once

// Recording what a playback component plays: every buffer its handler
// fills (and queues) is also appended to a WAV file. Works with any
// TAudioOut, the sound card included, since it only wraps the handler.

#include "platform/audio/audio_component.h"
#include "platform/audio/wav_recorder.h"

namespace zerbin {

// Wraps out.OnFillBuffer so that each buffer the handler queues (returns
// true for) goes to `recorder` with the Size the handler left. Call it
// after the handler is set and before Start(); the recorder must outlive
// the component's use of the handler.
void record_played(TAudioOut& out, WavRecorder& recorder);

}  // namespace zerbin

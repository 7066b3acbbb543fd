#pragma once

// The recording and playback components of the receiver. They keep a ring
// of NumBuffers buffers of BufferSize bytes (16-bit little-endian PCM) and
// hand each buffer to the event handler they are given, one event at a
// time, under the handler lock (handler_lock.h): on the thread that made
// them, or on the audio thread they were put on. Nothing here knows the
// receiver.

#include <cstdint>
#include <functional>
#include <string>

namespace zerbin {

class AudioThread;

// A buffer event: the buffer's address and its size in bytes. The handler
// may change the size (playback plays that many bytes). Returning false
// takes the buffer out of the ring; with none left the stream stops and the
// device closes.
using TBufferEvent = std::function<bool(std::uint8_t* Buffer, std::int32_t& Size)>;

class TAudioComponent {
 public:
  virtual ~TAudioComponent() = default;

  std::int32_t FrameRate = 8000;    // frames per second
  std::int32_t BufferSize = 2000;   // bytes per buffer
  bool Stereo = false;              // two channels, left first
  std::int32_t Quantization = 16;   // bits per sample
  std::int32_t NumBuffers = 4;      // buffers in the ring
  std::int32_t WaveDevice = -1;     // -1: the system's default device

  // Opens the device and starts the stream with the settings above. A
  // device that cannot be opened is reported on standard error and the
  // result is false; the program goes on without that stream.
  virtual bool Start() = 0;

  // Raised with one line for the user when the device went away (the
  // sound server restarted, a card was pulled) and the component keeps
  // trying to get it back, and with "" once it plays or records again.
  // May come from whatever thread runs the component: a window queues it.
  std::function<void(const std::string& notice)> OnDeviceNotice;

  // Services the device on `thread` (audio_thread.h) from then on, so its
  // events and handlers run there; called once, before Start(). True
  // where the component does so; files stay on the thread that made them.
  virtual bool RunOn(AudioThread* thread) {
    (void)thread;
    return false;
  }

  // Frames between the device's connector and the program, as the device
  // reports them: for recording, recorded but not yet handed to the
  // handler; for playback, handed over by the handler but not yet heard.
  // 0 where nothing is known (files, a stream not running).
  virtual std::int64_t DelayFrames() { return 0; }
};

class TAudioIn : public TAudioComponent {
 public:
  // Raised once for every recorded buffer, in order, with the full size.
  TBufferEvent OnBufferFilled;

  // How often a device wakes the program per buffer (1 at start). More
  // wake-ups hand each frame over sooner where a sound server passes the
  // signal on in pieces of the program's wake-up size; the buffers stay
  // as they are. A running device starts again with the new count; inputs
  // that are not devices ignore it.
  virtual void SetWakeUpsPerBuffer(int count) { (void)count; }
};

class TAudioOut : public TAudioComponent {
 public:
  // Raised for every buffer about to be played; Start() raises it for
  // every buffer of the ring before any is queued.
  TBufferEvent OnFillBuffer;

  // Times the device ran out of samples since Start(); 0 where playback
  // cannot run dry (files). May be read from any thread.
  virtual std::int64_t Underruns() const { return 0; }
};

}  // namespace zerbin

#include "receiver/receiver.h"

#include "receiver/block_scratch.h"

namespace zerbin {

Receiver::Receiver(ReceiverWindow& window, TAudioIn& AudioIn1, TAudioOut& AudioOut1)
    : window_(window),
      AudioIn1_(AudioIn1),
      AudioOut1_(AudioOut1),
      scratch_(std::make_unique<BlockScratch>()) {
  AudioIn1_.OnBufferFilled = [this](std::uint8_t* Buffer, std::int32_t& Size) {
    return AudioIn1BufferFilled(Buffer, Size);
  };
  AudioOut1_.OnFillBuffer = [this](std::uint8_t* Buffer, std::int32_t& Size) {
    return AudioOut1FillBuffer(Buffer, Size);
  };
}

Receiver::~Receiver() = default;

void Receiver::use_frame_by_frame() { frame_by_frame_ = true; }

void Receiver::use_blocks(SimdLevel level) {
  frame_by_frame_ = false;
  simd_level_ = level;
  sin_cos_ = sin_cos_for(level);
}

}  // namespace zerbin

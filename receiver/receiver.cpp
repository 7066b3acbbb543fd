/*
 * Builds the receiver around its window and two audio components: it creates the block path's
 * signal chain and routes both buffer events to the receiver's handlers, while the path switches
 * record how AudioIn1BufferFilled works and hand the vector level to the chain.
 */
#include "receiver/receiver.h"

#include "receiver/signal_chain.h"

namespace zerbin {

Receiver::Receiver(ReceiverWindow& window, TAudioIn& AudioIn1, TAudioOut& AudioOut1)
    : window_(window),
      AudioIn1_(AudioIn1),
      AudioOut1_(AudioOut1),
      chain_(std::make_unique<SignalChain>(*this)) {
  // Both handlers capture this, so the components must not raise these events once the receiver is
  // destroyed.
  AudioIn1_.OnBufferFilled = [this](std::uint8_t* Buffer, std::int32_t& Size) {
    return AudioIn1BufferFilled(Buffer, Size);
  };
  AudioOut1_.OnFillBuffer = [this](std::uint8_t* Buffer, std::int32_t& Size) {
    return AudioOut1FillBuffer(Buffer, Size);
  };
}

Receiver::~Receiver() = default;

const NoiseBlanker& Receiver::blanker() const { return chain_->blanker(); }

void Receiver::use_frame_by_frame() { frame_by_frame_ = true; }

void Receiver::use_blocks(SimdLevel level) {
  frame_by_frame_ = false;
  simd_level_ = level;
  chain_->use(level);
}

}  // namespace zerbin

#include "receiver/trim_search.h"

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <exception>

#include "dsp/fir_pair.h"
#include "receiver/receiver.h"

namespace zerbin {

TrimEvaluator::TrimEvaluator(std::int32_t rate, const std::int16_t* interleaved,
                             std::int32_t frames, std::int32_t max_blocks)
    : rate_(rate),
      blocks_(std::clamp((frames - kTrimWarmUpFrames) / kTrimPoints, 0, max_blocks)) {
  // The newest frames: the signal present now.
  const std::int32_t used = kTrimWarmUpFrames + blocks_ * kTrimPoints;
  if (blocks_ > 0) {
    const std::int16_t* first = interleaved + 2 * static_cast<std::ptrdiff_t>(frames - used);
    frames_.assign(first, first + 2 * static_cast<std::ptrdiff_t>(used));
  }
}

const SpectrumArray& TrimEvaluator::power_with(TrimPositions p) {
  return power_with(gain_at_position(p.gain), p.delay);
}

const SpectrumArray& TrimEvaluator::power_with(double gain, std::int32_t delay) {
  // The trim pair as the delay slider designs it; fresh delay lines, whose
  // start the warm-up frames fill before anything is measured.
  design_delay_pair(kTrimTaps, delay, rate_, q_coef_, i_coef_);
  i_line_.fill(0.0);
  q_line_.fill(0.0);
  power_.fill(0.0);
  if (blocks_ == 0) return power_;

  std::size_t s = 0;
  for (std::int32_t f = 0; f < kTrimWarmUpFrames; ++f, s += 2) {
    fir_step_pair(q_coef_, q_line_, frames_[s + 1], i_coef_, i_line_, frames_[s] * gain,
                  kTrimTaps);
  }
  for (std::int32_t b = 0; b < blocks_; ++b) {
    for (std::int32_t k = 0; k < kTrimPoints; ++k, s += 2) {
      const FirPairOutput trimmed = fir_step_pair(q_coef_, q_line_, frames_[s + 1], i_coef_,
                                                  i_line_, frames_[s] * gain, kTrimTaps);
      re_[k] = trimmed.b;
      im_[k] = trimmed.a;
    }
    // The same window and transform as the spectrum picture.
    apply_window(re_, im_, kTrimPoints, kWindowHanning);
    fft_forward(re_, im_, kTrimPoints);
    add_bin_power(re_, im_, kTrimPoints, power_);
  }
  return power_;
}

ImageMeasurement TrimEvaluator::measure(TrimPositions p) {
  return measure_image_rejection(power_with(p), kTrimPoints, rate_, scratch_);
}

ImageMeasurement TrimEvaluator::measure(double gain, std::int32_t delay) {
  return measure_image_rejection(power_with(gain, delay), kTrimPoints, rate_, scratch_);
}

double TrimEvaluator::image_to_signal(TrimPositions p, std::int32_t bin) {
  return zerbin::image_to_signal(power_with(p), kTrimPoints, bin);
}

namespace {

// A coroutine that stops after every candidate, so that the search reads
// as one plain loop and still runs a candidate at a time.
struct StepCoroutine {
  struct promise_type {
    std::exception_ptr error;
    StepCoroutine get_return_object() {
      return StepCoroutine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(int) noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  std::coroutine_handle<promise_type> handle;
};

// Where a parabola through three points (x, f) has its lowest point, or
// NaN when the three do not make a bowl.
double parabola_minimum(double a, double fa, double b, double fb, double c, double fc) {
  const double p = (b - a) * (fb - fc);
  const double q = (b - c) * (fb - fa);
  const double denominator = 2.0 * (p - q);
  if (!(fa > fb && fc > fb) || denominator == 0.0) return std::nan("");
  return b - ((b - a) * p - (b - c) * q) / denominator;
}

// First steps for each axis and round: the gain slider spans 16000
// positions, the delay slider 400. The image power is a bowl in each
// (exactly a parabola in the gain), so a few parabolas find the bottom.
constexpr std::int32_t kFirstStep[2][2] = {{1000, 40}, {40, 4}};
constexpr int kRounds = 2;
constexpr int kMaxMovesPerAxis = 40;

}  // namespace

struct TrimSearch::Impl {
  TrimEvaluator& evaluator;
  TrimPositions start;
  TrimLimits limits;
  TrimSearchResult result;
  StepCoroutine coroutine{};

  Impl(TrimEvaluator& e, TrimPositions s, TrimLimits l) : evaluator(e), start(s), limits(l) {}
  ~Impl() {
    if (coroutine.handle) coroutine.handle.destroy();
  }

  std::int32_t& coordinate(TrimPositions& p, int axis) { return axis == 0 ? p.gain : p.delay; }
  std::int32_t clamp_axis(std::int32_t v, int axis) const {
    return axis == 0 ? std::clamp(v, limits.gain_min, limits.gain_max)
                     : std::clamp(v, limits.delay_min, limits.delay_max);
  }

  StepCoroutine run() {
    result.best = start;
    result.before = evaluator.measure(start);
    ++result.evaluations;
    co_yield 0;
    if (!evaluator.usable() || result.before.status == ImageStatus::kNoSignal) co_return;

    const std::int32_t bin = result.before.bin;
    auto try_at = [&](TrimPositions p) {
      ++result.evaluations;
      return evaluator.image_to_signal(p, bin);
    };
    TrimPositions best = start;
    double f_best = try_at(start);

    for (int round = 0; round < kRounds; ++round) {
      for (int axis = 0; axis < 2; ++axis) {
        std::int32_t step = kFirstStep[round][axis];
        for (int move = 0; move < kMaxMovesPerAxis; ++move) {
          const std::int32_t x = coordinate(best, axis);
          TrimPositions lo = best, hi = best;
          coordinate(lo, axis) = clamp_axis(x - step, axis);
          coordinate(hi, axis) = clamp_axis(x + step, axis);
          const double f_lo = lo == best ? f_best : try_at(lo);
          co_yield 0;
          const double f_hi = hi == best ? f_best : try_at(hi);
          co_yield 0;

          const double vertex = parabola_minimum(coordinate(lo, axis), f_lo, x, f_best,
                                                 coordinate(hi, axis), f_hi);
          const bool bracketed = !std::isnan(vertex);
          // The best of the points tried, and of the vertex when there is one.
          TrimPositions next = best;
          double f_next = f_best;
          auto keep_if_better = [&](TrimPositions p, double f) {
            if (f < f_next) {
              next = p;
              f_next = f;
            }
          };
          keep_if_better(lo, f_lo);
          keep_if_better(hi, f_hi);
          if (bracketed) {
            TrimPositions v = best;
            coordinate(v, axis) = clamp_axis(static_cast<std::int32_t>(std::lround(vertex)), axis);
            if (!(v == best) && !(v == lo) && !(v == hi)) {
              const double f_v = try_at(v);
              co_yield 0;
              keep_if_better(v, f_v);
            }
          }
          best = next;
          f_best = f_next;
          // Walk on at the same step while the bottom lies beyond the
          // points tried; narrow in once it is bracketed.
          if (bracketed) {
            if (step == 1) break;
            step = std::max(1, step / 4);
          }
        }
      }
    }
    result.best = best;
    result.after = evaluator.measure(best);
    ++result.evaluations;
    result.usable = true;
  }
};

TrimSearch::TrimSearch(TrimEvaluator& evaluator, TrimPositions start, TrimLimits limits)
    : impl_(std::make_unique<Impl>(evaluator, start, limits)) {
  impl_->coroutine = impl_->run();
}

TrimSearch::~TrimSearch() = default;

bool TrimSearch::step() {
  auto handle = impl_->coroutine.handle;
  if (handle.done()) return false;
  handle.resume();
  if (handle.promise().error) std::rethrow_exception(handle.promise().error);
  return !handle.done();
}

bool TrimSearch::finished() const { return impl_->coroutine.handle.done(); }

const TrimSearchResult& TrimSearch::result() const { return impl_->result; }

const TrimSearchResult& TrimSearch::run_to_end() {
  while (step()) {
  }
  return result();
}

}  // namespace zerbin

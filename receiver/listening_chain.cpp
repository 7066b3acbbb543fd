/*
 * Resets a routine only when it goes from off to on, so a routine already running keeps its state
 * across reconfiguration. Each block then passes the switched-on routines in a fixed order, ending
 * with volume.
 */
#include "receiver/listening_chain.h"

#include "dsp/volume.h"

namespace zerbin {

void ListeningChain::configure(const ListeningSettings& settings) {
  if (settings.meter && !settings_.meter) meter_.reset();
  if (settings.noise_reduction && !settings_.noise_reduction) noise_reduction_.reset();
  if (settings.notch && !settings_.notch) notch_.reset();
  if (settings.agc && !settings_.agc) agc_.reset();
  agc_.set_speed(settings.agc_speed);
  settings_ = settings;
}

void ListeningChain::process(std::int16_t* samples, std::int32_t count, Mode mode) {
  if (!settings_.anything_on()) return;
  if (settings_.meter) meter_.process(samples, count);
  if (settings_.noise_reduction) noise_reduction_.process(samples, count);
  // The notch is skipped in CW modes, and its state stays untouched until it runs again.
  if (settings_.notch && !is_cw(mode)) notch_.process(samples, count);
  if (settings_.agc) agc_.process(samples, count);
  apply_volume(samples, count, settings_.volume_db);
}

}  // namespace zerbin

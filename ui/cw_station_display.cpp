/*
 * Keeps the frequency display showing, while switched on, the receiver's tune offset plus the
 * station offset that station_offset_hz derives from the mode and the CW filter edges, and stores
 * that switch in the user settings. The constructor chains the four sliders' change handlers and
 * the three mode buttons' clicks into refresh(). refresh() writes only while on. set_on() writes
 * once on every real change, so switching off puts the plain offset back.
 */
#include "ui/cw_station_display.h"

#include <QPushButton>
#include <limits>
#include <utility>

#include "platform/toolkit/track_bar.h"
#include "receiver/station_frequency.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {
constexpr const char* kCwStationKey = "station/cw_shows_station";
}  // namespace

bool cw_station_switched_on() {
  return read_flag(*open_user_settings(), kCwStationKey, false);
}

void remember_cw_station(bool on) { open_user_settings()->setValue(kCwStationKey, on); }

std::int64_t named_frequency_now(TForm1& form) {
  return named_frequency_hz(form.commands().status(), cw_station_switched_on());
}

CwStationDisplay::CwStationDisplay(TForm1& form) : QObject(&form), form_(form) {
  // After the window's own handlers: a slider's change event runs its
  // handler and then this; a button's click signal reaches the handler
  // first, connected earlier.
  for (TrackBar* bar : {form.tunebar_, form.SSBBAR_, form.CWMIDbar_, form.CWWIDBAR_}) {
    // The slider's existing handler is moved into the wrapper and runs first, so this write
    // replaces whatever text it wrote.
    bar->OnChange = [this, handler = std::move(bar->OnChange)] {
      if (handler) handler();
      refresh();
    };
  }
  for (QPushButton* button : {form.CWBTN, form.Button2, form.Button3}) {
    connect(button, &QPushButton::clicked, this, [this] { refresh(); });
  }
}

void CwStationDisplay::set_on(bool on) {
  if (on == on_) return;
  on_ = on;
  write();
}

void CwStationDisplay::refresh() {
  if (on_) write();
}

void CwStationDisplay::write() {
  const ReceiverStatus s = form_.commands().status();
  if (!s.started) return;  // start-up's own text stays
  // Summed in 64 bits so a large offset cannot overflow before the range check.
  const std::int64_t shown =
      std::int64_t{s.tune_offset} + (on_ ? station_offset_hz(s.mode, s.cw_low, s.cw_high) : 0);
  // A sum that does not fit the display's 32-bit argument leaves the display unchanged.
  if (shown < std::numeric_limits<std::int32_t>::min() ||
      shown > std::numeric_limits<std::int32_t>::max()) {
    return;
  }
  form_.SetQrgText(form_.receiver().frequency_shown(static_cast<std::int32_t>(shown)));
}

}  // namespace zerbin

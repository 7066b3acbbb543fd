#pragma once

// "In CW, show the station's frequency": while switched on (and remembered
// per user), the frequency display shows in CW the frequency of the
// station heard at the passband's centre (receiver/station_frequency.h)
// instead of the dial; outside CW, and with the switch off, it shows the
// dial as it always has. The rigctl server, the radio's coupling, typed
// frequencies and the recordings' names follow the same switch (the
// station's control sets them).
//
// The display is redrawn after whatever moves the dial, the mode or the
// pitch: the tuning and filter sliders (after their handlers), the mode
// buttons (after theirs), and a new LO (refresh(), called by who set it).

#include <QObject>
#include <cstdint>

namespace zerbin {

class TForm1;

// The remembered switch.
bool cw_station_switched_on();
void remember_cw_station(bool on);

// The frequency zerbin names now (Hz): the dial, or the station in CW when
// switched on.
std::int64_t named_frequency_now(TForm1& form);

class CwStationDisplay : public QObject {
 public:
  explicit CwStationDisplay(TForm1& form);

  void set_on(bool on);
  bool is_on() const { return on_; }

  // Writes the frequency display from the receiver's state (only while
  // switched on, or when just switched off: otherwise the handlers alone
  // write it).
  void refresh();

 private:
  void write();

  TForm1& form_;
  bool on_ = false;
};

}  // namespace zerbin

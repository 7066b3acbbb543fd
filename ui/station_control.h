#pragma once

// The station around the receiver, switched in the spectrum's context menu
// ("Radio") or on the command line: the link to a radio through Hamlib
// with the receiver following it (LO and/or tuning), and the rigctl server
// for WSJT-X, fldigi and loggers. What the user switches in the menu is
// remembered per user and comes back at the next start; the command line's
// choices hold for one run only. While no radio is set up and no server
// switched on, nothing of this shows or runs.
//
// Every change of the receiver goes through its command interface.

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "receiver/amateur_bands.h"
#include "receiver/listen_address.h"
#include "receiver/radio_coupling.h"
#include "receiver/radio_link.h"

class QAction;
class QLabel;
class QMenu;

namespace zerbin {

class CwStationDisplay;
class ReceiverCommands;
class RigctlServer;
class TForm1;

// What the command line asks for (--rigctl-server, --rig, --rig-port,
// --rig-speed); unset: what the user switched on in the menu last time.
struct StationOptions {
  std::optional<ListenAddress> rigctl_server;
  std::optional<RadioSettings> radio;
};

inline constexpr std::uint16_t kRigctlDefaultPort = 4532;

class StationControl : public QObject {
 public:
  StationControl(TForm1& form, ReceiverCommands& commands);
  ~StationControl() override;

  // Starts what the options or the remembered choices ask for. Empty, or
  // the problems for the user (the receiver runs on without them).
  std::string start(const StationOptions& options);

  // The menu's switches. `remember`: keep the choice for the next start.
  std::string set_rigctl_server(bool on, const ListenAddress& where, bool remember);
  // Empty, or why not (nothing changes then).
  std::string connect_radio(const RadioSettings& settings, bool remember);
  void disconnect_radio(bool remember);
  void set_coupling(const CouplingOptions& options, bool remember);
  // A band of the Bands menu: where the user was in the band being left
  // is remembered (frequency and mode), and the chosen band comes back as
  // it was left (a first visit at the band's usual place). Inside the
  // receiver's band it tunes there; else the radio moves. False (and
  // nothing changes) where neither can be.
  bool go_to_band(const AmateurBand& band);
  // "In CW, show the station's frequency" (remembered): the display, the
  // rigctl server, the radio's coupling, typed frequencies, memories and
  // recordings' names all take the station's frequency in CW
  // (receiver/station_frequency.h).
  void set_cw_station(bool on);
  bool cw_station() const { return coupling_options_.cw_station; }

  RigctlServer& server() { return *server_; }
  RadioLink* radio() { return link_.get(); }
  const CouplingOptions& coupling() const { return coupling_options_; }
  // What the window shows of the radio (hidden while none is set up).
  QLabel* radio_status() const { return status_; }
  QMenu* menu() const { return menu_; }

 private:
  void build_menu();
  void forget_radio();
  bool is_own_server(const RadioSettings& settings) const;
  void radio_changed(const RadioState& state);
  void ask_radio_settings();
  void ask_lo_offset();
  void show_status(const QString& text);
  void sync_actions();

  TForm1& form_;
  ReceiverCommands& commands_;
  std::unique_ptr<RigctlServer> server_;
  ListenAddress server_address_;
  CouplingOptions coupling_options_;
  // The coupling after the link, so it goes first: it holds the link as
  // the tuner it drives.
  std::unique_ptr<RadioLink> link_;
  std::unique_ptr<RadioCoupling> coupling_;
  QLabel* status_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* connect_ = nullptr;
  QAction* disconnect_ = nullptr;
  QAction* lo_follows_ = nullptr;
  QAction* tuning_follows_ = nullptr;
  QAction* offset_ = nullptr;
  QAction* server_switch_ = nullptr;
  QAction* cw_station_ = nullptr;
  CwStationDisplay* cw_display_ = nullptr;
};

}  // namespace zerbin

/*
 * Connects the window to a radio through a link and a coupling, runs the rigctl server, and keeps
 * the Radio submenu and a status label over the spectrum in step with them. The constructor reads
 * the remembered coupling options and builds the menu; start then opens the server and the radio
 * from the command line's options or, where those are unset, from the remembered choices. A
 * connected radio is a link owned here plus a coupling that the server and the tuning input both
 * use as their front end; forget_radio detaches both before destroying them. The setters and
 * radio_changed end in sync_actions, which rewrites the menu's checks and texts from the current
 * state.
 */
#include "ui/station_control.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

#include "platform/numtext/numtext.h"
#include "platform/toolkit/image_control.h"
#include "receiver/receiver_commands.h"
#include "receiver/rigctl_protocol.h"
#include "receiver/rigctl_server.h"
#include "ui/cw_station_display.h"
#include "ui/device_menu.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/tuning_input.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {

// The user's remembered choices.
constexpr const char* kRadioOnKey = "radio/on";
constexpr const char* kRadioModelKey = "radio/model";
constexpr const char* kRadioPortKey = "radio/port";
constexpr const char* kRadioSpeedKey = "radio/speed";
// The three coupling keys are read in the constructor with defaults: LO follows on, offset 0 Hz,
// tuning follows off.
constexpr const char* kLoFollowsKey = "radio/lo_follows";
constexpr const char* kLoOffsetKey = "radio/lo_offset";
constexpr const char* kTuningFollowsKey = "radio/tuning_follows";
constexpr const char* kRigctlOnKey = "rigctl/on";
constexpr const char* kRigctlAddressKey = "rigctl/address";

// Where the user last was in a band: "bands/20m/frequency", ".../mode".
QString band_key(const AmateurBand& band, const char* what) {
  // Spaces are removed from the band's name so each band's key is a single path segment.
  return QStringLiteral("bands/") + QString::fromUtf8(band.name.data(), band.name.size()).remove(' ') +
         "/" + what;
}

QString address_text(const ListenAddress& a) {
  return QString::fromStdString(a.address) + ":" + QString::number(a.port);
}

}  // namespace

StationControl::StationControl(TForm1& form, ReceiverCommands& commands)
    : QObject(&form),
      form_(form),
      commands_(commands),
      server_(std::make_unique<RigctlServer>(commands)) {
  // Only the port is set here; server_address_ is replaced later only by a successful listen.
  server_address_.port = kRigctlDefaultPort;
  // The status label is a child of the spectrum picture, at its top-left corner, hidden until the
  // radio reports something.
  status_ = new QLabel(form_.spektrum_);
  status_->setAutoFillBackground(true);
  status_->setMargin(2);
  status_->move(4, 4);
  status_->hide();

  const auto settings = open_user_settings();
  coupling_options_.lo_follows = settings->value(kLoFollowsKey, true).toBool();
  coupling_options_.lo_offset_hz = settings->value(kLoOffsetKey, 0).toInt();
  coupling_options_.tuning_follows = settings->value(kTuningFollowsKey, false).toBool();
  cw_display_ = new CwStationDisplay(form_);
  build_menu();
  // Runs after build_menu because set_cw_station updates the menu's actions and the display, which
  // both exist only by now.
  if (cw_station_switched_on()) set_cw_station(true);
}

void StationControl::set_cw_station(bool on) {
  // Remembered first, then handed to the coupling (only while a radio is connected), the server
  // and the display, and the menu's check is updated last.
  remember_cw_station(on);
  coupling_options_.cw_station = on;
  if (coupling_) coupling_->set_options(coupling_options_);
  server_->set_cw_station(on);
  cw_display_->set_on(on);
  sync_actions();
}

StationControl::~StationControl() { forget_radio(); }

void StationControl::forget_radio() {
  // The front ends are cleared first so that neither the server nor the tuning input keeps a
  // pointer to the coupling being destroyed; the coupling then goes before the link it drives.
  server_->set_front_end(nullptr);
  form_.tuningInput().set_front_end(nullptr);
  coupling_.reset();
  link_.reset();
}

std::string StationControl::start(const StationOptions& options) {
  const auto settings = open_user_settings();
  std::string problems;
  // The command line wins; the remembered switch is looked at only without --rigctl-server, and a
  // remembered address that is empty or fails to parse falls back to server_address_, the default
  // port.
  std::optional<ListenAddress> where = options.rigctl_server;
  if (!where && settings->value(kRigctlOnKey, false).toBool()) {
    ListenAddress remembered;
    std::string error;
    const std::string text = settings->value(kRigctlAddressKey).toString().toStdString();
    where = text.empty() || !parse_listen_address(text, remembered, error) ? server_address_
                                                                           : remembered;
  }
  // remember is false, so a choice from the command line never overwrites the user's settings.
  if (where) problems = set_rigctl_server(true, *where, false);

  std::optional<RadioSettings> radio = options.radio;
  // Missing keys give model 0, an empty port and speed 0.
  if (!radio && settings->value(kRadioOnKey, false).toBool()) {
    radio = RadioSettings{settings->value(kRadioModelKey, 0).toInt(),
                          settings->value(kRadioPortKey).toString().toStdString(),
                          settings->value(kRadioSpeedKey, 0).toInt()};
  }
  if (radio) {
    const std::string problem = connect_radio(*radio, false);
    // A failing server does not stop the radio from being tried; two problems "A" and "B" come
    // back as "A\nB".
    if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + problem;
  }
  return problems;
}

std::string StationControl::set_rigctl_server(bool on, const ListenAddress& where,
                                              bool remember) {
  std::string problem;
  if (on) {
    problem = server_->listen(where.address, where.port);
    // A failed listen keeps the old address, so the menu still shows the last one that worked.
    if (problem.empty()) server_address_ = where;
  } else {
    server_->close();
  }
  // Only successful changes are remembered; switching off is remembered together with the last
  // good address.
  if (remember && problem.empty()) {
    const auto settings = open_user_settings();
    settings->setValue(kRigctlOnKey, on);
    settings->setValue(kRigctlAddressKey, address_text(server_address_));
  }
  sync_actions();
  return problem;
}

bool StationControl::is_own_server(const RadioSettings& settings) const {
  // Only model 2, rigctld over the network, can point at this server, and only while it listens.
  if (settings.model != 2 || !server_->is_listening()) return false;
  // Hamlib's own default for model 2.
  const std::string where = settings.port.empty() ? "localhost:4532" : settings.port;
  // The port is what follows the last colon, so "[::1]:4532" splits into host "[::1]" and port
  // "4532"; port text that differs from the server's port as a number, such as "04532", counts as
  // another radio.
  const std::size_t colon = where.rfind(':');
  if (colon == std::string::npos || where.substr(colon + 1) != std::to_string(server_->port())) {
    return false;
  }
  const std::string host = where.substr(0, colon);
  // The host must be a loopback name or exactly the address the server was given; any other host
  // text counts as a different radio.
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host == "::1" ||
         host == server_address_.address;
}

std::string StationControl::connect_radio(const RadioSettings& settings, bool remember) {
  // Following itself, the receiver would chase its own frequency.
  if (is_own_server(settings)) {
    return "the radio at " + (settings.port.empty() ? "localhost:4532" : settings.port) +
           " is zerbin's own rigctl server";
  }
  // The old link and coupling are dropped before the new ones are made, so at most one radio is
  // followed.
  forget_radio();
  link_ = std::make_unique<RadioLink>(settings,
                                      [this](const RadioState& state) { radio_changed(state); });
  // The coupling takes the link as the tuner it drives, so the link must outlive it, which the
  // members' declaration order gives.
  coupling_ = std::make_unique<RadioCoupling>(commands_, *link_);
  coupling_->set_options(coupling_options_);
  server_->set_front_end(coupling_.get());
  form_.tuningInput().set_front_end(coupling_.get());
  if (remember) {
    const auto stored = open_user_settings();
    stored->setValue(kRadioOnKey, true);
    stored->setValue(kRadioModelKey, settings.model);
    stored->setValue(kRadioPortKey, QString::fromStdString(settings.port));
    stored->setValue(kRadioSpeedKey, settings.speed);
  }
  // Shows the link's current state at once, for example connecting, instead of waiting for its
  // first report.
  radio_changed(link_->state());
  // Empty means the link was set up; whether the radio answers shows later in the status label.
  return {};
}

void StationControl::disconnect_radio(bool remember) {
  forget_radio();
  if (remember) open_user_settings()->setValue(kRadioOnKey, false);
  status_->hide();
  sync_actions();
}

void StationControl::set_coupling(const CouplingOptions& options, bool remember) {
  const bool cw_station = coupling_options_.cw_station;  // a switch of its own
  coupling_options_ = options;
  coupling_options_.cw_station = cw_station;
  // Without a radio the options are only stored here and take effect at the next connect_radio.
  if (coupling_) {
    coupling_->set_options(coupling_options_);
    // Applied at once, from what the radio last said.
    if (link_->state().connected) coupling_->radio_reading(link_->state().hz, link_->state().mode);
  }
  // cw_station is never written here; set_cw_station stores it under its own key.
  if (remember) {
    const auto settings = open_user_settings();
    settings->setValue(kLoFollowsKey, options.lo_follows);
    settings->setValue(kLoOffsetKey, options.lo_offset_hz);
    settings->setValue(kTuningFollowsKey, options.tuning_follows);
  }
  sync_actions();
}

bool StationControl::go_to_band(const AmateurBand& band) {
  const auto settings = open_user_settings();
  // The status is read before tuning so that the band being left is still known after the move.
  const ReceiverStatus now = commands_.status();
  // On a first visit there is no stored frequency, so band.start_hz is used; a missing or unknown
  // mode name gives nullopt, and band.start_mode is used later.
  const std::int64_t hz = settings->value(band_key(band, "frequency"), 
                                          static_cast<qlonglong>(band.start_hz)).toLongLong();
  const std::optional<Mode> mode = mode_from_name(
      settings->value(band_key(band, "mode")).toString().toStdString());
  // The receiver tries first, within the band the LO gives; only if it refuses does a connected
  // coupling try to move the radio, so when both could, the radio is not moved.
  if (!commands_.tune_frequency(hz) && !(coupling_ && coupling_->drive_to(hz))) {
    show_device_problem(
        &form_, "The " + std::string(band.name) + " band is outside the band the LO gives, and "
                "no radio that follows is connected to move it.");
    return false;
  }
  // The old place is stored only after the move succeeded and only when the old frequency lay
  // inside an amateur band, so returning to that band restores its frequency and mode.
  if (const AmateurBand* left = amateur_band_of(now.frequency_hz()); left != nullptr) {
    settings->setValue(band_key(*left, "frequency"), static_cast<qlonglong>(now.frequency_hz()));
    settings->setValue(band_key(*left, "mode"),
                       QString::fromUtf8(mode_name(now.mode).data(), mode_name(now.mode).size()));
  }
  // The mode is set after tuning, to the remembered one when there is one.
  commands_.set_mode(mode.value_or(band.start_mode));
  return true;
}

void StationControl::radio_changed(const RadioState& state) {
  if (state.connected) {
    // Each reading is handed to the coupling so the receiver can follow the radio by the current
    // options.
    if (coupling_) coupling_->radio_reading(state.hz, state.mode);
    cw_display_->refresh();  // after a new LO
    // Hz are divided by 1000 to show kHz with the user's decimal separator; the mode name is added
    // only when the radio reports one.
    QString text = QStringLiteral("Radio: ") +
                   QString::fromStdString(
                       frequency_text(static_cast<double>(state.hz) / 1000.0, decimal_separator())) +
                   " kHz";
    if (state.mode) text += " " + QString::fromStdString(std::string(hamlib_mode_name(*state.mode)));
    show_status(text);
  } else if (state.problem == kRadioConnecting) {
    show_status(QStringLiteral("Radio: connecting"));
  } else {
    show_status(QStringLiteral("Radio lost: ") + QString::fromStdString(state.problem) +
                " (trying again)");
  }
  sync_actions();
}

void StationControl::show_status(const QString& text) {
  status_->setText(text);
  // adjustSize fits the label to the new text, and raise keeps it above the picture's other
  // children.
  status_->adjustSize();
  status_->show();
  status_->raise();
}

void StationControl::build_menu() {
  // "Radio" is not in the spectrum menu's switch list, so its checkable items close the menu like
  // any other item.
  menu_ = form_.spectrumMenu().submenu(QStringLiteral("Radio"));
  connect_ = menu_->addAction(QStringLiteral("Connect to a radio..."));
  connect(connect_, &QAction::triggered, this, [this] { ask_radio_settings(); });
  disconnect_ = menu_->addAction(QStringLiteral("Disconnect the radio"));
  connect(disconnect_, &QAction::triggered, this, [this] { disconnect_radio(true); });
  QMenu* bands = menu_->addMenu(QStringLiteral("Bands"));
  for (const AmateurBand& band : kAmateurBands) {
    QAction* action = bands->addAction(QString::fromUtf8(band.name.data(), band.name.size()));
    // band is a reference into kAmateurBands itself, not to a loop copy, so each lambda keeps its
    // own band.
    connect(action, &QAction::triggered, this, [this, &band] { go_to_band(band); });
  }
  menu_->addSeparator();
  lo_follows_ = menu_->addAction(QStringLiteral("LO follows the radio"));
  lo_follows_->setCheckable(true);
  // The toggle edits a copy so that set_coupling receives the whole new option set and remembers
  // it.
  connect(lo_follows_, &QAction::triggered, this, [this](bool on) {
    CouplingOptions o = coupling_options_;
    o.lo_follows = on;
    set_coupling(o, true);
  });
  // Left empty here; sync_actions writes the current offset into the text.
  offset_ = menu_->addAction(QString());
  connect(offset_, &QAction::triggered, this, [this] { ask_lo_offset(); });
  tuning_follows_ = menu_->addAction(QStringLiteral("Tuning follows the radio"));
  tuning_follows_->setCheckable(true);
  connect(tuning_follows_, &QAction::triggered, this, [this](bool on) {
    CouplingOptions o = coupling_options_;
    o.tuning_follows = on;
    set_coupling(o, true);
  });
  cw_station_ = menu_->addAction(QStringLiteral("In CW, show the station's frequency"));
  cw_station_->setCheckable(true);
  connect(cw_station_, &QAction::triggered, this, [this](bool on) { set_cw_station(on); });
  menu_->addSeparator();
  server_switch_ = menu_->addAction(QString());
  server_switch_->setCheckable(true);
  // If listening fails, sync_actions inside set_rigctl_server sets the check back from
  // is_listening, so the switch shows the real state.
  connect(server_switch_, &QAction::triggered, this, [this](bool on) {
    const std::string problem = set_rigctl_server(on, server_address_, true);
    if (!problem.empty()) show_device_problem(&form_, problem);
  });
  sync_actions();
}

void StationControl::sync_actions() {
  // Everything is read back from the state, not from the clicked action, so a refused change shows
  // as it really is.
  disconnect_->setEnabled(link_ != nullptr);
  lo_follows_->setChecked(coupling_options_.lo_follows);
  tuning_follows_->setChecked(coupling_options_.tuning_follows);
  offset_->setText(QStringLiteral("LO offset from the radio: %1 Hz...")
                       .arg(coupling_options_.lo_offset_hz));
  cw_station_->setChecked(coupling_options_.cw_station);
  server_switch_->setChecked(server_->is_listening());
  server_switch_->setText(QStringLiteral("rigctl server on ") + address_text(server_address_));
}

void StationControl::ask_lo_offset() {
  bool ok = false;
  // The offset may be from -1,000,000,000 to 1,000,000,000 Hz in steps of 1; with the radio at
  // 7,000,000 Hz an offset of 100,000 gives an LO of 7,100,000 Hz.
  const int hz = QInputDialog::getInt(
      &form_, kProgramName, QStringLiteral("LO = radio frequency + offset (Hz):"),
      coupling_options_.lo_offset_hz, -1000000000, 1000000000, 1, &ok);
  // Cancel leaves the options and the settings untouched.
  if (!ok) return;
  CouplingOptions o = coupling_options_;
  o.lo_offset_hz = hz;
  set_coupling(o, true);
}

void StationControl::ask_radio_settings() {
  const auto settings = open_user_settings();
  QDialog dialog(&form_);
  dialog.setWindowTitle(QStringLiteral("Radio"));
  auto* form = new QFormLayout(&dialog);
  auto* model = new QSpinBox(&dialog);
  model->setRange(1, 999999);
  // On first use the dialog offers model 2 and localhost:4532, the place that is_own_server also
  // takes for an empty port.
  model->setValue(settings->value(kRadioModelKey, 2).toInt());
  auto* model_name = new QLabel(&dialog);
  // The name follows every change of the spin box; an empty name shows "(no such model)", yet the
  // number can still be accepted.
  auto show_name = [model_name](int m) {
    const std::string name = radio_model_name(m);
    model_name->setText(name.empty() ? QStringLiteral("(no such model)")
                                     : QString::fromStdString(name));
  };
  show_name(model->value());
  connect(model, &QSpinBox::valueChanged, model_name, show_name);
  auto* port = new QLineEdit(settings->value(kRadioPortKey, "localhost:4532").toString(), &dialog);
  port->setPlaceholderText(QStringLiteral("/dev/ttyUSB0, or HOST:PORT of rigctld"));
  auto* speed = new QComboBox(&dialog);
  // Item data 0 stands for the model's own speed, matching the 0 that start reads for a missing
  // speed.
  speed->addItem(QStringLiteral("the model's own"), 0);
  for (int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
    speed->addItem(QString::number(baud), baud);
  }
  // findData gives -1 for a stored speed that is not in the list, and max turns that into the
  // model's own speed.
  speed->setCurrentIndex(std::max(0, speed->findData(settings->value(kRadioSpeedKey, 0))));
  form->addRow(QStringLiteral("Hamlib model (2: rigctld):"), model);
  form->addRow(QString(), model_name);
  form->addRow(QStringLiteral("Port:"), port);
  form->addRow(QStringLiteral("Serial speed:"), speed);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string problem = connect_radio(
      {model->value(), port->text().trimmed().toStdString(), speed->currentData().toInt()}, true);
  if (!problem.empty()) show_device_problem(&form_, problem);
}

}  // namespace zerbin

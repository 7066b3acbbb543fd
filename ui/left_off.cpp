/*
 * Remembers where the user was when the window closes and brings it back at the next start. The
 * constructor reads the switch from user settings, adds a checkable action to the Memories submenu
 * and watches the window so that its Close event runs save. save writes the frequency, the mode
 * and the three filter sliders, plus the LO only when it differs from the one seen at
 * construction. restore replays them through ReceiverCommands in a fixed order: sliders, mode, LO,
 * frequency. When a linked radio does not take the frequency at once, a timer keeps asking it
 * through drive_radio.
 */
#include "ui/left_off.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

#include "platform/toolkit/track_bar.h"
#include "receiver/front_end.h"
#include "receiver/receiver_commands.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/tuning_input.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {

constexpr const char* kOnKey = "left_off/on";
constexpr const char* kHzKey = "left_off/frequency_hz";
constexpr const char* kModeKey = "left_off/mode";
constexpr const char* kSsbKey = "left_off/ssb_high";
constexpr const char* kCwCentreKey = "left_off/cw_centre";
constexpr const char* kCwWidthKey = "left_off/cw_width";
constexpr const char* kLoKey = "left_off/lo_khz";  // only when a radio had set it

constexpr double kSliderLimit = 1e6;  // no slider reaches further

}  // namespace

LeftOff::LeftOff(TForm1& form, ReceiverCommands& commands)
    : QObject(&form),
      form_(form),
      commands_(commands),
      start_lo_khz_(commands.status().lo_khz) {
  on_ = read_flag(*open_user_settings(), kOnKey, false);
  action_ = form_.spectrumMenu().submenu(QStringLiteral("Memories"))
                ->addAction(QStringLiteral("Start where I left off"));
  action_->setCheckable(true);
  action_->setChecked(on_);
  connect(action_, &QAction::triggered, this, [this](bool on) { set_on(on); });
  // The window's events pass through eventFilter, which is how a Close reaches save.
  form_.installEventFilter(this);
  // 200 ms between tries; with the 50 tries restore sets, the radio is asked for about 10 s.
  retry_.setInterval(200);
  connect(&retry_, &QTimer::timeout, this, [this] { drive_radio(); });
}

void LeftOff::drive_radio() {
  FrontEnd* radio = form_.tuningInput().front_end();
  // Stops when no radio is linked any more, when drive_to succeeds, or when the count runs out.
  // The decrement only runs after a failed drive_to, so 50 tries mean 50 refusals.
  if (radio == nullptr || radio->drive_to(drive_hz_) || --tries_left_ <= 0) retry_.stop();
}

void LeftOff::set_on(bool on) {
  on_ = on;
  action_->setChecked(on);
  open_user_settings()->setValue(kOnKey, on);
}

bool LeftOff::eventFilter(QObject* watched, QEvent* event) {
  // Always returns false, so the Close still reaches the window after saving.
  if (watched == &form_ && event->type() == QEvent::Close && on_) save();
  return false;
}

void LeftOff::save() {
  const ReceiverStatus now = commands_.status();
  // Not started: nothing is written, so the values kept from an earlier session stay as they were.
  if (!now.started) return;  // nothing worth coming back to
  const auto settings = open_user_settings();
  settings->setValue(kHzKey, QString::number(now.frequency_hz()));
  settings->setValue(kModeKey, QString::fromUtf8(mode_name(now.mode).data(),
                                                 mode_name(now.mode).size()));
  settings->setValue(kSsbKey, form_.SSBBAR_->Position());
  settings->setValue(kCwCentreKey, form_.CWMIDbar_->Position());
  settings->setValue(kCwWidthKey, form_.CWWIDBAR_->Position());
  // An LO equal to the start one came from zerbin.ini, so the key is removed; restore then leaves
  // the LO alone.
  if (now.lo_khz != start_lo_khz_) {
    settings->setValue(kLoKey, now.lo_khz);
  } else {
    settings->remove(kLoKey);
  }
}

void LeftOff::restore() {
  if (!on_ || !commands_.status().started) return;
  const auto settings = open_user_settings();
  // Without a stored frequency nothing is restored, not even the sliders.
  if (!settings->contains(kHzKey)) return;
  // The filter sliders first: moving one selects SSB or CW, and the mode
  // comes after. Each moves only where it does not stand already.
  if (settings->contains(kSsbKey)) {
    // read_number gets the slider's current position and ±kSliderLimit besides the key.
    commands_.set_ssb_high(static_cast<std::int32_t>(
        read_number(*settings, kSsbKey, form_.SSBBAR_->Position(), -kSliderLimit, kSliderLimit)));
  }
  if (settings->contains(kCwWidthKey)) {
    commands_.set_cw_width(static_cast<std::int32_t>(read_number(
        *settings, kCwWidthKey, form_.CWWIDBAR_->Position(), -kSliderLimit, kSliderLimit)));
  }
  if (settings->contains(kCwCentreKey)) {
    commands_.set_cw_centre(static_cast<std::int32_t>(read_number(
        *settings, kCwCentreKey, form_.CWMIDbar_->Position(), -kSliderLimit, kSliderLimit)));
  }
  const QStringList modes = {"usb", "lsb", "cwu", "cwl", "am", "sam", "samu", "saml", "nfm"};
  // read_choice is given the accepted names and "lsb" as the fallback.
  const QString mode = read_choice(*settings, kModeKey, modes, QStringLiteral("lsb"));
  if (const auto m = mode_from_name(mode.toStdString())) commands_.set_mode(*m);

  FrontEnd* radio = form_.tuningInput().front_end();
  // The stored LO is applied only while a radio is linked; zero or unreadable values are not set.
  if (radio != nullptr && settings->contains(kLoKey)) {
    const double lo = read_number(*settings, kLoKey, 0, 0, 2147483647.0);
    if (lo > 0) commands_.set_lo_khz(static_cast<std::int32_t>(lo));
  }
  const auto hz = static_cast<std::int64_t>(read_number(*settings, kHzKey, 0, 0, 1e12));
  // A zero or unreadable frequency ends the restore after mode and LO.
  if (hz <= 0) return;
  const bool tuned = commands_.tune_frequency(hz);
  // A linked radio goes back there too (it moves the band when the
  // frequency lies outside the band the LO gives now).
  if (radio != nullptr && (settings->contains(kLoKey) || !tuned) && !radio->drive_to(hz)) {
    drive_hz_ = hz;
    tries_left_ = 50;  // 10 s
    retry_.start();
  }
}

}  // namespace zerbin

/*
 * Builds the Modes submenu: a stored on/off switch, five carrier-mode items each with a window
 * shortcut, and two AM and two FM width choices. All but the switch are hidden or disabled while
 * off. Items and keys change the mode through the command interface's set_mode. press() selects
 * the carrier on the receiver with the stored widths. show_mode() re-marks and greys the items
 * from the receiver state. It runs after menu changes, before the menu opens, and after clicks on
 * the three mode buttons. Switching off during a carrier mode moves to SSB on that mode's
 * sideband.
 */
#include "ui/extra_modes.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QPushButton>

#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"
#include "ui/view_extras.h"

namespace zerbin {

namespace {

constexpr const char* kSwitchKey = "modes/extra";
constexpr const char* kAmWidthKey = "modes/am_width";
constexpr const char* kFmWidthKey = "modes/fm_width";

// Narrow first: nearest() and the menu order rely on index 0 being the narrower width.
constexpr std::array<std::int32_t, 2> kAmWidths = {kAmNarrowHz, kAmWideHz};
constexpr std::array<std::int32_t, 2> kFmWidths = {kFmNarrowHz, kFmWideHz};

const char* caption_of(Mode mode) {
  switch (mode) {
    case Mode::am: return "AM";
    case Mode::sam: return "SAM, both sidebands";
    case Mode::sam_upper: return "SAM, upper sideband";
    case Mode::sam_lower: return "SAM, lower sideband";
    case Mode::nfm: return "FM (narrow)";
    // Reached only by modes outside kModes, which get no item.
    default: return "";
  }
}

// The offered width nearest to `hz` (the lower one on a tie).
std::int32_t nearest(const std::array<std::int32_t, 2>& offered, std::int32_t hz) {
  // The split is at the integer midpoint. With widths of 6000 and 9000 Hz, for example, the
  // midpoint is 7500, so 7000 snaps to 6000 and 8000 to 9000.
  return hz < (offered[0] + offered[1]) / 2 ? offered[0] : offered[1];
}

QStringList width_choices(const std::array<std::int32_t, 2>& offered) {
  return {QString::number(offered[0]), QString::number(offered[1])};
}

// The mode's key, beside U, L and C of USB, LSB and CW.
QKeySequence key_of(Mode mode) {
  switch (mode) {
    case Mode::am: return QKeySequence(Qt::Key_A);
    case Mode::sam: return QKeySequence(Qt::Key_S);
    case Mode::sam_upper: return QKeySequence(Qt::SHIFT | Qt::Key_U);
    case Mode::sam_lower: return QKeySequence(Qt::SHIFT | Qt::Key_L);
    // Narrow FM is the only kModes entry left for this branch.
    default: return QKeySequence(Qt::Key_F);
  }
}

}  // namespace

ExtraModes::ExtraModes(TForm1& form) : QObject(&form), form_(form) {
  menu_ = form_.spectrumMenu().submenu("Modes");
  const auto settings = open_user_settings();
  on_ = read_flag(*settings, kSwitchKey, false);
  // The two offered widths are passed as the choices, with the narrow one as the fallback.
  widths_.am_hz = read_choice(*settings, kAmWidthKey, width_choices(kAmWidths),
                              QString::number(kAmNarrowHz)).toInt();
  widths_.fm_hz = read_choice(*settings, kFmWidthKey, width_choices(kFmWidths),
                              QString::number(kFmNarrowHz)).toInt();

  switch_ = add_item("Extra modes (AM, SAM, FM)");
  // Checked before the toggled connection exists, so starting up does not run set_on().
  switch_->setChecked(on_);
  connect(switch_, &QAction::toggled, this, [this](bool checked) { set_on(checked); });

  separators_[0] = menu_->addSeparator();
  for (std::size_t k = 0; k < kModes.size(); ++k) {
    const Mode mode = kModes[k];
    modes_[k] = add_item(caption_of(mode));
    // Through the command interface, as every mode change from outside the
    // three buttons.
    connect(modes_[k], &QAction::triggered, this, [this, mode] {
      form_.commands().set_mode(mode);
      show_mode();
    });
    // Owned by the window and active anywhere in it, not only while the menu is open.
    keys_[k] = new QShortcut(key_of(mode), &form_);
    keys_[k]->setContext(Qt::WindowShortcut);
    connect(keys_[k], &QShortcut::activated, this, [this, mode] {
      form_.commands().set_mode(mode);
      show_mode();
    });
  }
  separators_[1] = menu_->addSeparator();
  for (std::size_t k = 0; k < kAmWidths.size(); ++k) {
    const std::int32_t hz = kAmWidths[k];
    am_widths_[k] = add_item(QStringLiteral("AM filter %1 kHz").arg(hz / 1000));
    connect(am_widths_[k], &QAction::triggered, this, [this, hz] { set_am_width(hz); });
  }
  for (std::size_t k = 0; k < kFmWidths.size(); ++k) {
    const std::int32_t hz = kFmWidths[k];
    // Divided as a double so a fractional channel width keeps its decimal.
    fm_widths_[k] = add_item(QStringLiteral("FM channel %1 kHz").arg(hz / 1000.0));
    connect(fm_widths_[k], &QAction::triggered, this, [this, hz] { set_fm_width(hz); });
  }

  // The marks follow every mode change, however it came.
  connect(menu_, &QMenu::aboutToShow, this, [this] { show_mode(); });
  for (QPushButton* button : {form_.CWBTN, form_.Button2, form_.Button3}) {
    connect(button, &QPushButton::clicked, this, [this] { show_mode(); });
  }
  // Sets the initial visibility and marks from the stored switch.
  apply();
}

QAction* ExtraModes::add_item(const QString& caption) {
  QAction* action = menu_->addAction(with_free_accelerator(caption, *menu_));
  action->setCheckable(true);
  return action;
}

QAction* ExtraModes::mode_action(Mode mode) const {
  for (std::size_t k = 0; k < kModes.size(); ++k) {
    if (kModes[k] == mode) return modes_[k];
  }
  // Modes outside kModes have no item.
  return nullptr;
}

void ExtraModes::set_on(bool on) {
  if (switch_->isChecked() != on) {
    // This routes direct calls and menu toggles through the same path, so both reach the code
    // below only once, with the box already matching.
    switch_->setChecked(on);  // comes back here through toggled
    return;
  }
  if (on_ == on) return;
  on_ = on;
  open_user_settings()->setValue(kSwitchKey, on);
  const Mode mode = form_.receiver().state.mode;
  // Done before apply() hides the items, so the receiver never stays in a mode the menu no longer
  // offers.
  if (!on && is_carrier_mode(mode)) form_.commands().set_mode(ssb_on_sideband_of(mode));
  apply();
}

bool ExtraModes::press(Mode mode) {
  if (!on_ || !is_carrier_mode(mode)) return false;
  // A refused selection returns before the view or the marks change.
  if (!form_.receiver().select_carrier(mode, widths_)) return false;
  form_.viewExtras().mode_changed();
  show_mode();
  return true;
}

void ExtraModes::set_am_width(std::int32_t hz) {
  widths_.am_hz = nearest(kAmWidths, hz);
  open_user_settings()->setValue(kAmWidthKey, widths_.am_hz);
  const Mode mode = form_.receiver().state.mode;
  // The AM width applies to AM and both SAM variants, so the running filter follows at once. FM
  // keeps its own width.
  if (on_ && is_carrier_mode(mode) && mode != Mode::nfm) press(mode);
  show_mode();
}

void ExtraModes::set_fm_width(std::int32_t hz) {
  widths_.fm_hz = nearest(kFmWidths, hz);
  open_user_settings()->setValue(kFmWidthKey, widths_.fm_hz);
  if (on_ && form_.receiver().state.mode == Mode::nfm) press(Mode::nfm);
  show_mode();
}

void ExtraModes::apply() {
  for (QAction* a : separators_) a->setVisible(on_);
  for (QAction* a : modes_) a->setVisible(on_);
  // The shortcuts are disabled rather than deleted, so switching on again brings them back.
  for (QShortcut* k : keys_) k->setEnabled(on_);
  for (QAction* a : am_widths_) a->setVisible(on_);
  for (QAction* a : fm_widths_) a->setVisible(on_);
  show_mode();
}

void ExtraModes::show_mode() {
  const ReceiverState& state = form_.receiver().state;
  for (std::size_t k = 0; k < kModes.size(); ++k) {
    modes_[k]->setChecked(kModes[k] == state.mode);
    // A mode the band's sample rate cannot hold (FM below 16000 Hz) is
    // greyed out rather than offered and silently refused.
    const bool runs = plan_carrier_channel(*carrier_detector_of(kModes[k]),
                                           channel_width_of(kModes[k], widths_),
                                           state.sample_rate)
                          .input_rate != 0;
    modes_[k]->setEnabled(runs);
  }
  for (std::size_t k = 0; k < kAmWidths.size(); ++k) {
    am_widths_[k]->setChecked(kAmWidths[k] == widths_.am_hz);
  }
  for (std::size_t k = 0; k < kFmWidths.size(); ++k) {
    fm_widths_[k]->setChecked(kFmWidths[k] == widths_.fm_hz);
  }
}

}  // namespace zerbin

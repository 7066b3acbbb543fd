#pragma once

// The extra modes (AM, synchronous AM on both or one sideband, narrow FM)
// in the window: off until the user switches them on in the spectrum's
// context menu ("Modes"), and remembered per user. While they are off the
// menu offers only the switch, and the window, its three mode buttons and
// every output are as they always were. Switched on, the menu lists the
// modes and the channel widths (AM 6 or 9 kHz, FM 12.5 or 25 kHz channel).
//
// A mode picked in the menu goes through the window's command interface,
// as a mode from the keys or the rigctl server does: the interface presses
// this "button" (press()), which selects the carrier's detector. The three
// mode buttons leave an extra mode as they leave any mode. Switching the
// extra modes off while one is in use returns to LSB, the mode every run
// starts in. While switched on, each mode has a key as USB, LSB and CW
// have theirs (U, L, C): A (AM), S (SAM), Shift+U and Shift+L (SAM on the
// upper or lower sideband), F (FM); switched off, those keys do nothing.

#include <QObject>
#include <array>

#include "receiver/carrier_modes.h"
#include "receiver/mode.h"

class QAction;
class QMenu;
class QShortcut;

namespace zerbin {

class TForm1;

class ExtraModes : public QObject {
 public:
  // The modes offered, in the menu's order.
  static constexpr std::array<Mode, 5> kModes = {Mode::am, Mode::sam, Mode::sam_upper,
                                                 Mode::sam_lower, Mode::nfm};

  explicit ExtraModes(TForm1& form);

  // Switches the extra modes on or off, as the menu's switch does, and
  // remembers it.
  void set_on(bool on);
  bool is_on() const { return on_; }

  // The extra mode's button: selects the mode with the widths picked.
  // False (nothing changes) while switched off, for a mode that is not an
  // extra one, or at a sample rate the mode cannot run at.
  bool press(Mode mode);

  // The channel widths, as their menu items pick them (snapped to the
  // offered ones); the mode in use follows at once. Remembered.
  void set_am_width(std::int32_t hz);
  void set_fm_width(std::int32_t hz);
  const CarrierWidths& widths() const { return widths_; }

  QAction* switch_action() const { return switch_; }
  QAction* mode_action(Mode mode) const;
  QMenu* menu() const { return menu_; }

  // The menu's marks follow the mode in use (after any mode change); a
  // mode the sample rate cannot run is greyed out.
  void show_mode();

 private:
  void apply();
  // A checkable item with a letter of its own.
  QAction* add_item(const QString& caption);

  TForm1& form_;
  QMenu* menu_ = nullptr;
  QAction* switch_ = nullptr;
  std::array<QAction*, kModes.size()> modes_{};
  std::array<QShortcut*, kModes.size()> keys_{};
  std::array<QAction*, 2> am_widths_{};
  std::array<QAction*, 2> fm_widths_{};
  std::array<QAction*, 2> separators_{};
  bool on_ = false;
  CarrierWidths widths_{};
};

}  // namespace zerbin

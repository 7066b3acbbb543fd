#pragma once

// The "Devices" submenu of the spectrum's context menu: the capture and
// playback devices by name (default, the sound cards, the sound server's
// sources and sinks; see sound_device_list.h), the current one of each
// checked. Choosing one restarts only that stream on it; everything else
// (tuning, filters, the other stream, recordings) goes on. A choice that
// works is remembered per user ("devices/input", "devices/output") and
// used at the next start; one that fails is named in one line in the
// window, and the stream goes back to the device it had.

#include <QObject>
#include <QString>
#include <string>

class QMenu;
class QWidget;

namespace zerbin {

class AlsaAudioIn;
class AlsaAudioOut;
class TForm1;

// The device the user chose for a stream: the command line's, else the
// remembered one, else "" (ALSA's "default", as without any choice).
std::string chosen_device(const std::string& from_command_line, const char* key);
inline constexpr const char* kInputDeviceKey = "devices/input";
inline constexpr const char* kOutputDeviceKey = "devices/output";

// Shows `text` in a message box that does not block the window.
void show_device_problem(QWidget* window, const std::string& text);

class DeviceMenu : public QObject {
 public:
  // The sound-card components of `form`; either may be absent (an I/Q
  // recording playing as the input), and its part of the menu is then
  // left out.
  explicit DeviceMenu(TForm1& form);

  // What choosing a device in the menu does. True when the stream runs on
  // it; false after the problem has been shown.
  bool switch_input(const std::string& device);
  bool switch_output(const std::string& device);

  QMenu* menu() const { return menu_; }

 private:
  void rebuild();
  // The sound card recording now, if the input is one.
  AlsaAudioIn* input() const;
  template <class Component>
  bool restart(Component& component, const std::string& device, const char* key);

  TForm1& form_;
  AlsaAudioOut* out_;
  QMenu* menu_;
};

}  // namespace zerbin

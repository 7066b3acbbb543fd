/*
 * Builds the Devices submenu afresh each time it opens, with one section per sound-card stream.
 * The current device is checked, and each entry calls switch_input or switch_output. Both go
 * through restart(). It sets the component's Device and starts it while catching any audio problem
 * text. On failure it restores the previous device, starts that again and shows a non-modal
 * warning. On success it stores the choice under the stream's settings key. chosen_device lets a
 * command-line device win over the stored one.
 */
#include "ui/device_menu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/input_switch.h"
#include "platform/audio/sound_device_list.h"
#include "platform/audio/stream_format.h"
#include "platform/toolkit/image_control.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/user_settings.h"

namespace zerbin {
namespace {

// An empty device name means ALSA's "default", so the menu lists and compares it under that word.
std::string current_device(const std::string& chosen) {
  return chosen.empty() ? "default" : chosen;
}

// One section of the menu: the devices of one direction, the current one
// checked (listed even when ALSA gives no hint for it).
void add_section(QMenu* menu, const QString& title, SoundDirection direction,
                 const std::string& current, const std::function<void(std::string)>& choose) {
  menu->addSection(title);
  auto* group = new QActionGroup(menu);
  std::vector<SoundDevice> devices = sound_devices(direction);
  // A current device that no listing reports is appended with an empty description, so it still
  // shows up checked.
  if (std::none_of(devices.begin(), devices.end(),
                   [&](const SoundDevice& d) { return d.name == current; })) {
    devices.push_back({current, ""});
  }
  for (const SoundDevice& device : devices) {
    // People know a device by its description; the name is what
    // --input/--output take, shown for the command line.
    QString text = QString::fromStdString(device.description.empty() ? device.name
                                                                     : device.description);
    if (!device.description.empty()) {
      text += QStringLiteral("  (") + QString::fromStdString(device.name) + ")";
    }
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(device.name == current);
    action->setData(QString::fromStdString(device.name));
    group->addAction(action);
    // Each action's lambda keeps its own copy of the name, since the loop variable does not
    // outlive the loop.
    const std::string name = device.name;
    QObject::connect(action, &QAction::triggered, menu, [choose, name] { choose(name); });
  }
}

}  // namespace

std::string chosen_device(const std::string& from_command_line, const char* key) {
  // An unset setting reads as an empty string, which the stream takes as ALSA's default.
  if (!from_command_line.empty()) return from_command_line;
  return open_user_settings()->value(key).toString().toStdString();
}

void show_device_problem(QWidget* window, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Warning, kProgramName, QString::fromStdString(text),
                              QMessageBox::Ok, window);
  box->setModal(false);
  // The box deletes itself when closed, so repeated failures leave no boxes behind.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

// The output is looked up once here, but the input is looked up on each use because the input
// switch may be playing a file.
DeviceMenu::DeviceMenu(TForm1& form)
    : QObject(form.spektrum_),
      form_(form),
      out_(dynamic_cast<AlsaAudioOut*>(form.AudioOut1.get())),
      menu_(form.spectrumMenu().submenu("Devices")) {
  // The list is read afresh each time, since cards come and go.
  connect(menu_, &QMenu::aboutToShow, this, [this] { rebuild(); });
  rebuild();
}

AlsaAudioIn* DeviceMenu::input() const {
  TAudioIn* in = form_.AudioIn1.get();
  if (auto* input_switch = dynamic_cast<InputSwitch*>(in); input_switch != nullptr) {
    // While the switch plays a file there is no sound card to choose for input, so that section is
    // left out.
    if (input_switch->file() != nullptr) return nullptr;
    in = &input_switch->usual();
  }
  return dynamic_cast<AlsaAudioIn*>(in);
}

void DeviceMenu::rebuild() {
  menu_->clear();
  if (AlsaAudioIn* in = input(); in != nullptr) {
    add_section(menu_, "Input", SoundDirection::input, current_device(in->Device),
                [this](const std::string& name) { switch_input(name); });
  }
  if (out_ != nullptr) {
    add_section(menu_, "Output", SoundDirection::output, current_device(out_->Device),
                [this](const std::string& name) { switch_output(name); });
  }
}

template <class Component>
bool DeviceMenu::restart(Component& component, const std::string& device, const char* key) {
  const std::string previous = component.Device;
  // Choosing "default" stores an empty Device, the same as making no choice.
  component.Device = device == "default" ? std::string() : device;
  std::string problem;
  bool running = false;
  {
    // The listener lives only around Start(), so it catches only problems raised by this start.
    AudioProblemListener listen([&problem](const std::string& text) { problem = text; });
    running = component.Start();
  }
  if (!running) {
    // The stream goes back to the device it had, so a wrong choice costs
    // nothing but the message.
    component.Device = previous;
    const bool back = component.Start();
    std::string text = problem.empty() ? "cannot start \"" + device + "\"" : problem;
    // For example, if "X" fails with no problem text and the old empty device restarts, the
    // message is: cannot start "X"; staying on "default".
    text += back ? "; staying on \"" + current_device(previous) + "\"" : "";
    show_device_problem(&form_, text);
    return false;
  }
  // The menu's name is stored, "default" included, rather than the emptied Device.
  open_user_settings()->setValue(key, QString::fromStdString(device));
  return true;
}

bool DeviceMenu::switch_input(const std::string& device) {
  AlsaAudioIn* in = input();
  return in != nullptr && restart(*in, device, kInputDeviceKey);
}

bool DeviceMenu::switch_output(const std::string& device) {
  return out_ != nullptr && restart(*out_, device, kOutputDeviceKey);
}

}  // namespace zerbin

#pragma once

// The receiver's main window: frequency display, tuning arrows and slider,
// the spectrum picture, the filter sliders, the mode buttons and the trim
// panel. It owns the two audio components and the receiver, and runs
// start-up while it is created, before it is shown.

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_component.h"
#include "receiver/receiver.h"
#include "receiver/receiver_commands.h"
#include "receiver/window_controls.h"
#include "ui/anchors.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSocketNotifier;

namespace zerbin {

class AudioExtras;
class AudioThread;
class ExtraModes;
class SpectrumQueue;
class ImageControl;
class SkimmerView;
class SpectrumMenu;
class TrimExtras;
class TrackBar;
class TuningInput;
class ViewExtras;
class UpDown;
class WindowCommands;

inline constexpr const char* kProgramName = "zerbin";

class TForm1 : public QMainWindow, public ReceiverWindow {
 public:
  // Shows an error text to the user; by default a critical message box
  // titled with the program's name.
  using ErrorReporter = std::function<void(const std::string& text)>;

  // Runs after the receiver has bound the audio components' events and
  // before start-up starts them (to record what is played, say).
  using AudioHook = std::function<void(TAudioIn& in, TAudioOut& out)>;

  // Takes the audio components (sound card or files) and runs start-up.
  // With an audio thread, the components that can run there do (their
  // handlers, the signal path with them), and this window's thread draws
  // the spectrum they hand over; the thread outlives the window.
  TForm1(std::unique_ptr<TAudioIn> audio_in, std::unique_ptr<TAudioOut> audio_out,
         ErrorReporter report_error = {}, const AudioHook& before_startup = {},
         AudioThread* audio_thread = nullptr);
  ~TForm1() override;

  // ReceiverWindow
  TrackBarControl& tunebar() override;
  TrackBarControl& SSBBAR() override;
  TrackBarControl& CWWIDBAR() override;
  TrackBarControl& CWMIDbar() override;
  TrackBarControl& kfbar() override;
  TrackBarControl& delbar() override;
  void SetQrgText(const std::string& text) override;
  Canvas* spektrum() override;
  void display_fil() override;
  void spectrum_drawn() override;

  // Start-up, run once from the constructor.
  void FormCreate();

  // The handlers of the controls.
  void TUNEClick();
  void tunebarChange();
  void CWBTNClick();
  void Button2Click();
  void Button3Click();
  void kfbarChange();
  void SSBBARChange();
  void CWMIDbarChange();
  void CWWIDBARChange();
  void trimmingClick();
  void delbarChange();
  void trbtClick();

  Receiver& receiver() { return *receiver_; }

  // The one way for everything outside the controls (click and key tuning,
  // the trim search, radio control, servers) to change the receiver: it
  // works the controls themselves, so their handlers run.
  ReceiverCommands& commands();

  // The spectrum picture's context menu, where the extras are switched.
  SpectrumMenu& spectrumMenu() { return *spectrum_menu_; }

  // Click, wheel, typed and key tuning, and the mode keys.
  TuningInput& tuningInput() { return *tuning_input_; }

  // Scale, dB labels, waterfall, readout and mode shown (all off unless
  // the user switched them on).
  ViewExtras& viewExtras() { return *view_extras_; }
  Anchors& anchors() { return anchors_; }
  // The trim panel's image rejection readout and one-click trim.
  TrimExtras& trimExtras() { return *trim_extras_; }
  // AGC, volume, meter, noise reduction, notch, low latency (Audio submenu).
  AudioExtras& audioExtras() { return *audio_extras_; }
  // AM, SAM and FM (Modes submenu; off unless the user switched them on).
  ExtraModes& extraModes() { return *extra_modes_; }
  // The CW skimmer's switch, panel and text on the waterfall (Skimmer submenu).
  SkimmerView& skimmerView() { return *skimmer_view_; }

  // The components, named as in the window's design.
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  UpDown* TUNE = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* QRG = nullptr;
  QFrame* Panel4 = nullptr;
  QPushButton* CWBTN = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  std::unique_ptr<TAudioIn> AudioIn1;
  TrackBar* tunebar_ = nullptr;
  std::unique_ptr<TAudioOut> AudioOut1;
  ImageControl* spektrum_ = nullptr;
  QAction* trimming = nullptr;
  QFrame* trimpan = nullptr;
  QLabel* IQBAl = nullptr;
  TrackBar* kfbar_ = nullptr;
  TrackBar* delbar_ = nullptr;
  QLabel* dellb = nullptr;
  QPushButton* trbt = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Panel5 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* ssbLb = nullptr;
  QLabel* CWWIDLB = nullptr;
  QLabel* CWMIDLB = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  TrackBar* SSBBAR_ = nullptr;
  TrackBar* CWMIDbar_ = nullptr;
  TrackBar* CWWIDBAR_ = nullptr;

 private:
  void create_components();
  void connect_handlers();
  // Runs a handler; an error leaving it is shown and the program goes on.
  void run_guarded(void (TForm1::*handler)());
  // Runs a track bar's handler for one change report. While the user's
  // move goes on the settings file is saved without waiting for the disk
  // (the move's end saves it for good), and an error is shown once per
  // move, not for every report.
  void run_track_bar_report(TrackBar* bar, void (TForm1::*handler)());
  void set_label(QLabel* label, const QString& text);

  ErrorReporter report_error_;
  // The track bar and move of the last error shown from a track bar.
  const TrackBar* error_bar_ = nullptr;
  int error_move_ = 0;
  Anchors anchors_;
  std::unique_ptr<Receiver> receiver_;
  // The devices on the audio thread, and the spectrum they hand over.
  void service_audio_on(AudioThread& thread);
  AudioThread* audio_thread_ = nullptr;
  bool in_on_thread_ = false;
  bool out_on_thread_ = false;
  std::unique_ptr<SpectrumQueue> spectrum_queue_;
  std::unique_ptr<QSocketNotifier> spectrum_ready_;  // gone before the queue
  std::unique_ptr<WindowCommands> commands_;
  SpectrumMenu* spectrum_menu_ = nullptr;
  TuningInput* tuning_input_ = nullptr;
  ViewExtras* view_extras_ = nullptr;
  std::unique_ptr<TrimExtras> trim_extras_;  // gone before the receiver
  AudioExtras* audio_extras_ = nullptr;
  ExtraModes* extra_modes_ = nullptr;
  std::unique_ptr<SkimmerView> skimmer_view_;  // gone first: it feeds on the receiver
};

}  // namespace zerbin

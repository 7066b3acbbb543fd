#include "ui/tform1.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <cstdio>
#include <exception>

#include "platform/audio/audio_thread.h"
#include "platform/errors/app_error.h"
#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "ui/audio_extras.h"
#include "ui/extra_modes.h"
#include "ui/markers.h"
#include "ui/skimmer_view.h"
#include "ui/spectrum_menu.h"
#include "ui/tuning_input.h"
#include "ui/view_extras.h"
#include "ui/trim_extras.h"
#include "ui/iq_correction_control.h"
#include "ui/window_commands.h"
#include "ui/window_keys.h"
#include "ui/window_place.h"

namespace zerbin {

TForm1::TForm1(std::unique_ptr<TAudioIn> audio_in, std::unique_ptr<TAudioOut> audio_out,
               ErrorReporter report_error, const AudioHook& before_startup,
               AudioThread* audio_thread)
    : AudioIn1(std::move(audio_in)),
      AudioOut1(std::move(audio_out)),
      report_error_(std::move(report_error)) {
  if (!report_error_) {
    report_error_ = [this](const std::string& text) {
      QMessageBox::critical(this, kProgramName, QString::fromStdString(text));
    };
  }
  // The design values of the two audio components; start-up sets the
  // input's rate and buffer size from the settings.
  AudioIn1->BufferSize = 16000;
  AudioIn1->FrameRate = 32000;
  AudioIn1->Stereo = true;
  AudioOut1->BufferSize = 2000;
  AudioOut1->FrameRate = 8000;

  create_components();
  spectrum_menu_ = new SpectrumMenu(spektrum_);
  receiver_ = std::make_unique<Receiver>(*this, *AudioIn1, *AudioOut1);
  if (audio_thread != nullptr) service_audio_on(*audio_thread);
  connect_handlers();
  commands_ = std::make_unique<WindowCommands>(*this);
  tuning_input_ = new TuningInput(*this);
  new WindowKeys(*this);
  if (before_startup) before_startup(*AudioIn1, *AudioOut1);
  FormCreate();
  view_extras_ = new ViewExtras(*this);
  trim_extras_ = std::make_unique<TrimExtras>(*this);
  new IqCorrectionControl(*this);
  audio_extras_ = new AudioExtras(*this);
  // After the extras, which size the window for themselves.
  new WindowPlace(*this);
  // Its menu after every item that names its accelerator itself.
  extra_modes_ = new ExtraModes(*this);
  skimmer_view_ = std::make_unique<SkimmerView>(*this);
}

// The input and view extras watch the window's controls through event
// filters, and the controls send events while Qt destroys them: the extras
// go first, while the window is still whole.
TForm1::~TForm1() {
  // The devices on the audio thread go first, there: no handler may run
  // into a window being taken apart.
  if (in_on_thread_) audio_thread_->run([this] { AudioIn1.reset(); });
  if (out_on_thread_) audio_thread_->run([this] { AudioOut1.reset(); });
  delete view_extras_;
  delete tuning_input_;
}

void TForm1::service_audio_on(AudioThread& thread) {
  audio_thread_ = &thread;
  out_on_thread_ = AudioOut1->RunOn(&thread);
  in_on_thread_ = AudioIn1->RunOn(&thread);
  if (!in_on_thread_) return;  // a file: the picture is drawn as it is read
  spectrum_queue_ = std::make_unique<SpectrumQueue>();
  receiver_->spectrum_queue = spectrum_queue_.get();
  spectrum_ready_ = std::make_unique<QSocketNotifier>(spectrum_queue_->wake_up_descriptor(),
                                                      QSocketNotifier::Read);
  connect(spectrum_ready_.get(), &QSocketNotifier::activated, this,
          [this] { receiver_->show_queued_spectrum(); });
}

void TForm1::FormCreate() {
  try {
    receiver_->initsys();
  } catch (const std::exception& e) {
    // The box keeps its short text; the terminal gets where and what to do.
    std::fprintf(stderr, "%s: %s\n", kProgramName,
                 receiver_->startup_failure_hint(e.what()).c_str());
    report_error_(error_display_text(e.what()));
  }
}

void TForm1::run_guarded(void (TForm1::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    report_error_(error_display_text(e.what()));
  }
}

void TForm1::run_track_bar_report(TrackBar* bar, void (TForm1::*handler)()) {
  receiver_->defer_disk_flush = bar->MoveInProgress();
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    const int move = bar->ReportingMove();
    if (move == 0 || bar != error_bar_ || move != error_move_) {
      error_bar_ = bar;  // before the box: reports during it are the same move
      error_move_ = move;
      report_error_(error_display_text(e.what()));
    }
  }
  receiver_->defer_disk_flush = false;
}

void TForm1::connect_handlers() {
  const auto on = [this](void (TForm1::*handler)()) {
    return [this, handler] { run_guarded(handler); };
  };
  const auto on_report = [this](TrackBar* bar, void (TForm1::*handler)()) {
    return [this, bar, handler] { run_track_bar_report(bar, handler); };
  };
  TUNE->OnClick = on(&TForm1::TUNEClick);
  tunebar_->OnChange = on_report(tunebar_, &TForm1::tunebarChange);
  connect(CWBTN, &QPushButton::clicked, this, on(&TForm1::CWBTNClick));
  connect(Button2, &QPushButton::clicked, this, on(&TForm1::Button2Click));
  connect(Button3, &QPushButton::clicked, this, on(&TForm1::Button3Click));
  kfbar_->OnChange = on_report(kfbar_, &TForm1::kfbarChange);
  SSBBAR_->OnChange = on_report(SSBBAR_, &TForm1::SSBBARChange);
  CWMIDbar_->OnChange = on_report(CWMIDbar_, &TForm1::CWMIDbarChange);
  CWWIDBAR_->OnChange = on_report(CWWIDBAR_, &TForm1::CWWIDBARChange);
  connect(trimming, &QAction::triggered, this, on(&TForm1::trimmingClick));
  delbar_->OnChange = on_report(delbar_, &TForm1::delbarChange);
  connect(trbt, &QPushButton::clicked, this, on(&TForm1::trbtClick));
}

void TForm1::set_label(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

TrackBarControl& TForm1::tunebar() { return *tunebar_; }
TrackBarControl& TForm1::SSBBAR() { return *SSBBAR_; }
TrackBarControl& TForm1::CWWIDBAR() { return *CWWIDBAR_; }
TrackBarControl& TForm1::CWMIDbar() { return *CWMIDbar_; }
TrackBarControl& TForm1::kfbar() { return *kfbar_; }
TrackBarControl& TForm1::delbar() { return *delbar_; }

void TForm1::SetQrgText(const std::string& text) {
  set_label(QRG, QString::fromStdString(text));
}

ReceiverCommands& TForm1::commands() { return *commands_; }

Canvas* TForm1::spektrum() { return &spektrum_->canvas(); }

void TForm1::spectrum_drawn() {
  if (view_extras_ != nullptr) view_extras_->spectrum_drawn();
}

void TForm1::display_fil() { zerbin::display_fil(spektrum_->canvas(), receiver_->state); }

}  // namespace zerbin

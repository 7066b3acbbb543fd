// What the controls do to the receiver.

#include <QLabel>

#include "platform/numtext/numtext.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "ui/tform1.h"

namespace zerbin {

namespace {
QString hertz_text(int position) { return QString::number(position) + "Hz"; }
}  // namespace

// The labels are the window's; what the sliders do to the receiver is the
// receiver's (Receiver::*_bar_moved), the same for the headless window.

// --- tuning -----------------------------------------------------------------

void TForm1::TUNEClick() {
  const auto p = static_cast<std::int16_t>(TUNE->Position());
  tunebar_->SetPosition(p);  // runs tunebarChange when the slider moved
  receiver_->tune_bar_moved(tunebar_->Position());
}

void TForm1::tunebarChange() {
  TUNE->SetPosition(tunebar_->Position());
  receiver_->tune_bar_moved(tunebar_->Position());
}

// --- mode buttons -------------------------------------------------------------

void TForm1::CWBTNClick() { receiver_->select_cw(); }
void TForm1::Button2Click() { receiver_->select_usb(); }
void TForm1::Button3Click() { receiver_->select_lsb(); }

// --- filter sliders -------------------------------------------------------------

void TForm1::SSBBARChange() {
  if (receiver_->state.init_busy) return;
  set_label(ssbLb, hertz_text(SSBBAR_->Position()));
  receiver_->ssb_bar_moved(SSBBAR_->Position());
}

void TForm1::CWMIDbarChange() {
  if (receiver_->state.init_busy) return;
  set_label(CWMIDLB, hertz_text(CWMIDbar_->Position()));
  receiver_->cw_mid_bar_moved(CWMIDbar_->Position());
}

void TForm1::CWWIDBARChange() {
  if (receiver_->state.init_busy) return;
  set_label(CWWIDLB, hertz_text(CWWIDBAR_->Position()));
  receiver_->cw_width_bar_moved(CWWIDBAR_->Position());
}

// --- trim panel -------------------------------------------------------------------

void TForm1::trimmingClick() { trimpan->show(); }

void TForm1::kfbarChange() { receiver_->gain_bar_moved(kfbar_->Position()); }

void TForm1::delbarChange() {
  if (receiver_->state.init_busy) return;
  const int t = delbar_->Position();
  set_label(dellb, QString::fromStdString(plain_decimal_text(t / 10.0, decimal_separator())) +
                       "us");
  receiver_->delay_bar_moved(t);
}

void TForm1::trbtClick() {
  receiver_->save_settings();
  trimpan->hide();
}

}  // namespace zerbin

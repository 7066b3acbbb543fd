// What the controls do to the receiver.

#include <QLabel>

#include "platform/numtext/int32_arith.h"
#include "platform/numtext/numtext.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "ui/tform1.h"

namespace zerbin {

namespace {
QString hertz_text(int position) { return QString::number(position) + "Hz"; }

// The CW passband's centre, the half hertz of an odd width dropped toward
// cwu; 32-bit sums wrap, so extreme values from the file are no fault.
std::int32_t cw_centre(const ReceiverState& st) {
  return wrapping_add(st.cwu, wrapping_sub(st.cwo, st.cwu) / 2);
}
}  // namespace

void TForm1::show_qrg_for_tunebar() {
  const std::int32_t offset = tunebar_->Position() * 10;
  SetQrgText(frequency_text(receiver_->state.lo_qrg + offset / 1000.0, decimal_separator()));
}

// --- tuning -----------------------------------------------------------------

void TForm1::TUNEClick() {
  const auto p = static_cast<std::int16_t>(TUNE->Position());
  tunebar_->SetPosition(p);  // runs tunebarChange when the slider moved
  show_qrg_for_tunebar();
  receiver_->state.tune_offset = tunebar_->Position() * 10;
}

void TForm1::tunebarChange() {
  TUNE->SetPosition(tunebar_->Position());
  show_qrg_for_tunebar();
  receiver_->state.tune_offset = tunebar_->Position() * 10;
}

// --- mode buttons -------------------------------------------------------------

void TForm1::CWBTNClick() { receiver_->select_cw(); }
void TForm1::Button2Click() { receiver_->select_usb(); }
void TForm1::Button3Click() { receiver_->select_lsb(); }

// --- filter sliders -------------------------------------------------------------

void TForm1::SSBBARChange() {
  ReceiverState& st = receiver_->state;
  if (st.init_busy) return;
  const int s = SSBBAR_->Position();
  set_label(ssbLb, hertz_text(s));
  st.ssbo = s;
  receiver_->genfil();
  // Moving the SSB edge selects SSB with the sideband in use.
  st.cw_mode = false;
  st.mark_lo = st.ssbu;
  st.mark_hi = st.ssbo;
  receiver_->save_settings();
  display_fil();
}

void TForm1::CWMIDbarChange() {
  ReceiverState& st = receiver_->state;
  if (st.init_busy) return;
  const int m = CWMIDbar_->Position();
  set_label(CWMIDLB, hertz_text(m));
  const std::int32_t shift = wrapping_sub(m, cw_centre(st));
  st.cwo = wrapping_add(st.cwo, shift);
  st.cwu = wrapping_add(st.cwu, shift);
  st.cw_mode = true;
  st.mark_lo = st.cwu;
  st.mark_hi = st.cwo;
  receiver_->genfil();
  receiver_->save_settings();
  display_fil();
}

void TForm1::CWWIDBARChange() {
  ReceiverState& st = receiver_->state;
  if (st.init_busy) return;
  const int w = CWWIDBAR_->Position();
  set_label(CWWIDLB, hertz_text(w));
  const std::int32_t centre = cw_centre(st);
  st.cwo = wrapping_add(centre, w / 2);
  st.cwu = wrapping_sub(centre, w / 2);
  st.cw_mode = true;
  st.mark_lo = st.cwu;
  st.mark_hi = st.cwo;
  receiver_->genfil();
  display_fil();
  receiver_->save_settings();
}

// --- trim panel -------------------------------------------------------------------

void TForm1::trimmingClick() { trimpan->show(); }

void TForm1::kfbarChange() {
  ReceiverState& st = receiver_->state;
  if (st.init_busy) return;
  st.iq_gain = kfbar_->Position() / 10000.0;
}

void TForm1::delbarChange() {
  ReceiverState& st = receiver_->state;
  if (st.init_busy) return;
  const int t = delbar_->Position();
  st.iq_delay = t;
  set_label(dellb, QString::fromStdString(plain_decimal_text(t / 10.0, decimal_separator())) +
                       "us");
  receiver_->design_trim_pair();
}

void TForm1::trbtClick() {
  receiver_->save_settings();
  trimpan->hide();
}

}  // namespace zerbin

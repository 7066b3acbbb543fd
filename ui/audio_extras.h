#pragma once

// The listening extras in the window: the "Audio" submenu of the spectrum's
// context menu (AGC, noise reduction, auto-notch, noise blanker and its
// level, signal meter, audio
// panel, low-latency playback, S-meter calibration) and a small audio panel
// in the free part of the mode buttons' bar (volume slider, signal meter
// bar, latency). Every choice is kept per user (keys "audio/..."). With all
// of it off nothing is shown and the receiver's output is untouched.

#include <QObject>
#include <QString>
#include <cstdint>

#include "dsp/noise_blanker.h"

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QSlider;
class QTimer;

namespace zerbin {

class MeterBar;
class TForm1;

struct AudioPreferences {
  QString agc = "off";  // "off", "slow", "fast"
  double volume_db = 0.0;
  bool noise_reduction = false;
  bool notch = false;
  bool noise_blanker = false;
  double blanker_db = kBlankerDefaultDb;  // one of the levels the menu offers
  bool meter = false;
  bool panel = false;
  bool low_latency = false;
  double smeter_offset_db = -33.0;  // dBm at the antenna for 0 dBFS

  static AudioPreferences load();
  void save() const;
};

class AudioExtras : public QObject {
 public:
  explicit AudioExtras(TForm1& window);

  const AudioPreferences& preferences() const { return prefs_; }
  QFrame* panel() const { return panel_; }
  MeterBar* meter_bar() const { return meter_bar_; }
  QLabel* latency_label() const { return latency_; }
  QLabel* underrun_label() const { return underruns_; }
  QSlider* volume_slider() const { return volume_; }

  // The actions of the submenu, by their text.
  QAction* action(const QString& text) const;

  // Refreshes the meter and the latency text (the panel's timer does it
  // eight times a second while the panel is shown).
  void refresh();

 private:
  void build_menu();
  void build_panel();
  void apply();  // preferences -> receiver and panel; then saved
  void ask_calibration();

  TForm1& window_;
  AudioPreferences prefs_;
  QActionGroup* agc_group_ = nullptr;
  QActionGroup* blanker_group_ = nullptr;
  QFrame* panel_ = nullptr;
  QSlider* volume_ = nullptr;
  QLabel* volume_text_ = nullptr;
  MeterBar* meter_bar_ = nullptr;
  QLabel* latency_ = nullptr;
  QLabel* underruns_ = nullptr;
  QTimer* refresh_timer_ = nullptr;
};

// "Latency 0.61 s"; "Latency –" before anything has been measured.
QString latency_text(double seconds);

// "Underruns 3": times playback ran dry since it started.
QString underrun_text(std::int64_t count);

}  // namespace zerbin

/*
 * Preferences are loaded from the user's settings, then the Audio submenu's actions and a hidden
 * panel are built. Each menu action, the volume slider and the calibration dialog write into
 * prefs_ and call apply(). apply() is the one place that configures the receiver, shows or hides
 * the panel's parts, runs or stops the refresh timer and saves. The timer only drives refresh(),
 * which reads the meter, the latency and the underrun count.
 */
#include "ui/audio_extras.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dsp/signal_meter.h"
#include "dsp/volume.h"
#include "ui/meter_bar.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/view_extras.h"
#include "ui/user_settings.h"

namespace zerbin {

namespace {
// 125 ms gives eight refreshes a second.
constexpr int kRefreshMs = 125;
const char* const kAgcOff = "AGC off";
const char* const kAgcSlow = "AGC slow (SSB)";
const char* const kAgcFast = "AGC fast (CW)";
const char* const kNoiseReduction = "Noise reduction";
const char* const kNotch = "Auto-notch (SSB)";
const char* const kBlanker = "Noise blanker";
// The blanker's levels offered: dB above the average power.
struct BlankerLevel {
  const char* text;
  double db;
};
// Kept in ascending order: load() uses the first and last entries as the range it clamps the
// stored level to.
constexpr BlankerLevel kBlankerLevels[] = {{"Blanker level 12 dB (blanks more)", 12.0},
                                           {"Blanker level 20 dB", kBlankerDefaultDb},
                                           {"Blanker level 30 dB (blanks less)", 30.0}};
const char* const kMeter = "Signal meter";
const char* const kPanel = "Audio panel (volume, latency)";
const char* const kLowLatency = "Low-latency playback";
const char* const kCalibration = "S-meter calibration...";
// What the calibration dialog lets the user type.
constexpr double kSmeterOffsetMinDb = -200.0;
// load() clamps the stored offset to the same range.
constexpr double kSmeterOffsetMaxDb = 100.0;
}  // namespace

AudioPreferences AudioPreferences::load() {
  const auto s = open_user_settings();
  AudioPreferences p;
  p.agc = read_choice(*s, "audio/agc", {"off", "slow", "fast"}, p.agc);
  p.volume_db = read_number(*s, "audio/volume_db", p.volume_db, kVolumeMinDb, kVolumeMaxDb);
  p.noise_reduction = read_flag(*s, "audio/noise_reduction", false);
  p.notch = read_flag(*s, "audio/notch", false);
  p.noise_blanker = read_flag(*s, "audio/noise_blanker", false);
  // A stored level is kept only if, after clamping, it equals one of the offered levels exactly.
  // 25, for example, matches none and leaves the default, which is itself an offered level, so one
  // blanker entry is always checked.
  const double level = read_number(*s, "audio/blanker_db", p.blanker_db, kBlankerLevels[0].db,
                                   kBlankerLevels[std::size(kBlankerLevels) - 1].db);
  for (const BlankerLevel& l : kBlankerLevels) {
    if (l.db == level) p.blanker_db = level;
  }
  p.meter = read_flag(*s, "audio/meter", false);
  p.panel = read_flag(*s, "audio/panel", false);
  p.low_latency = read_flag(*s, "audio/low_latency", false);
  p.smeter_offset_db = read_number(*s, "audio/smeter_offset_db", p.smeter_offset_db,
                                   kSmeterOffsetMinDb, kSmeterOffsetMaxDb);
  return p;
}

void AudioPreferences::save() const {
  const auto s = open_user_settings();
  s->setValue("audio/agc", agc);
  s->setValue("audio/volume_db", volume_db);
  s->setValue("audio/noise_reduction", noise_reduction);
  s->setValue("audio/notch", notch);
  s->setValue("audio/noise_blanker", noise_blanker);
  s->setValue("audio/blanker_db", blanker_db);
  s->setValue("audio/meter", meter);
  s->setValue("audio/panel", panel);
  s->setValue("audio/low_latency", low_latency);
  s->setValue("audio/smeter_offset_db", smeter_offset_db);
}

QString latency_text(double seconds) {
  if (seconds < 0) return QString::fromUtf8("Latency \u2013");
  return QString("Latency %1 s").arg(seconds, 0, 'f', 2);
}

QString underrun_text(std::int64_t count) { return QString("Underruns %1").arg(count); }

AudioExtras::AudioExtras(TForm1& window) : QObject(&window), window_(window) {
  prefs_ = AudioPreferences::load();
  build_menu();
  build_panel();
  // Nothing saved and nothing touched while everything is as it always was.
  const bool all_default = prefs_.agc == "off" && prefs_.volume_db == 0.0 &&
                           !prefs_.noise_reduction && !prefs_.notch && !prefs_.noise_blanker &&
                           !prefs_.meter &&
                           !prefs_.panel && !prefs_.low_latency;
  // blanker_db and the calibration offset are left out of the check. When the switches, the AGC
  // and the volume are at their defaults, apply() is skipped, and with it the receiver's
  // configuration and the save.
  if (!all_default) apply();
}

// Searches the submenu by exact text and returns the first match, or nullptr when none matches.
QAction* AudioExtras::action(const QString& text) const {
  for (QAction* a : window_.spectrumMenu().submenu("Audio")->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

void AudioExtras::build_menu() {
  QMenu* menu = window_.spectrumMenu().submenu("Audio");
  agc_group_ = new QActionGroup(menu);
  for (const char* text : {kAgcOff, kAgcSlow, kAgcFast}) {
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    agc_group_->addAction(a);
  }
  // Any stored value other than "slow" or "fast" checks AGC off.
  const QString agc_checked = prefs_.agc == "slow" ? kAgcSlow : prefs_.agc == "fast" ? kAgcFast : kAgcOff;
  for (QAction* a : agc_group_->actions()) a->setChecked(a->text() == agc_checked);
  connect(agc_group_, &QActionGroup::triggered, this, [this](QAction* a) {
    prefs_.agc = a->text() == kAgcSlow ? "slow" : a->text() == kAgcFast ? "fast" : "off";
    apply();
  });
  menu->addSeparator();

  // The pointer to member lets one helper serve every on/off preference. The action is checked
  // before it is connected, so building the menu does not call apply().
  const auto toggle = [&](const char* text, bool AudioPreferences::*field) {
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(prefs_.*field);
    connect(a, &QAction::toggled, this, [this, field](bool on) {
      prefs_.*field = on;
      apply();
    });
  };
  toggle(kNoiseReduction, &AudioPreferences::noise_reduction);
  toggle(kNotch, &AudioPreferences::notch);
  toggle(kBlanker, &AudioPreferences::noise_blanker);
  // The group makes the levels exclusive. triggered is used rather than toggled, so only the
  // chosen level reports, not the one being unchecked.
  blanker_group_ = new QActionGroup(menu);
  for (const BlankerLevel& l : kBlankerLevels) {
    QAction* a = menu->addAction(l.text);
    a->setCheckable(true);
    a->setChecked(l.db == prefs_.blanker_db);
    blanker_group_->addAction(a);
    const double db = l.db;
    connect(a, &QAction::triggered, this, [this, db] {
      prefs_.blanker_db = db;
      apply();
    });
  }
  menu->addSeparator();
  toggle(kMeter, &AudioPreferences::meter);
  toggle(kPanel, &AudioPreferences::panel);
  toggle(kLowLatency, &AudioPreferences::low_latency);
  connect(menu->addAction(kCalibration), &QAction::triggered, this, [this] { ask_calibration(); });
}

void AudioExtras::build_panel() {
  // In the free part of the mode buttons' bar, right of the LSB button
  // and of the place where the mode shown names CW's sideband.
  QFrame* bar = window_.Panel4;
  // The panel starts 12 pixels right of the sideband indicator, ends 12 pixels short of the bar's
  // right edge, and takes Button3's top and height.
  const int left = window_.viewExtras().sideband_indicator()->geometry().right() + 12;
  panel_ = new QFrame(bar);
  panel_->setGeometry(left, window_.Button3->geometry().top(), bar->width() - left - 12,
                      window_.Button3->height());
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(0, 0, 0, 0);
  auto* controls = new QHBoxLayout;
  auto* volume_label = new QLabel("Volume", panel_);
  volume_ = new QSlider(Qt::Horizontal, panel_);
  volume_->setRange(static_cast<int>(kVolumeMinDb), static_cast<int>(kVolumeMaxDb));
  // The slider works in whole dB, so the stored value is rounded.
  volume_->setValue(static_cast<int>(std::lround(prefs_.volume_db)));
  volume_text_ = new QLabel(panel_);
  volume_text_->setMinimumWidth(60);
  latency_ = new QLabel(latency_text(-1), panel_);
  latency_->setMinimumWidth(120);
  underruns_ = new QLabel(underrun_text(0), panel_);
  underruns_->setMinimumWidth(110);
  controls->addWidget(volume_label);
  controls->addWidget(volume_, 1);
  controls->addWidget(volume_text_);
  controls->addSpacing(16);
  controls->addWidget(latency_);
  controls->addWidget(underruns_);
  rows->addLayout(controls);
  meter_bar_ = new MeterBar(panel_);
  meter_bar_->setMinimumHeight(20);
  rows->addWidget(meter_bar_);
  // Stays hidden until apply() shows it.
  panel_->hide();

  // Connected after setValue(), so the initial value does not trigger apply().
  connect(volume_, &QSlider::valueChanged, this, [this](int db) {
    prefs_.volume_db = db;
    apply();
  });
  refresh_timer_ = new QTimer(this);
  connect(refresh_timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void AudioExtras::apply() {
  Receiver& rx = window_.receiver();
  ListeningSettings s;
  s.agc = prefs_.agc != "off";
  // Fast only for "fast"; with AGC off the speed is set to slow, but the AGC flag is false.
  s.agc_speed = prefs_.agc == "fast" ? AgcSpeed::kFast : AgcSpeed::kSlow;
  s.volume_db = prefs_.volume_db;
  s.meter = prefs_.meter;
  s.noise_reduction = prefs_.noise_reduction;
  s.notch = prefs_.notch;
  s.noise_blanker = prefs_.noise_blanker;
  s.blanker_db = prefs_.blanker_db;
  rx.listening.configure(s);
  // Latency is measured when the panel shows it or when low-latency playback is on.
  rx.set_latency_measured(prefs_.panel || prefs_.low_latency);
  rx.set_low_latency(prefs_.low_latency);

  const bool shown = prefs_.panel || prefs_.meter;
  // findChildren() also reaches the widgets placed by the layouts. All but the meter bar follow
  // the panel switch, the bar follows the meter switch, and the frame shows when either is on.
  for (QWidget* w : panel_->findChildren<QWidget*>()) {
    if (w != meter_bar_) w->setVisible(prefs_.panel);
  }
  meter_bar_->setVisible(prefs_.meter);
  panel_->setVisible(shown);
  // Started only when idle, so a change while the panel is shown does not restart the interval.
  if (shown && !refresh_timer_->isActive()) refresh_timer_->start(kRefreshMs);
  if (!shown) refresh_timer_->stop();
  volume_text_->setText(QString("%1 dB").arg(prefs_.volume_db, 0, 'f', 0));
  // Refreshes at once, so newly shown texts are not stale until the first tick.
  refresh();
  prefs_.save();
}

void AudioExtras::refresh() {
  const Receiver& rx = window_.receiver();
  if (prefs_.meter) {
    const SignalMeter& m = rx.listening.meter();
    // The offset turns the dBFS level into antenna dBm for the S-unit text; the bar itself gets
    // the dBFS level and peak.
    const double dbm = meter_dbm(m.level_dbfs(), prefs_.smeter_offset_db);
    meter_bar_->set_reading(m.level_dbfs(), m.peak_dbfs(),
                            QString("%1  %2 dBFS")
                                .arg(QString::fromStdString(s_units_text(dbm)))
                                .arg(m.level_dbfs(), 0, 'f', 0));
  }
  if (prefs_.panel) {
    latency_->setText(latency_text(rx.latency.seconds()));
    underruns_->setText(underrun_text(window_.AudioOut1->Underruns()));
  }
}

void AudioExtras::ask_calibration() {
  bool ok = false;
  // The dialog limits input to the allowed range at one decimal; cancelling leaves the offset as
  // it was.
  const double offset = QInputDialog::getDouble(
      &window_, kProgramName, "Level at the antenna (dBm) that reads 0 dBFS:",
      prefs_.smeter_offset_db, kSmeterOffsetMinDb, kSmeterOffsetMaxDb, 1, &ok);
  if (!ok) return;
  prefs_.smeter_offset_db = offset;
  apply();
}

}  // namespace zerbin

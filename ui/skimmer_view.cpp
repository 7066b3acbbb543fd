/*
 * Turns the CW skimmer on and off from the "Skimmer" submenu, remembered as "skimmer/on". When on,
 * apply() shows a floating table panel and SkimmerLabels over the waterfall, starts feed_ at the
 * receiver's rate and publishes it through receiver.iq_tap. Decoded notes come back through the
 * feed's callback, are queued onto this object's thread, added to board_, and drawn at most every
 * kRedrawMs by a single-shot timer. Turning off clears the tap before stopping the feed and hides
 * both views. Clicks on a table row or a label go to tune_to.
 */
#include "ui/skimmer_view.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QMenu>
#include <QMetaObject>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "receiver/tuning_steps.h"
#include "ui/skimmer_labels.h"
#include "ui/spectrum_menu.h"
#include "ui/tform1.h"
#include "ui/tuning_map.h"
#include "ui/user_settings.h"
#include "ui/view_extras.h"
#include "ui/waterfall.h"

namespace zerbin {

namespace {
constexpr const char* kKey = "skimmer/on";
constexpr int kRedrawMs = 250;  // the panel and the labels at most 4 times a second
// Table column indices; kColumns is both the column count and the size of each row's cell array.
enum Column { kKhz, kWpm, kSnr, kText, kColumns };
}  // namespace

SkimmerView::SkimmerView(TForm1& form) : form_(form) {
  QMenu* menu = form_.spectrumMenu().submenu("Skimmer");
  switch_ = menu->addAction("CW skimmer");
  switch_->setCheckable(true);
  // Checked before connecting, so this setChecked does not reach set_on.
  on_ = read_flag(*open_user_settings(), kKey, false);
  switch_->setChecked(on_);
  connect(switch_, &QAction::toggled, this, [this](bool checked) { set_on(checked); });
  redraw_ = new QTimer(this);
  redraw_->setSingleShot(true);
  redraw_->setInterval(kRedrawMs);
  connect(redraw_, &QTimer::timeout, this, [this] { show_board(); });
  // The panel and labels are created on the first switch-on, not here.
  if (on_) apply();
}

SkimmerView::~SkimmerView() {
  // The tap is cleared before the feed stops, the same order as in apply, so the receiver no
  // longer hands frames to a feed that is stopping.
  form_.receiver().iq_tap.store(nullptr, std::memory_order_release);
  feed_.stop();
  delete labels_;
  delete panel_;
}

void SkimmerView::set_on(bool on) {
  // Called from toggled and directly; a direct call with a new state only sets the checkbox, whose
  // toggled signal comes back with both in agreement.
  if (switch_->isChecked() != on) {
    switch_->setChecked(on);  // comes back here through toggled
    return;
  }
  // Repeats are ignored, so the setting is written and apply runs once per change.
  if (on_ == on) return;
  on_ = on;
  open_user_settings()->setValue(kKey, on);
  apply();
}

void SkimmerView::apply() {
  Receiver& receiver = form_.receiver();
  if (!on_) {
    receiver.iq_tap.store(nullptr, std::memory_order_release);
    feed_.stop();
    redraw_->stop();
    board_.clear();
    if (labels_ != nullptr) labels_->hide();
    if (panel_ != nullptr) {
      // Focus is handed back to the window only when the panel held it.
      const bool had_keys = panel_->isActiveWindow();
      panel_->hide();
      if (had_keys) form_.activateWindow();
    }
    return;
  }
  if (panel_ == nullptr) create_panel();
  place_panel();
  const bool had_keys = form_.isActiveWindow();
  panel_->show();
  // The keys stay with the window, where they tune (not every platform
  // honours showing without activating).
  if (had_keys) form_.activateWindow();
  labels_->show();
  labels_->raise();
  table_->setRowCount(0);
  say({});
  const std::int32_t rate = receiver.state.sample_rate;
  // Before start-up completes only the message is shown; no feed runs and no tap is set.
  if (!receiver.startup_complete()) {
    say("The skimmer starts with the receiver: start-up has not completed.");
    return;
  }
  const bool started = feed_.start(rate, [this](std::vector<SkimNote>&& notes) {
    // QueuedConnection runs take() on this object's thread, with the notes moved into the queued
    // call.
    QMetaObject::invokeMethod(
        this, [this, notes = std::move(notes)] { take(notes); }, Qt::QueuedConnection);
  });
  if (!started) {
    say(QString("The skimmer cannot run at %1 Hz: it takes 8000 to 192000 Hz in steps of 4000 Hz.")
            .arg(rate));
    return;
  }
  // Frames dropped before this start are the baseline and are not reported.
  dropped_shown_ = feed_.frames_dropped();
  // Published last, after the feed has started, so the receiver never sees a feed that is not
  // running.
  receiver.iq_tap.store(&feed_, std::memory_order_release);
}

void SkimmerView::create_panel() {
  panel_ = new QDockWidget("CW skimmer", &form_);
  panel_->setObjectName("skimmerPanel");
  // Closed only by the switch, so the two never disagree.
  panel_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* inside = new QWidget(panel_);
  auto* layout = new QVBoxLayout(inside);
  layout->setContentsMargins(2, 2, 2, 2);
  table_ = new QTableWidget(0, kColumns, inside);
  table_->setHorizontalHeaderLabels({"kHz", "WPM", "SNR", "Text"});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setToolTip("Click a signal to tune to it in CW");
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kText, QHeaderView::Stretch);
  // At least 34 widths of "M" in the table's font.
  table_->setMinimumWidth(QFontMetrics(table_->font()).horizontalAdvance("M") * 34);
  connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
    // The kHz cell holds the offset in Hz as UserRole data, so tuning does not parse the shown
    // text.
    if (const QTableWidgetItem* item = table_->item(row, kKhz)) tune_to(item->data(Qt::UserRole).toDouble());
  });
  note_ = new QLabel(inside);
  note_->setWordWrap(true);
  note_->hide();
  layout->addWidget(table_);
  layout->addWidget(note_);
  panel_->setWidget(inside);
  form_.addDockWidget(Qt::RightDockWidgetArea, panel_);
  // Floating: docking it is the user's choice, since it takes the
  // window's width.
  panel_->setFloating(true);
  // Nor does it take the keys from the window (which tune) when it appears.
  panel_->setAttribute(Qt::WA_ShowWithoutActivating);
  labels_ = new SkimmerLabels(form_.viewExtras().waterfall(),
                              [this](double offset_hz) { tune_to(offset_hz); });
}

void SkimmerView::place_panel() {
  // Beside the window where the screen has room, else over its right edge:
  // the window itself keeps its size and every pixel.
  const QRect frame = form_.frameGeometry();
  const QSize size(panel_->sizeHint().width(), form_.height());
  int left = frame.right() + 1;
  if (const QScreen* screen = form_.screen()) {
    const QRect room = screen->availableGeometry();
    // A panel that would pass the screen's right edge goes flush against it, never left of the
    // screen: with a screen from 0 to 1919, a frame ending at 1500 and a width of 500, 2001 > 1920
    // gives left = 1420.
    if (left + size.width() > room.right() + 1) left = std::max(room.left(), room.right() + 1 - size.width());
  }
  panel_->setGeometry(QRect(QPoint(left, frame.top()), size));
}

void SkimmerView::say(const QString& text) {
  note_->setText(text);
  note_->setVisible(!text.isEmpty());
}

void SkimmerView::take(const std::vector<SkimNote>& notes) {
  // Notes already queued when the switch goes off still arrive and are dropped.
  if (!on_) return;  // decoded before the switch went off
  for (const SkimNote& note : notes) board_.add(note);
  // The first note starts the 250 ms wait, and later notes join that redraw, so the panel is drawn
  // at most four times a second.
  if (!redraw_->isActive()) redraw_->start();
}

void SkimmerView::show_board() {
  if (!on_) return;
  const std::vector<SkimBoard::Row> rows = board_.rows();
  const ReceiverStatus now = form_.commands().status();
  // Rows are reused; items are created only for rows that are new.
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const SkimBoard::Row& row = rows[static_cast<std::size_t>(r)];
    // kHz is the LO in kHz plus the offset: 7000 and +2500 Hz give "7002.500".
    const QString cells[kColumns] = {
        QString::number(now.lo_khz + row.offset_hz / 1000.0, 'f', 3),
        QString::number(std::lround(row.wpm)),
        QString::number(std::lround(row.snr_db)),
        QString::fromStdString(row.recent),
    };
    for (int c = 0; c < kColumns; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        if (c != kText) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, c, item);
      }
      item->setText(cells[c]);
    }
    table_->item(r, kKhz)->setData(Qt::UserRole, row.offset_hz);
  }
  labels_->show_rows(rows, now.sample_rate);
  const std::int64_t dropped = feed_.frames_dropped();
  // dropped_shown_ is set only in apply, so this counts skipped input since the start: 24000
  // frames at 48000 Hz show 0.5 s.
  if (dropped != dropped_shown_ && now.sample_rate > 0) {
    say(QString("The skimmer fell behind: %1 s of input skipped.")
            .arg(static_cast<double>(dropped - dropped_shown_) / now.sample_rate, 0, 'f', 1));
  }
}

void SkimmerView::tune_to(double offset_hz) {
  ReceiverCommands& commands = form_.commands();
  // The mode changes first, so the status read next already reflects CW.
  if (!is_cw(commands.status().mode)) commands.set_mode(cw_on_sideband_of(commands.status().mode));
  const ReceiverStatus now = commands.status();
  // The position is found within the tunebar's range in steps, and the offset is that position
  // times the step.
  const int position = tunebar_position_for(tuning_for_signal(offset_hz, form_.receiver().state),
                                            now.tune_lowest / kTunebarHzPerStep,
                                            now.tune_highest / kTunebarHzPerStep);
  commands.tune_offset(position * kTunebarHzPerStep);
}

}  // namespace zerbin

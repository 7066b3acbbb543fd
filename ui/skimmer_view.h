#pragma once

// The CW skimmer in the window: off until the user switches it on in the
// spectrum's context menu ("Skimmer", "CW skimmer"), and remembered per
// user. While it is off nothing of it exists beyond the menu item: no
// thread, no panel, nothing over the waterfall, nothing handed over by the
// signal path.
//
// Switched on, the signal path hands every input buffer to the skimmer's
// worker thread (receiver/skim_feed.h); what it decodes comes back to the
// window's thread as queued calls, where the window only shows it: a panel
// beside the window (floating, the user may dock it) listing the signals (frequency in kHz, speed, SNR,
// latest text), and the latest text beside each signal on the waterfall
// (while the waterfall is shown). A click on a signal in the panel or on
// its text over the waterfall tunes there through the window's command
// interface: CW on the sideband in use, the signal heard at the CW
// passband's centre.

#include <QObject>
#include <cstdint>
#include <vector>

#include "receiver/skim_board.h"
#include "receiver/skim_feed.h"

class QAction;
class QDockWidget;
class QLabel;
class QTableWidget;
class QTimer;

namespace zerbin {

class SkimmerLabels;
class TForm1;

class SkimmerView : public QObject {
 public:
  explicit SkimmerView(TForm1& form);
  // Stops the worker and takes the feed off the signal path.
  ~SkimmerView() override;

  // Switches the skimmer, as the menu's switch does, and remembers it.
  void set_on(bool on);
  bool is_on() const { return on_; }

  // Tunes to a signal `offset_hz` from the band's centre, in CW.
  void tune_to(double offset_hz);

  QAction* switch_action() const { return switch_; }
  // Null until first switched on.
  QDockWidget* panel() const { return panel_; }
  QTableWidget* table() const { return table_; }
  SkimmerLabels* labels() const { return labels_; }
  const SkimFeed& feed() const { return feed_; }
  const SkimBoard& board() const { return board_; }

 private:
  void apply();
  void create_panel();
  void place_panel();
  void take(const std::vector<SkimNote>& notes);
  void show_board();
  void say(const QString& text);

  TForm1& form_;
  QAction* switch_ = nullptr;
  bool on_ = false;
  SkimFeed feed_;
  SkimBoard board_;
  QDockWidget* panel_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* note_ = nullptr;
  SkimmerLabels* labels_ = nullptr;
  QTimer* redraw_ = nullptr;
  std::int64_t dropped_shown_ = 0;
};

}  // namespace zerbin

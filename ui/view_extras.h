#pragma once

// The view extras, each off until the user switches it on in the
// spectrum's context menu ("View") and remembered per user: a frequency
// scale with dB labels, a waterfall, a readout under the mouse, and the
// mode shown on the mode buttons. They live in widgets of their own around
// (and a transparent one over) the spectrum picture, which keeps its size
// and pixels; the window grows to make room for the scale and the
// waterfall. With every extra off the window is as it always was: no
// minimum size, no extra widget shown, plain mode buttons.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <array>

class QAction;
class QLabel;
class QWidget;

namespace zerbin {

class FrequencyScale;
class PictureOverlay;
class TForm1;
class Waterfall;

class ViewExtras : public QObject {
 public:
  enum Extra { kScale, kWaterfall, kReadout, kMode, kExtraCount };

  explicit ViewExtras(TForm1& form);

  // Switches an extra, as its menu item does, and remembers it.
  void set(Extra extra, bool on);
  bool is_on(Extra extra) const { return on_[extra]; }
  QAction* action(Extra extra) const { return actions_[extra]; }

  // After every input buffer's spectrum: a waterfall line, the readout's
  // level and the mode shown follow.
  void spectrum_drawn();

  // After a mode change that no mode button made (an extra mode): the
  // mode shown follows at once.
  void mode_changed() { show_mode(); }

  // After a new LO: the scale's labels and the readout follow.
  void lo_changed();

  // A strip of the window's own under the waterfall (the player's
  // position bar while a recording plays), or null for none. The window
  // grows by its height as it does for the waterfall.
  void set_strip_below(QWidget* strip);

  // Gives up to `pixels` of the waterfall's height (never below a quarter
  // of its lines; the rows are then drawn scaled) and shrinks the window
  // by as much; the pixels given.
  int shrink_waterfall(int pixels);

  // The minimum size of the window's client area while an extra is on.
  QSize minimum_client_size() const;

  FrequencyScale* scale() const { return scale_; }
  Waterfall* waterfall() const { return waterfall_; }
  PictureOverlay* overlay() const { return overlay_; }
  QLabel* sideband_indicator() const { return sideband_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();
  void place_strip();
  void show_mode();
  void update_readout();

  TForm1& form_;
  std::array<bool, kExtraCount> on_{};
  std::array<QAction*, kExtraCount> actions_{};
  FrequencyScale* scale_ = nullptr;
  Waterfall* waterfall_ = nullptr;
  PictureOverlay* overlay_ = nullptr;
  QLabel* sideband_ = nullptr;
  int waterfall_height_ = 0;
  QWidget* strip_below_ = nullptr;
  int reserved_ = 0;  // pixels kept below the picture for the strip
  QSize design_client_;
  QSize minimum_client_;
  QPoint mouse_{-1, -1};  // over the picture, or (-1, -1)
};

}  // namespace zerbin

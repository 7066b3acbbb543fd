// The component tree of the main window: positions and sizes for a
// 120 pixels-per-inch screen, scaled to the screen in use.

#include <QAction>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "ui/design_scale.h"
#include "ui/tform1.h"

namespace zerbin {

namespace {

// Colours of the classic desktop scheme the window was drawn for.
const QColor kBtnFace(240, 240, 240);
const QColor k3DLight(227, 227, 227);
const QColor kInactiveCaptionText(212, 208, 200);
const QColor kBtnHighlight(255, 255, 255);

// With no primary screen the layout falls back to 96 dots per inch, and DesignScale converts every
// design coordinate below from its 120 pixels-per-inch values to that figure.
double screen_dpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : 96.0;
}

// The nearest installed relative of a design font, at a pixel height.
QFont design_font(bool monospace, int pixel_height, bool bold = false) {
  // Starting from the platform's system font keeps its other attributes; setFamilies then lists
  // preferences in order, and Qt takes the first one installed.
  QFont font = QFontDatabase::systemFont(monospace ? QFontDatabase::FixedFont
                                                   : QFontDatabase::GeneralFont);
  if (monospace) {
    // Metric-compatible with the design's "Courier New".
    font.setFamilies({"Liberation Mono", "Courier New", "DejaVu Sans Mono"});
  } else {
    font.setFamilies({"Liberation Sans", "DejaVu Sans", "Arial"});
  }
  // A pixel size rather than a point size, so the height follows the already scaled value and is
  // not scaled for the screen a second time.
  font.setPixelSize(pixel_height);
  font.setBold(bold);
  return font;
}

// Without auto-fill, Qt does not paint the palette's Window colour behind a child widget, and the
// colour would not show.
void fill_background(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QFrame* make_panel(QWidget* parent, const QRect& geometry, QFrame::Shadow shadow,
                   int bevel_width) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | shadow);
  panel->setLineWidth(bevel_width);
  panel->setGeometry(geometry);
  return panel;
}

QLabel* make_label(QWidget* parent, const DesignScale& s, int left, int top,
                   const QString& text) {
  auto* label = new QLabel(text, parent);
  // Only the position is scaled: the size comes from adjustSize fitting the text, so callers that
  // later change the font call adjustSize again.
  label->move(s.px(left), s.px(top));
  label->setAutoFillBackground(true);
  label->adjustSize();
  return label;
}

TrackBar* make_track_bar(QWidget* parent, const QRect& geometry, int min, int max,
                         int position, int tick_spacing) {
  auto* bar = new TrackBar(parent);
  bar->setGeometry(geometry);
  bar->SetMin(min);
  bar->SetMax(max);
  // The start position is set before connect_handlers binds OnChange in the constructor, so no
  // receiver handler runs for these design values.
  bar->SetPosition(position);
  // Tick spacing is in slider units: for tunebar_, 100 over -1600..1600 gives 32 intervals.
  bar->setTickInterval(tick_spacing);
  return bar;
}

QPushButton* make_button(QWidget* parent, const QRect& geometry, const QString& caption,
                         const QFont& font) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  button->setFont(font);
  return button;
}

}  // namespace

void TForm1::create_components() {
  const DesignScale s(screen_dpi());

  setWindowTitle(QString("%1 (8-48kHz) V 0.4").arg(kProgramName));
  setFont(design_font(false, s.px(13)));
  fill_background(this, kBtnFace);

  auto* client = new QWidget(this);
  setCentralWidget(client);
  // The menu bar action's triggered signal shows trimpan through trimmingClick; the panel's SAVE
  // button saves settings and hides it again.
  trimming = menuBar()->addAction("trimming");

  Panel1 = make_panel(client, s.rect(4, 22, 1137, 703), QFrame::Raised, 1);
  Panel2 = make_panel(Panel1, s.rect(18, 24, 1103, 563), QFrame::Sunken, 2);

  spektrum_ = new ImageControl(Panel2);
  spektrum_->setGeometry(s.rect(8, 244, 1077, 307));

  Label1 = make_label(Panel2, s, 316, 176, "TUNING");

  TUNE = new UpDown(Panel2);
  TUNE->setGeometry(s.rect(29, 96, 366, 65));
  // TUNEClick copies this position onto tunebar_, whose range is only -1600..1600.
  TUNE->SetRange(-2400, 2400);
  TUNE->SetPosition(0);

  Panel3 = make_panel(Panel2, s.rect(31, 12, 364, 73), QFrame::Sunken, s.px(5));
  fill_background(Panel3, k3DLight);
  QRG = make_label(Panel3, s, 16, 12, "0,000");
  QRG->setFont(design_font(true, s.px(43)));
  fill_background(QRG, kInactiveCaptionText);
  // Refit after the larger monospace font, since make_label sized the label for the window font.
  QRG->adjustSize();

  tunebar_ = make_track_bar(Panel2, s.rect(4, 198, 1082, 41), -1600, 1600, 0, 100);

  trimpan = make_panel(Panel2, s.rect(425, 16, 296, 145), QFrame::Raised, 1);
  fill_background(trimpan, kBtnFace);
  IQBAl = make_label(trimpan, s, 120, 48, "IQ Balance");
  dellb = make_label(trimpan, s, 116, 124, "dellb");
  kfbar_ = make_track_bar(trimpan, s.rect(4, 8, 273, 41), 2000, 18000, 10000, 100);
  // delbarChange shows the position divided by 10 with "us", so -200..200 reads -20.0..20.0us, and
  // 35 reads 3.5us.
  delbar_ = make_track_bar(trimpan, s.rect(12, 84, 269, 29), -200, 200, 0, 1);
  trbt = make_button(trimpan, s.rect(224, 120, 53, 21), "SAVE", font());
  // Hidden until the trimming action. TrimExtras watches its show and hide events to place its
  // strip beneath it.
  trimpan->hide();

  Panel5 = make_panel(Panel2, s.rect(750, 12, 337, 161), QFrame::Raised, 1);
  GroupBox1 = new QGroupBox("Filter", Panel5);
  GroupBox1->setGeometry(s.rect(8, 8, 321, 145));

  const QFont value_font = design_font(false, s.px(17));
  // Each value label gets the larger font and a white fill, then is refit to its text.
  const auto make_value_label = [&](int left, int top, const QString& text) {
    QLabel* label = make_label(GroupBox1, s, left, top, text);
    label->setFont(value_font);
    fill_background(label, kBtnHighlight);
    label->adjustSize();
    return label;
  };
  // These texts match the sliders' start positions (2700, 750, 500) in the same form hertz_text
  // writes them. The change handlers do not touch the labels while init_busy is set.
  ssbLb = make_value_label(180, 24, "2700Hz");
  CWMIDLB = make_value_label(188, 60, "750Hz");
  CWWIDLB = make_value_label(192, 100, "500Hz");
  Label4 = make_label(GroupBox1, s, 264, 28, "SSB");
  Label2 = make_label(GroupBox1, s, 256, 64, "CW-MID");
  Label3 = make_label(GroupBox1, s, 244, 100, "CW-WIDTH");
  SSBBAR_ = make_track_bar(GroupBox1, s.rect(4, 20, 165, 33), 1600, 3800, 2700, 100);
  CWMIDbar_ = make_track_bar(GroupBox1, s.rect(4, 60, 169, 33), 500, 1000, 750, 50);
  CWWIDBAR_ = make_track_bar(GroupBox1, s.rect(4, 100, 169, 33), 200, 800, 500, 50);

  Panel4 = make_panel(Panel1, s.rect(1, 613, 1135, 89), QFrame::Sunken, s.px(5));
  const QFont mode_font = design_font(false, s.px(23), true);
  CWBTN = make_button(Panel4, s.rect(16, 8, 129, 73), "CW", mode_font);
  Button2 = make_button(Panel4, s.rect(152, 8, 145, 73), "USB", mode_font);
  Button3 = make_button(Panel4, s.rect(308, 8, 137, 73), "LSB", mode_font);

  // Only the sliders and the buttons take the keyboard focus, in this order.
  for (QWidget* w : std::initializer_list<QWidget*>{Panel1, Panel2, Panel3, Panel4, Panel5,
                                                    GroupBox1, trimpan, spektrum_, TUNE}) {
    // Containers and the picture get no focus, so Tab never stops on them.
    w->setFocusPolicy(Qt::NoFocus);
  }
  QWidget* tab_order[] = {tunebar_, kfbar_,   delbar_, trbt,    SSBBAR_,
                          CWMIDbar_, CWWIDBAR_, CWBTN, Button2, Button3};
  // Chains neighbouring pairs: the ten widgets give nine setTabOrder calls, from tunebar_ through
  // to Button3.
  for (std::size_t i = 0; i + 1 < std::size(tab_order); ++i) {
    setTabOrder(tab_order[i], tab_order[i + 1]);
  }

  // The client area is sized so the panels keep their design margins; the
  // outer size of 1152 x 784 includes a 4-pixel frame and the title bar.
  client->setMinimumSize(0, 0);
  // The window's height adds the menu bar's hint to the 728-pixel client height, because the
  // central widget sits below the menu bar.
  resize(s.px(1144), s.px(728) + menuBar()->sizeHint().height());
  move(s.px(77), s.px(129));
  client->resize(s.px(1144), s.px(728));

  // The panels and the picture stretch with the window, tunebar_ stretches only sideways, and
  // Panel5 stays at the top right.
  anchors_.anchor(Panel1, kAnchorAll);
  anchors_.anchor(Panel2, kAnchorAll);
  anchors_.anchor(spektrum_, kAnchorAll);
  anchors_.anchor(tunebar_, kAnchorLeft | kAnchorTop | kAnchorRight);
  anchors_.anchor(Panel5, kAnchorTop | kAnchorRight);
  anchors_.align_bottom(Panel4, 1);
}

}  // namespace zerbin

// The window's component tree, geometry, resizing, focus order and fonts,
// and the message box that shows errors.

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/toolkit/image_control.h"
#include "platform/toolkit/track_bar.h"
#include "platform/toolkit/up_down.h"
#include "receiver/null_audio.h"
#include "tests/ui/window_fixture.h"

namespace zerbin::test {
namespace {

// Design coordinates assume 120 logical dpi; at 96 dpi the factor is 0.8.
double design_scale() {
  return QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120.0;
}

// Rounds each value on its own: at 0.8, (18, 24, 1103, 563) becomes (14, 19, 882, 450).
QRect scaled(int left, int top, int width, int height) {
  const double s = design_scale();
  return QRect(std::lround(left * s), std::lround(top * s), std::lround(width * s),
               std::lround(height * s));
}

TEST_F(WindowTest, ComponentsSitInTheirTreeWithTheirDesign) {
  open_window(settings_text().c_str());
  TForm1& f = *form;
  EXPECT_EQ(f.windowTitle(), "zerbin (8-48kHz) V 0.4");

  // Each widget's expected parent and its rectangle scaled from the design.
  struct Placement { QWidget* child; QWidget* parent; QRect design; };
  const Placement placements[] = {
      {f.Panel2, f.Panel1, scaled(18, 24, 1103, 563)},
      {f.spektrum_, f.Panel2, scaled(8, 244, 1077, 307)},
      {f.TUNE, f.Panel2, scaled(29, 96, 366, 65)},
      {f.Panel3, f.Panel2, scaled(31, 12, 364, 73)},
      {f.tunebar_, f.Panel2, scaled(4, 198, 1082, 41)},
      {f.trimpan, f.Panel2, scaled(425, 16, 296, 145)},
      {f.kfbar_, f.trimpan, scaled(4, 8, 273, 41)},
      {f.delbar_, f.trimpan, scaled(12, 84, 269, 29)},
      {f.trbt, f.trimpan, scaled(224, 120, 53, 21)},
      {f.Panel5, f.Panel2, scaled(750, 12, 337, 161)},
      {f.GroupBox1, f.Panel5, scaled(8, 8, 321, 145)},
      {f.SSBBAR_, f.GroupBox1, scaled(4, 20, 165, 33)},
      {f.CWMIDbar_, f.GroupBox1, scaled(4, 60, 169, 33)},
      {f.CWWIDBAR_, f.GroupBox1, scaled(4, 100, 169, 33)},
      {f.Panel4, f.Panel1, scaled(1, 613, 1135, 89)},
      {f.CWBTN, f.Panel4, scaled(16, 8, 129, 73)},
      {f.Button2, f.Panel4, scaled(152, 8, 145, 73)},
      {f.Button3, f.Panel4, scaled(308, 8, 137, 73)},
  };
  for (const Placement& p : placements) {
    EXPECT_EQ(p.child->parentWidget(), p.parent) << p.child->metaObject()->className();
    EXPECT_EQ(p.child->geometry(), p.design) << p.child->metaObject()->className();
  }
  EXPECT_EQ(f.QRG->parentWidget(), f.Panel3);
  EXPECT_EQ(f.Label1->parentWidget(), f.Panel2);
  for (QLabel* label : {f.ssbLb, f.CWMIDLB, f.CWWIDLB, f.Label2, f.Label3, f.Label4}) {
    EXPECT_EQ(label->parentWidget(), f.GroupBox1) << label->text().toStdString();
  }
  for (QLabel* label : {f.IQBAl, f.dellb}) EXPECT_EQ(label->parentWidget(), f.trimpan);

  struct Bar { TrackBar* bar; int min, max, position, ticks; };
  // Only the tuning slider's range depends on start-up; the others are fixed design values.
  const Bar bars[] = {{f.tunebar_, -2400, 2400, 0, 100},  // range set by start-up at 48000 Hz
                      {f.kfbar_, 2000, 18000, 10000, 100}, {f.delbar_, -200, 200, 0, 1},
                      {f.SSBBAR_, 1600, 3800, 2700, 100},  {f.CWMIDbar_, 500, 1000, 750, 50},
                      {f.CWWIDBAR_, 200, 800, 500, 50}};
  for (const Bar& b : bars) {
    EXPECT_EQ(b.bar->Min(), b.min);
    EXPECT_EQ(b.bar->Max(), b.max);
    EXPECT_EQ(b.bar->Position(), b.position);
    EXPECT_EQ(b.bar->tickInterval(), b.ticks);
    EXPECT_EQ(b.bar->orientation(), Qt::Horizontal);
  }
  EXPECT_EQ(f.TUNE->Min(), -2400);
  EXPECT_EQ(f.TUNE->Max(), 2400);

  EXPECT_EQ(f.Label1->text(), "TUNING");
  EXPECT_EQ(f.IQBAl->text(), "IQ Balance");
  EXPECT_EQ(f.GroupBox1->title(), "Filter");
  EXPECT_EQ(f.Label4->text(), "SSB");
  EXPECT_EQ(f.Label2->text(), "CW-MID");
  EXPECT_EQ(f.Label3->text(), "CW-WIDTH");
  EXPECT_EQ(f.trbt->text(), "SAVE");
  EXPECT_EQ(f.CWBTN->text(), "CW");
  EXPECT_EQ(f.Button2->text(), "USB");
  EXPECT_EQ(f.Button3->text(), "LSB");
  // isVisibleTo works before the window is shown; the trimming panel starts hidden.
  EXPECT_FALSE(f.trimpan->isVisibleTo(&f));

  // The menu bar holds a single plain action, with no submenu behind it.
  const QList<QAction*> menu = f.menuBar()->actions();
  ASSERT_EQ(menu.size(), 1);
  EXPECT_EQ(menu[0]->text(), "trimming");
  EXPECT_EQ(menu[0]->menu(), nullptr);
}

TEST_F(WindowTest, ResizingGrowsThePictureAndKeepsTheEdges) {
  open_window(settings_text().c_str());
  form->show();
  const QRect picture = form->spektrum_->geometry();
  const QRect slider = form->tunebar_->geometry();
  const QRect filters = form->Panel5->geometry();
  const QRect frequency = form->Panel3->geometry();

  // The window grows by 200 by 100: the picture grows both ways and its canvas follows, the slider
  // only widens, the filter panel moves right and the frequency panel stays put.
  form->resize(form->size() + QSize(200, 100));
  QApplication::processEvents();

  EXPECT_EQ(form->spektrum_->geometry(), picture.adjusted(0, 0, 200, 100));
  EXPECT_EQ(form->spektrum_->canvas().Width(), picture.width() + 200);
  EXPECT_EQ(form->tunebar_->geometry(), slider.adjusted(0, 0, 200, 0));
  EXPECT_EQ(form->Panel5->geometry(), filters.translated(200, 0));
  EXPECT_EQ(form->Panel3->geometry(), frequency);
  // The mode buttons' panel spans the bottom of its parent.
  const QRect inside = form->Panel1->rect();
  // The bottom panel keeps a one-pixel margin from its parent's inside edges: one below, and one
  // on each side.
  EXPECT_EQ(form->Panel4->geometry().bottom(), inside.bottom() - 1);
  EXPECT_EQ(form->Panel4->geometry().width(), inside.width() - 2);
}

TEST_F(WindowTest, TabOrderRunsThroughSlidersAndButtons) {
  open_window(settings_text().c_str());
  // Shows the trimming panel so its sliders and button join the focus chain.
  form->trimming->trigger();
  form->show();
  QApplication::setActiveWindow(form.get());
  form->tunebar_->setFocus();
  const QWidget* expected[] = {form->kfbar_,    form->delbar_,   form->trbt,
                               form->SSBBAR_,   form->CWMIDbar_, form->CWWIDBAR_,
                               form->CWBTN,     form->Button2,   form->Button3};
  QWidget* w = form->tunebar_;
  for (const QWidget* next : expected) {
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) w = w->nextInFocusChain();
    EXPECT_EQ(w, next) << w->metaObject()->className();
  }
  EXPECT_EQ(form->TUNE->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form->QRG->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, FrequencyDisplayUsesAnInstalledMonospaceFont) {
  open_window(settings_text().c_str());
  // QFontInfo reports the font actually resolved; its family must be installed, not merely
  // requested.
  const QFontInfo info(form->QRG->font());
  EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
  EXPECT_TRUE(QFontDatabase::families().contains(info.family()));
  // Wider than four digits of the font.
  EXPECT_GT(form->QRG->width(), 4 * form->QRG->fontMetrics().horizontalAdvance('0'));
}

// With no reporter of the test's own, an error is a critical message box
// titled with the program's name.
TEST_F(WindowTest, StartUpErrorIsShownInACriticalMessageBox) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The window's constructor blocks in the modal box; this timer runs inside that box's event
  // loop, records the box and accepts it, so the values are set once construction returns.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->accept();
  });
  // Built with silent audio devices and no settings text; the expected error is that zerbin.ini
  // cannot be opened.
  TForm1 window(std::make_unique<NullAudioIn>(), std::make_unique<NullAudioOut>());
  EXPECT_EQ(title, "zerbin");
  EXPECT_EQ(text, "Datei zerbin.ini kann nicht geöffnet werden.");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace zerbin::test

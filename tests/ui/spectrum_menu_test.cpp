// The spectrum's context menu and the user's own preferences: a right click
// shows nothing until a feature has put something in the menu, and the
// preferences never reach zerbin.ini.

#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QWidget>
#include <filesystem>

#include "platform/toolkit/image_control.h"
#include "tests/ui/window_fixture.h"
#include "ui/spectrum_menu.h"
#include "ui/user_settings.h"

namespace zerbin::test {
namespace {

void right_click(QWidget* widget) {
  // A context-menu request as a right click on the picture makes it.
  QMetaObject::invokeMethod(widget, "customContextMenuRequested", Qt::DirectConnection,
                            Q_ARG(QPoint, QPoint(10, 10)));
}

TEST_F(WindowTest, RightClickOnThePictureShowsNothingWhileTheMenuIsEmpty) {
  open_window(settings_text().c_str());
  form->show();
  form->spectrumMenu().menu()->clear();  // the window's own features add to it
  right_click(form->spektrum_);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_FALSE(form->spectrumMenu().menu()->isVisible());
}

TEST_F(WindowTest, RightClickShowsTheMenuOnceAFeatureHasAddedItsItems) {
  open_window(settings_text().c_str());
  form->show();
  form->spectrumMenu().menu()->clear();
  QMenu* view = form->spectrumMenu().submenu("View");
  view->addAction("Waterfall");
  EXPECT_EQ(form->spectrumMenu().submenu("View"), view);  // found again, not made twice
  EXPECT_EQ(form->spectrumMenu().menu()->actions().size(), 1);  // "View" only

  right_click(form->spektrum_);
  EXPECT_TRUE(form->spectrumMenu().menu()->isVisible());
  form->spectrumMenu().menu()->hide();
}

TEST_F(WindowTest, UserPreferencesLiveOutsideTheSettingsFile) {
  open_window(settings_text().c_str());
  const std::string before = read_file("zerbin.ini");
  {
    auto prefs = open_user_settings();
    prefs->setValue("view/waterfall", true);
    prefs->sync();
    EXPECT_EQ(prefs->status(), QSettings::NoError);
    EXPECT_EQ(std::filesystem::path(prefs->fileName().toStdString()),
              folder_ / "config" / "zerbin" / "zerbin.conf");
  }
  EXPECT_TRUE(open_user_settings()->value("view/waterfall").toBool());
  EXPECT_EQ(read_file("zerbin.ini"), before);
}

}  // namespace
}  // namespace zerbin::test

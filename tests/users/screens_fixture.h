// Navigation screens driven through the program's real window callbacks in
// a GLUT window: a fresh data folder per test, the screen tables and every
// screen's buttons as after loading, and input given the way GLUT gives it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/screen_table.h"
#include "core/learner.h"
#include "music/lesson_tables.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "singing/block_analysis.h"
#include "singing/take_cells.h"
#include "users/lesson_menu.h"
#include "gui/picture.h"
#include "gui/toolkit.h"
#include "core/screens.h"
#include "users/lesson_menu.h"
#include "app/startup.h"
#include "support/picture_packs.h"
#include "support/toolkit_state.h"
#include "users/user_select.h"
#include "users/users_fixture.h"
#include "support/test_environment.h"

class ScreensTest : public UsersFilesTest {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
    UsersFilesTest::SetUp();
    guitest::EnsureMappedWindow();
    testsupport::ReadBuiltPicturePacks();
    RegisterAllScreens();
    testsupport::ResetToolkitState();
    CreateLoadedScreenButtons();
    DrawingInProgress = 0;
    ShowExerciseOptions = 0;
    SkipLessonIntro = 0;
  }

  // One timer tick.
  static void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) DisplayCallback();
  }
  // A left click at window position (x, y), y upwards: the press, a tick
  // (a drop-down opens on the press), the release and a tick.
  static void Click(int x, int y, int button = 0) {
    MouseCallback(button, 0, x, WindowHeight - y);
    Tick();
    MouseCallback(button, 1, x, WindowHeight - y);
    Tick();
  }
  static void ClickOn(const ButtonRecord& rec) { Click((rec.X1 + rec.X2) / 2, (rec.Y1 + rec.Y2) / 2); }
  // Keys typed one by one, each followed by a tick (as the timer would).
  static void Type(const std::string& text) {
    for (unsigned char c : text) {
      KeyboardCallback(c, 0, 0);
      Tick();
    }
  }
  static void Key(unsigned char key) {
    KeyboardCallback(key, 0, 0);
    Tick();
  }
  static void Special(int key) {
    SpecialKeyCallback(key, 0, 0);
    Tick();
  }
  // Saves the last drawn frame for review: build/<name>.png.
  static void SavePicture(const std::string& name) {
    Tick();
    ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png"));
  }
  static guitest::Picture Picture() { return guitest::Picture::Read(); }

  // The first run finished: the administrator and the files exist.
  void Install(const std::string& adminName = "Admin     ") {
    CreateUsersFile(adminName, "HushCode42");
    CreateUserSelectButtons();
  }
};

/*
 * Drives a bare TEditor through its start-up timer and its closing, with real files under the
 * temporary root folder and the shared Settings as witnesses. The timer's handler chooses what to
 * open and leaves the choice in ProjectToOpen; closing updates the usage counters and removes an
 * empty working folder. The utilities are initialized after the foundation fixture and before an
 * editor is made.
 */
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "../foundation/FoundationFixture.h"
#include "editor/UEditor.h"

class EditorStartTest : public TFoundationTest {
protected:
  void SetUp() override {
    TFoundationTest::SetUp();
    InitializeUKUtils();
  }
};

TEST_F(EditorStartTest, ALeftoverWorkingFolderIsOpenedBeforeTheCommandLineProject) {
  const QString project = Home->File(QStringLiteral("Talk.ORQ"));
  ASSERT_TRUE(WriteBytes(project, "ORQ01"));
  ASSERT_TRUE(QDir().mkpath(TempRootFolder + QStringLiteral("2")));
  ASSERT_TRUE(WriteBytes(TempRootFolder + QStringLiteral("2/mic.m4a"), "x"));

  TEditor editor;
  editor.CommandLine = {project};
  editor.TimerOpenProject->start();
  editor.TimerOpenProjectTimer();
  EXPECT_FALSE(editor.TimerOpenProject->isActive());
  EXPECT_EQ(editor.ProjectToOpen, TempRootFolder + QStringLiteral("2/"));
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("OpenProjectTimer End"));
  // a leftover that cannot be read stays where it is
  EXPECT_TRUE(QFileInfo::exists(TempRootFolder + QStringLiteral("2/mic.m4a")));

  // Without a leftover the command-line file opens, its name as written.
  QDir(TempRootFolder + QStringLiteral("2")).removeRecursively();
  // Emptied so that the next check sees what the second call chose, not the path left by the
  // first.
  editor.ProjectToOpen.clear();
  editor.TimerOpenProjectTimer();
  EXPECT_EQ(editor.ProjectToOpen, project);
}

TEST_F(EditorStartTest, ClosingTheMainWindowCountsTheRunAndStoresClose) {
  ASSERT_TRUE(QDir().mkpath(TempRootFolder + QStringLiteral("1")));
  Settings.CloseCount = 4;
  Settings.MinutesOfUse = 10;
  // 125000 ms is two whole minutes and five seconds; the seconds are dropped, so 10 minutes of use
  // become 12.
  Settings.StartTick -= 125000;  // two minutes ago
  TEditor editor;
  bool closed = false;
  QObject::connect(&editor, &TEditor::Closed, [&] { closed = true; });
  editor.show();
  EXPECT_TRUE(editor.close());
  EXPECT_TRUE(closed);
  EXPECT_EQ(Settings.CloseCount, 5u);
  EXPECT_EQ(Settings.MinutesOfUse, 12u);
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Close"));
  EXPECT_FALSE(QDir(TempRootFolder + QStringLiteral("1")).exists());

  FirstInstance = false;
  TEditor second;
  second.show();
  second.close();
  EXPECT_EQ(Settings.CloseCount, 5u);  // a second instance keeps no counters
}

#pragma once
// A main window over a private home, with scripted file dialogs, a property panel that counts what
// it is asked, and, when a test wants them, a recorder panel and device lists of its own.

#include <QDir>
#include <QMenu>
#include <QTest>
#include <deque>

#include "../foundation/FoundationFixture.h"
#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKStyle.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "uikit/UKPageViewer.h"

class TScriptedFileDialogs final : public IKFileDialogs {
public:
  QString GetOpenFileName(QWidget*, const QString& AFolder, const QString& AFilter) override {
    Folders << AFolder;
    Filters << AFilter;
    return Next();
  }
  QString GetSaveFileName(QWidget*, const QString& AProposed, const QString& AFilter, const QString&) override {
    Proposed << AProposed;
    Filters << AFilter;
    return Next();
  }
  QString GetExistingDirectory(QWidget*, const QString& ATitle) override {
    Titles << ATitle;
    return Next();
  }
  // Answers in order; an empty queue cancels.
  std::deque<QString> Answers;
  QStringList Proposed;
  QStringList Titles;
  // the open dialogs' folders, every dialog's filter
  QStringList Folders, Filters;

private:
  QString Next() {
    if (Answers.empty()) return {};
    const QString a = Answers.front();
    Answers.pop_front();
    return a;
  }
};

class TCountingPropertyPages final : public IKPropertyPages {
public:
  void CreatePropertyPages(TKPageViewer*) override { ++Created; }
  void ShowSelectedProperties() override { ++Shown; }
  void FreePropertyPages() override { ++Freed; }
  void EnsurePropertyFrames(TKObjectType AType) override { Ensured << AType; }
  void ForwardKeystrokeKey(int AKey, Qt::KeyboardModifiers) override { Forwarded << AKey; }
  int Created = 0, Shown = 0, Freed = 0;
  QList<TKObjectType> Ensured;
  QList<int> Forwarded;
};

class TScriptedRecorderPanel final : public IKRecorderPanel {
public:
  bool Working() const override { return IsWorking; }
  void PostClose() override { ++CloseRequests; }
  bool IsWorking = false;
  int CloseRequests = 0;
};

class TEditorTest : public TFoundationTest {
protected:
  void SetUp() override {
    TFoundationTest::SetUp();
    RegisterObjectKinds();
    Settings.DefaultObjectDuration = 5;
    Settings.ProjectsFolder.Set(Home->File(QStringLiteral("Projects")));
    QDir().mkpath(Settings.ProjectsFolder.Get());
    SetUpTempRootFolder();
    if (!GraphicsReady) InitializeGraphics();
    // the program's look, so that the screenshots show what a user sees
    ApplyApplicationStyle();
    EditorView = TKEditorView{};
    SetMessageBoxes(&ScriptedBoxes());
    SetFileDialogs(&Dialogs);
    SetPropertyPages(&Pages);
    Box = std::make_unique<TKMessageBox>();
    KMessageBox = Box.get();
    MakeEditor();
  }
  void TearDown() override {
    editor.reset();
    KMessageBox = nullptr;
    Box.reset();
    SetFileDialogs(nullptr);
    SetPropertyPages(nullptr);
    SetRecorderPanel(nullptr);
    SetDeviceLists(nullptr);
    SetScreenPPI(96);
    EditorView = TKEditorView{};
    TempRootFolder.clear();
    TFoundationTest::TearDown();
  }
  // A fresh main window (after a change of the screen density, say).
  void MakeEditor(QSize ASize = {1280, 800}) {
    editor.reset();
    editor = std::make_unique<TEditor>();
    editor->resize(ASize);
  }
  void Answer(int AResult) { ScriptedBoxes().Answers.push_back({AResult, false}); }
  QString LastText() const { return ScriptedBoxes().Shown.empty() ? QString() : ScriptedBoxes().Shown.back().Text; }
  int OpenCount() const {
    int n = 0;
    for (int i = 1; i <= TEditor::MaxProjects; ++i) n += editor->Projects[size_t(i)] ? 1 : 0;
    return n;
  }
  // New Blank: the new project, or nil when no slot was free. New Blank marks it modified; here it
  // starts unmodified, so that closing it asks nothing unless the test changes it.
  TKProject* NewProject() {
    TKProject* before = editor->ActiveProject;
    editor->actNewProjectExecute();
    if (editor->ActiveProject == before) return nullptr;
    editor->ActiveProject->SetModified(false);
    return editor->ActiveProject;
  }
  // A saved project file with AShapes shapes.
  QString SavedProject(const QString& AName, int AShapes = 1) {
    TKProject p;
    for (int i = 0; i < AShapes; ++i) p.AddShape();
    const QString file = Settings.ProjectsFolder.Get() + QLatin1Char('/') + AName;
    EXPECT_EQ(p.SaveToFile(file), QString());
    return file;
  }
  QAction* Action(const char* AName) const { return editor->ActionManager.Find(QLatin1String(AName)); }
  // Saves what the window shows for a person to look at.
  void Shot(const QString& AName) {
    QDir().mkpath(TestOutputFolder());
    editor->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }

  TScriptedFileDialogs Dialogs;
  TCountingPropertyPages Pages;
  std::unique_ptr<TKMessageBox> Box;
  std::unique_ptr<TEditor> editor;
};

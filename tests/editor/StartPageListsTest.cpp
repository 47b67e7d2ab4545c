// The start page's media lists over folders made by the test: the folder menus from the settings
// lists, showing and choosing a folder, the item buttons following the selection, and Play, Edit,
// Delete and Open Folder on the selected file.

#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QMenu>
#include <QStackedWidget>
#include <unistd.h>

#include "EditorFixture.h"
#include "editor/UKStartPage.h"
#include "foundation/UKSettings.h"
#include "platform/Opener.h"
#include "uikit/UKWidgets.h"

namespace {

// Clicks through the start page of a real, visible editor and checks what its media lists, folder
// menus and item buttons do. The tests fill the folder slots in Settings first, then have the
// editor build its menus from them, then show a folder and select files in it. Opening a file or
// folder goes to a recording opener and message boxes get scripted answers, so results are read
// back from those records. Folders are read in the background, so selecting a file first waits for
// the list to catch up.
class TStartPageListsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    SetOpener(&RecordingOpener());
    editor->resize(1100, 700);
    // A child widget's isVisible() is true only while its window is shown, so every visibility
    // check below depends on this.
    editor->show();
    Page = editor->panelIntro;
  }
  void TearDown() override {
    SetOpener(nullptr);
    TEditorTest::TearDown();
  }
  QString Folder(const QString& AName) {
    const QString path = Home->File(AName);
    QDir().mkpath(path);
    return path;
  }
  // Captions are raw menu text, in which a literal ampersand appears doubled.
  static QStringList Captions(const QMenu* AMenu) {
    QStringList list;
    for (const QAction* a : AMenu->actions()) list << a->text();
    return list;
  }
  // Returns the path kept in each action's data rather than its caption, so results compare
  // directly with folder paths.
  static QStringList Checked(const QMenu* AMenu) {
    QStringList list;
    for (const QAction* a : AMenu->actions())
      if (a->isChecked()) list << a->data().toString();
    return list;
  }
  void ShowPage(QPushButton* AButton) { QTest::mouseClick(AButton, Qt::LeftButton); }
  // Selects the list's file named AName once the list has read its folder.
  bool Select(TKMediaList* AList, const QString& AName) {
    // Filled by the lambda through its reference, so after a successful wait it holds the index
    // from the last poll.
    QModelIndex index;
    // The index alone is not enough: QFileSystemModel can give a valid one before the folder's
    // rows are loaded, hence the row count too.
    const bool found = WaitFor([&] {
      index = AList->Model()->index(AList->Folder() + QLatin1Char('/') + AName);
      return index.isValid() && AList->Model()->rowCount(AList->rootIndex()) > 0;
    });
    if (!found) return false;
    AList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    return true;
  }
  // Play stands for all three buttons; the other two must agree with it. When polled inside
  // WaitFor, a disagreement in any single poll already fails the test.
  bool ItemButtonsShown() const {
    const bool play = Page->btnPlayItem->isVisible();
    EXPECT_EQ(Page->btnEditItem->isVisible(), play);
    EXPECT_EQ(Page->btnDeleteItem->isVisible(), play);
    return play;
  }

  TKStartPage* Page = nullptr;
};

}  // namespace

TEST_F(TStartPageListsTest, FolderMenusSkipMissingFoldersAndCheckOnlyTheFolderShown) {
  const QString a = Folder("Aufnahmen ä"), b = Folder("Mine & Yours"), gone = Folder("gone");
  // Two separate folders differing only in case, which needs a case-sensitive file system. Only
  // the upper one goes into the settings.
  const QString upper = Folder("Case"), lower = Folder("case");
  QDir(gone).removeRecursively();
  // The missing folder takes the first slot, so menu positions shift: slots 2, 3 and 4 become
  // actions 0, 1 and 2.
  Settings.RecordingsFolders[1].Set(gone);
  Settings.RecordingsFolders[2].Set(a);
  Settings.RecordingsFolders[3].Set(b);
  Settings.RecordingsFolders[4].Set(upper);
  for (int k = 1; k <= 10; ++k) Settings.VideosFolders[k].Set(gone);
  editor->PopulateMenuListRecordings();
  editor->PopulateMenuListVideos();
  // Entries keep slot order. The ampersand is doubled because a single one in menu text would mark
  // a shortcut letter.
  EXPECT_EQ(Captions(Page->pmRecordings), (QStringList{a, Home->File("Mine && Yours"), upper}));
  EXPECT_TRUE(Page->pmVideos->actions().isEmpty());  // every folder of the list was deleted

  ShowPage(Page->btnRecordings);
  EXPECT_EQ(Page->btnListFolders->menu(), Page->pmRecordings);
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    QString Shown;
    QStringList Checked;
  };
  // The cases run in order and build on each other: both "keeps b" cases rely on "menu b" having
  // run just before.
  const std::vector<TCase> cases = {
      {"set a", [&] { editor->SetListRecordingsFolder(a); }, a, {a}},
      {"menu b", [&] { Page->pmRecordings->actions()[1]->trigger(); }, b, {b}},
      {"deleted folder keeps b", [&] { editor->SetListRecordingsFolder(gone); }, b, {b}},
      {"empty keeps b", [&] { editor->SetListRecordingsFolder(QString()); }, b, {b}},
      {"other case: shown, nothing checked", [&] { editor->SetListRecordingsFolder(lower); }, lower, {}},
      {"menu upper", [&] { Page->pmRecordings->actions()[2]->trigger(); }, upper, {upper}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Act();
    EXPECT_EQ(Page->ListRecordings->Folder(), c.Shown);
    EXPECT_EQ(Page->ListRecordings->Model()->rootPath(), c.Shown);
    EXPECT_EQ(Checked(Page->pmRecordings), c.Checked);
    // The tooltip follows the checked entry, not the folder shown, so it is empty for the folder
    // that is in no slot.
    EXPECT_EQ(Page->btnListFolders->toolTip(), c.Checked.isEmpty() ? QString() : c.Checked.first());
  }
  // a folder that cannot be read is not shown (the user here may read everything)
  const QString closed = Folder("closed");
  QFile::setPermissions(closed, QFileDevice::WriteOwner);
  // Asks the system at run time, since a privileged user can read the folder despite its
  // permissions; the check is then skipped.
  if (::access(closed.toLocal8Bit().constData(), R_OK) != 0) {
    editor->SetListRecordingsFolder(closed);
    EXPECT_EQ(Page->ListRecordings->Folder(), upper);
  }
  QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // Open Folder opens the folder shown; on the Projects page the button is hidden
  QTest::mouseClick(Page->btnOpenItemLocation, Qt::LeftButton);
  EXPECT_EQ(RecordingOpener().Folders, QStringList{upper});
  ShowPage(Page->btnProjects);
  EXPECT_FALSE(Page->btnOpenItemLocation->isVisible());
  EXPECT_FALSE(Page->btnListFolders->isVisible());
  // A hidden button cannot be clicked, so the handler is called directly; it too must open nothing
  // on this page.
  editor->btnOpenItemLocationClick(nullptr);
  EXPECT_EQ(RecordingOpener().Folders.size(), 1);
}

TEST_F(TStartPageListsTest, ItemButtonsFollowTheSelectionAndPlayEditDeleteTheSelectedFile) {
  const QString rec = Folder("Recordings"), img = Folder("Bilder");
  Settings.RecordingsFolders[1].Set(rec);
  Settings.ImagesFolders[1].Set(img);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(rec + "/Übung 1.png", "PNG"));
  ASSERT_TRUE(picture.save(rec + "/LOUD.PNG", "PNG"));
  ASSERT_TRUE(picture.save(rec + "/photo.jpeg", "JPEG"));
  ASSERT_TRUE(picture.save(img + "/shot.png", "PNG"));
  ASSERT_TRUE(WriteBytes(rec + "/notes.txt", "x"));
  editor->PopulateMenuListRecordings();
  editor->SetListRecordingsFolder(rec);
  editor->PopulateMenuListImages();
  editor->SetListImagesFolder(img);
  ShowPage(Page->btnRecordings);
  EXPECT_FALSE(ItemButtonsShown());
  ASSERT_TRUE(Select(Page->ListRecordings, "Übung 1.png"));
  EXPECT_TRUE(ItemButtonsShown());
  EXPECT_EQ(editor->SelectedItemFile(), rec + "/Übung 1.png");
  TKMediaList* list = Page->ListRecordings;
  // Three pictures and notes.txt make 4, so the text file is listed as well. Select needs only one
  // loaded row, hence this separate wait.
  ASSERT_TRUE(WaitFor([&] { return list->Model()->rowCount(list->rootIndex()) == 4; }));
  Shot(QStringLiteral("start-page-recordings"));
  // another page decides by its own list, and coming back by this one
  ShowPage(Page->btnImages);
  EXPECT_FALSE(ItemButtonsShown());
  ShowPage(Page->btnProjects);
  EXPECT_FALSE(ItemButtonsShown());
  ShowPage(Page->btnRecordings);
  EXPECT_TRUE(ItemButtonsShown());

  // Play opens the file with its program
  QTest::mouseClick(Page->btnPlayItem, Qt::LeftButton);
  EXPECT_EQ(RecordingOpener().Files, QStringList{rec + "/Übung 1.png"});

  // Edit goes by the extension, in any case; ".jpeg" and ".txt" add nothing
  struct TCase {
    QString Name;
    bool Project;
  };
  const std::vector<TCase> cases = {{"Übung 1.png", true}, {"LOUD.PNG", true}, {"photo.jpeg", false}, {"notes.txt", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    ASSERT_TRUE(Select(Page->ListRecordings, c.Name));
    QTest::mouseClick(Page->btnEditItem, Qt::LeftButton);
    if (!c.Project) {
      // Zero holds after the earlier cases too, because each project they made was closed again.
      EXPECT_EQ(OpenCount(), 0);
      EXPECT_TRUE(Page->isVisible());
      continue;
    }
    TKProject* p = editor->ActiveProject;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Objects.size(), 1u);
    EXPECT_EQ(p->Objects[0]->ObjectType(), otImage);
    int w = 0, h = 0;
    p->GetProjectSize(w, h);
    // The new project takes its size from the picture, 64 × 48.
    EXPECT_EQ(QSize(w, h), QSize(64, 48));
    EXPECT_NEAR(p->TimeEnd(), p->Objects[0]->TimeEnd(), 34);
    EXPECT_EQ(editor->actClickProject[1]->text(), "Untitled Project");
    // Queued before the call, because the question is answered while CloseActiveProject is still
    // running.
    Answer(mrNo);
    EXPECT_EQ(editor->CloseActiveProject(), 1);
    ShowPage(Page->btnRecordings);
  }

  // Delete asks every time, even with the question for deleting objects switched off
  Settings.ConfirmDelete = false;
  ASSERT_TRUE(Select(Page->ListRecordings, "LOUD.PNG"));
  // Drops boxes recorded while closing projects, so the counts below start from zero.
  ScriptedBoxes().Shown.clear();
  Answer(mrNo);
  QTest::mouseClick(Page->btnDeleteItem, Qt::LeftButton);
  ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
  EXPECT_EQ(LastText(), "Are you sure you want to permanently Delete the file?\rLOUD.PNG\r");
  EXPECT_TRUE(QFileInfo::exists(rec + "/LOUD.PNG"));
  EXPECT_FALSE(editor->ClientInActive());
  // a file another program holds open is not offered
  {
    // The file is closed when this block ends, which lets the deletion after it go through.
    QFile held(rec + "/LOUD.PNG");
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    QTest::mouseClick(Page->btnDeleteItem, Qt::LeftButton);
    // Still 1: the refusal comes before any question, so no answer is queued for this click.
    EXPECT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(rec + "/LOUD.PNG"));
  }
  Answer(mrYes);
  QTest::mouseClick(Page->btnDeleteItem, Qt::LeftButton);
  EXPECT_EQ(ScriptedBoxes().Shown.size(), 2u);
  EXPECT_FALSE(QFileInfo::exists(rec + "/LOUD.PNG"));
  // The list learns of the deletion from the file system a little later, so the buttons are polled
  // rather than checked at once.
  EXPECT_TRUE(WaitFor([&] { return !ItemButtonsShown(); }));
  EXPECT_EQ(editor->SelectedItemFile(), QString());
  // nothing selected: the commands do nothing
  editor->actDeleteItemExecute();
  editor->actPlayItemExecute();
  editor->actEditItemExecute();
  // Unchanged totals show that none of the three commands acted: two delete questions, the one
  // earlier Play and no open project.
  EXPECT_EQ(ScriptedBoxes().Shown.size(), 2u);
  EXPECT_EQ(RecordingOpener().Files.size(), 1);
  EXPECT_EQ(OpenCount(), 0);
}

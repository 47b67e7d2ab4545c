// Import Captions and Export Captions: SubRip files read into captions from the playhead on and
// written from them, from the program's own menus, with the export summary and the messages a user
// sees.

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMenu>

#include "EditorFixture.h"
#include "NoFileOverride.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "model/UKSubRip.h"

namespace {

// The export summary as the main window reaches it.
class TSummaries final : public IKExporter {
public:
  bool Execute(bool, int, int) override { return false; }
  void ExportProject(TKProject*) override {}
  QString ExportErrorText() const override { return {}; }
  bool ExportErrorTold() const override { return false; }
  // Keeps the file names in call order, so a test can tell from the list's size that a cancelled
  // or failed export showed no further summary.
  void ShowSummary(const QString& AFileName, const QStringList&) override { Shown << AFileName; }
  QStringList Shown;
};

class CaptionCommandsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    SetExporter(&Summaries);
  }
  // The registered exporter is a member of this fixture, so it is unregistered before the fixture
  // is destroyed.
  void TearDown() override {
    SetExporter(nullptr);
    TEditorTest::TearDown();
  }
  // The pointers are borrowed from the project's own list and come in its order. Call this again
  // after an import or undo instead of keeping an earlier result.
  static std::vector<TKObject*> Captions(const TKProject* AProject) {
    std::vector<TKObject*> list;
    for (const auto& o : AProject->Objects)
      if (o->ObjectType() == otCaption) list.push_back(o.get());
    return list;
  }
  TSummaries Summaries;
};

// CRLF line ends, and a second block with two lines of text, so that the export test can follow a
// line break through import and export.
const QByteArray ThreeBlocks =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nErste Zeile\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000\r\nzwei\r\nZeilen\r\n\r\n"
    "3\r\n00:00:05,000 --> 00:00:06,000\r\ndrei\r\n\r\n";

}  // namespace

TEST_F(CaptionCommandsTest, TheMenusOfferBothCommands) {
  EXPECT_TRUE(editor->Menus[2]->actions().contains(Action("actImportCaptions")));
  EXPECT_TRUE(editor->Menus[4]->actions().contains(Action("actExportCaptions")));
  EXPECT_EQ(Action("actImportCaptions")->text(), "Import Captions");
  EXPECT_EQ(Action("actExportCaptions")->text(), "Export Captions");
}

TEST_F(CaptionCommandsTest, ImportedCaptionsStartAtThePlayheadAsOneUndoStep) {
  TKProject* p = NewProject();
  const QString file = Home->File("Untertitel.SRT");
  ASSERT_TRUE(WriteBytes(file, ThreeBlocks));
  // Block times are offset by the playhead: the first block at 1000 ms lands at 10000 + 1000 =
  // 11000, the third at 10000 + 5000 = 15000.
  editor->SetPlayHead(10000);
  // The answer has to be in place before the command runs, since the scripted dialog takes it from
  // here.
  Dialogs.Answers = {file};
  editor->UpdateActions();
  Action("actImportCaptions")->trigger();
  EXPECT_EQ(Dialogs.Folders.last(), GetVideosFolder(Settings));
  EXPECT_TRUE(Dialogs.Filters.last().startsWith("SubRip file (*.srt)"));
  const std::vector<TKObject*> c = Captions(p);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0]->TimeStart(), 11000);
  EXPECT_EQ(c[2]->TimeStart(), 15000);
  EXPECT_EQ(editor->GetPlayHead(), 10000);
  EXPECT_TRUE(p->Modified());
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  // one undo step takes all three away
  editor->UpdateActions();
  // Undo is triggered through its action, so the actions are refreshed after the import; a
  // disabled one would ignore the trigger.
  Action("actUndo")->trigger();
  EXPECT_TRUE(Captions(p).empty());
}

TEST_F(CaptionCommandsTest, AFileThatStopsEarlyAddsWhatCameBeforeAndSaysWhere) {
  TKProject* p = NewProject();
  const QString file = Home->File("kaputt.srt");
  // the timing line of the second block, line 6, has no arrow
  ASSERT_TRUE(WriteBytes(file, "1\n00:00:01,000 --> 00:00:02,000\nok\n\n2\n00:00:03,000 00:00:04,000\nbroken\n\n"));
  Dialogs.Answers = {file};
  editor->ImportCaptions();
  // The error doesn't roll back the import: the block read before the bad line stays in the
  // project.
  EXPECT_EQ(Captions(p).size(), 1u);
  // The message names the file without its folder, and a carriage return parts its two lines.
  EXPECT_EQ(LastText(), "Cannot import kaputt.srt file.\rParse error at line 6.");
  EXPECT_EQ(ScriptedBoxes().Shown.back().Icon, miError);
}

TEST_F(CaptionCommandsTest, ExportedCaptionsAreWrittenByTimeAndShownInTheSummary) {
  TKProject* p = NewProject();
  ASSERT_TRUE(WriteBytes(Home->File("in.srt"), ThreeBlocks));
  Dialogs.Answers = {Home->File("in.srt")};
  editor->ImportCaptions();
  ASSERT_EQ(Captions(p).size(), 3u);

  // a project never saved proposes no name; a saved one its file's name in lower case
  const QString out = Home->File("Untertitel.srt");
  Dialogs.Answers = {out};
  editor->UpdateActions();
  Action("actExportCaptions")->trigger();
  EXPECT_EQ(Dialogs.Proposed.last(), JoinPath(GetVideosFolder(Settings), QString()));
  TKCaptionRecords records;
  // The written file is read back with the program's own parser, so the check covers content and
  // not exact bytes; 0 is the result expected for a well-formed file.
  ASSERT_EQ(ParseSubRip(ReadBytes(out), records), 0);
  ASSERT_EQ(records.size(), 3u);
  // The two text lines of the block come back joined by CRLF.
  EXPECT_EQ(records[1].Caption, "zwei\r\nZeilen");
  EXPECT_EQ(Summaries.Shown, QStringList{out});
  p->FileName = "Mein Film.orq";
  // With no answer the dialog counts as cancelled, yet the proposed name is still recorded: "Mein
  // Film.orq" loses its extension and its capitals.
  Dialogs.Answers = {};
  editor->ExportCaptions();
  EXPECT_EQ(Dialogs.Proposed.last(), JoinPath(GetVideosFolder(Settings), "mein film"));

  // a folder that cannot be written: told, no summary, nothing half-written
  TNoFileOverride modes;
  const QString locked = Home->File("locked");
  ASSERT_TRUE(QDir().mkpath(locked));
  // Mode 0555 lets the folder be listed and entered but refuses new entries, so the export fails
  // when it creates its file.
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  Dialogs.Answers = {locked + "/x.srt"};
  editor->ExportCaptions();
  EXPECT_EQ(LastText(), "The file cannot be written.\r" + locked + "/x.srt");
  // Still the one summary of the first export: neither the cancelled dialog nor the failed write
  // added another.
  EXPECT_EQ(Summaries.Shown.size(), 1);
  // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
  // noticed.
  EXPECT_TRUE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  ::chmod(QFile::encodeName(locked).constData(), 0755);
}

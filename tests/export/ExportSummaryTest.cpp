// The export summary: the folder, the file (or the page and its video) with their sizes, View and
// Open Folder only for a file that is there, and the folder offered when no program takes the file.

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "export/UKExportSummary.h"
#include "uikit/UKWidgets.h"

namespace {

// Checks the export summary by creating files of chosen sizes in a temporary home, handing their
// names to the dialog and reading back its label, buttons and geometry. Opening goes through a
// recording opener and message boxes through scripted answers, so no program is launched and no
// box waits for a user. Both are shared state: a case that counts calls or boxes has to clear them
// and queue its answer before it presses anything.
class ExportSummaryTest : public TTempHomeTest {
protected:
  QString Make(const QString& AName, qint64 ASize) {
    const QString name = Home->File(AName);
    QFile f(name);
    // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions
    // returning void. The QFile closes on return, so the size is on disk before the dialog looks.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(ASize));  // sparse beyond a few bytes
    return name;
  }
};

}  // namespace

TEST_F(ExportSummaryTest, SizesAreBytesThenWholeKilobytesMegabytesAndGigabytes) {
  const struct {
    // 64 bits wide, since 3000000000 and 5 << 40 do not fit a 32-bit int.
    int64_t Size;
    const char* Text;
  } cases[] = {
      {0, "0 bytes"},          {1000, "1000 bytes"},   {1023, "1023 bytes"},      {1024, "1 KB"},
      {1535, "1 KB"},          {1048575, "1024 KB"},      {1048576, "1 MB"},
      {5000000, "5 MB"},       {1073741823, "1024 MB"}, {3000000000, "3 GB"},     {int64_t(5) << 40, "5120 GB"},
  };
  // The unit is picked before rounding: 1535 / 1024 = 1.499 gives "1 KB", while 1048575 is still
  // below a megabyte and rounds up to "1024 KB", not "1 MB". Gigabytes are the largest unit, hence
  // "5120 GB".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    EXPECT_EQ(FileSizeText(c.Size).toStdString(), c.Text);
  }
}

TEST_F(ExportSummaryTest, APageIsListedWithItsVideoAndAMissingFileHidesTheButtons) {
  TKExportSummary summary;
  const QString folder = Home->Path() + QLatin1Char('/');
  const QString page = Make(QStringLiteral("Demo <\"ü\">.html"), 3000);
  Make(QStringLiteral("Demo <\"ü\">.mp4"), 3000000000);
  const QString upper = Make(QStringLiteral("Video.HTML"), 1000);
  const QString video = Make(QStringLiteral("clip.mp4"), 1048575);
  const QString gif = Make(QStringLiteral("Recording 1.gif"), 5000);
  const QString voice = Make(QStringLiteral("Voice 1.m4a"), 2048);
  const QString sound = Make(QStringLiteral("Sound 1.m4a"), 900);
  // Buttons follows the named file alone: Video.HTML keeps them although its video is missing and
  // listed with 0 bytes.
  const struct {
    const char* Name;
    QString File;
    QString Text;
    bool Buttons;
    QStringList Beside = {};
  } cases[] = {
      {"a page with its video", page,
       QStringLiteral("Folder: \n") + folder + QStringLiteral("\n\nFiles:\nDemo <\"ü\">.html ( Size: 3 KB )\n"
                                                              "Demo <\"ü\">.mp4 ( Size: 3 GB )\n"),
       true},
      {"a page in capitals, its video missing", upper,
       QStringLiteral("Folder: \n") + folder +
           QStringLiteral("\n\nFiles:\nVideo.HTML ( Size: 1000 bytes )\nVideo.mp4 ( Size: 0 bytes )\n"),
       true},
      {"a video", video, QStringLiteral("Folder: \n") + folder + QStringLiteral("\n\nFile:\nclip.mp4 ( Size: 1024 KB )\n"),
       true},
      {"a missing file", folder + QStringLiteral("gone.gif"),
       QStringLiteral("Folder: \n") + folder + QStringLiteral("\n\nFile:\ngone.gif ( Size: 0 bytes )\n"), false},
      {"a name without a folder", QStringLiteral("bare.mp4"),
       QStringLiteral("Folder: \n\n\nFile:\nbare.mp4 ( Size: 0 bytes )\n"), false},
      {"a GIF recording with its voice and sound beside", gif,
       QStringLiteral("Folder: \n") + folder +
           QStringLiteral("\n\nFiles:\nRecording 1.gif ( Size: 5 KB )\nVoice 1.m4a ( Size: 2 KB )\n"
                          "Sound 1.m4a ( Size: 900 bytes )\n"),
       true, {voice, sound}},
  };
  // One dialog serves all cases in turn, so the buttons hidden for the two absent files must come
  // back for the GIF after them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    summary.ShowFile(c.File, c.Beside);
    EXPECT_EQ(summary.lbtext->text().toStdString(), c.Text.toStdString());
    // every line shows: the form grows with the list
    EXPECT_GE(summary.lbtext->height(), summary.lbtext->heightForWidth(summary.lbtext->width()));
    EXPECT_LE(summary.lbtext->geometry().bottom(), summary.pButtons->y());
    // The dialog has not been shown yet, so isVisible would be false for every child; isVisibleTo
    // tells whether the button would show along with its parent.
    EXPECT_EQ(summary.btnView->isVisibleTo(&summary), c.Buttons);
    EXPECT_EQ(summary.btnOpen->isVisibleTo(&summary), c.Buttons);
    EXPECT_TRUE(summary.btnClose->isVisibleTo(&summary));
  }

  // View opens the file, Open Folder shows it in its folder; both through the desktop, by name.
  summary.ShowFile(page);
  // click() works without the dialog being on screen.
  summary.btnView->click();
  summary.btnOpen->click();
  EXPECT_EQ(RecordingOpener().Files, QStringList{page});
  EXPECT_EQ(RecordingOpener().Shown, QStringList{page});
  EXPECT_EQ(summary.windowTitle(), QStringLiteral("Orlendra"));
  EXPECT_EQ(summary.size(), QSize(500, 170));

  // A look at the dialog.
  const QString shot = TestOutputFolder() + QStringLiteral("/export-summary.png");
  EXPECT_TRUE(summary.grab().save(shot));

  // Execute shows it modally until Close.
  QTimer::singleShot(0, summary.btnClose, &QPushButton::click);
  EXPECT_EQ(summary.Execute(video), 0);
  EXPECT_FALSE(summary.isVisible());
}

TEST_F(ExportSummaryTest, WhenNoProgramTakesTheFileViewSaysSoAndOffersItsFolder) {
  TKExportSummary summary;
  const QString video = Make(QStringLiteral("clip.mp4"), 2000);
  summary.ShowFile(video);
  summary.show();
  // Makes the opener report failure for files.
  RecordingOpener().FailFiles = true;
  const struct {
    const char* Name;
    std::function<void()> Press;
    int Answer;
  } cases[] = {{"View, then the folder", [&] { summary.btnView->click(); }, mrYes},
               {"Return, then no folder", [&] { QTest::keyClick(&summary, Qt::Key_Return); }, mrNo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedBoxes().Clear();
    // The answer must be waiting before the press, as the box comes up while events are processed
    // and takes it from here.
    ScriptedBoxes().Answers.push_back({c.Answer, false});
    RecordingOpener().Files.clear();
    RecordingOpener().Shown.clear();
    c.Press();
    // The request to open is recorded during the press itself; only its failure arrives later.
    EXPECT_EQ(RecordingOpener().Files, QStringList{video});
    // the desktop tells later
    ASSERT_TRUE(WaitFor([] {
      // The late failure is delivered through the event loop, so each poll has to run it.
      QCoreApplication::processEvents();
      return !ScriptedBoxes().Shown.empty();
    }));
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    const TMessageRequest& box = ScriptedBoxes().Shown[0];
    EXPECT_EQ(box.Text.toStdString(),
              "No program on this computer opens \"clip.mp4\".\rDo you want to open its folder instead?");
    EXPECT_EQ(box.Buttons, mbYesNo);
    // Yes leads to the folder being shown with the video's name, No leaves the opener's list
    // empty.
    EXPECT_EQ(RecordingOpener().Shown, c.Answer == mrYes ? QStringList{video} : QStringList{});
  }
  // a file that a program took: nothing more is said
  RecordingOpener().FailFiles = false;
  // Drops the box left by the last case, which would otherwise fail the emptiness check below.
  ScriptedBoxes().Clear();
  summary.btnView->click();
  // Gives a late message its chance to appear before its absence is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
}

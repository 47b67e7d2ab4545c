// The export dialog over a main window with a real project: the format list, the controls that
// follow the format and the size, the time range, and what Export and Cancel leave in the project.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <deque>

#include "ExportFixture.h"
#include "editor/UEditor.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKTimeline.h"
#include "export/UKEncoderTest.h"
#include "export/UKExport.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStyle.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKLinkLabel.h"
#include "uikit/UKWidgets.h"

namespace {

// Stands in for the system's file dialogs. It returns Answer at once and logs the arguments of
// each save request, so a test can check what the dialog proposed without a window opening. The
// open and folder requests return an empty string and log nothing.
class TAnsweredSaveDialog final : public IKFileDialogs {
public:
  QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(QWidget*, const QString& AProposed, const QString& AFilter,
                          const QString& ADefaultSuffix) override {
    // A request adds three entries in a fixed order: proposed path, filter, suffix. Comparing the
    // whole list therefore also proves that there was just one request.
    Asked << AProposed << AFilter << ADefaultSuffix;
    return Answer;
  }
  QString GetExistingDirectory(QWidget*, const QString&) override { return {}; }
  QString Answer;
  QStringList Asked;
};

// Gives each test a main window with a 1280 x 720 project of 10 seconds in slot 1 and an export
// dialog that is not yet shown. Tests change Project->ExportOptions, then call Run to open the
// dialog, act on its controls and get Execute's result.
class ExportDialogTest : public TExportTest {
protected:
  void SetUp() override {
    TExportTest::SetUp();
    ApplyApplicationStyle();
    editor = std::make_unique<TEditor>();
    editor->resize(1280, 800);
    // The slot owns the project; the Project member only borrows the pointer.
    editor->Projects[1] = NewProject(1280, 720, 10000);
    Project = editor->Projects[1].get();
    // The dialog builds its default file name from this name when the options hold none, as in
    // "Untitled Project.mp4".
    Project->SetObjectName(QStringLiteral("Untitled Project"));
    editor->SetActiveProject(Project);
    // Cleared after the naming and the activation, so that a later Modified() can only come from
    // what the test itself did.
    Project->SetModified(false);
    dialog = std::make_unique<Tkexport>();
    // The probe of the run has finished, as it has long before a user exports.
    EnsureEncodersTested();
  }
  // The dialog goes before the editor it works on, and the editor lets go of the active project
  // before it is destroyed together with that project. The file dialogs are reset because a test
  // may have installed an object from its own stack.
  void TearDown() override {
    dialog.reset();
    editor->SetActiveProject(nullptr);
    editor.reset();
    SetFileDialogs(nullptr);
    TExportTest::TearDown();
  }

  // Runs AAct once the dialog shows; a dialog still open afterwards is a failure.
  bool Run(const std::function<void(Tkexport&)>& AAct, bool ASelection = false, int AStart = 0, int AEnd = 0) {
    Tkexport* d = dialog.get();
    // Execute blocks in its modal loop, so the action has to be queued beforehand: the zero timer
    // fires once that loop runs. With the dialog as context, the timer is dropped if the dialog is
    // destroyed first. AAct is copied, so the queued call does not depend on the parameter's
    // lifetime.
    QTimer::singleShot(0, d, [d, AAct] {
      EXPECT_EQ(QApplication::activeModalWidget(), d);
      AAct(*d);
      if (d->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        // Without this the modal loop would go on and the whole test run would hang instead of
        // reporting one failure.
        d->reject();
      }
    });
    // True after the Export button has accepted the options, false after Cancel, a closed window
    // or a missing project.
    return dialog->Execute(ASelection, AStart, AEnd);
  }
  // Reads the table row kept as each item's data. Unavailable formats are left out of the list, so
  // an item's position is not its row: with rows 1, 3, 5, 6, 7 the item at index 1 is row 3.
  static QList<int> Formats(const Tkexport& D) {
    QList<int> rows;
    for (int i = 0; i < D.cbformat->count(); ++i) rows << D.cbformat->itemData(i).toInt();
    return rows;
  }
  // The row must be on offer: findData gives -1 for a missing one, and setCurrentIndex(-1) would
  // clear the selection.
  static void SelectFormat(Tkexport& D, int ARow) { D.cbformat->setCurrentIndex(D.cbformat->findData(ARow)); }
  // Saves a picture for a person to look at; nothing compares it, and a failed save does not fail
  // the test.
  static void Shoot(QWidget* AWidget, const QString& AName) {
    QDir().mkpath(TestOutputFolder());
    AWidget->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
  // Sends real key events, so the edit's own handlers run as they do for a user. The old content
  // is selected first so that the text replaces it. Line edits and spin boxes have no common base
  // that offers selectAll, hence the two casts.
  static void Type(QWidget* AEdit, const QString& AText) {
    AEdit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(AEdit)) line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(AEdit)) spin->selectAll();
    QTest::keyClicks(AEdit, AText);
  }
  // A time edit holds a time of day, so a position in the project is counted from midnight:
  // 00:00:10 gives 10000.
  static int Ms(const QTimeEdit* AEdit) { return AEdit->time().msecsSinceStartOfDay(); }

  std::unique_ptr<TEditor> editor;
  // Declared after the editor, so that member destruction too would end the dialog first.
  std::unique_ptr<Tkexport> dialog;
  // Borrowed from editor->Projects[1]; not valid once the editor is gone.
  TKProject* Project = nullptr;
};

// Each case fills the format table by a new probe, lays its own flags over the result and opens
// the dialog. A row is offered if it is valid or can be installed, and the stored format is
// selected if it is offered, otherwise the first one.
TEST_F(ExportDialogTest, TheFormatListFollowsTheTable) {
  struct TCase {
    const char* Name;
    // Runs after the probe, which would otherwise overwrite these flags.
    std::function<void()> Flags;
    int Stored;
    QList<int> Offered;
    int Selected;
    bool ExportEnabled;
  };
  const TCase cases[] = {
      // no VA-API device: the hardware rows are missing; a stored hardware format falls to the first
      {"tested without hardware", [] {}, efMP4H264Hardware, {1, 3, 5, 6, 7}, 1, true},
      {"hardware found, WMV broken", [] {
         ExportFormatTable[efMP4H264Hardware].Valid = true;
         ExportFormatTable[efWMV].Valid = false;
       }, efMP4H264Hardware, {1, 2, 3, 6, 7}, 2, true},
      // a row that could only be installed is offered, but cannot be exported
      {"installable only", [] {
         ExportFormatTable[efMP4HEVCSoftware].Valid = false;
         ExportFormatTable[efMP4HEVCSoftware].CanInstall = true;
       }, efMP4HEVCSoftware, {1, 3, 5, 6, 7}, 3, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The probe fills the table once per run, so without the reset the flags of the case before
    // would still be there.
    ResetEncoderTestForTests();
    EnsureEncodersTested();
    c.Flags();
    Project->ExportOptions.Format = c.Stored;
    EXPECT_FALSE(Run([&](Tkexport& D) {
      EXPECT_EQ(Formats(D), c.Offered);
      EXPECT_EQ(D.cbformat->currentData().toInt(), c.Selected);
      EXPECT_EQ(D.cbformat->currentText(), ExportFormatTable[c.Selected].Name);
      EXPECT_EQ(D.btnCreate->isEnabled(), c.ExportEnabled);
      QTest::mouseClick(D.btnCancel, Qt::LeftButton);
    }));
  }
}

// Opens the dialog while the background probe has not yet delivered. Execute must have the results
// before it builds the list, otherwise rows 3, 5 and 6, which are not valid at the start, would be
// missing.
TEST_F(ExportDialogTest, ExecuteWaitsForTheProbeStillRunning) {
  ResetEncoderTestForTests();
  TestEncodersASync();
  // Guards the test's premise: if the results were already in, the rest would prove nothing about
  // waiting.
  ASSERT_FALSE(EncodersTested);
  EXPECT_FALSE(Run([&](Tkexport& D) {
    EXPECT_TRUE(EncodersTested);
    EXPECT_EQ(Formats(D), (QList<int>{1, 3, 5, 6, 7}));
    QTest::mouseClick(D.btnCancel, Qt::LeftButton);
  }));
  // No project: nothing shows.
  editor->SetActiveProject(nullptr);
  // Called directly and not through Run, whose queued action expects a modal dialog on the screen.
  EXPECT_FALSE(dialog->Execute(false, 0, 0));
  EXPECT_FALSE(dialog->isVisible());
}

// Walks one open dialog from MP4 to GIF, to M4A and back to MP4, to show that each switch undoes
// the layout of the one before. Only the sound check that M4A sets outlives the switch.
TEST_F(ExportDialogTest, TheControlsFollowTheFormat) {
  Project->ExportOptions.FileName.clear();
  Project->ExportOptions.Audio = false;
  // The pitch control stays disabled at this speed while the sound is off. M4A turns the sound on,
  // and the same 150 % then enables it.
  Project->ExportOptions.VideoSpeed = 150;
  EXPECT_FALSE(Run([&](Tkexport& D) {
    EXPECT_EQ(D.edFilename->text(), QStringLiteral("Untitled Project.mp4"));
    EXPECT_TRUE(D.edHtml5->isEnabled());
    EXPECT_TRUE(D.cbFramerate->isVisible());
    EXPECT_FALSE(D.cbFramerateGIF->isVisible());
    EXPECT_FALSE(D.cbOptimizeGif->isVisible());
    EXPECT_LT(D.edQuality->y(), D.lboptimize->y());
    EXPECT_FALSE(D.cbAudioBitrate->isEnabled()) << "sound is off";
    EXPECT_FALSE(D.edAudioPitch->isEnabled());
    Shoot(&D, QStringLiteral("dialog-export-mp4"));

    SelectFormat(D, efGIF);
    EXPECT_EQ(D.edFilename->text(), QStringLiteral("Untitled Project.gif"));
    EXPECT_TRUE(D.cbFramerateGIF->isVisible());
    EXPECT_FALSE(D.cbFramerate->isVisible());
    EXPECT_TRUE(D.cbOptimizeGif->isVisible());
    // the optimisation row moved above the quality editor, in its place
    EXPECT_LT(D.lboptimize->y(), D.edQuality->y());
    // Both belong to one row, so the combo box has to move together with its label.
    EXPECT_EQ(D.cbOptimizeGif->y(), D.lboptimize->y());
    EXPECT_FALSE(D.gbAudio->isEnabled());
    EXPECT_FALSE(D.edHtml5->isEnabled());
    EXPECT_FALSE(D.cbatstart->isEnabled());
    EXPECT_TRUE(D.gbVideo->isEnabled());
    Shoot(&D, QStringLiteral("dialog-export-gif"));

    SelectFormat(D, efM4A);
    EXPECT_EQ(D.edFilename->text(), QStringLiteral("Untitled Project.m4a"));
    EXPECT_TRUE(D.edAudio->isChecked());
    EXPECT_FALSE(D.gbVideo->isEnabled());
    // Qt reports a child of a disabled group as disabled, so this covers nested controls too and
    // names the one that fails.
    for (QWidget* w : D.gbVideo->findChildren<QWidget*>()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(D.gbAudio->isEnabled());
    EXPECT_TRUE(D.cbAudioBitrate->isEnabled());
    EXPECT_TRUE(D.edAudioPitch->isEnabled()) << "150 % with sound";
    // audio only keeps its sound
    QTest::mouseClick(D.edAudio, Qt::LeftButton);
    EXPECT_TRUE(D.edAudio->isChecked());
    Shoot(&D, QStringLiteral("dialog-export-m4a"));

    SelectFormat(D, efMP4H264Software);
    EXPECT_EQ(D.edFilename->text(), QStringLiteral("Untitled Project.mp4"));
    EXPECT_LT(D.edQuality->y(), D.lboptimize->y());
    EXPECT_TRUE(D.gbVideo->isEnabled());
    EXPECT_TRUE(D.edAudio->isChecked()) << "the check M4A made stays";
    QTest::mouseClick(D.btnCancel, Qt::LeftButton);
  }));
}

// Stores values that the controls cannot show as they are and checks what each falls back to: a
// rate, size, bitrate or time that is unknown, zero or out of range must still open as something
// usable.
TEST_F(ExportDialogTest, StoredOptionsOpenAsTheListsAllow) {
  TKProjectExportOptions& O = Project->ExportOptions;
  O.FramePS = 15;     // not in the list
  O.FramePSGIF = 12;  // not in the list
  O.FrameMode = 1;
  O.SelTimeStart = 1000;
  O.SelTimeEnd = 0;  // the project's end
  // 1 is the custom size, the choice that reads Width and Height; their zeros then stand for the
  // project's 1280 x 720.
  O.VideoSize = 1;
  O.Width = 0;  // the project's size
  O.Height = 0;
  O.GifOptimize = 2;
  O.AudioBitrate = 9;  // no such item
  EXPECT_FALSE(Run([&](Tkexport& D) {
    // The items' texts end in a space, which is part of the comparison.
    EXPECT_EQ(D.cbFramerate->currentText(), QStringLiteral("30 fps "));
    EXPECT_EQ(D.cbFramerateGIF->currentText(), QStringLiteral("15 fps "));
    EXPECT_EQ(D.cbFrameRateMode->toolTip(), QStringLiteral("Variable Frame Rate"));
    EXPECT_EQ(Ms(D.edTimeStart), 1000);
    EXPECT_EQ(Ms(D.edTimeEnd), 10000);
    EXPECT_FALSE(D.edTimeStart->isEnabled()) << "the range is off";
    EXPECT_TRUE(D.edTimeEnd->toolTip().endsWith(QStringLiteral("Project duration: 00:10.00")));
    EXPECT_EQ(D.edWidth->value(), 1280);
    EXPECT_EQ(D.edHeight->value(), 720);
    EXPECT_EQ(D.cbAudioBitrate->currentIndex(), 0);
    EXPECT_EQ(D.FilePath(), Out() + QLatin1Char('/'));
    QTest::mouseClick(D.btnCancel, Qt::LeftButton);
  }));
  // An end past the project's end is cut to it; an edited end stays within the range.
  O.Selection = true;
  // The project lasts 10000 ms, so the stored 60000 opens as 10000.
  O.SelTimeEnd = 60000;
  EXPECT_FALSE(Run([&](Tkexport& D) {
    EXPECT_TRUE(D.edTimeStart->isEnabled());
    EXPECT_EQ(Ms(D.edTimeEnd), 10000);
    // The start is still 1000 from the options, so 500 is raised to 1000.
    D.edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(500));
    EXPECT_EQ(Ms(D.edTimeEnd), 1000) << "not before the start";
    D.edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(20000));
    EXPECT_EQ(Ms(D.edTimeEnd), 10000) << "not after the project's end";
    // The limit is the end as it now stands. The step before left it at 10000, so 12000 comes back
    // as 10000.
    D.edTimeStart->setTime(QTime::fromMSecsSinceStartOfDay(12000));
    EXPECT_EQ(Ms(D.edTimeStart), 10000) << "not after the end";
    QTest::mouseClick(D.btnCancel, Qt::LeftButton);
  }));
}

// With the lock on, the other side follows the project's 16:9: width 800 gives 800 * 720 / 1280 =
// 450, and height 360 gives 360 * 1280 / 720 = 640. The cases build on each other, since each one
// is exported and the next opens with its stored size.
TEST_F(ExportDialogTest, SizeChoicesAndTheAspectLock) {
  struct TCase {
    const char* Name;
    bool Locked;
    // Picks the edit to type into once the dialog is at hand; a lambda without captures converts
    // to this plain function pointer.
    QWidget* (*Edit)(Tkexport&);
    const char* Typed;
    int Width, Height;
  };
  const TCase cases[] = {
      {"width, locked", true, [](Tkexport& D) -> QWidget* { return D.edWidth; }, "800", 800, 450},
      {"height, locked", true, [](Tkexport& D) -> QWidget* { return D.edHeight; }, "360", 640, 360},
      // the height the case before stored does not follow
      {"width, free", false, [](Tkexport& D) -> QWidget* { return D.edWidth; }, "800", 800, 360},
  };
  Project->ExportOptions.VideoSize = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Project->ExportOptions.AspectRatio = c.Locked;
    Project->SetModified(false);
    EXPECT_TRUE(Run([&](Tkexport& D) {
      EXPECT_TRUE(D.edWidth->isEnabled());
      EXPECT_EQ(D.btnAspectRatio->isChecked(), c.Locked);
      EXPECT_EQ(D.btnAspectRatio->GlyphIndex(), c.Locked ? 193 : 295);
      Type(c.Edit(D), QString::fromLatin1(c.Typed));
      EXPECT_EQ(D.edWidth->value(), c.Width);
      EXPECT_EQ(D.edHeight->value(), c.Height);
      QTest::mouseClick(D.btnCreate, Qt::LeftButton);
    }));
    EXPECT_EQ(Project->ExportOptions.Width, c.Width);
    EXPECT_EQ(Project->ExportOptions.Height, c.Height);
    EXPECT_EQ(Project->ExportOptions.AspectRatio, c.Locked);
  }

  // Project Size and the presets show their sizes, locked out; Project Size releases the lock.
  Project->ExportOptions.AspectRatio = true;
  EXPECT_TRUE(Run([&](Tkexport& D) {
    // Index 0 is the project's size and 1 the custom size, so the presets begin at 2.
    D.cbSize->setCurrentIndex(2 + 3);  // the fourth preset
    EXPECT_EQ(D.cbSize->currentText(), QStringLiteral("1280 x 720 - HD"));
    EXPECT_FALSE(D.edWidth->isEnabled());
    EXPECT_TRUE(D.cbScale->isEnabled());
    D.cbScale->setCurrentIndex(1);
    EXPECT_FALSE(D.btnColor->isEnabled()) << "Scale fills the frame";
    D.cbScale->setCurrentIndex(2);
    EXPECT_TRUE(D.btnColor->isEnabled());
    D.cbSize->setCurrentIndex(0);
    EXPECT_EQ(D.edWidth->value(), 1280);
    EXPECT_EQ(D.edHeight->value(), 720);
    EXPECT_FALSE(D.btnAspectRatio->isChecked());
    EXPECT_FALSE(D.btnAspectRatio->isEnabled());
    EXPECT_FALSE(D.cbScale->isEnabled());
    EXPECT_FALSE(D.btnColor->isEnabled());
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
  }));
  EXPECT_EQ(Project->ExportOptions.VideoSize, 0);
  EXPECT_FALSE(Project->ExportOptions.AspectRatio);
  // The edits showed the project's 1280 at the moment of the export, yet only the custom choice
  // writes them back, so the 800 of the last case survives.
  EXPECT_EQ(Project->ExportOptions.Width, 800) << "the custom size is kept for later";
}

// Three ranges compete here: the stored 100 to 200, the 2000 to 4000 handed to Execute, and the
// timeline's own selection. The handed range opens and switches the range on; the timeline's is
// taken only by the paste button.
TEST_F(ExportDialogTest, TheTimelineSelectionOpensAsTheRange) {
  Project->ExportOptions.Selection = false;
  Project->ExportOptions.SelTimeStart = 100;
  Project->ExportOptions.SelTimeEnd = 200;
  // Start lies after end on purpose, so that the paste has to put the two in order: 3000 to 7000.
  editor->Timeline->SelectionStart = 7000;
  editor->Timeline->SelectionEnd = 3000;
  EXPECT_TRUE(Run(
      [&](Tkexport& D) {
        EXPECT_TRUE(D.cbSelection->isChecked());
        EXPECT_EQ(Ms(D.edTimeStart), 2000);
        EXPECT_EQ(Ms(D.edTimeEnd), 4000);
        EXPECT_TRUE(D.btnPaste->isEnabled());
        // the timeline's selection from low to high, unclamped
        QTest::mouseClick(D.btnPaste, Qt::LeftButton);
        EXPECT_EQ(Ms(D.edTimeStart), 3000);
        EXPECT_EQ(Ms(D.edTimeEnd), 7000);
        QTest::mouseClick(D.btnCreate, Qt::LeftButton);
      },
      true, 2000, 4000));
  EXPECT_TRUE(Project->ExportOptions.Selection);
  EXPECT_EQ(Project->ExportOptions.SelTimeStart, 3000);
  EXPECT_EQ(Project->ExportOptions.SelTimeEnd, 7000);

  // Unchecked, the stored range stays; without a timeline selection there is nothing to paste.
  editor->Timeline->SelectionStart = -1;
  // The selection's end still holds 3000; a start of -1 alone is enough to disable the paste
  // button.
  EXPECT_TRUE(Run([&](Tkexport& D) {
    EXPECT_TRUE(D.cbSelection->isChecked());
    EXPECT_FALSE(D.btnPaste->isEnabled());
    D.edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(9000));
    QTest::mouseClick(D.cbSelection, Qt::LeftButton);
    EXPECT_FALSE(D.edTimeEnd->isEnabled());
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
  }));
  EXPECT_FALSE(Project->ExportOptions.Selection);
  // The 9000 typed before the range was switched off is dropped, because the times are stored only
  // while the range is on.
  EXPECT_EQ(Project->ExportOptions.SelTimeEnd, 7000);
}

// Every control set away from the stored value, through the controls.
void ChangeEverything(Tkexport& D) {
  // The clicks in this function toggle, so the outcome depends on the state the dialog opened
  // with. It must act on a freshly opened dialog with the fixture's options, and its values must
  // match the expected ones in the export test.
  D.cbformat->setCurrentIndex(D.cbformat->findData(int(efMP4HEVCSoftware)));
  D.edFilename->setText(QStringLiteral("tour.mp4"));
  QTest::mouseClick(D.edHtml5, Qt::LeftButton);
  QTest::mouseClick(D.edcontrols, Qt::LeftButton);
  D.cbatstart->setCurrentIndex(0);
  D.cbatend->setCurrentIndex(3);
  EXPECT_TRUE(D.edurl->isEnabled());
  D.edurl->setText(QStringLiteral("https://example.org/next?a=1&b=\u00e9"));
  D.edVideoSpeed->KEdit()->setValue(150);
  // Switches the range on first, since the time edits are disabled without it.
  QTest::mouseClick(D.cbSelection, Qt::LeftButton);
  D.edTimeStart->setTime(QTime::fromMSecsSinceStartOfDay(1500));
  D.edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(8250));
  D.cbFramerate->setCurrentIndex(9);     // 60
  D.cbFramerateGIF->setCurrentIndex(0);  // 1
  D.cbFrameRateMode->setCurrentIndex(1);
  D.edQuality->KEdit()->setValue(96);
  D.cbSize->setCurrentIndex(1);
  // Must come before the two sizes. With the lock still on, setting the height to 500 would pull
  // the width from 1000 to about 889.
  QTest::mouseClick(D.btnAspectRatio, Qt::LeftButton);  // released
  D.edWidth->setValue(1000);
  D.edHeight->setValue(500);
  // Index 2 enables the colour button used next; index 1 would leave it disabled.
  D.cbScale->setCurrentIndex(2);
  D.btnColor->TrackGalleryMenu();
  D.btnColor->Gallery()->Cell(TKColorGallery::Columns + 2)->click();
  D.cbOptimizeGif->setCurrentIndex(3);
  D.btnGifColor->Gallery()->AutomaticAction()->trigger();
  D.cbAudioBitrate->setCurrentIndex(1);
  // A click on a disabled control does nothing, so this relies on the speed of 150 set above to
  // have the pitch box enabled.
  QTest::mouseClick(D.edAudioPitch, Qt::LeftButton);
}

// Makes the same full set of changes three times: cancelled by the button, cancelled by closing
// the window, and exported. The first two must leave options, modified flag and folder list as
// they were; the third must store every value.
TEST_F(ExportDialogTest, ExportWritesEveryOptionAndCancelNone) {
  const TKProjectExportOptions before = Project->ExportOptions;
  const QString folder = Out() + QLatin1Char('/');
  // Fills the first slot with another folder, so that the export can be seen to put its own folder
  // there and move this one to slot 2.
  Settings.VideosFolders[1].Set(Home->File(QStringLiteral("elsewhere/")));

  EXPECT_FALSE(Run([&](Tkexport& D) {
    ChangeEverything(D);
    QTest::mouseClick(D.btnCancel, Qt::LeftButton);
  }));
  EXPECT_EQ(Project->ExportOptions, before);
  EXPECT_FALSE(Project->Modified());
  EXPECT_EQ(Settings.VideosFolders[1].Get(), Home->File(QStringLiteral("elsewhere/")));

  // Closing the window is a cancel too.
  EXPECT_FALSE(Run([&](Tkexport& D) {
    ChangeEverything(D);
    D.close();
  }));
  EXPECT_EQ(Project->ExportOptions, before);

  QStringList announced;
  QObject::connect(dialog.get(), &Tkexport::VideosFolderAdded, [&](const QString& F) { announced << F; });
  EXPECT_TRUE(Run([&](Tkexport& D) {
    ChangeEverything(D);
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
  }));
  // Starts from the stored options, so a field that the changes do not touch is also checked to
  // have kept its value.
  TKProjectExportOptions expected = before;
  expected.Format = efMP4HEVCSoftware;
  expected.FileName = QStringLiteral("tour.mp4");
  expected.FilePath = folder;
  expected.Html = true;
  expected.Html_Controls = false;
  expected.Html_AtStart_Action = 0;
  expected.Html_AtEnd_Action = 3;
  expected.Html_AtEnd_URL = QStringLiteral("https://example.org/next?a=1&b=\u00e9");
  expected.VideoSpeed = 150;
  expected.Selection = true;
  expected.SelTimeStart = 1500;
  expected.SelTimeEnd = 8250;
  // The rates are stored as frames per second, not as list positions: item 9 becomes 60. The mode,
  // scale and bitrate are stored as their list index.
  expected.FramePS = 60;
  expected.FramePSGIF = 1;
  expected.FrameMode = 1;
  expected.Quality = 96;
  expected.VideoSize = 1;
  expected.Width = 1000;
  expected.Height = 500;
  expected.AspectRatio = false;
  expected.Scale = 2;
  expected.Color = TKColorGallery::GridColors()[TKColorGallery::Columns + 2];
  expected.GifOptimize = 3;
  expected.GifColor = 0xFF00FF00;  // "Automatic" green, its stored top byte kept
  expected.Audio = true;
  expected.AudioBitrate = 1;
  expected.AudioPitch = false;
  const TKProjectExportOptions& got = Project->ExportOptions;
  // These four are compared singly for a readable failure message; the comparison of the whole
  // below only says true or false.
  EXPECT_EQ(got.FileName, expected.FileName);
  EXPECT_EQ(got.FilePath, expected.FilePath);
  EXPECT_EQ(got.Color, expected.Color);
  EXPECT_EQ(got.GifColor, expected.GifColor);
  EXPECT_TRUE(got == expected);
  EXPECT_TRUE(Project->Modified());
  EXPECT_EQ(Settings.VideosFolders[1].Get(), folder);
  EXPECT_EQ(Settings.VideosFolders[2].Get(), Home->File(QStringLiteral("elsewhere/")));
  EXPECT_EQ(announced, QStringList{folder});

  // Unchanged options confirmed change nothing the file holds: the project stays unmodified.
  Project->SetModified(false);
  // Execute still returns true here: the result tells that the user confirmed, not that anything
  // changed.
  EXPECT_TRUE(Run([&](Tkexport& D) { QTest::mouseClick(D.btnCreate, Qt::LeftButton); }));
  EXPECT_TRUE(Project->ExportOptions == expected);
  EXPECT_FALSE(Project->Modified());
}

// Separators and other forbidden characters are removed, not replaced, and outer spaces are
// trimmed. "../../.config/autostart/x.mp4" loses its four slashes, and its five dots run together
// into a harmless plain name. A bar and non-ASCII letters stay.
TEST_F(ExportDialogTest, NamesAndFoldersStayInsideTheChosenFolder) {
  struct TCase {
    const char* Name;
    QString Stored;
    QString Saved;
  };
  const TCase cases[] = {
      {"quotes and angle brackets", QStringLiteral("\"my\" <clip>.mp4"), QStringLiteral("my clip.mp4")},
      {"a path out of the folder", QStringLiteral("../../.config/autostart/x.mp4"), QStringLiteral(".....configautostartx.mp4")},
      {"Windows separators and marks", QStringLiteral("C:\\a\\b*?,c.mp4"), QStringLiteral("Cabc.mp4")},
      {"non-ASCII and a bar", QStringLiteral("  \u00c9t\u00e9 | \u6620\u50cf.mp4  "), QStringLiteral("\u00c9t\u00e9 | \u6620\u50cf.mp4")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Project->ExportOptions.FileName = c.Stored;
    // The name never leaves the edit: Export cleans it all the same.
    EXPECT_TRUE(Run([&](Tkexport& D) { QTest::mouseClick(D.btnCreate, Qt::LeftButton); }));
    EXPECT_EQ(Project->ExportOptions.FileName, c.Saved);
  }
  // Leaving the edit cleans as well.
  EXPECT_FALSE(Run([&](Tkexport& D) {
    Type(D.edFilename, QStringLiteral("a/b:c.mp4"));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // Sending it directly avoids depending on the window system to move the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(D.edFilename, &out);
    EXPECT_EQ(D.edFilename->text(), QStringLiteral("abc.mp4"));
    QTest::mouseClick(D.btnCancel, Qt::LeftButton);
  }));

  // A folder that is not absolute opens as the videos folder; ".." steps are resolved.
  struct TFolderCase {
    const char* Name;
    QString Stored;
    QString Shown;
  };
  // Both folders must exist, because Export keeps the dialog open for a missing one.
  QDir().mkpath(Out() + QStringLiteral("/sub"));
  QDir().mkpath(Home->File(QStringLiteral("Videos")));
  Settings.VideosFolders[1].Set(Home->File(QStringLiteral("Videos/")));
  // Built after the setting above, since GetVideosFolder reads it while the array is being filled.
  const TFolderCase folders[] = {
      {"relative", QStringLiteral("../../tmp/"), GetVideosFolder(Settings)},
      {"dotted", Out() + QStringLiteral("/sub/../sub/./"), Out() + QStringLiteral("/sub/")},
  };
  for (const TFolderCase& c : folders) {
    SCOPED_TRACE(c.Name);
    Project->ExportOptions.FilePath = c.Stored;
    EXPECT_TRUE(Run([&](Tkexport& D) {
      EXPECT_EQ(D.FilePath(), c.Shown);
      QTest::mouseClick(D.btnCreate, Qt::LeftButton);
    }));
    EXPECT_EQ(Project->ExportOptions.FilePath, c.Shown);
  }

  // A missing folder and a name of nothing but dots keep the dialog open with a message.
  ScriptedBoxes().Clear();
  Project->ExportOptions.FilePath = Out() + QStringLiteral("/gone/");
  EXPECT_TRUE(Run([&](Tkexport& D) {
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
    EXPECT_TRUE(D.isVisible());
    // A failed ASSERT leaves only this lambda; Run then finds the dialog still open, reports that
    // and closes it.
    ASSERT_EQ(ScriptedBoxes().Shown.size(), 1u);
    EXPECT_TRUE(ScriptedBoxes().Shown.back().Text.startsWith(QStringLiteral("The destination folder doesn't exist.")));
    EXPECT_TRUE(ScriptedBoxes().Shown.back().Text.contains(Out() + QStringLiteral("/gone/")));
    // The folder is created along with this name, so the second message can only be about the
    // name, which is ".." once trimmed.
    D.edFilename->setText(QStringLiteral(" .. "));
    QDir().mkpath(Out() + QStringLiteral("/gone"));
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
    EXPECT_TRUE(D.isVisible());
    EXPECT_EQ(ScriptedBoxes().Shown.size(), 2u);
    D.edFilename->setText(QStringLiteral("fine.mp4"));
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
  }));
  EXPECT_EQ(Project->ExportOptions.FileName, QStringLiteral("fine.mp4"));
}

// The saved path is split at its last slash: the folder keeps the trailing slash and the rest
// becomes the file name. Nothing reaches the project until Export is clicked.
TEST_F(ExportDialogTest, TheFolderButtonTakesTheSavedFilesFolderAndName) {
  TAnsweredSaveDialog saves;
  SetFileDialogs(&saves);
  const QString other = Home->File(QStringLiteral("other"));
  // The folder has to be there for the final click on Export to be accepted.
  QDir().mkpath(other);
  saves.Answer = other + QStringLiteral("/Vid\u00e9o.gif");
  Project->ExportOptions.Format = efGIF;
  EXPECT_TRUE(Run([&](Tkexport& D) {
    QTest::mouseClick(D.btnFolder, Qt::LeftButton);
    // The proposal carries the extension of the chosen format, the filter is the part of the
    // table's text before the bar, and the suffix is the extension without its dot.
    EXPECT_EQ(saves.Asked, (QStringList{Out() + QStringLiteral("/clip.gif"), QStringLiteral("Animated GIF (*.gif)"),
                                        QStringLiteral("gif")}));
    EXPECT_EQ(D.FilePath(), other + QLatin1Char('/'));
    EXPECT_EQ(D.edFilePath->toolTip(), other + QLatin1Char('/'));
    // the folder label opens the folder
    QTest::mouseClick(D.edFilePath, Qt::LeftButton);
    EXPECT_EQ(RecordingOpener().Folders, QStringList{other + QLatin1Char('/')});
    QTest::mouseClick(D.btnCreate, Qt::LeftButton);
  }));
  EXPECT_EQ(Project->ExportOptions.FilePath, other + QLatin1Char('/'));
  EXPECT_EQ(Project->ExportOptions.FileName, QStringLiteral("Vid\u00e9o.gif"));
}

}  // namespace

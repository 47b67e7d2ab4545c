// The editor's small dialogs driven as a user would: the object timing dialog, paste properties,
// the preferences and the new blank project. Each dialog runs modally; the test acts on it once it
// shows and leaves a screenshot of it.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include "EditorFixture.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKPasteProperties.h"
#include "editor/UKPreferences.h"
#include "editor/UKTiming.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKSettings.h"
#include "properties/UKPropTransition.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKIcons.h"
#include "uikit/UKLinkLabel.h"

namespace {

// Checks four modal dialogs by the values they show while open and by what they hand back or store
// once closed. A test first queues its actions with WhenShown and then calls the dialog's Execute,
// which blocks until those actions close it. The order matters: with nothing queued, nothing would
// end the modal run. Type and Ms write and read a time edit in milliseconds, so a value read back
// after typing shows how the dialog corrected it. Place builds the timeline that the timing dialog
// takes its limits from.
class TDialogsTest : public TEditorTest {
protected:
  // The paste test leaves a copied property list in AppClipboard. It is cleared here so that no
  // later test starts with it.
  void TearDown() override {
    AppClipboard.Clear();
    TEditorTest::TearDown();
  }
  // Runs AAct on ADialog once it shows modally (the dialog is closed should the act leave it open).
  static void WhenShown(QDialog* ADialog, std::function<void()> AAct) {
    // A zero timer fires from the event loop that Execute runs, so AAct meets a dialog that is
    // already open. AAct is captured by value because WhenShown has returned by then. The locals
    // that AAct itself refers to must live until Execute returns. With ADialog as the context, the
    // timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, ADialog, [ADialog, AAct] {
      EXPECT_EQ(QApplication::activeModalWidget(), ADialog);
      AAct();
      // A failed ASSERT inside AAct leaves just that lambda, before its click on a closing button.
      // Rejecting the dialog here lets Execute return, so the test fails instead of hanging.
      if (ADialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        ADialog->reject();
      }
    });
  }
  static void Shoot(QWidget* AWidget, const QString& AName) {
    // Saving a pixmap does not create missing folders, so the path is made first.
    QDir().mkpath(TestOutputFolder());
    AWidget->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
  // An object of the project on a track, from AStart to AEnd ms.
  TKObject* Place(TKProject* AProject, int AStart, int AEnd, int ATrack = 0) {
    TKObject* o = AProject->AddShape();
    o->SetTimeStartField(AStart);
    o->SetTimeEnd(AEnd);
    o->SetTrack(ATrack);
    // The project's end depends on its objects and is brought up to date here; the timing dialog
    // uses it as the limit where no later object stands on the track.
    AProject->UpdateTimeEnd();
    return o;
  }
  // Setting the time runs the dialog's change handling at once, so the edit may already hold a
  // corrected value when this returns.
  static void Type(QTimeEdit* AEdit, int AMs) { AEdit->setTime(QTime::fromMSecsSinceStartOfDay(AMs)); }
  static int Ms(const QTimeEdit* AEdit) { return AEdit->time().msecsSinceStartOfDay(); }
};

// An object whose bar cannot be resized on the timeline.
class TFixedLengthObject final : public TKObject {
public:
  // Set in the body, after the base constructor has run, so this value is the one that stays.
  explicit TFixedLengthObject(TKProject* AProject) : TKObject(AProject, otVideo) { FCanResizeTimeline = false; }
};

TEST_F(TDialogsTest, TimingKeepsAnObjectBetweenItsNeighboursAndTravelsInWholeMilliseconds) {
  TKProject* project = NewProject();
  // The neighbours end at 1000 and start at 6000, so the 2000 ms long object can lie anywhere from
  // 1000 to 6000.
  Place(project, 0, 1000);
  TKObject* object = Place(project, 2000, 4000);
  Place(project, 6000, 9000);
  Place(project, 0, 20000, 1);  // another track does not count
  editor->SetSelectedObject(object, true);
  TKTiming timing;
  WhenShown(&timing, [&] {
    EXPECT_EQ(timing.windowTitle(), object->ObjectName());
    EXPECT_TRUE(timing.btnFixedDuration->isChecked());
    EXPECT_EQ(timing.btnFixedDuration->GlyphIndex(), giLinked);
    // With a fixed duration the end follows the start, so neither the end edit nor the extend
    // button can be used.
    EXPECT_FALSE(timing.edTimeEnd->isEnabled());
    EXPECT_FALSE(timing.btnExtendLeft->isEnabled());
    Shoot(&timing, QStringLiteral("dialog-timing"));
    struct Step {
      const char* What;
      std::function<void()> Do;
      int Start, End;
    };
    // The steps build on one another: each starts from the times the step before it left, so their
    // order cannot be changed. In the first, a start of 5000 would put the end at 7000; the end
    // stops at 6000 and the start goes back to 4000. The step that types 1050 shows the shortest
    // length, 100 ms: 1000 + 100 = 1100.
    const Step steps[] = {
        // a fixed duration pushed against the next object ends at its start
        {"start typed past the room", [&] { Type(timing.edTimeStart, 5000); }, 4000, 6000},
        {"start typed before the previous end", [&] { Type(timing.edTimeStart, 500); }, 1000, 3000},
        {"move right", [&] { QTest::mouseClick(timing.btnMoveRight, Qt::LeftButton); }, 4000, 6000},
        {"move left", [&] { QTest::mouseClick(timing.btnMoveLeft, Qt::LeftButton); }, 1000, 3000},
        {"free duration, extend right",
         [&] {
           QTest::mouseClick(timing.btnFixedDuration, Qt::LeftButton);
           QTest::mouseClick(timing.btnExtendRight, Qt::LeftButton);
         },
         1000, 6000},
        {"end typed past the next start", [&] { Type(timing.edTimeEnd, 7500); }, 1000, 6000},
        {"end typed too close to the start", [&] { Type(timing.edTimeEnd, 1050); }, 1000, 1100},
        {"start typed to the millisecond",
         [&] {
           // The step before left the end at 1100, which leaves no room for a start of 1234, so
           // the end is moved out first.
           Type(timing.edTimeEnd, 6000);
           Type(timing.edTimeStart, 1234);
         },
         1234, 6000},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.What);
      s.Do();
      EXPECT_EQ(Ms(timing.edTimeStart), s.Start);
      EXPECT_EQ(Ms(timing.edTimeEnd), s.End);
    }
    EXPECT_TRUE(timing.edTimeEnd->isEnabled());
    EXPECT_EQ(timing.btnFixedDuration->GlyphIndex(), giUnlinked);
    QTest::mouseClick(timing.btnSave, Qt::LeftButton);
  });
  // Save makes Execute answer true, and the chosen times are then read from the dialog, not from
  // the object.
  ASSERT_TRUE(timing.Execute(object));
  // "00:00:01.234" is 1234 ms, not a day fraction cut to 1233
  EXPECT_EQ(timing.TimeStart(), 1234);
  EXPECT_EQ(timing.TimeEnd(), 6000);
  SetTag(timing.edTimeStart, 1);  // set as the dialog sets it, past its own rules
  // The larger values are the last millisecond of a minute, of an hour and of a day, where a
  // rounding error would carry into the next unit.
  for (const int ms : {1, 999, 1234, 4321, 59999, 3599999, 86399999}) {
    SCOPED_TRACE(ms);
    Type(timing.edTimeStart, ms);
    EXPECT_EQ(timing.TimeStart(), ms);
  }
  SetTag(timing.edTimeStart, 0);

  // Cancel answers false
  WhenShown(&timing, [&] { QTest::mouseClick(timing.btnCancel, Qt::LeftButton); });
  EXPECT_FALSE(timing.Execute(object));
  // nothing to time without a selected object
  editor->SetSelectedObject(nullptr, true);
  // No action is queued for these two calls, so Execute has to answer without opening the dialog.
  EXPECT_FALSE(timing.Execute(object));
  EXPECT_FALSE(timing.Execute(nullptr));
}

TEST_F(TDialogsTest, TimingKeepsALoneObjectInTheProjectAndLongEnoughForItsTransitions) {
  TKProject* project = NewProject();
  TKObject* object = Place(project, 3000, 5000);
  // This object is on another track, so it sets no neighbour limit, but it gives the project its
  // end at 11999.
  Place(project, 0, 12000, 2);
  auto* in = dynamic_cast<TKPropTransition*>(object->TrIn());
  auto* out = dynamic_cast<TKPropTransition*>(object->TrOut());
  ASSERT_TRUE(in && out);
  in->SetChecked(true);
  in->SetDuration(1000);
  out->SetChecked(true);
  out->SetDuration(500);
  editor->SetSelectedObject(object, true);
  TKTiming timing;
  WhenShown(&timing, [&] {
    QTest::mouseClick(timing.btnMoveLeft, Qt::LeftButton);
    EXPECT_EQ(Ms(timing.edTimeStart), 0);
    EXPECT_EQ(Ms(timing.edTimeEnd), 2000);
    // the project ends 1 ms before the last object's end
    QTest::mouseClick(timing.btnMoveRight, Qt::LeftButton);
    // The length of 2000 is kept: 11999 - 2000 = 9999.
    EXPECT_EQ(Ms(timing.edTimeStart), 9999);
    EXPECT_EQ(Ms(timing.edTimeEnd), 11999);
    QTest::mouseClick(timing.btnFixedDuration, Qt::LeftButton);
    Type(timing.edTimeEnd, 10200);
    // The start stands at 9999, so the earliest end is 9999 + 1500 = 11499 and the typed 10200 is
    // raised to it.
    EXPECT_EQ(Ms(timing.edTimeEnd), 11499);  // 1000 + 500 ms of transitions
    Type(timing.edTimeStart, 11000);
    // The same minimum seen from the other side: 11499 - 1500 = 9999, so the start returns to
    // where it was.
    EXPECT_EQ(Ms(timing.edTimeStart), 9999);
    QTest::mouseClick(timing.btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(timing.Execute(object));

  // a bar that cannot be resized keeps its length: the fixed duration cannot be switched off
  auto fixed = std::make_unique<TFixedLengthObject>(project);
  // The plain pointer is taken before the object moves into the project's list; it stays valid
  // because the move passes on ownership and not the object itself.
  TKObject* video = fixed.get();
  video->SetTimeStartField(1000);
  video->SetTimeEnd(3000);
  // Nothing else is on this track, so the project's end is the limit: a start of 5000 gives an end
  // of 7000, well before 11999.
  video->SetTrack(4);
  project->Objects.push_back(std::move(fixed));
  editor->SetSelectedObject(video, true);
  WhenShown(&timing, [&] {
    // The run before switched the fixed duration off in this same dialog, so Execute has to set it
    // again for the new object.
    EXPECT_TRUE(timing.btnFixedDuration->isChecked());
    EXPECT_FALSE(timing.btnFixedDuration->isEnabled());
    EXPECT_FALSE(timing.edTimeEnd->isEnabled());
    Type(timing.edTimeStart, 5000);
    EXPECT_EQ(Ms(timing.edTimeEnd) - Ms(timing.edTimeStart), 2000);
    QTest::mouseClick(timing.btnSave, Qt::LeftButton);
  });
  EXPECT_TRUE(timing.Execute(video));
  EXPECT_EQ(timing.TimeStart(), 5000);
  EXPECT_EQ(timing.TimeEnd(), 7000);
}

TEST_F(TDialogsTest, PastePropertiesOffersTheObjectsKindsAndOnlyWhatTheCopyHolds) {
  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  shape->CopyCurrentPropertiesToClipBoard();
  ASSERT_TRUE(AppClipboard.PropList);
  TKPasteProperties paste;
  TKPropertiesChecked props{};

  // a sound has one box, its volume
  WhenShown(&paste, [&] {
    int shown = 0;
    for (int i = 1; i <= 19; ++i) shown += paste.ck[size_t(i)]->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(paste.ck[1]->text(), QStringLiteral("Volume Control"));
    EXPECT_EQ(paste.ck[1]->Tag, ptAudio);
    QTest::mouseClick(paste.btnCancel, Qt::LeftButton);
  });
  // Marked beforehand to tell two cases apart: a cancelled run leaves the mark, while a paste
  // replaces the whole set and clears it.
  props[ptShape] = true;
  EXPECT_FALSE(paste.Execute(otAudio, props));
  EXPECT_TRUE(props[ptShape]);  // untouched

  // an image from a shape's copy: what the shape has not is offered disabled
  WhenShown(&paste, [&] {
    // Box i stands for entry i of the object type's row, and ptBase marks an entry without a
    // property, whose box is hidden. Entry 0 has no box checked here.
    const TKPropertiesObject& row = ObjectPropertyTable[otImage];
    for (int i = 1; i <= 19; ++i) {
      SCOPED_TRACE(i);
      TKCheckBox* box = paste.ck[size_t(i)];
      const TKPropertyType k = row[size_t(i)];
      EXPECT_EQ(box->isHidden(), k == ptBase);
      if (k == ptBase) continue;
      EXPECT_EQ(box->Tag, k);
      // The transitions and the HTML marker are offered whatever the copy holds; the other kinds
      // need an entry in the copied list.
      const bool offered =
          k == ptTrIn || k == ptTrOut || k == ptHTMLMarker || AppClipboard.PropList.get()->GetProperty(k) != nullptr;
      EXPECT_EQ(box->isEnabled(), offered);
      EXPECT_EQ(box->isChecked(), offered);
    }
    EXPECT_EQ(paste.ck[1]->text(), QStringLiteral("Placement & Opacity"));
    EXPECT_FALSE(paste.ck[2]->isEnabled());  // the mask
    Shoot(&paste, QStringLiteral("dialog-paste-properties"));
    // "Check All" touches only the boxes that show and can change
    TKCheckBox* hidden = paste.ck[19];
    // Box 19 is hidden for an image. It is marked from code so that the clicks on "Check All" can
    // be seen to pass it by.
    hidden->setChecked(true);
    QTest::mouseClick(paste.ckAll, Qt::LeftButton);
    EXPECT_FALSE(paste.ckAll->isChecked());
    for (int i = 1; i <= 18; ++i) EXPECT_FALSE(paste.ck[size_t(i)]->isChecked()) << i;
    EXPECT_TRUE(hidden->isChecked());
    QTest::mouseClick(paste.ckAll, Qt::LeftButton);
    EXPECT_TRUE(paste.ck[1]->isChecked());
    // The mask's box is disabled, so checking everything again leaves it unmarked.
    EXPECT_FALSE(paste.ck[2]->isChecked());
    // Unmarked after the last "Check All", which would otherwise mark it again; this is why the
    // drop shadow is missing from the expected kinds.
    QTest::mouseClick(paste.ck[13], Qt::LeftButton);  // the drop shadow
    QTest::mouseClick(paste.btnPaste, Qt::LeftButton);
  });
  ASSERT_TRUE(paste.Execute(otImage, props));
  TKPropertiesChecked expected{};
  for (const TKPropertyType k :
       {ptPlacement, ptBackgroundFill, ptEffect, ptBackgroundBorder, ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity})
    expected[k] = true;
  // The whole array is compared, so the ptShape mark set before the cancelled run must be gone as
  // well.
  for (int k = 0; k < PropertyTypeCount; ++k) EXPECT_EQ(props[size_t(k)], expected[size_t(k)]) << k;
}

TEST_F(TDialogsTest, PreferencesStoreOnlyOnSaveAndAskForARestartOnlyForANewFolder) {
  const QString folder = Home->File(QStringLiteral("storage"));
  QDir().mkpath(folder);
  Settings.TempStorageFolder.Set(folder);
  Settings.CheckForUpdates = true;
  Settings.ConfirmTrim = true;
  Settings.DefaultObjectDuration = 5;
  Settings.DefaultAnimationDuration = 500;
  Settings.DefaultTransitionDuration = 500;
  Tpreferences dialog;
  const QString chosen = Home->File(QStringLiteral("chosen"));

  // Cancel keeps everything, also a folder chosen in the dialog
  Dialogs.Answers.push_back(chosen);
  WhenShown(&dialog, [&] {
    EXPECT_TRUE(dialog.EdCfu->isChecked());
    EXPECT_EQ(dialog.edObject->Value(), 5);
    EXPECT_EQ(dialog.Folder(), folder);
    dialog.EdCfu->click();
    dialog.edObject->KTrackBar()->SetValue(30);
    QTest::mouseClick(dialog.btnFolder, Qt::LeftButton);
    EXPECT_EQ(dialog.Folder(), chosen);
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(Dialogs.Titles, QStringList{QStringLiteral("Select temporary storage folder")});
  EXPECT_TRUE(Settings.CheckForUpdates);
  EXPECT_EQ(Settings.DefaultObjectDuration, 5);
  EXPECT_EQ(Settings.TempStorageFolder.Get(), folder);

  // Save with the same folder: stored, no message; a snap value above the maximum gives 60
  WhenShown(&dialog, [&] {
    // The folder chosen in the cancelled run must not linger in the reused dialog.
    EXPECT_EQ(dialog.Folder(), folder);
    // The cancelled run left this box unchecked. The click turns the setting off just because
    // Execute has loaded the stored value, true, again.
    dialog.EdCfu->click();
    dialog.edCMTrim->click();
    const QList<QAction*> snaps = dialog.edObject->PopupMenu()->actions();
    ASSERT_EQ(snaps.size(), 8);
    EXPECT_EQ(dialog.edObject->PopupMenu()->defaultAction(), snaps[0]);
    snaps.back()->trigger();  // 300 s
    EXPECT_EQ(dialog.edObject->Value(), 60);
    dialog.edTransition->KTrackBar()->SetValue(1234);
    Shoot(&dialog, QStringLiteral("dialog-preferences"));
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
  EXPECT_FALSE(Settings.CheckForUpdates);
  EXPECT_FALSE(Settings.ConfirmTrim);
  EXPECT_EQ(Settings.DefaultObjectDuration, 60);
  EXPECT_EQ(Settings.DefaultTransitionDuration, 1234);
  EXPECT_EQ(Settings.TempStorageFolder.Get(), folder);

  // a folder that was removed since: its closest parent opens; a new folder asks for a restart
  QDir(folder).removeRecursively();
  Dialogs.Answers.push_back(chosen);
  WhenShown(&dialog, [&] {
    QTest::mouseClick(dialog.edFilePath, Qt::LeftButton);
    EXPECT_EQ(RecordingOpener().Folders, QStringList{Home->Path()});
    QTest::mouseClick(dialog.btnFolder, Qt::LeftButton);
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(LastText(), QStringLiteral("Please restart the application."));
  // The boxes are counted over the whole test, so one entry also shows that the earlier runs
  // raised none.
  EXPECT_EQ(ScriptedBoxes().Shown.size(), 1u);
  EXPECT_EQ(Settings.TempStorageFolder.Get(), chosen);

  // Reset proposes the cache folder; a path too long for the settings is refused
  Dialogs.Answers.push_back(QStringLiteral("/") + QString(300, QLatin1Char('d')));
  WhenShown(&dialog, [&] {
    QTest::mouseClick(dialog.btnReset, Qt::LeftButton);
    EXPECT_EQ(dialog.Folder(), GetTempFolder());
    QTest::mouseClick(dialog.btnFolder, Qt::LeftButton);
    // The refused folder leaves the one that Reset proposed.
    EXPECT_EQ(dialog.Folder(), GetTempFolder());
    EXPECT_EQ(LastText(), QStringLiteral("The path of this folder is too long."));
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(Settings.TempStorageFolder.Get(), chosen);
}

TEST_F(TDialogsTest, NewProjectPresetsFillTheSizeAndCustomSizeKeepsItEditable) {
  Tnewblankproject dialog;
  ASSERT_EQ(dialog.cbpresets->count(), 9);
  EXPECT_EQ(dialog.cbpresets->itemText(0), QStringLiteral("Custom Size"));
  EXPECT_EQ(dialog.cbpresets->itemText(4), QStringLiteral("1280 x 720 - HD"));
  EXPECT_EQ(dialog.cbpresets->itemText(8), QStringLiteral("1080 x 1920 - TikTok / IGTV"));
  QString name = QStringLiteral("Project 1");
  // These go in as the starting values and come back changed by Execute.
  int width = 1280, height = 720;
  WhenShown(&dialog, [&] {
    EXPECT_EQ(dialog.edName->text(), QStringLiteral("Project 1"));
    EXPECT_TRUE(dialog.edWidth->isEnabled());
    dialog.cbpresets->setCurrentIndex(8);
    EXPECT_EQ(dialog.edWidth->value(), 1080);
    EXPECT_EQ(dialog.edHeight->value(), 1920);
    Shoot(&dialog, QStringLiteral("dialog-new-blank-project-preset"));
    dialog.cbpresets->setCurrentIndex(5);
    EXPECT_EQ(dialog.edWidth->value(), 1920);
    EXPECT_EQ(dialog.edHeight->value(), 1080);
    EXPECT_FALSE(dialog.edWidth->isEnabled());
    EXPECT_FALSE(dialog.edHeight->isEnabled());
    dialog.cbpresets->setCurrentIndex(0);
    // Going back to the custom entry keeps the last preset's size, 1920 x 1080, as the starting
    // point for editing.
    EXPECT_EQ(dialog.edWidth->value(), 1920);
    EXPECT_TRUE(dialog.edWidth->isEnabled());
    EXPECT_TRUE(dialog.edHeight->isEnabled());
    // Selected first so that the typed digits replace the old height and are not added to it.
    dialog.edHeight->selectAll();
    QTest::keyClicks(dialog.edHeight, QStringLiteral("1000"));
    dialog.edName->selectAll();
    QTest::keyClicks(dialog.edName, QStringLiteral("Tour"));
    Shoot(&dialog, QStringLiteral("dialog-new-blank-project"));
    QTest::mouseClick(dialog.btnCreate, Qt::LeftButton);
  });
  EXPECT_TRUE(dialog.Execute(name, width, height));
  EXPECT_EQ(name, QStringLiteral("Tour"));
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1000);

  // Cancel answers false; the values come back all the same, and the next run starts custom
  WhenShown(&dialog, [&] {
    EXPECT_EQ(dialog.cbpresets->currentIndex(), 0);
    EXPECT_EQ(dialog.edWidth->value(), 1920);
    dialog.cbpresets->setCurrentIndex(1);
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
  });
  // The size of preset 1 comes back although the run was cancelled, so a caller must look at the
  // answer before using the values.
  EXPECT_FALSE(dialog.Execute(name, width, height));
  EXPECT_EQ(width, 426);
  EXPECT_EQ(height, 240);
  // sizes beyond the edits' ranges come back within them
  width = 50000;
  height = 5;
  // Nothing is edited before Escape, so the limits are applied to the passed values themselves:
  // 50000 comes down to 3840 and 5 goes up to 100.
  WhenShown(&dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_FALSE(dialog.Execute(name, width, height));
  EXPECT_EQ(width, 3840);
  EXPECT_EQ(height, 100);
}

}  // namespace

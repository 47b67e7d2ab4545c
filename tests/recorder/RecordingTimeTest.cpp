// The time-limit dialog: the limit in hours, minutes and seconds, stored only on Save.

#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include "DrivenClock.h"
#include "TestSupport.h"
#include "foundation/UKSettings.h"
#include "recorder/UKRecordingTime.h"

// Takes one dialog through three rounds, each of which stores a limit in seconds, types another
// time and presses a button, to show that the setting changes on Save and survives Cancel.
class RecordingTimeTest : public TTempHomeTest {};

TEST_F(RecordingTimeTest, ShowsTheLimitAndStoresTheEditedOneOnlyOnSave) {
  struct Case {
    int Limit;
    QString Shown;
    QTime Typed;
    bool Save;
    int Stored;
  };
  // 1:30:15 is 3600 + 1800 + 15 = 5415 seconds. Zero is stored as typed.
  const Case cases[] = {
      {600, "00:10:00", QTime(1, 30, 15), true, 5415},
      {600, "00:10:00", QTime(0, 0, 0), true, 0},
      {5415, "01:30:15", QTime(0, 0, 30), false, 5415},
  };
  TKRecordingTime dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Limit);
    Settings.TimeLimit = c.Limit;
    QString shown;
    // Execute returns only after the dialog closes, so the typing is queued beforehand and runs
    // inside it.
    QTimer::singleShot(0, &dialog, [&] {
      EXPECT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
      shown = dialog.edTime->text();
      dialog.edTime->setTime(c.Typed);
      (c.Save ? dialog.btnSave : dialog.btnCancel)->click();
    });
    dialog.Execute();
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(Settings.TimeLimit, c.Stored);
  }
}

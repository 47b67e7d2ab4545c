/*
 * Checks the program's message box from two sides: the request it makes out of a text, type, icon
 * and kind of confirmation, and the form itself while it shows. The fixture gives each test
 * default settings and a fresh box whose status reports are collected in a list. The earlier tests
 * let scripted boxes answer and read back the request recorded last. The later ones take the
 * scripted boxes away, and have to queue an action before they call Execute, because that call
 * returns only once the box is answered.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QTextLayout>
#include <QPushButton>
#include <QTimer>

#include "TestSupport.h"
#include "editor/UKMessageBox.h"
#include "foundation/UKUtils.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

namespace {

class MessageBoxTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    // The tests switch confirmations off in Settings, so each one starts from the defaults; a flag
    // left false would make Execute answer Yes without asking.
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
    FirstInstance = true;
    Box = std::make_unique<TKMessageBox>();
    Box->ReportStatus = [this](const QString& AStatus) { Reports << AStatus; };
  }
  void TearDown() override {
    // Tests of the form call SetMessageBoxes(nullptr); the scripted boxes go back in for whichever
    // test runs next.
    SetMessageBoxes(&ScriptedBoxes());
    Box.reset();
    TTempHomeTest::TearDown();
  }
  const TMessageRequest& Last() const { return ScriptedBoxes().Shown.back(); }

  std::unique_ptr<TKMessageBox> Box;
  QStringList Reports;
};

// Acts on the next modal box once it shows.
void OnNextBox(std::function<void(TKMessageBox*)> AAction) {
  // The zero timer fires when an event loop next runs, which is that of the modal box the caller
  // opens right after this. AAction is captured by value because the timer outlives this call.
  QTimer::singleShot(0, [AAction] {
    auto* box = qobject_cast<TKMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box is showing";
      return;
    }
    AAction(box);
  });
}

void PressKey(QWidget* AWidget, int AKey) {
  // sendEvent delivers at once and to AWidget itself, whichever widget has the focus, and takes no
  // ownership, so the event can live on the stack.
  QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
  QApplication::sendEvent(AWidget, &press);
}

}  // namespace

// The rows run in order on one box, and the last two depend on that: type 77 with icon 99 repeats
// the buttons and error icon of the row before, and icon 0 in the last row still shows that same
// error icon.
TEST_F(MessageBoxTest, KindsAndIconsBecomeTheRequestsButtonsAndAnswers) {
  struct Case {
    uint32_t Type, Icon;
    TMsgButtons Buttons;
    TMsgIcon ShownIcon;
    int CloseResult, DefaultResult;
  };
  const Case cases[] = {
      {MB_OK, MB_ICONHAND, mbOK, miError, mrOK, mrOK},
      {MB_YESNOCANCEL, MB_ICONQUESTION, mbYesNoCancel, miQuestion, mrCancel, mrYes},
      {MB_YESNO, MB_ICONEXCLAMATION, mbYesNo, miWarning, mrNo, mrNo},
      {MB_RETRYCANCEL, MB_ICONHAND, mbRetryCancel, miError, mrCancel, mrCancel},
      // Unknown values keep what the previous call showed; a close then answers Cancel.
      {77, 99, mbRetryCancel, miError, mrCancel, mrCancel},
      {MB_YESNO, 0, mbYesNo, miError, mrNo, mrNo},
  };
  for (const Case& c : cases) {
    const int answer = Box->Execute(QStringLiteral("Text"), c.Type, c.Icon);
    const TMessageRequest& r = Last();
    EXPECT_EQ(r.Buttons, c.Buttons) << c.Type;
    EXPECT_EQ(r.Icon, c.ShownIcon) << c.Type;
    EXPECT_EQ(r.CloseResult, c.CloseResult) << c.Type;
    // No answer is scripted for these rows, so the reply is the result of the default button.
    // DefaultButton is a position, which MessageButtonResults turns into a result: for Yes and No
    // it has to lead to mrNo.
    EXPECT_EQ(MessageButtonResults(r.Buttons).value(r.DefaultButton), c.DefaultResult) << c.Type;
    EXPECT_EQ(answer, c.DefaultResult) << c.Type;
    EXPECT_EQ(r.Caption, QStringLiteral("Orlendra"));
    EXPECT_TRUE(r.CheckBoxText.isEmpty());
  }
  ScriptedBoxes().Answers.push_back({mrRetry, false});
  EXPECT_EQ(Box->Execute(QStringLiteral("Cannot write the file."), MB_RETRYCANCEL, MB_ICONHAND), 4);
  EXPECT_EQ(Last().Text, QStringLiteral("Cannot write the file."));
  EXPECT_TRUE(Reports.isEmpty());
}

TEST_F(MessageBoxTest, SwitchedOffConfirmationsAnswerYesWithoutAWindow) {
  const std::pair<TKConfirmationMessage, TBool8*> kinds[] = {
      {cmDelete, &Settings.ConfirmDelete}, {cmTrim, &Settings.ConfirmTrim}, {cmSplit, &Settings.ConfirmSplit}};
  for (const auto& [kind, flag] : kinds) {
    *flag = false;
    EXPECT_EQ(Box->Execute(QStringLiteral("Sure?"), MB_YESNO, MB_ICONEXCLAMATION, kind), mrYes);
  }
  EXPECT_TRUE(ScriptedBoxes().Shown.empty());
}

TEST_F(MessageBoxTest, DoNotShowAgainSwitchesTheConfirmationOffEvenWhenAnsweredNo) {
  // The second member of a scripted answer is the state of the check box. Here the user says No
  // but ticks it: this call returns mrNo, ConfirmTrim goes off, and the next Trim question gets
  // mrYes without a box, so the count of boxes stays at 1.
  ScriptedBoxes().Answers.push_back({mrNo, true});
  EXPECT_EQ(Box->Execute(QStringLiteral("Trim?"), MB_YESNO, MB_ICONEXCLAMATION, cmTrim), mrNo);
  EXPECT_EQ(Last().CheckBoxText, QStringLiteral("Do not show this message again"));
  EXPECT_FALSE(Last().CheckBoxChecked);
  EXPECT_FALSE(Settings.ConfirmTrim);
  EXPECT_TRUE(Settings.ConfirmDelete);
  EXPECT_EQ(Box->Execute(QStringLiteral("Trim?"), MB_YESNO, MB_ICONEXCLAMATION, cmTrim), mrYes);
  EXPECT_EQ(ScriptedBoxes().Shown.size(), 1u);

  // Left unchecked, the confirmation stays on.
  ScriptedBoxes().Answers.push_back({mrYes, false});
  Box->Execute(QStringLiteral("Split?"), MB_YESNO, MB_ICONEXCLAMATION, cmSplit);
  EXPECT_TRUE(Settings.ConfirmSplit);

  // A plain box has no check box and never touches the settings.
  const TKSettings before = Settings;
  // The tick is scripted although this box offers no check box, and has to be ignored; the byte
  // comparison covers the whole settings structure, not only the confirmation flags.
  ScriptedBoxes().Answers.push_back({mrYes, true});
  Box->Execute(QStringLiteral("Delete the animation?"), MB_YESNO, MB_ICONEXCLAMATION, cmNone);
  EXPECT_TRUE(Last().CheckBoxText.isEmpty());
  EXPECT_EQ(std::memcmp(&before, &Settings, sizeof Settings), 0);
}

TEST_F(MessageBoxTest, ABoxLeftInABrokenStateIsReportedAndRepaired) {
  Box->show();
  EXPECT_EQ(Box->Execute(QStringLiteral("First"), MB_OK, MB_ICONHAND), mrOK);
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_EQ(Reports[0], QStringLiteral("MessageBox_1100__First"));
  EXPECT_FALSE(Box->isVisible());

  // A disabled box is the second broken state, after one that was already visible. The report
  // leaves the place between the underscores empty, where the nested test below has the outer
  // text, so the answered First is not carried over.
  Box->setEnabled(false);
  Box->Execute(QStringLiteral("Second"), MB_OK, MB_ICONHAND);
  ASSERT_EQ(Reports.size(), 2);
  EXPECT_EQ(Reports[1], QStringLiteral("MessageBox_0000__Second"));
  EXPECT_TRUE(Box->isEnabled());
  EXPECT_EQ(ScriptedBoxes().Shown.size(), 2u);  // both callers got their answer
}

// ---- The form itself, as the program's message-box implementation --------------------------------

TEST_F(MessageBoxTest, TheFormAnswersAsItsButtonsEscapeAndCloseBoxSay) {
  SetMessageBoxes(nullptr);  // the default: this form
  // Escape gives the result of the right-hand button, Return that of the default button. Escape
  // and the close box part for type 42 after an OK box: mrOK against mrCancel. Those two rows
  // therefore have to stay behind a row with MB_OK.
  struct Case {
    uint32_t Type;
    std::function<void(TKMessageBox*)> Act;
    int Expected;
  };
  const auto escape = [](TKMessageBox* b) { PressKey(b, Qt::Key_Escape); };
  const auto enter = [](TKMessageBox* b) { PressKey(b, Qt::Key_Return); };
  const auto closeBox = [](TKMessageBox* b) { b->close(); };
  const Case cases[] = {
      {MB_YESNO, escape, mrNo},
      {MB_OK, escape, mrOK},
      {MB_RETRYCANCEL, closeBox, mrCancel},
      {MB_YESNOCANCEL, enter, mrYes},
      {MB_YESNOCANCEL, [](TKMessageBox* b) { b->btnB->click(); }, mrNo},
      {MB_YESNO, enter, mrNo},
      {MB_OK, closeBox, mrOK},
      {42, closeBox, mrCancel},  // the OK box of before, closed: the preset answer
      {42, escape, mrOK},        // the same box, Escape: its right-hand button
  };
  for (const Case& c : cases) {
    OnNextBox(c.Act);
    EXPECT_EQ(Box->Execute(QStringLiteral("Question"), c.Type, MB_ICONQUESTION), c.Expected) << c.Type;
    EXPECT_FALSE(Box->isVisible());
  }
}

TEST_F(MessageBoxTest, TheFormShowsItsButtonsAndCheckBox) {
  SetMessageBoxes(nullptr);
  ASSERT_TRUE(ApplyApplicationStyle());
  OnNextBox([](TKMessageBox* b) {
    // Buttons fill up from the right: with two of them btnA stays hidden and btnB is Yes, while
    // three start at btnA. Visibility is tested here because the box is hidden again once Execute
    // returns.
    EXPECT_FALSE(b->btnA->isVisible());
    EXPECT_EQ(b->btnB->text(), QStringLiteral("Yes"));
    EXPECT_EQ(b->btnC->text(), QStringLiteral("No"));
    EXPECT_TRUE(b->cbDoNotShow->isVisible());
    EXPECT_FALSE(b->cbDoNotShow->isChecked());
    EXPECT_EQ(b->icon->ImageIndex(), giWarning);
    EXPECT_TRUE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(b->size(), QSize(400, 170));
    b->grab().save(TestOutputFolder() + QStringLiteral("/message-box-confirmation.png"));
    b->cbDoNotShow->setChecked(true);
    b->btnB->click();
  });
  EXPECT_EQ(Box->Execute(QStringLiteral("Are you sure you want to delete the selected objects?"), MB_YESNO,
                         MB_ICONEXCLAMATION, cmDelete),
            mrYes);
  EXPECT_FALSE(Settings.ConfirmDelete);

  OnNextBox([](TKMessageBox* b) {
    EXPECT_EQ(b->btnA->text(), QStringLiteral("Yes"));
    EXPECT_FALSE(b->cbDoNotShow->isVisible());
    EXPECT_EQ(b->icon->ImageIndex(), giQuestion);
    EXPECT_EQ(b->lbtext->text(), QStringLiteral("Save changes to \"Tom & Jerry\"?\nThe project has changes that are "
                                                "not saved yet. R&D"));
    b->grab().save(TestOutputFolder() + QStringLiteral("/message-box-save.png"));
    b->btnC->click();
  });
  // A doubled ampersand in the text stands for one and a carriage return for a line break, while
  // the single ampersand in R&D stays as it is.
  EXPECT_EQ(Box->Execute(QStringLiteral("Save changes to \"Tom && Jerry\"?\rThe project has changes that are not "
                                        "saved yet. R&D"),
                         MB_YESNOCANCEL, MB_ICONQUESTION),
            mrCancel);
}

TEST_F(MessageBoxTest, ABoxAskedForWhileItIsShowingIsAnsweredByASecondForm) {
  SetMessageBoxes(nullptr);
  KMessageBox = Box.get();
  int inner = -1;
  OnNextBox([&](TKMessageBox* outer) {
    // Queued from inside the first action, so that it fires in the event loop of the nested box.
    // That box must be another form, since the outer one still shows its own question.
    OnNextBox([&](TKMessageBox* nested) {
      EXPECT_NE(nested, outer);
      PressKey(nested, Qt::Key_Return);
    });
    inner = Box->Execute(QStringLiteral("Inner"), MB_OK, MB_ICONHAND);
    EXPECT_TRUE(outer->isVisible());  // still waiting for its own answer
    outer->btnB->click();
  });
  EXPECT_EQ(Box->Execute(QStringLiteral("Outer"), MB_YESNO, MB_ICONQUESTION), mrYes);
  EXPECT_EQ(inner, mrOK);
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_EQ(Reports[0], QStringLiteral("MessageBox_1110_Outer_Inner"));
  // Box is destroyed in TearDown, so the pointer must not keep its address.
  KMessageBox = nullptr;
}

TEST_F(MessageBoxTest, OtherCallersOfTheInterfaceSeeTheFormToo) {
  SetMessageBoxes(nullptr);
  KMessageBox = Box.get();
  OnNextBox([](TKMessageBox* b) {
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Recorder"));
    EXPECT_EQ(b->lbtext->text(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(b->icon->ImageIndex(), giInformation);
    EXPECT_EQ(b->btnA->text(), QStringLiteral("Abort"));
    b->btnA->click();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Recorder"), QStringLiteral("Line one\rLine two"), miInformation,
                           mbAbortRetryIgnore),
            mrAbort);
  KMessageBox = nullptr;
}

// A path is never broken at its slashes: one the wrap would break starts a line of its own, one
// wider than a line keeps its start and end. Seen: "the disk that holds /" over "tmp/ht/small".
TEST_F(MessageBoxTest, APathIsNeverBrokenAtItsSlashes) {
  SetMessageBoxes(nullptr);
  KMessageBox = Box.get();
  const QString deep = QStringLiteral("/home/someone/Videos/Exports/2026/December/a-very-long-folder-name/take");
  const struct {
    const char* Name;
    QString Text;
    QStringList Whole;  // each on one line of the label
  } cases[] = {
      {"the full disk", QStringLiteral("Demo.mp4 was not saved: the disk that holds /tmp/ht/small is full.\rFree up "
                                       "2048 KB there, or export to another folder."),
       {QStringLiteral("/tmp/ht/small")}},
      {"two paths in a row", QStringLiteral("Cannot move /home/someone/Videos/one.mp4 to /media/usb-stick/backup/"
                                            "one.mp4 because the stick is read-only."),
       {QStringLiteral("/home/someone/Videos/one.mp4"), QStringLiteral("/media/usb-stick/backup/one.mp4")}},
      {"a path wider than a line", QStringLiteral("The disk that holds ") + deep + QStringLiteral(" is full."),
       {QStringLiteral("/home/someone/"), QStringLiteral("/take")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    OnNextBox([&](TKMessageBox* b) {
      // the lines as the label lays them out: a paragraph at each line break, wrapped at its width
      QStringList lines;
      for (const QString& paragraph : b->lbtext->text().split(QLatin1Char('\n'))) {
        // The test repeats the label's layout with the same font and width to learn where its
        // lines break. A line gets its length from setLineWidth, and createLine gives an invalid
        // line once the paragraph is used up, which ends the loop.
        QTextLayout layout(paragraph, b->lbtext->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          line.setLineWidth(b->lbtext->contentsRect().width());
          lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
      }
      for (const QString& path : c.Whole) {
        // For the path wider than a line only its start and its end are listed, and they may lie
        // on different lines; a shorter path has to be found whole in one.
        bool whole = false;
        for (const QString& line : std::as_const(lines)) whole = whole || line.contains(path);
        EXPECT_TRUE(whole) << path.toStdString() << " in: " << lines.join(QStringLiteral("|")).toStdString();
      }
      // the box grows to show every line
      EXPECT_GE(b->lbtext->height(), b->lbtext->heightForWidth(b->lbtext->width()));
      b->grab().save(TestOutputFolder() + QStringLiteral("/message-box-path-") + QString::number(&c - cases) +
                     QStringLiteral(".png"));
      b->btnC->click();
    });
    Box->Execute(c.Text, MB_OK, MB_ICONHAND);
  }
  KMessageBox = nullptr;
}

/*
 * Runs the whole program inside a test and plays the user's part with synthetic mouse and key
 * events. Two event filters on the application carry it: TKStartSteps queues the steps into the
 * message loop once the main window shows, and TKDialogAnswers looks for an armed answer whenever
 * a window shows. Answers must be armed before the click that opens their dialog, since a modal
 * loop holds that click until the dialog ends. EndRun follows the steps and closes what they left
 * open.
 */
#include "ProgramRun.h"

#include <QComboBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QPushButton>
#include <QMenuBar>
#include <QTest>
#include <QMessageBox>
#include <QTimer>

#include "app/UKProgram.h"
#include "editor/UEditor.h"
#include "editor/UKMessageBox.h"
#include "export/UKExport.h"
#include "editor/UKProgress.h"
#include "export/UKExportSummary.h"
#include "foundation/UKSettings.h"
#include "uikit/UKWidgets.h"
#include "model/UKProject.h"
#include "panel/UKPropName.h"
#include "panel/UKPropertiesPage.h"
#include "uikit/UKPageViewer.h"

namespace {

// A dialog that asks the user something; others (the progress and busy forms) run by themselves.
bool Asks(QWidget* AWidget) {
  return qobject_cast<TKMessageBox*>(AWidget) || qobject_cast<QMessageBox*>(AWidget) ||
         qobject_cast<QFileDialog*>(AWidget);
}

// Guards against a hang: an answered dialog that is still open this long after its answer is closed.
constexpr int kAnswerDeadlineMs = 120000;
constexpr const char* kShowingProperty = "orlAnswerShowing";

void Close(QWidget* AWidget) {
  if (auto* d = qobject_cast<QDialog*>(AWidget))
    d->reject();
  else
    AWidget->close();
}

}  // namespace

// Filtering the application shows this object the dialogs that the program creates itself and the
// test has no pointer to.
TKDialogAnswers::TKDialogAnswers() { qApp->installEventFilter(this); }

TKDialogAnswers::~TKDialogAnswers() { qApp->removeEventFilter(this); }

// Takes the first armed answer that fits the window, so two answers for one class serve its next
// two showings in arming order. It returns false on every path, so the show event still reaches
// the window.
bool TKDialogAnswers::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() != QEvent::Show || !AWatched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(AWatched);
  if (!w->isWindow()) return false;
  // A form the program keeps (the progress form) shows again for a later command: the deadline
  // belongs to the showing that was answered, not to the next one.
  const int showing = w->property(kShowingProperty).toInt() + 1;
  w->setProperty(kShowingProperty, showing);
  const auto it = std::find_if(FPending.begin(), FPending.end(), [w](const TPending& P) { return P.Matches(w); });
  QPointer<QWidget> guarded(w);
  if (it == FPending.end()) {
    if (!Asks(w)) return false;
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (auto* box = qobject_cast<TKMessageBox*>(w)) text += QStringLiteral(": ") + box->lbtext->text();
    Unexpected << text;
    // Closing is queued because the dialog is still inside its show event here; the QPointer turns
    // null if the dialog is destroyed before the call comes.
    QMetaObject::invokeMethod(
        qApp,
        [guarded] {
          if (guarded && guarded->isVisible()) Close(guarded);
        },
        Qt::QueuedConnection);
    return false;
  }
  // Copied out first, because the erase destroys the stored function; once erased, the answer
  // cannot match a second showing.
  const std::function<void(QWidget*)> answer = it->Answer;
  FPending.erase(it);
  // inside the dialog's own loop, once it is up
  QMetaObject::invokeMethod(
      qApp,
      [guarded, answer, showing] {
        if (!guarded) return;
        answer(guarded);
        // Say the answer was for showing 1: if the form has since been shown again, the property
        // reads 2 and this timer leaves it alone.
        QTimer::singleShot(kAnswerDeadlineMs, qApp, [guarded, showing] {
          if (guarded && guarded->isVisible() && guarded->property(kShowingProperty).toInt() == showing) {
            ADD_FAILURE() << "a dialog stayed open after its answer: " << guarded->metaObject()->className();
            Close(guarded);
          }
        });
      },
      Qt::QueuedConnection);
  return false;
}

namespace {

// Ends the run whatever state the steps left it in.
void EndRun() {
  // Closing one modal dialog may uncover another below it; the limit of 20 ends the loop when a
  // dialog refuses to close.
  for (int i = 0; i < 20; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    Close(modal);
    QCoreApplication::processEvents();
  }
  if (!Editor) {
    QApplication::quit();
    return;
  }
  for (auto& p : Editor->Projects)
    if (p) p->SetModified(false);
  Editor->close();
}

class TKStartSteps final : public QObject {
public:
  explicit TKStartSteps(std::function<void()> ASteps) : FSteps(std::move(ASteps)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    // Editor may still be null when earlier forms show, and FStarted keeps a later show of the
    // main window from running the steps twice.
    if (FStarted || AEvent->type() != QEvent::Show || !Editor || AWatched != Editor) return false;
    FStarted = true;
    // the steps run in the message loop, which starts right after the window is shown
    QMetaObject::invokeMethod(
        qApp,
        [this] {
          FSteps();
          EndRun();
        },
        Qt::QueuedConnection);
    return false;
  }

private:
  std::function<void()> FSteps;
  bool FStarted = false;
};

}  // namespace

int RunProgramWith(const std::function<void()>& ASteps, const QStringList& AArgs) {
  TKStartSteps start(ASteps);
  qApp->installEventFilter(&start);
  const int code = RunProgram(AArgs);
  qApp->removeEventFilter(&start);
  return code;
}

// A failed check returns from this function only, so a caller that must stop wraps the call in
// ASSERT_NO_FATAL_FAILURE. The menu has to be visible before the second click, which aims at the
// item's place inside it.
void ChooseFromMenu(int AMenu, const char* AAction) {
  QMenuBar* bar = Editor->ActionMainMenuBar;
  QMenu* menu = Editor->Menus[AMenu];
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 120000)) << menu->title().toStdString();
  QAction* a = Editor->ActionManager.Find(QLatin1String(AAction));
  ASSERT_NE(a, nullptr) << AAction;
  ASSERT_TRUE(a->isEnabled()) << AAction;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

void ExportFromMenu(TKDialogAnswers& AAnswers, int AFormat, QString& AWritten, bool AHtml5,
                    const std::function<void(TkProgressForm*)>& AWhileRunning) {
  AAnswers.Next<Tkexport>([AFormat, AHtml5](Tkexport* D) {
    D->cbformat->setCurrentIndex(D->cbformat->findData(AFormat));
    // A click toggles the box, so it is sent only when the state differs from AHtml5.
    if (D->edHtml5->isChecked() != AHtml5) QTest::mouseClick(D->edHtml5, Qt::LeftButton);
    D->btnCreate->click();
  });
  if (AWhileRunning) AAnswers.Next<TkProgressForm>(AWhileRunning);
  AAnswers.Next<TKExportSummary>([&AWritten](TKExportSummary* D) {
    AWritten = D->FFileName;
    D->btnClose->click();
  });
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(4, "actExport"));
  ASSERT_TRUE(AAnswers.AllAnswered()) << "the export ended without its progress form or summary";
}

TKProject* Active() { return Editor ? Editor->ActiveProject : nullptr; }

std::vector<TKObject*> ObjectsOf(TKObjectType AType) {
  std::vector<TKObject*> found;
  if (Active())
    for (const auto& o : Active()->Objects)
      if (o && o->ObjectType() == AType) found.push_back(o.get());
  return found;
}

QWidget* InspectorOnTabOf(TKPropertyType AKind) {
  for (TFramePropName* name : Editor->ObjectInspector->findChildren<TFramePropName*>())
    if (name->isVisibleTo(Editor->ObjectInspector)) {
      TKGlyphButton* tab = name->btnCat[size_t(PropertyCategory(AKind))];
      if (tab && tab->isVisibleTo(name)) QTest::mouseClick(tab, Qt::LeftButton);
    }
  return Editor->ObjectInspector;
}

void TypeFileName(QFileDialog* ADialog, const QString& AName) {
  // Found by the object name Qt gives the box in its own dialog; without it the dialog is
  // rejected, so its loop ends.
  auto* edit = ADialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) {
    ADD_FAILURE() << "the file dialog has no name box";
    ADialog->reject();
    return;
  }
  edit->setText(AName);
  QTest::keyClick(edit, Qt::Key_Return);
}

// The caption must equal the button's text exactly, any ampersand mnemonic included.
void Click(TKMessageBox* ABox, const QString& ACaption) {
  for (QPushButton* b : ABox->findChildren<QPushButton*>())
    if (b->isVisible() && b->text() == ACaption) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no button " << ACaption.toStdString() << " in: " << ABox->lbtext->text().toStdString();
  ABox->reject();
}

// Writes to the global Settings, so the choices stay in force after this call until something else
// changes them.
void ChooseRoadRecording(int AWidth, int AHeight, const QString& ASound, const QString& AMic) {
  Settings.Countdown = 0;
  Settings.UnlimitedTime = true;
  Settings.FullScreen = false;
  Settings.CaptureMode = 0;
  Settings.CaptureFPS = 30;
  Settings.RecentCaptureRects[0] = TRect{0, 0, AWidth, AHeight};
  Settings.SoundName.Set(ASound);
  Settings.MicName.Set(AMic);
  Settings.SourceScreen = true;
  Settings.SourceCamera = false;
  Settings.SourceMic = true;
  Settings.SourceSound = true;
  Settings.ShowSRConfigurator = false;
}

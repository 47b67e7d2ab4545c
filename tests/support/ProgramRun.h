#pragma once
// The program run in this process exactly as its entry runs it (the composition, the start with its
// forms, the main window and the message loop), with a test's steps inside the message loop once
// the main window shows. The steps drive the program as a user would and look at its model between
// them; the modal dialogs they open are answered by what the steps arm before they open them.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "model/UKPropBase.h"

class QFileDialog;
class TKMessageBox;
class TKObject;
class TKProject;
class TkProgressForm;

// Arms an answer to the next dialog of class T that shows: AAnswer runs inside the dialog's own
// event loop, as soon as the dialog is up. Stays armed until such a dialog came.
class TKDialogAnswers : public QObject {
public:
  TKDialogAnswers();
  ~TKDialogAnswers() override;
  template <class T>
  void Next(std::function<void(T*)> AAnswer) {
    FPending.push_back({[](QWidget* W) { return qobject_cast<T*>(W) != nullptr; },
                        [AAnswer](QWidget* W) { AAnswer(qobject_cast<T*>(W)); }});
  }
  // Whether every armed answer was given.
  bool AllAnswered() const { return FPending.empty(); }
  // The modal dialogs that showed with no answer armed; they were closed at once (Escape).
  QStringList Unexpected;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  struct TPending {
    std::function<bool(QWidget*)> Matches;
    std::function<void(QWidget*)> Answer;
  };
  std::vector<TPending> FPending;
};

// Runs the program with the command-line arguments AArgs; ASteps runs once its main window shows.
// Afterwards every modal dialog still open is closed, the projects are closed without asking and
// the main window closes, so the run always ends. Returns the program's exit code.
int RunProgramWith(const std::function<void()>& ASteps, const QStringList& AArgs = {});

// Chooses AAction from menu AMenu of the main window's menu bar with the mouse, as a user does; fails
// the test when the menu does not open or the command is missing or disabled.
void ChooseFromMenu(int AMenu, const char* AAction);
// Export > Export with AFormat chosen in the export dialog (and its HTML5 page when AHtml5) and Create;
// AWhileRunning, when given, runs once the progress form shows; the summary closed. AWritten: the
// file the summary names.
void ExportFromMenu(TKDialogAnswers& AAnswers, int AFormat, QString& AWritten, bool AHtml5 = false,
                    const std::function<void(TkProgressForm*)>& AWhileRunning = {});
// Types the name into Qt's file dialog and confirms it with Enter, as a user does.
void TypeFileName(QFileDialog* ADialog, const QString& AName);
// Presses the message box's button with that caption.
void Click(TKMessageBox* ABox, const QString& ACaption);
// What the user chose in the recorder before a road records: the region AWidth x AHeight at the top
// left of the screen at 30 frames a second, the screen with the system sound of ASound and the
// microphone AMic, no camera, no countdown, no time limit and no configurator.
void ChooseRoadRecording(int AWidth, int AHeight, const QString& ASound, const QString& AMic);

// The main window's active project; nullptr when none is open.
TKProject* Active();
// The active project's objects of kind AType, in its list order.
std::vector<TKObject*> ObjectsOf(TKObjectType AType);

// The properties panel with the category tab of AKind chosen, as a user opens it where the panel
// shows its frames by category.
QWidget* InspectorOnTabOf(TKPropertyType AKind);
// The frame of class T for property kind AKind that the panel shows on its tab; nullptr when none.
template <class T>
T* ShownOnItsTab(TKPropertyType AKind) {
  QWidget* inspector = InspectorOnTabOf(AKind);
  for (T* f : inspector->findChildren<T*>())
    if (f->isVisibleTo(inspector) && f->PropertyType() == AKind) return f;
  return nullptr;
}

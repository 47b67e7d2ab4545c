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

class QFileDialog;
class TKMessageBox;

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
// Export > Export with AFormat chosen in the export dialog and Create; the summary closed. AWritten:
// the file the summary names.
void ExportFromMenu(TKDialogAnswers& AAnswers, int AFormat, QString& AWritten);
// Types the name into Qt's file dialog and confirms it with Enter, as a user does.
void TypeFileName(QFileDialog* ADialog, const QString& AName);
// Presses the message box's button with that caption.
void Click(TKMessageBox* ABox, const QString& ACaption);

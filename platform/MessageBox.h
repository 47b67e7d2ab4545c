#pragma once
// Every message box and modal question of the program goes through one interface, so that tests
// can answer them from a script and see every text that was shown.

#include <QString>
#include <QStringList>

class QWidget;

enum TMsgIcon { miNone, miError, miWarning, miInformation, miQuestion };
enum TMsgButtons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel, mbRetryCancel, mbAbortRetryIgnore };

// Results, numbered as the system's message box numbers them.
enum TMsgResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

struct TMessageRequest {
  QWidget* Owner = nullptr;
  QString Caption;
  QString Text;
  TMsgIcon Icon = miNone;
  TMsgButtons Buttons = mbOK;
  int DefaultButton = 0;    // index into the buttons of Buttons
  QString CheckBoxText;     // empty: no check box
  bool CheckBoxChecked = false;
  int CloseResult = mrNone; // the answer when closed without a button; mrNone: the usual one
};

struct TMessageAnswer {
  int Result = mrOK;
  bool CheckBoxChecked = false;
};

class IMessageBoxes {
public:
  virtual ~IMessageBoxes() = default;
  virtual TMessageAnswer Show(const TMessageRequest& ARequest) = 0;
};

// The active implementation; SetMessageBoxes(nullptr) restores the default one.
IMessageBoxes& MessageBoxes();
void SetMessageBoxes(IMessageBoxes* ABoxes);
// Replaces the default implementation (the program's own message box form registers itself);
// nullptr restores the plain one. A replacement set by SetMessageBoxes stays active.
void SetDefaultMessageBoxes(IMessageBoxes* ABoxes);

int ShowMessageBox(const TMessageRequest& ARequest);
int ShowMessageBox(QWidget* AOwner, const QString& ACaption, const QString& AText, TMsgIcon AIcon,
                   TMsgButtons AButtons = mbOK);

// The results a box with these buttons can give, in button order.
QList<int> MessageButtonResults(TMsgButtons AButtons);

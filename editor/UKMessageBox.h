#pragma once
// The program's own modal message box: OK, Yes/No, Yes/No/Cancel and Retry/Cancel questions, and
// three confirmations the user can switch off. Every box goes through the message-box interface,
// whose default implementation shows this form.

#include <QDialog>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/MessageBox.h"

class QPushButton;
class TKCharImage;
class TKCheckBox;
class TKLabel;
class TKPanel;

enum TKConfirmationMessage { cmNone, cmDelete, cmTrim, cmSplit };

// The values of the system's message box.
constexpr uint32_t MB_OK = 0;
constexpr uint32_t MB_YESNOCANCEL = 3;
constexpr uint32_t MB_YESNO = 4;
constexpr uint32_t MB_RETRYCANCEL = 5;
constexpr uint32_t MB_ICONHAND = 16;
constexpr uint32_t MB_ICONQUESTION = 32;
constexpr uint32_t MB_ICONEXCLAMATION = 48;

// AText with each path (a word with a slash) kept whole when word wrap lays it out at AWidth in
// AFont: a path the wrap would break starts a line of its own; one wider than a line is elided in
// its middle.
QString KeepPathsWhole(const QString& AText, const QFont& AFont, int AWidth);

class TKMessageBox : public QDialog {
  Q_OBJECT
public:
  explicit TKMessageBox(QWidget* AParent = nullptr);
  ~TKMessageBox() override;

  // Asks the user and returns the answer code (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No); a
  // confirmation the user switched off answers 6 at once.
  int Execute(const QString& AText, uint32_t uType, uint32_t uIcon,
              TKConfirmationMessage AConfirmationMessage = cmNone);
  // Shows one request in this form, modally.
  TMessageAnswer ShowRequest(const TMessageRequest& ARequest);

  void btnAClick(QObject* Sender);
  void FormCreate();

  int Tag = 0;
  TKCharImage* icon;
  TKLabel* lbtext;
  TKPanel* pButtons;
  QPushButton* btnA;
  QPushButton* btnB;
  QPushButton* btnC;
  TKCheckBox* cbDoNotShow;

  // Where a box found in a broken state is reported: a status report in the background.
  std::function<void(const QString& AStatus)> ReportStatus;
  bool InModal() const { return FInModal; }

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void Layout(int ATextHeight);

  TMsgIcon FIcon = miWarning;
  TMsgButtons FButtons = mbOK;
  bool FInModal = false;
};

// Created once at start, kept for the whole run.
extern TKMessageBox* KMessageBox;

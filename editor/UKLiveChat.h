#pragma once
// The live chat. The maker's chat page ("/appchat" on the web site setting) opens in the user's
// browser the first time the window is asked for; the window itself, made on first use and kept
// for the run, says where the chat went, and showing it again opens nothing anew.

#include <QWidget>

class QLabel;
class QProgressBar;

class Tlivechat : public QWidget {
  Q_OBJECT
public:
  explicit Tlivechat(QWidget* AParent = nullptr);

  QProgressBar* activityBar;  // never active: the page loads in the browser
  QLabel* lbinfo;

  // Opens the chat page unless it was opened already, then shows the window (not modally).
  void StartChat();
  // The chat page was handed to the browser.
  bool Opened() const { return FOpened; }

private:
  bool FOpened = false;
};

// The run's live-chat window, made on first use as a window of AOwner.
Tlivechat* LiveChatWindow(QWidget* AOwner);

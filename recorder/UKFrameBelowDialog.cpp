#include "recorder/UKFrameBelowDialog.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/screen/XClientWindows.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"

TKFrameBelowDialog::TKFrameBelowDialog(QWidget* ADialog) : FDialog(ADialog) {
  if (!ADialog) return;
  // the dialog's window exists from here on, so its exposures can be watched
  ADialog->winId();
  if (ADialog->windowHandle()) ADialog->windowHandle()->installEventFilter(this);
  // a frame or overlay shown again while the dialog is up (around a file chooser) goes below it too
  if (recordWindow) recordWindow->installEventFilter(this);
  if (recordEffect) recordEffect->installEventFilter(this);
}

TKFrameBelowDialog::~TKFrameBelowDialog() {
  if (FDialog && FDialog->windowHandle()) FDialog->windowHandle()->removeEventFilter(this);
  if (recordWindow) recordWindow->removeEventFilter(this);
  if (recordEffect) recordEffect->removeEventFilter(this);
  // on top again, the frame over its overlay
  if (recordEffect && recordEffect->isVisible()) recordEffect->raise();
  if (recordWindow && recordWindow->isVisible()) recordWindow->raise();
}

bool TKFrameBelowDialog::eventFilter(QObject* AObject, QEvent* AEvent) {
  const bool dialogShown = FDialog && FDialog->windowHandle() == AObject && AEvent->type() == QEvent::Expose &&
                           FDialog->windowHandle()->isExposed();
  const bool frameShown = AObject != (FDialog ? FDialog->windowHandle() : nullptr) && AEvent->type() == QEvent::Show;
  if (dialogShown || frameShown) StackBelow();
  return QObject::eventFilter(AObject, AEvent);
}

void TKFrameBelowDialog::StackBelow() {
  if (!FDialog || !FDialog->isVisible()) return;
  const TXWindowId dialog = FDialog->winId();
  // the frame right below the dialog, its overlay right below the frame
  if (recordWindow && recordWindow->isVisible()) {
    XStackBelow(recordWindow->winId(), dialog);
    if (recordEffect && recordEffect->isVisible()) XStackBelow(recordEffect->winId(), recordWindow->winId());
  } else if (recordEffect && recordEffect->isVisible()) {
    XStackBelow(recordEffect->winId(), dialog);
  }
}

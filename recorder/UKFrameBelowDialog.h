#pragma once
// The capture frame and its dimming overlay stand above every window, and the window manager does
// not stack them (they bypass it), so a settings dialog opened from the panel would open under
// them. While such a dialog is shown they stand directly below it, as below any window that the
// user brings up over them; once it is gone they are on top again.

#include <QObject>
#include <QPointer>

class QWidget;

class TKFrameBelowDialog final : public QObject {
public:
  explicit TKFrameBelowDialog(QWidget* ADialog);
  ~TKFrameBelowDialog() override;

protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
  void StackBelow();
  QPointer<QWidget> FDialog;
};

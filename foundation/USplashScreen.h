#pragma once
// The splash window shown while the forms are created.

#include <QWidget>

class QLabel;
class QProgressBar;

class TsplashScreen : public QWidget {
  Q_OBJECT
public:
  explicit TsplashScreen(QWidget* AParent = nullptr);

  // Creates, fills and shows the splash (non-modal); it is kept in splashScreen.
  static TsplashScreen* Execute();
  // Shows the activity and progress; a non-blank activity is stored as the step marker.
  void SetProgress(const QString& AInfo, int AValue);

  int Tag = 0;  // 1 while the start-up runs: the splash cannot be closed
  QLabel* imgLogo;
  QLabel* lbversion;
  QLabel* lbinfo;
  QProgressBar* progress;

protected:
  void closeEvent(QCloseEvent* AEvent) override;
};

extern TsplashScreen* splashScreen;

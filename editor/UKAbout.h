#pragma once
// The about box: the program's name and version and a link to the maker's web site. Made for each
// use and freed after it; it fades in on the animation clock when shown.

#include <QDialog>

class QLabel;
class QPushButton;
class TKLinkLabel;

class Tabout : public QDialog {
  Q_OBJECT
  // The window's opacity, 0 to 255, as the fade animates it.
  Q_PROPERTY(int AlphaBlendValue READ AlphaBlendValue WRITE SetAlphaBlendValue)
public:
  explicit Tabout(QWidget* AParent = nullptr);

  QLabel* imgLogo;
  QLabel* lbversion;
  TKLinkLabel* lbhome;  // hidden while no web site is set
  QLabel* lbnotice;
  QPushButton* btnSave;

  // Shows the version and runs the box modally.
  void Execute();
  void lbhomeClick();

  int AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(int AValue);

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  int FAlphaBlendValue = 255;
};

#pragma once
// The caption bar of the main window, a row of its own above the menus: the caption, one tab per
// open project slot (shown with two or more projects) and the button that closes the active
// project. The tabs never share the menus' row, so no tab covers a menu.

#include <QTabBar>

#include "uikit/UKWidgets.h"

// Tabs of one width (150 pixels at 96 DPI); a long project name is cut in its middle, so that names
// that differ only at their end stay apart. Each tab's
// data is its slot number 1 to 5.
class TKCaptionTabs : public QTabBar {
  Q_OBJECT
public:
  explicit TKCaptionTabs(QWidget* AParent = nullptr);

protected:
  QSize tabSizeHint(int AIndex) const override;
  QSize minimumTabSizeHint(int AIndex) const override { return tabSizeHint(AIndex); }
};

class TKCaptionBar : public TKPanel {
  Q_OBJECT
public:
  explicit TKCaptionBar(QWidget* AParent = nullptr);

  TKLabel* lbCaption;
  TKCaptionTabs* scStyledFormTabs;
  TKGlyphButton* btnCloseProject;

  // The window's caption, cut with an ellipsis where the row is too short for it.
  void SetCaption(const QString& ACaption);
  QString Caption() const { return FCaption; }
  // The caption is centred while no tab shows, else at the left.
  void SetCaptionCentred(bool ACentred);
  void Resize() override;

private:
  QString FCaption;
};

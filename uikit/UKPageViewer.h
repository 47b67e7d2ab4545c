#pragma once
// The page viewer of the property pages: a stack of scrolling pages of which one shows. The
// widgets of a page stand in one column from its top, in the order of their tops and as wide as
// the page, and the column closes up again whenever one of them grows, shrinks, comes, goes, shows
// or hides (as top-aligned controls did on the skinned pages).

#include <QScrollArea>
#include <QStackedWidget>
#include <functional>

#include "uikit/UKWidgets.h"

// Hidden on purpose, not merely inside a page that does not show yet.
bool ExplicitlyHidden(const QWidget* AWidget);

class TKPageViewerPage : public QScrollArea {
  Q_OBJECT
public:
  explicit TKPageViewerPage(QWidget* AParent = nullptr);

  // 1 records that the page's auto-scroll is off (the owners keep it so).
  int Tag = 0;
  TColor FillColor = clWindow;

  // The parent of the page's widgets.
  QWidget* Content() const { return FContent; }

  // Off: no scroll bar, the page shows its top and cuts what lies below.
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool AValue);

  // While suspended (calls nest) the column is not placed; resuming places it.
  void DisableAlign();
  void EnableAlign();
  bool AlignDisabled() const { return FAlignDisabled > 0; }
  // Places the column now.
  void Realign();

  int VertScrollPosition() const;
  // Kept within the scroll range.
  void SetVertScrollPosition(int AValue);

  // One notch of the wheel over the page; true when the handler took it. Without a handler, or
  // when it declines, the page scrolls as usual.
  std::function<bool()> OnMouseWheelDown;
  std::function<bool()> OnMouseWheelUp;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;

private:
  void Watch(QObject* AChild);

  QWidget* FContent = nullptr;
  bool FAutoScroll = true;
  int FAlignDisabled = 0;
  bool FAligning = false;
  int FWheelRest = 0;
};

class TKPageViewer : public QStackedWidget {
  Q_OBJECT
public:
  explicit TKPageViewer(QWidget* AParent = nullptr);

  TColor FillColor = clWindow;
  // A frame line on the left edge, beside the pages.
  bool FrameLeft() const { return FFrameLeft; }
  void SetFrameLeft(bool AValue);
  TColor FrameColor = clBtnShadow;

  // A new page at the end.
  TKPageViewerPage* AddPage();
  int PageCount() const { return count(); }
  TKPageViewerPage* Page(int AIndex) const;
  TKPageViewerPage* ActivePage() const;
  void SetActivePage(TKPageViewerPage* APage);

  // After every change of the viewer's size.
  TNotifyEvent OnResize;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  bool FFrameLeft = false;
};

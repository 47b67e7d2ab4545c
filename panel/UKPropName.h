#pragma once
// The head of every object kind's page: the object's name with its kind icon and a visibility
// switch, the time frame of the current keyframe, and in the grouped layout a row of category tabs
// above the category pages that carry the other frames. It writes the object's name and
// visibility itself, marking the project modified without an undo step.

#include <array>

#include "panel/UKFrameProp.h"

class QLineEdit;
class TKCharImage;
class TKGlyphButton;
class TKLabel;
class TKPageViewer;
class TKPageViewerPage;

class TFramePropName : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropName(QWidget* AParent = nullptr);

  TKPanel* panelName;
  QLineEdit* edName;
  TKCharImage* icon;
  TKCharImage* iconrecord;
  TKGlyphButton* btnVisibility;
  TKPanel* panelInfo;
  TKLabel* lbcaption;
  TKLabel* lbinfo;
  TKPanel* panelTabs;
  std::array<TKGlyphButton*, 13> btnCat{};  // btnCat1 … btnCat11; 0 and 12 stay nil
  TKPageViewer* PagesCategories;

  // The category pages of the kind (nil where it has none) and how many there are.
  std::array<TKPageViewerPage*, 13> Categories{};
  int NrCategories = 0;

  void Init(TKObjectType AObjectType);
  // The property is ignored: the frame shows the object itself.
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  // 0 flat (or 1 without categories): name and time frame; 1: with the tabs and category pages.
  void SetLayout(int ALayoutType);
  // Of the shown category page.
  void SetAutoScroll(bool AAutoScroll);
  // The height of the category pages in the grouped layout.
  void SetCategoriesHeight(int AHeight);
  // The icon's glyph for an object kind; -1 for none.
  static int KindIcon(TKObjectType AObjectType);

  void edNameChange();
  void btnVisibilityMouseUp();
  void btnCat1Click(QObject* Sender);
  void panelTabsClick() {}

protected:
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  // The shown tab buttons in a row: centred when they leave room, else the last one of a video's
  // eight reaches the panel's right edge.
  void LayoutTabs();
  void LayoutPanels();
  void ShowVisibility(bool ADown);

  TKObjectType FObjectType = otBase;
  int FCategoriesHeight = 0;
};

/*
 * Keeps a list of items, each pairing an image index and a hint with a checkable button, and lays
 * the buttons out in a grid that sits in the menu as a single widget action. A click goes through
 * Choose, which closes the menu, moves the mark and raises Change. The position in the list
 * decides the grid cell, and the mark is such a position too, so emptying the list also drops the
 * mark.
 */
#include "uikit/UKGalleryMenu.h"

#include <QGridLayout>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

#include "foundation/UKScreen.h"

TKGalleryMenu::TKGalleryMenu(QWidget* AParent) : QMenu(AParent) {
  setObjectName(QStringLiteral("GalleryMenu"));
  FGrid = new QWidget(this);
  FGrid->setObjectName(QStringLiteral("GalleryGrid"));
  FLayout = new QGridLayout(FGrid);
  FLayout->setContentsMargins(ScalePPI(4), ScalePPI(4), ScalePPI(4), ScalePPI(4));
  FLayout->setSpacing(ScalePPI(2));
  FGridAction = new QWidgetAction(this);
  FGridAction->setDefaultWidget(FGrid);
  addAction(FGridAction);
}

void TKGalleryMenu::SetColumnCount(int AValue) {
  // At least one column, since the cell of an item comes from dividing by this count.
  FColumnCount = std::max(1, AValue);
  Relayout();
}

void TKGalleryMenu::SetImages(const QList<QImage>& AImages) {
  FImages = AImages;
  // An item keeps its image index even while no picture matches it, so pictures set after the
  // items were added still reach their buttons.
  for (TItem& item : FItems) {
    const bool has = item.ImageIndex >= 0 && item.ImageIndex < FImages.size();
    item.Button->setIcon(has ? QIcon(QPixmap::fromImage(FImages[item.ImageIndex])) : QIcon());
    if (has) item.Button->setIconSize(FImages[item.ImageIndex].size());
  }
}

void TKGalleryMenu::Clear() {
  for (TItem& item : FItems) delete item.Button;
  FItems.clear();
  FItemIndex = -1;
}

int TKGalleryMenu::AddItem(int AImageIndex, const QString& AHint) {
  const int index = int(FItems.size());
  auto* b = new QToolButton(FGrid);
  b->setObjectName(QStringLiteral("item%1").arg(index));
  b->setAutoRaise(true);
  b->setCheckable(true);
  b->setToolTip(AHint);
  b->setFocusPolicy(Qt::StrongFocus);
  if (AImageIndex >= 0 && AImageIndex < FImages.size()) {
    b->setIcon(QIcon(QPixmap::fromImage(FImages[AImageIndex])));
    b->setIconSize(FImages[AImageIndex].size());
  }
  connect(b, &QToolButton::clicked, this, [this, b] {
    for (int i = 0; i < FItems.size(); ++i)
      if (FItems[i].Button == b) Choose(i);
  });
  FItems.push_back({AImageIndex, AHint, b});
  FLayout->addWidget(b, index / FColumnCount, index % FColumnCount);
  return index;
}

int TKGalleryMenu::ImageIndex(int AItem) const {
  return AItem >= 0 && AItem < FItems.size() ? FItems[AItem].ImageIndex : -1;
}

QString TKGalleryMenu::Hint(int AItem) const {
  return AItem >= 0 && AItem < FItems.size() ? FItems[AItem].Hint : QString();
}

void TKGalleryMenu::SetItemIndex(int AItem) {
  FItemIndex = AItem >= 0 && AItem < FItems.size() ? AItem : -1;
  for (int i = 0; i < FItems.size(); ++i) FItems[i].Button->setChecked(i == FItemIndex);
}

QToolButton* TKGalleryMenu::ItemButton(int AItem) const {
  return AItem >= 0 && AItem < FItems.size() ? FItems[AItem].Button : nullptr;
}

void TKGalleryMenu::Choose(int AItem) {
  if (AItem < 0 || AItem >= FItems.size()) return;
  hide();
  // A click toggles the checkable button by itself, so clicking the marked item would leave it
  // unchecked; setting all the buttons again puts the mark back before Change is raised.
  SetItemIndex(AItem);
  Q_EMIT Change();
}

void TKGalleryMenu::Relayout() {
  for (const TItem& item : FItems) FLayout->removeWidget(item.Button);
  // Item 7 in 5 columns lands in row 1, column 2, both counted from 0.
  for (int i = 0; i < FItems.size(); ++i) FLayout->addWidget(FItems[i].Button, i / FColumnCount, i % FColumnCount);
}

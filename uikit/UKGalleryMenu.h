#pragma once
// A drop-down gallery of pictures in a grid: each item shows one picture of the gallery's image
// list and carries a hint; choosing an item closes the gallery, marks it and raises Change. The
// shape pickers of the property panel are such galleries.

#include <QImage>
#include <QList>
#include <QMenu>
#include <QVector>

class QGridLayout;
class QToolButton;
class QWidgetAction;

class TKGalleryMenu : public QMenu {
  Q_OBJECT
public:
  explicit TKGalleryMenu(QWidget* AParent = nullptr);

  int Tag = 0;

  int ColumnCount() const { return FColumnCount; }
  void SetColumnCount(int AValue);
  // The pictures the items show, by image index.
  const QList<QImage>& Images() const { return FImages; }
  void SetImages(const QList<QImage>& AImages);

  void Clear();
  // Adds an item showing picture AImageIndex (none when the list has no such picture); its index.
  int AddItem(int AImageIndex, const QString& AHint);
  int Count() const { return int(FItems.size()); }
  // -1 for an index outside the list.
  int ImageIndex(int AItem) const;
  QString Hint(int AItem) const;
  // The marked item, -1 for none.
  int ItemIndex() const { return FItemIndex; }
  // By code: marks the item (none for an index outside the list) without Change.
  void SetItemIndex(int AItem);
  // The button of an item, for tests and for the owner's looks.
  QToolButton* ItemButton(int AItem) const;

  // Chooses an item as a click on it does.
  void Choose(int AItem);

Q_SIGNALS:
  // The user chose an item.
  void Change();

private:
  struct TItem {
    int ImageIndex = -1;
    QString Hint;
    QToolButton* Button = nullptr;
  };
  void Relayout();

  int FColumnCount = 5;
  QList<QImage> FImages;
  QVector<TItem> FItems;
  int FItemIndex = -1;
  QWidget* FGrid = nullptr;
  QGridLayout* FLayout = nullptr;
  QWidgetAction* FGridAction = nullptr;
};

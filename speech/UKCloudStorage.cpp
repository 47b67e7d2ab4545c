/*
 * Keeps the tree of remote files and folders and shows it in a Qt tree widget. A list owns its
 * items and an item owns the list of its folder's contents, so removing an item frees the whole
 * branch below it. The nodes made by FillTreeView hold plain pointers into that tree and must not
 * be used after the drive is cleared or rebuilt.
 */
#include "speech/UKCloudStorage.h"

#include <QTreeWidget>

TKCloudItem::~TKCloudItem() = default;

void TKCloudItem::Assign(const TKCloudItem& ASource) {
  FileName = ASource.FileName;
  Path = ASource.Path;
  Size = ASource.Size;
  ModifiedDate = ASource.ModifiedDate;
  CreationDate = ASource.CreationDate;
  ItemType = ASource.ItemType;
  Tag = ASource.Tag;
}

void TKCloudItem::SetFolder(std::unique_ptr<TKCloudItems> AFolder) { FFolder = std::move(AFolder); }

TKCloudItem* TKCloudItems::Add() { return Insert(Count()); }

TKCloudItem* TKCloudItems::Insert(int AIndex) {
  // An index equal to Count appends, which is how Add works; beyond that nothing is created.
  if (AIndex < 0 || AIndex > Count()) return nullptr;
  auto item = CreateItem();
  TKCloudItem* raw = item.get();
  FItems.insert(FItems.begin() + AIndex, std::move(item));
  return raw;
}

TKCloudItem* TKCloudItems::GetItems(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)].get() : nullptr;
}

void TKCloudItems::SetItems(int AIndex, const TKCloudItem& AValue) {
  if (TKCloudItem* item = GetItems(AIndex)) item->Assign(AValue);
}

int TKCloudItems::IndexOf(const TKCloudItem* AItem) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].get() == AItem) return i;
  return -1;
}

TKCloudStorage::TKCloudStorage() {
  FLogFileName = QStringLiteral("TKCloudStorage.LOG");
  InitDrive();
}

TKCloudStorage::~TKCloudStorage() = default;

namespace {

void AddItems(QTreeWidgetItem* AParent, const TKCloudItems& AItems, bool AOnlyFolders) {
  for (int i = 0; i < AItems.Count(); ++i) {
    TKCloudItem* item = AItems.GetItems(i);
    if (AOnlyFolders && item->ItemType != ciFolder) continue;
    auto* node = new QTreeWidgetItem(AParent, QStringList{item->FileName});
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(item)));
    if (item->Folder()) AddItems(node, *item->Folder(), AOnlyFolders);
  }
}

}  // namespace

void TKCloudStorage::FillTreeView(QTreeWidget* ATreeView, bool AOnlyFolders) {
  if (!ATreeView) return;
  ATreeView->clear();
  auto* root = new QTreeWidgetItem(ATreeView, QStringList{QStringLiteral("My Drive")});
  // The root node holds a TKCloudItems pointer, the nodes below it TKCloudItem pointers. Both are
  // stored as void*, so a reader must know which node it has before casting back.
  root->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(FDrive.get())));
  AddItems(root, *FDrive, AOnlyFolders);
  ATreeView->setCurrentItem(ATreeView->topLevelItem(0));
}

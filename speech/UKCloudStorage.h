#pragma once
// The connector of a storage service: a tree of remote files and folders (the drive) and the
// storage operations, each of which a client may override.

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "speech/UKCloudBase.h"

class QTreeWidget;
class TKCloudItems;

enum TKCloudItemType { ciFile, ciFolder };

class TKCloudItem {
public:
  explicit TKCloudItem(TKCloudItems* ACollection = nullptr) : FCollection(ACollection) {}
  virtual ~TKCloudItem();
  // Copies everything but Folder.
  virtual void Assign(const TKCloudItem& ASource);

  TKCloudItems* Folder() const { return FFolder.get(); }
  void SetFolder(std::unique_ptr<TKCloudItems> AFolder);
  TKCloudItems* Collection() const { return FCollection; }

  QString Path;
  QString FileName;
  TKCloudItemType ItemType = ciFile;
  int64_t Size = 0;
  QDateTime ModifiedDate;
  QDateTime CreationDate;
  int Tag = 0;

private:
  std::unique_ptr<TKCloudItems> FFolder;  // the contents of a folder item
  TKCloudItems* FCollection;              // the list that holds the item
};

class TKCloudItems {
public:
  TKCloudItems() = default;
  virtual ~TKCloudItems() = default;
  TKCloudItems(const TKCloudItems&) = delete;
  TKCloudItems& operator=(const TKCloudItems&) = delete;

  TKCloudItem* Add();
  // A new item at AIndex (0 ... Count).
  TKCloudItem* Insert(int AIndex);
  int Count() const { return int(FItems.size()); }
  TKCloudItem* GetItems(int AIndex) const;
  // Assigns AValue's contents to the item at AIndex.
  void SetItems(int AIndex, const TKCloudItem& AValue);
  int IndexOf(const TKCloudItem* AItem) const;
  void Clear() { FItems.clear(); }
  int Tag = 0;

protected:
  // The kind of item the list holds.
  virtual std::unique_ptr<TKCloudItem> CreateItem() { return std::make_unique<TKCloudItem>(this); }

private:
  std::vector<std::unique_ptr<TKCloudItem>> FItems;
};

class TKCloudStorage : public TKCloudBase {
public:
  TKCloudStorage();  // a descendant calls InitDrive in its constructor
  ~TKCloudStorage() override;

  TKCloudItems* Drive() const { return FDrive.get(); }
  QString ErrorMessage;  // the error text of the last failed conversion

  virtual std::unique_ptr<TKCloudItems> CreateDriveItems() { return std::make_unique<TKCloudItems>(); }
  virtual void GetAccountInfo() {}
  virtual void GetDriveInfo() { FDrive->Clear(); }
  virtual void FillTreeView(QTreeWidget* ATreeView, bool AOnlyFolders);
  virtual TKCloudItem* CreateFolder(TKCloudItem*, const QString&) { return nullptr; }
  virtual bool Delete(TKCloudItem*) { return false; }
  virtual bool Delete(const QString&) { return true; }
  virtual bool Download(TKCloudItem*, const QString&) { return false; }
  virtual bool Download(const QString&, const QString&) { return true; }

protected:
  // Makes the drive list through CreateDriveItems; virtual calls reach a descendant only once its
  // constructor runs, so each class that overrides CreateDriveItems calls this in its own.
  void InitDrive() { FDrive = CreateDriveItems(); }
  QString FAPIBase;

private:
  std::unique_ptr<TKCloudItems> FDrive;
};

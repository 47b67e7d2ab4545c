#include "panel/UKFontList.h"

#include <QComboBox>
#include <QFontDatabase>

namespace {

// The entry of a font the system does not have.
constexpr int MissingFontRole = Qt::UserRole + 1;

}  // namespace

void FillFontList(QComboBox* AList) {
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  AList->clear();
  AList->addItems(families);
}

void SelectFontName(QComboBox* AList, const QString& AName) {
  // Runs backwards because removeItem shifts the entries after it.
  for (int i = AList->count() - 1; i >= 0; --i)
    if (AList->itemData(i, MissingFontRole).toBool()) AList->removeItem(i);
  // MatchFixedString ignores case, so "arial" finds "Arial".
  int index = AList->findText(AName, Qt::MatchFixedString);
  if (index < 0 && !AName.isEmpty()) {
    AList->insertItem(0, AName);
    AList->setItemData(0, true, MissingFontRole);
    index = 0;
  }
  AList->setCurrentIndex(index);
}

#include "panel/UKMarkerList.h"

#include <QComboBox>

#include "model/UKObject.h"
#include "model/UKProject.h"

QString MarkerCaption(int ATime, const QString& AName) {
  const int t = ATime < 0 ? 0 : ATime;
  return QStringLiteral("[%1:%2] ")
             .arg(t / 60000, 2, 10, QLatin1Char('0'))
             .arg((t / 1000) % 60, 2, 10, QLatin1Char('0')) +
         AName;
}

void FillMarkerList(QComboBox* AList, TKObject* AObject) {
  if (!AList) return;
  AList->clear();
  TKProject* project = AObject ? AObject->Project() : nullptr;
  if (!project) {
    AList->setCurrentIndex(-1);
    return;
  }
  TKMarkerObjectsArray markers;
  project->GetMarkerObjectsArray(markers);
  for (const TKMarkerObject& m : markers) AList->addItem(MarkerCaption(m.ObjectTime, m.ObjectName), m.ObjectCode);
  // nothing chosen until a code matches: a stored code of a former marker is kept, not overwritten
  AList->setCurrentIndex(-1);
}

void SelectMarkerCode(QComboBox* AList, int ACode) {
  if (!AList) return;
  const int index = AList->findData(ACode);
  if (index >= 0) AList->setCurrentIndex(index);
}

bool SelectedMarkerCode(const QComboBox* AList, int& ACode) {
  if (!AList || AList->currentIndex() < 0) return false;
  bool ok = false;
  const int code = AList->currentData().toInt(&ok);
  if (!ok) return false;
  ACode = code;
  return true;
}

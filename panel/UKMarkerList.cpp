/*
 * Makes the marker captions, fills, selects and reads the marker list, and lays out the rows below
 * an action list. Each item keeps its marker's code as user data, so a frame fills the list first
 * and then selects by code, since filling clears the selection. The rows and the lines in them
 * share one scaled step, so a row's height and its lines agree.
 */
#include "panel/UKMarkerList.h"

#include <QComboBox>
#include <QLineEdit>

#include "model/UKObject.h"
#include "model/UKProject.h"
#include "foundation/UKScreen.h"
#include "panel/UKFrameControls.h"
#include "uikit/UKWidgets.h"

// A negative time counts as 0. For 75000 ms, 75000 / 60000 = 1 and 75 % 60 = 15 give "[01:15] ";
// minutes run on past 59, as there is no hour field. The name is appended after the arg calls, so
// a "%1" in it stays as typed.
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

// ACode is written only on success, so the caller's own code survives an empty selection.
bool SelectedMarkerCode(const QComboBox* AList, int& ACode) {
  if (!AList || AList->currentIndex() < 0) return false;
  bool ok = false;
  const int code = AList->currentData().toInt(&ok);
  if (!ok) return false;
  ACode = code;
  return true;
}

int ActionLineStep() { return ScalePPI(26); }

// AControl must already be a child of AParent, as its position is taken in its own parent's
// coordinates.
void PlaceActionLine(QWidget* AParent, int ATop, const char* AName, const char* ACaption, QWidget* AControl) {
  const int row = ScalePPI(22);
  MakeFrameLabel(AParent, AName, ACaption)->setGeometry(ScalePPI(30), ATop, ScalePPI(70), row);
  AControl->setGeometry(ScalePPI(106), ATop, ScalePPI(160), row);
}

namespace {

TKPanel* MakeTargetRow(QWidget* AParent, const char* AName, int ATop, int ALines) {
  auto* row = new TKPanel(AParent);
  row->setObjectName(QLatin1String(AName));
  row->FrameSides = 0;
  row->Transparent = true;
  row->setGeometry(0, ATop, ScalePPI(300), ALines * ActionLineStep());
  return row;
}

}  // namespace

TKActionTargetRows MakeActionTargetRows(QWidget* AParent, int ATop) {
  TKActionTargetRows rows{};
  rows.purl = MakeTargetRow(AParent, "purl", ATop, 2);
  rows.edurl = new QLineEdit(rows.purl);
  rows.edurl->setObjectName(QStringLiteral("edurl"));
  rows.cbwindow = MakeFrameCombo(rows.purl, "cbwindow", {"Current", "New", "Parent"});
  PlaceActionLine(rows.purl, 0, "lburl", "URL", rows.edurl);
  PlaceActionLine(rows.purl, ActionLineStep(), "lbwindow", "Window", rows.cbwindow);
  rows.pmarker = MakeTargetRow(AParent, "pmarker", ATop, 1);
  rows.cbmarker = new QComboBox(rows.pmarker);
  rows.cbmarker->setObjectName(QStringLiteral("cbmarker"));
  PlaceActionLine(rows.pmarker, 0, "lbmarker", "Marker", rows.cbmarker);
  return rows;
}

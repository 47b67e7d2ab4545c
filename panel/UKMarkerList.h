#pragma once
// The list of jump targets that the interactivity and video action frames offer: the beginning,
// the objects flagged as markers by time, and the end, each shown as "[mm:ss] " and its name and
// carrying its code, which is what the frames store.

#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;
class TKObject;
class TKPanel;

// "[01:15] Intro": minutes and seconds of ATime (ms), two digits at least each.
QString MarkerCaption(int ATime, const QString& AName);
// Refills AList with the markers of AObject's project, none selected; empty without an object or
// project.
void FillMarkerList(QComboBox* AList, TKObject* AObject);
// Selects the first item carrying ACode; without one the list keeps its selection.
void SelectMarkerCode(QComboBox* AList, int ACode);
// The code of the selected item; false when nothing is selected.
bool SelectedMarkerCode(const QComboBox* AList, int& ACode);

// A caption at the label column and its control at the value column of an action frame's line.
void PlaceActionLine(QWidget* AParent, int ATop, const char* AName, const char* ACaption, QWidget* AControl);

// The rows under an action list, both at ATop in AParent: the URL and its window for "Go To URL", the
// marker list for "Go To Marker"; the frame shows the one its action needs.
struct TKActionTargetRows {
  TKPanel* purl;
  QLineEdit* edurl;
  QComboBox* cbwindow;
  TKPanel* pmarker;
  QComboBox* cbmarker;
};
TKActionTargetRows MakeActionTargetRows(QWidget* AParent, int ATop);
// The distance from one line of an action frame to the next.
int ActionLineStep();

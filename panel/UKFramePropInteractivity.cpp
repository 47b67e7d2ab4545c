/*
 * Loads a click area's settings into combo boxes and a URL field and writes them back when one of
 * them changes. The event, cursor, action and window lists work by position: the index of the
 * entry is the number stored in the property. A new action passes through cbactionChange, which
 * sets the visible rows before the write; the other widgets go directly to
 * panelInteractivityChange.
 */
#include "panel/UKFramePropInteractivity.h"

#include <QComboBox>
#include <QLineEdit>

#include "panel/UKFrameControls.h"
#include "panel/UKMarkerList.h"
#include "properties/UKPropInteractivity.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKWidgets.h"

void ShowActionRows(int AAction, QWidget* AUrlRow, QWidget* AMarkerRow) {
  if (AAction < 0) return;
  AUrlRow->setVisible(AAction == 3);
  AMarkerRow->setVisible(AAction == 2);
}

TFramePropInteractivity::TFramePropInteractivity(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropInteractivity"));
  resize(Scaled(300), Scaled(160));
  panelInteractivity = MakeFramePanel(this, "panelInteractivity", "Interactivity", true, 25, 160);
  TKPanel* box = MakeFrameContainer(panelInteractivity, Scaled(133));
  const int step = ActionLineStep();
  cbevent = MakeFrameCombo(box, "cbevent", {"On Mouse Left Click", "On Mouse Right Click", "On Mouse Double Click"});
  cbhover = MakeFrameCombo(box, "cbhover", {"Default", "Hand Pointer"});
  // The order is part of the stored data: index 2 is Go To Marker and 3 is Go To URL, the values
  // ShowActionRows tests. An entry inserted before them would change what stored actions mean.
  cbaction = MakeFrameCombo(box, "cbaction", {"Stop", "Continue", "Go To Marker", "Go To URL"});
  PlaceActionLine(box, Scaled(4), "lbevent", "Event", cbevent);
  PlaceActionLine(box, Scaled(4) + step, "lbhover", "Cursor", cbhover);
  PlaceActionLine(box, Scaled(4) + 2 * step, "lbaction", "Action", cbaction);
  const TKActionTargetRows rows = MakeActionTargetRows(box, Scaled(4) + 3 * step);
  purl = rows.purl;
  edurl = rows.edurl;
  cbwindow = rows.cbwindow;
  pmarker = rows.pmarker;
  cbmarker = rows.cbmarker;
  for (QComboBox* c : {cbevent, cbhover, cbmarker, cbwindow})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { panelInteractivityChange(); });
  connect(cbaction, &QComboBox::currentIndexChanged, this, [this] { cbactionChange(); });
  // textChanged fires for each typed character, and also when FillWidgets sets a different text.
  connect(edurl, &QLineEdit::textChanged, this, [this] { panelInteractivityChange(); });
  SetPanel(panelInteractivity, box, Scaled(2));
}

void TFramePropInteractivity::Init() {
  panelInteractivity->SetExpanded(false);
  panelInteractivity->Resize();
}

TKPropInteractivity* TFramePropInteractivity::Interactivity() const {
  return dynamic_cast<TKPropInteractivity*>(FProperty);
}

void TFramePropInteractivity::cbactionChange() {
  ShowActionRows(cbaction->currentIndex(), purl, pmarker);
  panelInteractivityChange();
}

void TFramePropInteractivity::FillWidgets() {
  const TKPropInteractivity* p = Interactivity();
  if (!p) return;
  cbhover->setCurrentIndex(p->HandCursor());
  cbevent->setCurrentIndex(p->Event());
  cbaction->setCurrentIndex(p->Action());
  // Called here as well because setCurrentIndex emits nothing when the index stays the same. An
  // action outside the list, such as 7, gives index -1, and the rows keep their state.
  ShowActionRows(cbaction->currentIndex(), purl, pmarker);
  edurl->setText(p->URL());
  cbwindow->setCurrentIndex(p->Window());
  // The list must be filled before a code can be selected in it.
  FillMarkerList(cbmarker, FObject);
  SelectMarkerCode(cbmarker, p->MarkerCode());
}

void TFramePropInteractivity::StoreWidgets() {
  TKPropInteractivity* p = Interactivity();
  if (!p) return;
  // a list without a selection (a stored value it does not offer) leaves its field as it is
  if (cbhover->currentIndex() >= 0) p->SetHandCursor(cbhover->currentIndex());
  if (cbevent->currentIndex() >= 0) p->SetEvent(cbevent->currentIndex());
  if (cbaction->currentIndex() >= 0) p->SetAction(cbaction->currentIndex());
  p->SetURL(edurl->text());
  if (cbwindow->currentIndex() >= 0) p->SetWindow(cbwindow->currentIndex());
  int code = 0;
  // With no marker selected the stored code stays, and the 0 in code is not written.
  if (SelectedMarkerCode(cbmarker, code)) p->SetMarkerCode(code);
}

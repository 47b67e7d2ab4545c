/*
 * Edits a video action through one action list and two target rows, one for a URL with its window
 * and one for a marker. Choosing an action swaps the target rows and then writes, while the other
 * widgets write directly through edurlChange. FillWidgets and StoreWidgets carry the values
 * between the widgets and the property, and do nothing when it is missing or of another type.
 */
#include "panel/UKFramePropVideoAction.h"

#include <QComboBox>
#include <QLineEdit>

#include "panel/UKFrameControls.h"
#include "panel/UKFramePropInteractivity.h"
#include "panel/UKMarkerList.h"
#include "properties/UKPropVideoAction.h"
#include "uikit/UKWidgets.h"

TFramePropVideoAction::TFramePropVideoAction(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropVideoAction"));
  resize(Scaled(300), Scaled(90));
  panelVideoAction = new TKPanel(this);
  panelVideoAction->setObjectName(QStringLiteral("panelVideoAction"));
  panelVideoAction->FrameSides = 0;
  panelVideoAction->setGeometry(0, 0, width(), Scaled(90));
  // The position is the stored action number, Go To Marker being 2, so the order must stay as it
  // is.
  cbaction = MakeFrameCombo(panelVideoAction, "cbaction", {"None", "Stop", "Go To Marker", "Go To URL"});
  PlaceActionLine(panelVideoAction, Scaled(8), "lbaction", "Action", cbaction);
  const TKActionTargetRows rows = MakeActionTargetRows(panelVideoAction, Scaled(8) + ActionLineStep());
  purl = rows.purl;
  edurl = rows.edurl;
  cbwindow = rows.cbwindow;
  pmarker = rows.pmarker;
  cbmarker = rows.cbmarker;
  for (QComboBox* c : {cbmarker, cbwindow}) connect(c, &QComboBox::currentIndexChanged, this, [this] { edurlChange(); });
  connect(cbaction, &QComboBox::currentIndexChanged, this, [this] { cbactionChange(); });
  connect(edurl, &QLineEdit::textChanged, this, [this] { edurlChange(); });
}

void TFramePropVideoAction::Init() { setFixedHeight(panelVideoAction->height()); }

void TFramePropVideoAction::resizeEvent(QResizeEvent* AEvent) {
  TFrameProp::resizeEvent(AEvent);
  panelVideoAction->resize(width(), panelVideoAction->height());
}

TKPropVideoAction* TFramePropVideoAction::VideoAction() const { return dynamic_cast<TKPropVideoAction*>(FProperty); }

void TFramePropVideoAction::cbactionChange() {
  ShowActionRows(cbaction->currentIndex(), purl, pmarker);
  edurlChange();
}

void TFramePropVideoAction::FillWidgets() {
  const TKPropVideoAction* p = VideoAction();
  if (!p) return;
  cbaction->setCurrentIndex(p->Action());
  // Needed although cbactionChange does the same: selecting the action that is already current
  // sends no signal, and the rows would not be set.
  ShowActionRows(cbaction->currentIndex(), purl, pmarker);
  edurl->setText(p->URL());
  cbwindow->setCurrentIndex(p->Window());
  // The markers come from the object shown, so the list is filled anew before the stored code can
  // be selected in it.
  FillMarkerList(cbmarker, FObject);
  SelectMarkerCode(cbmarker, p->MarkerCode());
}

void TFramePropVideoAction::StoreWidgets() {
  TKPropVideoAction* p = VideoAction();
  if (!p) return;
  // a list without a selection (a stored value it does not offer) leaves its field as it is
  if (cbaction->currentIndex() >= 0) p->SetAction(cbaction->currentIndex());
  p->SetURL(edurl->text());
  if (cbwindow->currentIndex() >= 0) p->SetWindow(cbwindow->currentIndex());
  int code = 0;
  if (SelectedMarkerCode(cbmarker, code)) p->SetMarkerCode(code);
}

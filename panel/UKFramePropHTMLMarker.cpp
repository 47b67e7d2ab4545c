/*
 * Shows an object's marker flag in a check box and writes a click straight back to the object,
 * without going through WriteProperties. ShowProperties supplies the object that edMarkerClick
 * later changes.
 */
#include "panel/UKFramePropHTMLMarker.h"

#include "editor/UEditor.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "panel/UKFrameControls.h"
#include "uikit/UKWidgets.h"

TFramePropHTMLMarker::TFramePropHTMLMarker(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropHTMLMarker"));
  resize(Scaled(300), Scaled(34));
  panelMarker = new TKPanel(this);
  panelMarker->setObjectName(QStringLiteral("panelMarker"));
  panelMarker->FrameSides = 0;
  panelMarker->setGeometry(0, 0, width(), Scaled(34));
  MakeFrameLabel(panelMarker, "lbMarker", "HTML Marker")->setGeometry(Scaled(30), Scaled(6), Scaled(120), Scaled(22));
  edMarker = new TKCheckBox(panelMarker);
  edMarker->setObjectName(QStringLiteral("edMarker"));
  edMarker->setCheckable(true);
  edMarker->setGeometry(Scaled(244), Scaled(6), Scaled(22), Scaled(22));
  connect(edMarker, &TKCheckBox::Click, this, [this] { edMarkerClick(); });
}

void TFramePropHTMLMarker::Init() { setFixedHeight(panelMarker->height()); }

void TFramePropHTMLMarker::resizeEvent(QResizeEvent* AEvent) {
  TFrameProp::resizeEvent(AEvent);
  panelMarker->resize(width(), panelMarker->height());
}

void TFramePropHTMLMarker::ShowProperties(TKObject* AObject, TKPropBase*) {
  // A null object leaves the previous one in place.
  if (!AObject) return;
  FProperty = nullptr;
  FObject = AObject;
  // Tag 1 makes edMarkerClick return, so loading the box cannot mark the project modified.
  Tag = 1;
  edMarker->setChecked(AObject->Marker());
  Tag = 0;
}

void TFramePropHTMLMarker::edMarkerClick() {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FObject) return;
  // FObject is a plain pointer kept since ShowProperties, so IsLiveObject comes before the first
  // call on it. An equal flag returns early and leaves the project's modified state alone.
  if (!Editor->ActiveProject->IsLiveObject(FObject) || FObject->Marker() == edMarker->isChecked()) return;
  FObject->SetMarker(edMarker->isChecked());
  Editor->ActiveProject->SetModified(true);
}

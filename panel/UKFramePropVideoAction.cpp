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
  const int labelX = Scaled(30), labelW = Scaled(70), x = Scaled(106), w = Scaled(160), row = Scaled(22),
            step = Scaled(26);
  auto line = [&](QWidget* AParent, int ATop, const char* AName, const char* ACaption, QWidget* AControl) {
    MakeFrameLabel(AParent, AName, ACaption)->setGeometry(labelX, ATop, labelW, row);
    AControl->setGeometry(x, ATop, w, row);
  };
  cbaction = MakeFrameCombo(panelVideoAction, "cbaction", {"None", "Stop", "Go To Marker", "Go To URL"});
  line(panelVideoAction, Scaled(8), "lbaction", "Action", cbaction);
  const int rowsTop = Scaled(8) + step;
  purl = new TKPanel(panelVideoAction);
  purl->setObjectName(QStringLiteral("purl"));
  purl->FrameSides = 0;
  purl->Transparent = true;
  purl->setGeometry(0, rowsTop, Scaled(300), 2 * step);
  edurl = new QLineEdit(purl);
  edurl->setObjectName(QStringLiteral("edurl"));
  cbwindow = MakeFrameCombo(purl, "cbwindow", {"Current", "New", "Parent"});
  line(purl, 0, "lburl", "URL", edurl);
  line(purl, step, "lbwindow", "Window", cbwindow);
  pmarker = new TKPanel(panelVideoAction);
  pmarker->setObjectName(QStringLiteral("pmarker"));
  pmarker->FrameSides = 0;
  pmarker->Transparent = true;
  pmarker->setGeometry(0, rowsTop, Scaled(300), step);
  cbmarker = new QComboBox(pmarker);
  cbmarker->setObjectName(QStringLiteral("cbmarker"));
  line(pmarker, 0, "lbmarker", "Marker", cbmarker);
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
  ShowActionRows(cbaction->currentIndex(), purl, pmarker);
  edurl->setText(p->URL());
  cbwindow->setCurrentIndex(p->Window());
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

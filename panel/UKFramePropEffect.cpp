/*
 * Lays out the widgets that edit one image effect and moves values between them and the property
 * in FProperty. A change in a widget ends in panelEffectChange; StoreWidgets copies the widgets to
 * the property and FillWidgets does the reverse. Init has to come before the first FillWidgets,
 * since it puts the names in the list. It appends without clearing, so a second call would list
 * them twice.
 */
#include "panel/UKFramePropEffect.h"

#include <QComboBox>

#include "editor/UEditor.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFrameControls.h"
#include "panel/UKShapeGallery.h"
#include "properties/UKPropEffect.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"

TFramePropEffect::TFramePropEffect(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropEffect"));
  resize(Scaled(300), Scaled(110));
  panelEffect = MakeFramePanel(this, "panelEffect", "Effect", true, 25, 110);
  FContainer = MakeFrameContainer(panelEffect, Scaled(83));
  QWidget* c = FContainer;
  const int labelLeft = Scaled(30), labelW = Scaled(60), left = Scaled(90), rowH = Scaled(21);

  lbName = MakeFrameLabel(c, "lbName", "Name");
  lbName->setGeometry(labelLeft, Scaled(2), labelW, rowH);
  cbName = new QComboBox(c);
  cbName->setObjectName(QStringLiteral("cbName"));
  cbName->setGeometry(left, Scaled(2), Scaled(110), rowH);
  connect(cbName, &QComboBox::currentIndexChanged, this, [this] { cbNameChange(); });
  FSwatch = new TKColorSwatch(c, "btnColor", "edColor");
  FSwatch->SetGeometry(QRect(left + Scaled(116), Scaled(2), Scaled(60), rowH));
  FSwatch->Button()->setToolTip(QStringLiteral("Color"));
  FSwatch->OnChange = [this](QObject*) { panelEffectChange(); };
  btnColor = FSwatch->Button();
  edColor = FSwatch->ColorButton();
  edAngle = MakeAngleDial(c, "edAngle", "pmAngle");
  edAngle->setToolTip(QStringLiteral("Directional Blur Angle"));
  // The dial takes the same rectangle as the colour swatch, so ShowNameControls must not show both
  // at once.
  edAngle->setGeometry(left + Scaled(116), Scaled(2), Scaled(60), rowH);
  edAngle->OnChange = [this](QObject*) { panelEffectChange(); };
  pmAngle = edAngle->PopupMenu();

  edintensity = MakeFrameEdit(c, "edintensity", "Intensity", 0, 100, QStringLiteral("%"), 10, 5,
                              {0, 10, 20, 30, 50, 70, 90, 100});
  StackFrameEdits(Scaled(27), width(), {edintensity}, [this] { panelEffectChange(); });

  linvert = MakeFrameLabel(c, "linvert", "Invert");
  linvert->setGeometry(labelLeft, Scaled(54), labelW, rowH);
  edInvert = new TKCheckBox(c);
  edInvert->setObjectName(QStringLiteral("edInvert"));
  edInvert->setGeometry(left, Scaled(57), Scaled(16), Scaled(16));
  connect(edInvert, &TKCheckBox::Click, this, [this] { panelEffectChange(); });

  SetPanel(panelEffect, FContainer, Scaled(2));
}

void TFramePropEffect::Init(TKObjectType AObjectType) {
  // a blurred area is its effect: it cannot be switched off
  if (AObjectType == otBlur) panelEffect->UseCheckBox = false;
  // Cleared before the list is filled: the first item added to an empty combo box becomes current
  // and emits currentIndexChanged, which runs cbNameChange. With no property set, StoreWidgets has
  // nothing to write to.
  FProperty = nullptr;
  panelEffect->SetExpanded(false);
  Tag = 1;
  // IsObjectType is tested first because AObjectType then indexes Available.
  for (const TKEffectInfo& e : EffectCatalogue)
    if (IsObjectType(AObjectType) && e.Available[size_t(AObjectType)]) cbName->addItem(QString(e.Name));
  Tag = 0;
  switch (AObjectType) {
    case otShape:
    case otImage:
    case otVideo:
    case otScreenRecorder:
    case otText: linvert->SetCaption(QStringLiteral("Border")); break;
    default: break;
  }
  // Invert is the last row, at 54, so cutting the container from 83 to 50 drops it without moving
  // the rows above. The hidden box is still filled and stored, which carries the property's invert
  // value through.
  if (AObjectType == otZoomArea) {
    linvert->hide();
    edInvert->hide();
    FContainer->resize(FContainer->width(), Scaled(50));
    panelEffect->HeightExpanded = Scaled(85);
  }
  panelEffect->Resize();
  PanelResize();
  FSwatch->Init(Editor ? Editor->AppColorDialog : nullptr);
  ShowNameControls();
}

TKPropEffect* TFramePropEffect::Effect() const { return dynamic_cast<TKPropEffect*>(FProperty); }

void TFramePropEffect::FillWidgets() {
  const TKPropEffect* p = Effect();
  if (!p) return;
  // A name this object kind does not offer gives -1 and selects the first entry instead, so a
  // later StoreWidgets writes that entry's name.
  const int name = cbName->findText(p->EffectName());
  cbName->setCurrentIndex(name >= 0 ? name : 0);
  // The property holds a fraction and the field a percentage: 0.35 shows as 35, and StoreWidgets
  // divides by 100 again.
  edintensity->SetValue(double(p->Intensity()) * 100);
  edColor->SetColorValue(p->Color());
  edAngle->SetValue(p->Angle());
  edInvert->setChecked(p->Invert());
  ShowNameControls();
}

void TFramePropEffect::StoreWidgets() {
  TKPropEffect* p = Effect();
  if (!p) return;
  if (cbName->currentIndex() >= 0) p->SetEffectName(cbName->currentText());
  p->SetIntensity(float(edintensity->Value() / 100));
  // Colour and angle are written even while their controls are hidden, so they survive a switch to
  // another effect and back.
  p->SetColor(edColor->ColorValue());
  p->SetAngle(float(edAngle->Value()));
  p->SetInvert(edInvert->isChecked());
}

void TFramePropEffect::RepaintOwnerDrawn() { FSwatch->Repaint(); }

void TFramePropEffect::ShowNameControls() {
  const QString name = cbName->currentText();
  btnColor->setVisible(name == QLatin1String("Colorize"));
  edAngle->setVisible(name == QLatin1String("Directional Blur"));
}

void TFramePropEffect::cbNameChange() {
  if (cbName->currentIndex() >= 0) ShowNameControls();
  panelEffectChange();
}

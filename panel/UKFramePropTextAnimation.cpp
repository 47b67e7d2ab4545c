/*
 * Builds the controls for a text's animation and carries values between them and the text
 * animation property. FillWidgets copies the property into the controls, and a change in a control
 * goes through panelTextAnimationChange and WriteProperties, with StoreWidgets copying the
 * controls back. The chosen preset name decides which rows show, so ApplyNameLayout runs both
 * after a fill and when the name changes. Tag is the guard raised while controls are set by code
 * rather than by the user. Init has to run before the first ShowProperties, because it fills the
 * preset list that FillWidgets searches.
 */
#include "panel/UKFramePropTextAnimation.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>

#include "foundation/UKMath.h"
#include "model/UKProject.h"
#include "panel/UKFrameControls.h"
#include "panel/UKFramePropTransition.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKIcons.h"

TFramePropTextAnimation::TFramePropTextAnimation(QWidget* AParent) : TFramePropMotion(AParent) {
  RegisterMotionGlyphs();
  setObjectName(QStringLiteral("FramePropTextAnimation"));
  resize(Scaled(300), Scaled(185));
  panelTextAnimation = MakeFramePanel(this, "panelTextAnimation", "Text Animation", true, 25, 185);
  FContainer = MakeFrameContainer(panelTextAnimation, Scaled(158));
  QWidget* c = FContainer;
  const int w = width(), labelLeft = Scaled(30), labelW = Scaled(66), left = Scaled(96), rowH = Scaled(21);
  const int top = Scaled(2);
  // One handler serves the buttons, combo, edits and check boxes, so a change in one of them
  // stores the whole frame and not just that value.
  const auto change = [this] { panelTextAnimationChange(); };

  // The callbacks reach cbName through this when they run, not when they are made: the member is
  // assigned only after this call returns. None of them may fire before the constructor ends,
  // because ApplyNameLayout touches rows that are created further down.
  const TKMotionNameRow name = MakeMotionNameRow(
      c, w, [this] { cbNameChange(cbName); }, [this] { btnPlayClick(); }, [this](QAction* AItem) { Linear1Click(AItem); });
  pName = name.Row;
  cbName = name.Name;
  btnPlay = name.Play;
  btnEase = name.Ease;
  pmEase = name.EaseMenu;

  pDirection = MakeFrameRow(c, "pDirection", w);
  MakeFrameLabel(pDirection, "lbDirection", "Direction")->setGeometry(labelLeft, top, labelW, rowH);
  btnLeft = MakeToggleGlyph(pDirection, "btnLeft", "Left", giDirLeft);
  btnDown = MakeToggleGlyph(pDirection, "btnDown", "Down", giDirDown);
  btnUp = MakeToggleGlyph(pDirection, "btnUp", "Up", giDirUp);
  btnRight = MakeToggleGlyph(pDirection, "btnRight", "Right", giDirRight);
  btnCenter = MakeToggleGlyph(pDirection, "btnCenter", "Center", giDirCenter);
  btnCenterC = MakeToggleGlyph(pDirection, "btnCenterC", "Center (circle)", giDirCenterCircle);
  DirectionGroup = new QButtonGroup(this);
  DirectionGroup->setExclusive(true);
  PlaceMotionButtons(DirectionButtons(), DirectionGroup, change);

  pMovement = MakeFrameRow(c, "pMovement", w);
  MakeFrameLabel(pMovement, "lbMovement", "Movement")->setGeometry(labelLeft, top, labelW, rowH);
  btnMoveLeft = MakeToggleGlyph(pMovement, "btnMoveLeft", "Left", giDirLeft);
  btnMoveDown = MakeToggleGlyph(pMovement, "btnMoveDown", "Down", giDirDown);
  btnMoveUp = MakeToggleGlyph(pMovement, "btnMoveUp", "Up", giDirUp);
  btnMoveRight = MakeToggleGlyph(pMovement, "btnMoveRight", "Right", giDirRight);
  btnMoveCenter = MakeToggleGlyph(pMovement, "btnMoveCenter", "Center", giDirCenter);
  // These buttons get no exclusive QButtonGroup, unlike the directions, because such a group would
  // not let the user release the pressed button. Here no movement at all is a valid choice.
  MakeAtMostOneDown(MovementButtons());
  PlaceMotionButtons(MovementButtons(), nullptr, change);

  poutline = MakeFrameRow(c, "poutline", w);
  MakeFrameLabel(poutline, "lboutline", "Outline")->setGeometry(labelLeft, top, labelW, rowH);
  // The position in this list is the stored outline value, 0 for before, 1 for in and 2 for after,
  // so reordering the entries would change the meaning of saved values.
  cboutline = MakeFrameCombo(poutline, "cboutline",
                             {"Draw before animation", "Draw in animation", "Draw after animation"});
  cboutline->setGeometry(left, top, Scaled(160), rowH);
  connect(cboutline, &QComboBox::currentIndexChanged, this, change);

  edInterval = MakeFrameEdit(c, "edInterval", "Interval", 0, 2000, QStringLiteral("ms"), 33, 5,
                             {0, 33, 66, 100, 200, 500, 1000, 1500, 2000});
  edDuration = MakeFrameEdit(c, "edDuration", "Duration", 100, 2000, QStringLiteral("ms"), 300, 5,
                             {100, 200, 300, 500, 1000, 1500, 2000});
  // Shown in percent but stored as a factor: the range of 0 to 500 becomes 0 to 5 in StoreWidgets.
  edScale = MakeFrameEdit(c, "edScale", "Scale", 0, 500, QStringLiteral("%"), 100, 5,
                          {0, 50, 80, 100, 200, 300, 400, 500});
  StackFrameEdits(0, w, {edInterval, edDuration, edScale}, change);

  pfade = MakeFrameRow(c, "pfade", w);
  edfade = new TKCheckBox(pfade);
  edfade->setObjectName(QStringLiteral("edfade"));
  edfade->setText(QStringLiteral("Fade"));
  edfade->setGeometry(left, top, Scaled(70), rowH);
  edspin = new TKCheckBox(pfade);
  edspin->setObjectName(QStringLiteral("edspin"));
  edspin->setText(QStringLiteral("Spin"));
  edspin->setGeometry(left + Scaled(80), top, Scaled(70), rowH);
  for (TKCheckBox* b : {edfade, edspin}) connect(b, &TKCheckBox::Click, this, change);

  SetPanel(panelTextAnimation, FContainer, Scaled(2));
}

void TFramePropTextAnimation::Init() {
  // Raised before the list is filled, since adding entries and selecting one can set off the
  // change handlers while there is no property to write to.
  Tag = 1;
  for (const QString& name : TextAnimationPresets) cbName->addItem(name);
  cbName->setCurrentIndex(0);
  // A null sender means the call does not come from the user: the rows are laid out for the first
  // preset and nothing is written.
  cbNameChange(nullptr);
  panelTextAnimation->SetExpanded(false);
  panelTextAnimation->Resize();
  PanelResize();
  PressButton(DirectionButtons(), 1, DirectionGroup);
  // the guard stays up until the first fill
}

// Gives null both when no property is shown and when it is of another type, so the callers test
// the result before using it.
TKPropTextAnimation* TFramePropTextAnimation::Animation() const {
  return dynamic_cast<TKPropTextAnimation*>(FProperty);
}

void TFramePropTextAnimation::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  // With either pointer null the frame keeps showing what it showed before.
  if (!AObject || !AProperty) return;
  TFrameProp::ShowProperties(AObject, AProperty);
  // a frame disabled with its text stays collapsed
  UpdateEnabled(panelTextAnimation->isEnabled());
}

void TFramePropTextAnimation::FillWidgets() {
  const TKPropTextAnimation* p = Animation();
  if (!p) return;
  const int name = cbName->findText(p->Name());
  // A name that is not in the list shows the first preset.
  cbName->setCurrentIndex(name >= 0 ? name : 0);
  edInterval->SetValue(p->Interval());
  edDuration->SetValue(p->Duration());
  PressButton(DirectionButtons(), p->Direction(), DirectionGroup);
  cboutline->setCurrentIndex(p->Outline() >= 0 && p->Outline() < cboutline->count() ? p->Outline() : -1);
  edScale->SetValue(p->Scale() * 100);
  edfade->setChecked(p->Fade());
  edspin->setChecked(p->Spin());
  PressButton(MovementButtons(), p->MoveDirection());
  SetCheckMenuItem(p->Ease());
  // Called directly because Qt sends no index change when the new name equals the one already
  // selected. It comes after the name is set, as the layout is read from the combo.
  ApplyNameLayout();
}

void TFramePropTextAnimation::StoreWidgets() {
  TKPropTextAnimation* p = Animation();
  if (!p) return;
  if (cbName->currentIndex() >= 0) p->SetName(cbName->currentText());
  // The property takes whole numbers, so a fraction is cut off: 33.7 is stored as 33.
  p->SetInterval(int32_t(Trunc(edInterval->Value())));
  p->SetDuration(int32_t(Trunc(edDuration->Value())));
  // A result of 0 means that no direction is pressed and keeps the stored one. The movement below
  // is written even when it is 0, as that is how "no movement" is stored.
  if (const int d = PressedButton(DirectionButtons())) p->SetDirection(d);
  p->SetMoveDirection(PressedButton(MovementButtons()));
  p->SetOutline(cboutline->currentIndex());
  p->SetScale(float(edScale->Value() / 100));
  p->SetFade(edfade->isChecked());
  p->SetSpin(edspin->isChecked());
}

// Shows the rows that suit the preset. "Custom In" gets movement, scale and the fade and spin
// boxes, while "Slide In" gets direction and outline instead. Interval and duration are not
// switched here. A name outside the three groups leaves the visibility as it was.
void TFramePropTextAnimation::ApplyNameLayout() {
  const QString name = cbName->currentText();
  const bool custom = name == QLatin1String("Custom In") || name == QLatin1String("Custom Out") ||
                      name == QLatin1String("Line Custom In") || name == QLatin1String("Line Custom Out");
  const bool reveal = name == QLatin1String("Reveal") || name == QLatin1String("Wipe");
  const bool slide = name == QLatin1String("Slide In") || name == QLatin1String("Slide Out");
  if (custom || reveal || slide) {
    pMovement->setVisible(custom);
    edScale->setVisible(custom);
    pfade->setVisible(custom);
    pDirection->setVisible(!custom);
    poutline->setVisible(!custom);
  }
  if (reveal || slide) {
    // Both centre buttons are offered for "Reveal" and "Wipe"; the slides have only the four
    // sides.
    btnCenter->setVisible(reveal);
    btnCenterC->setVisible(reveal);
  }
  // Comes last, after the visibility of each row is settled, so that the rows are stacked for the
  // present preset.
  StackFrameRows({pName, pDirection, pMovement, poutline, edInterval, edDuration, edScale, pfade}, 0);
}

void TFramePropTextAnimation::cbNameChange(QObject* ASender) {
  ApplyNameLayout();
  if (ASender) panelTextAnimationChange();
}

// The easing is picked from a menu and StoreWidgets does not read it, so it is written here. False
// tells the caller that there was no property to store it in.
bool TFramePropTextAnimation::StoreEase(int AEase) {
  TKPropTextAnimation* p = Animation();
  if (!p) return false;
  p->SetEase(AEase);
  return true;
}

void TFramePropTextAnimation::UpdateEnabled(bool AEnabled) {
  // The old guard value is put back instead of 0, so a call made while the guard is already up, as
  // after Init, does not lower it early.
  const int saved = Tag;
  Tag = 1;
  panelTextAnimation->setEnabled(AEnabled);
  panelTextAnimation->KCaption()->setEnabled(AEnabled);
  panelTextAnimation->KCheckBox()->setEnabled(AEnabled);
  // Disabling collapses the panel, but enabling does not expand it again.
  if (!AEnabled) panelTextAnimation->SetExpanded(false);
  panelTextAnimation->KExpandButton()->ImageColorAlpha = AEnabled ? 255 : 50;
  panelTextAnimation->KExpandButton()->update();
  Tag = saved;
}

bool TFramePropTextAnimation::PlayRange(int& AStart, int& AEnd) const {
  const TKPropTextAnimation* p = Animation();
  const auto* text = FObject->GetPropertyAs<TKPropText>(ptText, false);
  if (!p || !text) return false;
  AStart = FObject->GetCurrentTransfTimeStart();
  // the letters start one interval apart; "Line: Custom" counts three lines
  const int64_t count = p->Name() == QLatin1String("Line: Custom") ? 3 : text->Text().length();
  // The last letter starts after the intervals and then needs its full duration: 10 letters at 33
  // ms and 300 ms end 630 ms after the start. The sum is made in 64 bits and capped, so a long
  // text cannot overflow the int.
  AEnd = int(std::min<int64_t>(AStart + count * p->Interval() + p->Duration(), INT32_MAX));
  return true;
}

/*
 * Edits the placement of one object. FillWidgets and UpdateProperties load the widgets from the
 * placement property, StoreWidgets copies them back, and most user changes reach the property
 * through the inherited WriteProperties. Tag at 1 marks values set by code, so that handlers do
 * not take them for the user's; the two size edits carry a Tag of their own because each can set
 * the other. The size edits show the scaled size, which makes the order of scale and size
 * important wherever both are written. Reset and the alignment buttons bypass WriteProperties.
 */
#include "panel/UKFramePropPlacement.h"

#include <QEnterEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropPlacement.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

namespace {

const std::vector<int> RotationPresets{-135, -90, -75, -60, -45, -30, -15, 0, 15, 30, 45, 60, 90, 135, 180};

// What the user left in an edit: the field's own value while the edit still shows it as it was
// filled (in whole pixels, within the edit's range), so that a change of another field writes
// nothing rounded or cut back into this one.
float Edited(const TKSpinEdit* AEdit, float AField) {
  // Repeats the rounding and clamping of the display to tell whether the user changed it. A field
  // of 10.4 shows as 10 and comes back as 10.4; typing 12 returns 12. An X of 5000 shows as 3840
  // and still comes back as 5000.
  const double shown = std::clamp(std::round(double(AField)), AEdit->minimum(), AEdit->maximum());
  return AEdit->value() == shown ? AField : float(AEdit->value());
}

// The edit holds whole numbers while the property holds floats, so its value must be read through
// Edited before it is stored.
TKSpinEdit* MakeSpinEdit(QWidget* AParent, const char* AName, const char* AHint, int AMin, int AMax) {
  auto* e = new TKSpinEdit(AParent);
  e->setObjectName(QLatin1String(AName));
  e->setToolTip(QLatin1String(AHint));
  e->setDecimals(0);
  e->setRange(AMin, AMax);
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  e->SetUnitText(QStringLiteral("px"));
  return e;
}

TKLabel* MakeLabel(QWidget* AParent, const char* AName, const char* ACaption) {
  auto* l = new TKLabel(AParent);
  l->setObjectName(QLatin1String(AName));
  l->AutoSize = false;
  l->SetCaption(QLatin1String(ACaption));
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

}  // namespace

// ---- the alignment glyphs ----------------------------------------------------------------------

int AlignGlyphAlpha(bool AEnabled, bool AHot, bool APressed, bool AFocused) {
  // Disabled is tested first, so a button that is switched off under the mouse still drops to the
  // faint glyph.
  if (!AEnabled) return 50;
  return AHot || APressed || AFocused ? 255 : 150;
}

void PaintAlignGlyph(QPainter& APainter, int ATag, const QRect& ARect, int AAlpha) {
  const QColor white(255, 255, 255, AAlpha);
  // The glyph keeps 3 pixels free at the sides and 1 at top and bottom. A 35 by 21 segment gives w
  // = 29 and h = 19, so half is 9 and the centred bar starts 5 below y0.
  const int x0 = ARect.left() + 3, y0 = ARect.top() + 1, w = ARect.width() - 6, h = ARect.height() - 2;
  const int half = h / 2;
  const int centredTop = y0 + (h - half) / 2;
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  APainter.setPen(QPen(white, 1));
  // a pixel line at whole coordinates lies on the pixel's middle
  auto vertical = [&](int AX) { APainter.drawLine(QPointF(AX + 0.5, y0), QPointF(AX + 0.5, y0 + h)); };
  auto horizontal = [&](int AY) { APainter.drawLine(QPointF(x0, AY + 0.5), QPointF(x0 + w, AY + 0.5)); };
  QRect bar;
  switch (ATag) {
    case 1:
      vertical(x0);
      vertical(x0 + 1);
      bar = QRect(x0 + 5, centredTop, w - 5, half);
      break;
    case 2:
      vertical(x0 + w / 2);
      vertical(x0 + w / 2 + 1);
      // The bar is blended over the two centre lines in the same colour. Below full alpha they
      // stay visible as a denser strip; at 255 they merge with the bar.
      bar = QRect(x0 + 2, centredTop, w - 4, half);
      break;
    case 3:
      vertical(x0 + w);
      vertical(x0 + w - 1);
      bar = QRect(x0, centredTop, w - 5, half);
      break;
    case 4:
      horizontal(y0);
      horizontal(y0 + 1);
      bar = QRect(x0 + 4, y0 + 4, w - 8, half);
      break;
    case 5:
      horizontal(y0 + h / 2);
      horizontal(y0 + h / 2 + 1);
      bar = QRect(x0 + 4, y0 + 2, w - 8, half + 2);
      break;
    case 6:
      horizontal(y0 + h);
      horizontal(y0 + h - 1);
      bar = QRect(x0 + 4, y0 + 2, w - 8, half);
      break;
    default:
      break;
  }
  // The bar stays empty for an unknown tag, and also when the rectangle is too small to leave it
  // any width or height.
  if (!bar.isEmpty()) APainter.fillRect(bar, white);
  APainter.restore();
}

TKAlignButton::TKAlignButton(QWidget* AParent) : QAbstractButton(AParent) {
  // Neither a click nor the Tab key moves the keyboard focus here, so an edit in use keeps it.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void TKAlignButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // the segment: a light face that brightens under the mouse and when pressed
  QColor face = TColorToQColor(clBtnText);
  // Pressed wins over hot, and a disabled button keeps the resting face even under the mouse.
  face.setAlpha(isDown() ? 60 : FHot && isEnabled() ? 40 : 20);
  p.fillRect(rect(), face);
  PaintAlignGlyph(p, Tag, rect(), AlignGlyphAlpha(isEnabled(), FHot, isDown(), hasFocus()));
}

void TKAlignButton::enterEvent(QEnterEvent* AEvent) {
  // paintEvent reads FHot for both the face and the glyph, so each change of it needs an update to
  // become visible.
  FHot = true;
  update();
  QAbstractButton::enterEvent(AEvent);
}

void TKAlignButton::leaveEvent(QEvent* AEvent) {
  FHot = false;
  update();
  QAbstractButton::leaveEvent(AEvent);
}

// ---- the frame ---------------------------------------------------------------------------------

TFramePropPlacement::TFramePropPlacement(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropPlacement"));
  resize(Scaled(300), Scaled(185));
  panelPlacement = new TKGPPanelEx(this);
  panelPlacement->setObjectName(QStringLiteral("panelPlacement"));
  panelPlacement->KCaption()->SetCaption(QStringLiteral("Placement && Opacity"));
  panelPlacement->UseCheckBox = false;
  panelPlacement->HeightCompact = Scaled(25);
  panelPlacement->HeightExpanded = Scaled(185);
  panelPlacement->resize(width(), Scaled(185));

  FContainer = new TKPanel(panelPlacement);
  FContainer->setObjectName(QStringLiteral("container"));
  FContainer->FrameSides = 0;
  FContainer->Transparent = true;
  FContainer->resize(width(), Scaled(158));
  QWidget* c = FContainer;

  lbPosition = MakeLabel(c, "lbPosition", "Position");
  edX = MakeSpinEdit(c, "edX", "X", -3840, 3840);
  btnLocked = MakeToggleGlyph(c, "btnLocked", "Lock", giUnlocked);
  edY = MakeSpinEdit(c, "edY", "Y", -2160, 2160);
  lbsize = MakeLabel(c, "lbsize", "Size");
  edWidth = MakeSpinEdit(c, "edWidth", "Width", 1, 3840);
  btnAspectRatio = MakeToggleGlyph(c, "btnAspectRatio", "Aspect Ratio", giUnlinked);
  edHeight = MakeSpinEdit(c, "edHeight", "Height", 1, 2160);
  lbRotation = MakeLabel(c, "lbRotation", "Rotation");
  const char* dialNames[3] = {"edRotationX", "edRotationY", "edRotationZ"};
  const char* dialHints[3] = {"Rotation X", "Rotation Y", "Rotation Z"};
  const char* menuNames[3] = {"pmRotationX", "pmRotationY", "pmRotationZ"};
  // Holds the addresses of the members, so that the loop can create each dial and assign it to its
  // own field.
  TKGearDial** dials[3] = {&edRotationX, &edRotationY, &edRotationZ};
  for (int i = 0; i < 3; ++i) {
    auto* d = new TKGearDial(c);
    d->setObjectName(QLatin1String(dialNames[i]));
    d->setToolTip(QLatin1String(dialHints[i]));
    d->SetRange(-180, 180);
    d->Step = 1;
    d->SetPresets(RotationPresets);
    d->PopupMenu()->setObjectName(QLatin1String(menuNames[i]));
    d->OnChange = [this](QObject*) { WriteProperties(); };
    d->OnDblClick = [d](QObject*) { d->SetValue(0); };
    *dials[i] = d;
  }
  btnRotations = MakeToggleGlyph(c, "btnRotations", "Intrinsic Rotations", giLinked);

  EdScale = new TKGPEditEx(c);
  EdScale->setObjectName(QStringLiteral("EdScale"));
  EdScale->KCaption()->SetCaption(QStringLiteral("Scale"));
  edOpacity = new TKGPEditEx(c);
  edOpacity->setObjectName(QStringLiteral("edOpacity"));
  edOpacity->KCaption()->SetCaption(QStringLiteral("Opacity"));

  const char* alignNames[6] = {"btnLeft", "btnCenter", "btnRight", "btnTop", "btnMiddle", "btnBottom"};
  const char* alignHints[6] = {"Align Left", "Align Center", "Align Right",
                               "Align Top",  "Align Middle", "Align Bottom"};
  TKAlignButton** aligns[6] = {&btnLeft, &btnCenter, &btnRight, &btnTop, &btnMiddle, &btnBottom};
  for (int i = 0; i < 6; ++i) {
    auto* b = new TKAlignButton(c);
    b->setObjectName(QLatin1String(alignNames[i]));
    b->setToolTip(QLatin1String(alignHints[i]));
    b->Tag = i + 1;
    // The button's number is kept twice: paintEvent takes the glyph from the Tag field, while
    // btnLeftClick reads the number through TagOf.
    SetTag(b, i + 1);
    connect(b, &QAbstractButton::clicked, this, [this, b] { btnLeftClick(b); });
    *aligns[i] = b;
  }

  // the rows, at 96 DPI
  const int labelLeft = Scaled(10), left = Scaled(75), editW = Scaled(68), row = Scaled(21);
  // Rows start every 26 units from 4, so row 2 lies at 56. The last row, 5, starts at 134 and with
  // its extra 2 and height of 21 ends at 157, just inside the container's 158.
  auto rowTop = [this](int ARow) { return Scaled(4 + ARow * 26); };
  lbPosition->setGeometry(labelLeft, rowTop(0), left - labelLeft, row);
  edX->setGeometry(left, rowTop(0), editW, row);
  btnLocked->setGeometry(left + editW + Scaled(4), rowTop(0), row, row);
  edY->setGeometry(left + editW + Scaled(8) + row, rowTop(0), editW, row);
  lbsize->setGeometry(labelLeft, rowTop(1), left - labelLeft, row);
  edWidth->setGeometry(edX->geometry().translated(0, rowTop(1) - rowTop(0)));
  btnAspectRatio->setGeometry(btnLocked->geometry().translated(0, rowTop(1) - rowTop(0)));
  edHeight->setGeometry(edY->geometry().translated(0, rowTop(1) - rowTop(0)));
  lbRotation->setGeometry(labelLeft, rowTop(2), left - labelLeft, row);
  for (int i = 0; i < 3; ++i) (*dials[i])->setGeometry(left + i * Scaled(55), rowTop(2), Scaled(52), row);
  btnRotations->setGeometry(left + 3 * Scaled(55), rowTop(2), row, row);
  // Scale and opacity do not follow the row grid: they start at 80 and 105 and are 25 high, so
  // they adjoin without a gap.
  EdScale->setGeometry(0, rowTop(3) - Scaled(2), width(), Scaled(25));
  edOpacity->setGeometry(0, rowTop(3) + Scaled(23), width(), Scaled(25));
  for (int i = 0; i < 6; ++i)
    (*aligns[i])->setGeometry(left + i * Scaled(35) + (i >= 3 ? Scaled(8) : 0), rowTop(5) + Scaled(2), Scaled(35), row);

  // Change passes the edit itself, which lets the handler ignore a change that is not marked
  // Modified.
  connect(edX, &TKSpinEdit::Change, this, [this] { edXChange(edX); });
  connect(edY, &TKSpinEdit::Change, this, [this] { edXChange(edY); });
  connect(edWidth, &TKSpinEdit::Change, this, [this] { edWidthChange(edWidth); });
  connect(edHeight, &TKSpinEdit::Change, this, [this] { edHeightChange(edHeight); });
  for (TKSpinEdit* e : {edX, edY, edWidth, edHeight}) {
    connect(e, &TKSpinEdit::KeyDown, this, [this, e](int AKey) {
      // Enter passes no sender, so the value is written even if the edit is not marked Modified.
      if (AKey != Qt::Key_Return && AKey != Qt::Key_Enter) return;
      if (e == edWidth)
        edWidthChange(nullptr);
      else if (e == edHeight)
        edHeightChange(nullptr);
      else
        edXChange(nullptr);
    });
    // The filter goes on all four edits, but eventFilter acts only on the position ones.
    e->installEventFilter(this);
  }
  connect(edX, &TKSpinEdit::Exit, this, [this] { edXExit(); });
  connect(edY, &TKSpinEdit::Exit, this, [this] { edXExit(); });
  connect(edWidth, &TKSpinEdit::Exit, this, [this] {
    // Leaving the edit writes only what was typed. The flag is cleared afterwards, so leaving it
    // again without typing writes nothing.
    if (edWidth->Modified) edWidthChange(nullptr);
    edWidth->Modified = false;
  });
  connect(edHeight, &TKSpinEdit::Exit, this, [this] {
    if (edHeight->Modified) edHeightChange(nullptr);
    edHeight->Modified = false;
  });
  connect(btnAspectRatio, &QAbstractButton::clicked, this, [this] { btnAspectRatioClick(); });
  connect(btnLocked, &QAbstractButton::clicked, this, [this] { btnLockedClick(); });
  connect(btnRotations, &QAbstractButton::clicked, this, [this] { WriteProperties(); });
  EdScale->OnChange = [this](QObject*) { EdScaleChange(); };
  edOpacity->OnChange = [this](QObject*) { WriteProperties(); };

  SetPanel(panelPlacement, FContainer, Scaled(2));
  panelPlacement->SetExpanded(true);
}

void TFramePropPlacement::Init(TKObjectType AObjectType) {
  FObjectType = AObjectType;
  panelPlacement->OnRefresh = [this](QObject*) { panelPlacementReset(); };
  panelPlacement->Resize();
  // UpdateInterface does not touch the opacity edit, so for a blur object it stays disabled
  // whatever the lock says.
  if (AObjectType == otBlur) edOpacity->setEnabled(false);
  EdScale->SetUM(QStringLiteral("%"));
  EdScale->SetMinValue(10);
  EdScale->SetMaxValue(200);
  EdScale->DefaultValue = 100;
  EdScale->SnapDelta = 5;
  EdScale->SetSnapValues({10, 50, 80, 100, 125, 150, 175, 200});
  edOpacity->SetUM(QStringLiteral("%"));
  edOpacity->SetMinValue(0);
  edOpacity->SetMaxValue(100);
  edOpacity->DefaultValue = 100;
  edOpacity->SnapDelta = 5;
  edOpacity->SetSnapValues({0, 25, 50, 75, 100});
  // The hidden toggle still carries the property's value: FillWidgets loads it and StoreWidgets
  // writes it back.
  btnRotations->hide();
  // Must follow the assignment of FObjectType, which decides whether the X and Y dials may be
  // enabled.
  UpdateInterface();
}

// Gives null when no property is set or when it is of another kind, so callers test the result
// before use.
TKPropPlacement* TFramePropPlacement::Placement() const { return dynamic_cast<TKPropPlacement*>(FProperty); }

void TFramePropPlacement::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  // The guide lines still on the scene belong to what was shown before, so they go before the new
  // object is loaded.
  if (Editor) Editor->Scene->ClearHelperLines();
  TFrameProp::ShowProperties(AObject, AProperty);
}

// Marks both edits before setting either, so that SizeChange ignores the new values and does not
// derive one side from the other or write them back. Both marks end at 0 whatever they were
// before.
void TFramePropPlacement::SetSizeEdits(double AWidth, double AHeight) {
  edWidth->Tag = 1;
  edHeight->Tag = 1;
  edWidth->SetValueByCode(AWidth);
  edHeight->SetValueByCode(AHeight);
  edWidth->Tag = 0;
  edHeight->Tag = 0;
}

void TFramePropPlacement::FillWidgets() {
  const TKPropPlacement* p = Placement();
  if (!p) return;
  edX->SetValueByCode(p->Position().x);
  edY->SetValueByCode(p->Position().y);
  edRotationX->SetValue(p->RotationX());
  edRotationY->SetValue(p->RotationY());
  edRotationZ->SetValue(p->RotationZ());
  btnRotations->setChecked(p->IntrinsicRotations());
  // The property holds a fraction and the edit a percentage: 0.5 shows as 50. Opacity below is
  // treated the same way.
  EdScale->SetValue(double(p->Scale()) * 100);
  const D2D1_SIZE_F s = p->GetScaledSize();
  SetSizeEdits(s.width, s.height);
  edOpacity->SetValue(double(p->Opacity()) * 100);
  btnAspectRatio->setChecked(p->AspectRatio());
  btnLocked->setChecked(p->Locked());
  // the glyphs and enabled states follow the toggles; Tag keeps the writer out
  btnAspectRatioClick();
  btnLockedClick();
}

void TFramePropPlacement::UpdateProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  FObject = AObject;
  FProperty = AProperty;
  const TKPropPlacement* p = Placement();
  if (!p) return;
  // This method sets the frame's Tag itself, so the edits and dials can follow a change made on
  // the scene without writing it back.
  Tag = 1;
  edX->SetValueByCode(p->Position().x);
  edY->SetValueByCode(p->Position().y);
  const D2D1_SIZE_F s = p->GetScaledSize();
  SetSizeEdits(s.width, s.height);
  edRotationX->SetValue(p->RotationX());
  edRotationY->SetValue(p->RotationY());
  edRotationZ->SetValue(p->RotationZ());
  Tag = 0;
}

void TFramePropPlacement::StoreWidgets() {
  TKPropPlacement* p = Placement();
  if (!p) return;
  // Each coordinate goes through Edited, so typing X does not round a fractional Y.
  p->SetPosition({Edited(edX, p->Position().x), Edited(edY, p->Position().y)});
  p->SetRotationX(float(edRotationX->Value()));
  p->SetRotationY(float(edRotationY->Value()));
  p->SetRotationZ(float(edRotationZ->Value()));
  p->SetIntrinsicRotations(btnRotations->isChecked());
  // The scale has to be stored before the scaled size is read, since the size edits are compared
  // with the size at the new scale.
  p->SetScale(float(EdScale->Value() / 100));
  // the edits hold whole pixels: a size typed is stored as the shown one over the scale
  const D2D1_SIZE_F s = p->GetScaledSize();
  const D2D1_SIZE_F typed{Edited(edWidth, s.width), Edited(edHeight, s.height)};
  // Written only if a side really differs. With a scaled size of 100.4 by 50, untouched edits give
  // back exactly these numbers and the stored size is left alone.
  if (typed.width != s.width || typed.height != s.height) p->SetScaledSize(typed);
  p->SetOpacity(float(edOpacity->Value() / 100));
  p->SetAspectRatio(btnAspectRatio->isChecked());
  p->SetLocked(btnLocked->isChecked());
  // Comes after all setters, so the selection tool is given the object with its final geometry.
  RefitHandles();
}

// Hands the same object to the selection tool again, so that its handles are set for the changed
// placement. Without a tool there is nothing to do.
void TFramePropPlacement::RefitHandles() {
  if (Editor && Editor->Scene->SelectionTool) Editor->Scene->SelectionTool->SetObject(FObject);
}

void TFramePropPlacement::ComputeGuides() {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FProperty || !FObject) return;
  // The old lines are removed first, so that guides for the previous position do not stay beside
  // the new ones.
  Editor->Scene->ClearHelperLines();
  Editor->ActiveProject->ComputeSceneHelperLines();
  Editor->Scene->Repaint();
}

void TFramePropPlacement::edXChange(QObject* ASender) {
  if (Tag == 1) return;
  // A null sender fails the cast and so passes this test; that is how Enter forces a write.
  if (auto* e = qobject_cast<TKSpinEdit*>(ASender); e && !e->Modified) return;
  // The write comes before the guides, which are to be computed from the new position.
  WriteProperties();
  ComputeGuides();
}

void TFramePropPlacement::edXEnter() { ComputeGuides(); }

// Looks at both position edits whichever one was left, and repaints only if there were guide lines
// to clear.
void TFramePropPlacement::edXExit() {
  // leaving an untouched edit changes nothing
  for (TKSpinEdit* e : {edX, edY})
    if (e->Modified) {
      WriteProperties();
      e->Modified = false;
    }
  if (Editor && Editor->Scene->ClearHelperLines()) Editor->Scene->Repaint();
}

void TFramePropPlacement::SizeChange(TKSpinEdit* AEdit, TKSpinEdit* AOther, QObject* ASender) {
  if (AEdit->Tag == 1 || !FProperty) return;
  // a call with a sender (the edit, or the aspect lock switched on) acts on the user's typing only
  if (ASender && !AEdit->Modified) return;
  const TKPropPlacement* p = Placement();
  if (p && btnAspectRatio->isChecked()) {
    // The ratio comes from the original size, not from the current one, so repeated edits do not
    // let it drift. For an original of 1920 by 1080, a typed width of 960 gives a height of 540,
    // and a typed height of 270 gives a width of 480.
    const D2D1_SIZE_F o = p->OriginalSize();
    // an original without area gives no ratio: the other side stays as it is
    if (o.width > 0 && o.height > 0 && std::isfinite(o.width) && std::isfinite(o.height)) {
      const double r = double(float(o.width / o.height));
      // Marks the other edit while it is set, or its own handler could compute this edit anew from
      // the rounded result.
      AOther->Tag = 1;
      AOther->SetValueByCode(AEdit == edWidth ? AEdit->value() / r : AEdit->value() * r);
      AOther->Tag = 0;
    }
  }
  WriteProperties();
}

void TFramePropPlacement::edWidthChange(QObject* ASender) { SizeChange(edWidth, edHeight, ASender); }

void TFramePropPlacement::edHeightChange(QObject* ASender) { SizeChange(edHeight, edWidth, ASender); }

void TFramePropPlacement::EdScaleChange() {
  if (!CanWrite()) return;
  TKPropPlacement* p = Placement();
  if (!p) return;
  // The scale is stored and the size edits refilled before the write. Otherwise StoreWidgets would
  // take the old size for a typed one: with a size of 200 going from 100% to 50%, the edit would
  // still say 200 and undo the scaling.
  p->SetScale(float(EdScale->Value() / 100));
  const D2D1_SIZE_F s = p->GetScaledSize();
  SetSizeEdits(s.width, s.height);
  WriteProperties();
}

void TFramePropPlacement::btnAspectRatioClick() {
  if (btnAspectRatio->isChecked()) {
    btnAspectRatio->SetGlyphIndex(giLinked);
    // the height follows a width the user has typed
    if (Tag != 1) edWidthChange(btnAspectRatio);
  } else {
    btnAspectRatio->SetGlyphIndex(giUnlinked);
  }
  // Stores the toggle itself, since the call above writes only when a width has been typed.
  if (Tag != 1) WriteProperties();
}

void TFramePropPlacement::btnLockedClick() {
  btnLocked->SetGlyphIndex(btnLocked->isChecked() ? giLocked : giUnlocked);
  // Runs even while Tag is 1, because FillWidgets relies on this method to bring the enabled
  // states in line with the loaded lock.
  UpdateInterface();
  if (Tag != 1) WriteProperties();
}

// The lock button is left out of the list, as it must stay usable to undo the lock.
void TFramePropPlacement::UpdateInterface() {
  const bool U = !btnLocked->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{edX, edY, edWidth, edHeight, lbsize, btnAspectRatio, lbRotation, edRotationZ,
                                       EdScale, btnLeft, btnCenter, btnRight, btnTop, btnMiddle, btnBottom})
    w->setEnabled(U);
  const bool turns = U && FObjectType != otBlur;
  edRotationX->setEnabled(turns);
  edRotationY->setEnabled(turns);
}

void TFramePropPlacement::panelPlacementReset() {
  if (!CanWrite()) return;
  TKPropPlacement* p = Placement();
  if (!p) return;
  // Property and widgets are set side by side under this mark, so no handler stores a half-reset
  // state. Aspect ratio, lock and the intrinsic rotation flag are left as they are.
  Tag = 1;
  const D2D1_SIZE_F o = p->OriginalSize();
  p->SetPosition({0, 0});
  p->SetSize(o);
  p->SetRotationX(0);
  p->SetRotationY(0);
  p->SetRotationZ(0);
  p->SetOpacity(1);
  p->SetScale(1);
  edX->SetValueByCode(0);
  edY->SetValueByCode(0);
  // The original size can be shown directly, because the scale has just been set to 1.
  SetSizeEdits(o.width, o.height);
  for (TKGearDial* d : {edRotationX, edRotationY, edRotationZ}) d->SetValue(0);
  edOpacity->SetValue(100);
  EdScale->SetValue(100);
  Tag = 0;
  // As the reset does not use WriteProperties, it refits the handles, notifies the object,
  // repaints and adds the undo entry itself, once all values are in place.
  RefitHandles();
  FObject->Changed();
  Editor->Scene->Repaint();
  Editor->ActiveProject->History_AddModify(FObject, undoPlacement, undoIncrement);
}

// Writes nothing here: the number chosen in the constructor selects one of the editor's alignment
// commands, and an unknown number is ignored.
void TFramePropPlacement::btnLeftClick(QObject* ASender) {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FProperty || !FObject || !ASender) return;
  switch (TagOf(ASender)) {
    case 1:
      Editor->actAlignLeftExecute();
      break;
    case 2:
      Editor->actAlignCenterExecute();
      break;
    case 3:
      Editor->actAlignRightExecute();
      break;
    case 4:
      Editor->actAlignTopExecute();
      break;
    case 5:
      Editor->actAlignMiddleExecute();
      break;
    case 6:
      Editor->actAlignBotttomExecute();
      break;
    default:
      break;
  }
}

bool TFramePropPlacement::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Only watches the focus; the event still goes on to the base class.
  if (AEvent->type() == QEvent::FocusIn && (AWatched == edX || AWatched == edY)) edXEnter();
  return TFrameProp::eventFilter(AWatched, AEvent);
}

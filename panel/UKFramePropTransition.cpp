/*
 * Builds the transition frame, together with the row, button and easing-menu helpers that motion
 * frames share. The chosen name drives the layout: LayoutOf tells which rows it uses, and
 * ApplyNameLayout shows those and restacks them. FillWidgets copies the property into the widgets
 * and StoreWidgets copies them back, while the easing is written apart through StoreEase. Init has
 * to run before the first ShowProperties, since it fills the name list that FillWidgets searches
 * and sets the kind on which UndoType and PlayRange depend.
 */
#include "panel/UKFramePropTransition.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QPainter>

#include "editor/UEditor.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "model/UKProject.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropTransition.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKEaseMenu.h"
#include "uikit/UKIconSet.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPaintButton.h"

namespace {

// The rows a transition uses besides its name, and what its size edit means.
struct TKTransitionLayout {
  // Border stands for the style and colour row only; the size edit depends on SizeCaption.
  // Movement brings in three rows at once: the move buttons, the scale and the fade/spin boxes.
  bool Direction, Center, Border, Movement;
  const char* SizeCaption;  // nullptr: the size edit is hidden
  // Read only when SizeCaption is set; an empty unit leaves a bare number.
  const char* SizeUnit;
};

// Compares whole names, case included, so a name in the catalogue and its spelling here must
// agree. "Wipe", for example, gives the direction row, the border row and a size edit captioned
// Border in px.
TKTransitionLayout LayoutOf(const QString& AName) {
  const auto is = [&AName](std::initializer_list<const char*> ANames) {
    for (const char* n : ANames)
      if (AName == QLatin1String(n)) return true;
    return false;
  };
  if (is({"Zoom In", "Zoom Out"})) return {false, false, false, false, nullptr, ""};
  if (is({"Custom", "Custom In", "Custom Out"})) return {false, false, false, true, "Blur Size", "px"};
  if (is({"Circle Open", "Circle Close", "Rectangle Open", "Rectangle Close"}))
    return {false, true, true, false, "Border", "px"};
  if (is({"Reveal", "Wipe"})) return {true, false, true, false, "Border", "px"};
  if (is({"Slide", "Flip"})) return {true, false, false, false, "Blur Size", "px"};
  if (is({"Pixelate"})) return {false, false, false, false, "Size", "px"};
  if (is({"Genie"})) return {false, false, false, false, "Position", "%"};
  if (is({"Magnify"})) return {false, true, false, false, "Zoom", "%"};
  if (is({"Swirl", "Radial Blur", "Spin Blur", "Fisheye Lens"})) return {false, true, false, false, "Strength", ""};
  // Names not listed above, and an empty name, get the size edit alone, as a Strength without a
  // unit.
  return {false, false, false, false, "Strength", ""};
}

// Kept in the order of the glyph numbers from giDirLeft on: entry i draws glyph 3101 + i, so entry
// 2, the up arrow, is giDirUp, 3103. Moving an entry here without its constant would put the wrong
// arrow on a button.
const char* const GlyphIcons[] = {"arrow-left-bold", "arrow-down-bold",    "arrow-up-bold",
                                  "arrow-right-bold", "image-filter-center-focus", "crosshairs"};

}  // namespace

void RegisterMotionGlyphs() {
  for (int i = 0; i < 6; ++i) {
    // Each frame's constructor calls this function, so glyphs already registered are passed over.
    if (HasGlyph(giDirLeft + i)) continue;
    const QString icon = QLatin1String(GlyphIcons[i]);
    // The icon name is captured by value because the painter runs long after this loop has ended.
    RegisterGlyph(giDirLeft + i, [icon](QPainter& P, const QRectF& ARect, const QColor& AColor) {
      const QPainterPath outline = IconOutline(icon);
      // The glyph keeps its proportions in the largest centred square: a 27 by 21 rectangle gives
      // a side of 21 and leaves 3 free at the left and right. The path is scaled by that side, so
      // its outline is taken to lie within a unit square.
      const qreal side = std::min(ARect.width(), ARect.height());
      P.save();
      P.setRenderHint(QPainter::Antialiasing);
      P.translate(ARect.center().x() - side / 2, ARect.center().y() - side / 2);
      P.scale(side, side);
      // A pen would be scaled along with the path, one unit of width growing to the whole side, so
      // the shape is filled only.
      P.setPen(Qt::NoPen);
      P.setBrush(AColor);
      P.drawPath(outline);
      P.restore();
    });
  }
}

TKPanel* MakeFrameRow(QWidget* AParent, const char* AName, int AWidth) {
  auto* row = new TKPanel(AParent);
  row->setObjectName(QLatin1String(AName));
  row->FrameSides = 0;
  row->Transparent = true;
  row->resize(AWidth, ScalePPI(25));
  return row;
}

// Tests isHidden rather than isVisible because children of a frame not yet on screen are never
// visible, and stacking must work before the frame is shown. With three rows 25 high and the
// middle one hidden, from top 0, the others land at 0 and 25 and the result is 50.
int StackFrameRows(const std::vector<QWidget*>& ARows, int ATop) {
  for (QWidget* row : ARows) {
    if (row->isHidden()) continue;
    row->move(0, ATop);
    ATop += row->height();
  }
  return ATop;
}

int PressedButton(const std::vector<TKGlyphButton*>& AButtons) {
  for (size_t i = 0; i < AButtons.size(); ++i)
    if (AButtons[i]->isChecked()) return int(i) + 1;
  return 0;
}

void PressButton(const std::vector<TKGlyphButton*>& AButtons, int AValue, QButtonGroup* AGroup) {
  // an exclusive group keeps its last button down unless it is let go for the moment
  if (AGroup) AGroup->setExclusive(false);
  // Button numbers start at 1, so 0 releases the whole row. setChecked sends toggled but not
  // clicked, so the click handlers set by PlaceMotionButtons stay quiet when a row is filled from
  // the property.
  for (size_t i = 0; i < AButtons.size(); ++i) AButtons[i]->setChecked(int(i) + 1 == AValue);
  if (AGroup) AGroup->setExclusive(true);
}

// Stands in for an exclusive group, which would not let the user release the last button. Every
// button listens to its own toggled signal and holds a copy of the list, so the caller's vector
// may be a temporary.
void MakeAtMostOneDown(const std::vector<TKGlyphButton*>& AButtons) {
  for (TKGlyphButton* b : AButtons)
    QObject::connect(b, &QAbstractButton::toggled, b, [AButtons, b](bool ADown) {
      // Releasing the others sends their toggled signals through this same handler; returning on a
      // release ends the chain there and also lets the pressed button go up by itself.
      if (!ADown) return;
      for (TKGlyphButton* other : AButtons)
        if (other != b) other->setChecked(false);
    });
}

// A null item, or one without a Tag, gives 0.
int EaseItemTag(QAction* AItem) { return AItem ? AItem->property("Tag").toInt() : 0; }

namespace {
// The columns and sizes of a motion frame's rows at 96 DPI.
constexpr int kValueLeft = 96, kRowTop = 2, kRowHeight = 21, kButton = 27, kPitch = 29;
}  // namespace

// The returned struct only carries pointers: the widgets belong to the row and the row to AParent,
// so the caller copies the pointers it needs and deletes nothing.
TKMotionNameRow MakeMotionNameRow(QWidget* AParent, int AWidth, const std::function<void()>& ANameChanged,
                                  const std::function<void()>& APlay, const std::function<void(QAction*)>& AEase) {
  const int left = ScalePPI(kValueLeft), top = ScalePPI(kRowTop), rowH = ScalePPI(kRowHeight);
  TKMotionNameRow r{};
  r.Row = MakeFrameRow(AParent, "pName", AWidth);
  r.Label = MakeFrameLabel(r.Row, "lbName", "Name");
  r.Label->setGeometry(ScalePPI(30), top, ScalePPI(66), rowH);
  r.Name = new QComboBox(r.Row);
  r.Name->setObjectName(QStringLiteral("cbName"));
  r.Name->setGeometry(left, top, ScalePPI(130), rowH);
  // Fires for changes made by code as well as by the user, including the first addItem into an
  // empty list, so ANameChanged must cope with being called while the list is being filled.
  QObject::connect(r.Name, &QComboBox::currentIndexChanged, r.Name, ANameChanged);
  r.Play = MakeToggleGlyph(r.Row, "btnPlay", "Play", giPlay);
  r.Play->setCheckable(false);
  r.Play->setGeometry(left + ScalePPI(134), top, ScalePPI(kButton), rowH);
  QObject::connect(r.Play, &QToolButton::clicked, r.Play, APlay);
  r.Ease = MakeToggleGlyph(r.Row, "btnEase", "Easing function", giEase);
  r.Ease->setCheckable(false);
  r.Ease->setGeometry(left + ScalePPI(134) + ScalePPI(kPitch), top, ScalePPI(kButton), rowH);
  r.EaseMenu = new QMenu(r.Ease);
  r.EaseMenu->setObjectName(QStringLiteral("pmEase"));
  QMenu* menu = r.EaseMenu;
  // The menu is the context of these connections, so they end with it. Each one remembers its own
  // item, from which EaseItemTag can read the easing index.
  BuildEaseMenu(menu, [menu, AEase](QAction* AItem) {
    QObject::connect(AItem, &QAction::triggered, menu, [AEase, AItem] { AEase(AItem); });
  });
  r.Ease->setMenu(menu);
  // A click opens the menu at once; the button has no action of its own.
  r.Ease->setPopupMode(QToolButton::InstantPopup);
  return r;
}

// Steps of 29 px leave 2 px between buttons 27 px wide, so at 96 DPI four buttons start at 96,
// 125, 154 and 183.
void PlaceMotionButtons(const std::vector<TKGlyphButton*>& AButtons, QButtonGroup* AGroup,
                        const std::function<void()>& AClick) {
  int x = ScalePPI(kValueLeft);
  for (TKGlyphButton* b : AButtons) {
    b->setGeometry(x, ScalePPI(kRowTop), ScalePPI(kButton), ScalePPI(kRowHeight));
    x += ScalePPI(kPitch);
    if (AGroup) AGroup->addButton(b);
    QObject::connect(b, &QToolButton::clicked, b, AClick);
  }
}

// ---------------------------------------------------------------------------------------------

TFramePropTransition::TFramePropTransition(QWidget* AParent) : TFramePropMotion(AParent) {
  RegisterMotionGlyphs();
  setObjectName(QStringLiteral("FramePropTransition"));
  resize(Scaled(300), Scaled(185));
  panelTransition = MakeFramePanel(this, "panelTransition", "Transition", true, 25, 185);
  FContainer = MakeFrameContainer(panelTransition, Scaled(158));
  QWidget* c = FContainer;
  const int w = width(), labelLeft = Scaled(30), labelW = Scaled(66), left = Scaled(96), rowH = Scaled(21);
  const int top = Scaled(2), button = Scaled(27);

  // The handlers read cbName when they run, not here. The list stays empty until Init, so no name
  // change is signalled before the pointer is copied out of the row below.
  const TKMotionNameRow name = MakeMotionNameRow(
      c, w, [this] { cbNameChange(cbName); }, [this] { btnPlayClick(); }, [this](QAction* AItem) { Linear1Click(AItem); });
  pName = name.Row;
  lbName = name.Label;
  cbName = name.Name;
  btnPlay = name.Play;
  btnEase = name.Ease;
  pmEase = name.EaseMenu;

  pType = MakeFrameRow(c, "pType", w);
  MakeFrameLabel(pType, "lbType", "Images")->setGeometry(labelLeft, top, labelW, rowH);
  // An item's position is the number stored as the type, Current / Last being 2, so the order must
  // not change. The border styles further down work the same way.
  cbType = MakeFrameCombo(pType, "cbType", {"First / Last", "First / Current", "Current / Last", "Current / Current"});
  cbType->setGeometry(left, top, Scaled(110), rowH);
  connect(cbType, &QComboBox::currentIndexChanged, this, [this] { panelTransitionChange(); });
  MakeFrameLabel(pType, "lbBack", "Back")->setGeometry(left + Scaled(118), top, Scaled(36), rowH);
  edincludeback = new TKCheckBox(pType);
  edincludeback->setObjectName(QStringLiteral("edincludeback"));
  edincludeback->setToolTip(QStringLiteral("Include Background"));
  edincludeback->setGeometry(left + Scaled(156), top + Scaled(3), Scaled(16), Scaled(16));
  connect(edincludeback, &TKCheckBox::Click, this, [this] { panelTransitionChange(); });

  pDirection = MakeFrameRow(c, "pDirection", w);
  MakeFrameLabel(pDirection, "lbDirection", "Direction")->setGeometry(labelLeft, top, labelW, rowH);
  btnLeft = MakeToggleGlyph(pDirection, "btnLeft", "Left", giDirLeft);
  btnDown = MakeToggleGlyph(pDirection, "btnDown", "Down", giDirDown);
  btnUp = MakeToggleGlyph(pDirection, "btnUp", "Up", giDirUp);
  btnRight = MakeToggleGlyph(pDirection, "btnRight", "Right", giDirRight);
  DirectionGroup = new QButtonGroup(this);
  DirectionGroup->setExclusive(true);
  PlaceMotionButtons(DirectionButtons(), DirectionGroup, [this] { panelTransitionChange(); });

  pMovement = MakeFrameRow(c, "pMovement", w);
  MakeFrameLabel(pMovement, "lbMovement", "Movement")->setGeometry(labelLeft, top, labelW, rowH);
  btnMoveLeft = MakeToggleGlyph(pMovement, "btnMoveLeft", "Left", giDirLeft);
  btnMoveDown = MakeToggleGlyph(pMovement, "btnMoveDown", "Down", giDirDown);
  btnMoveUp = MakeToggleGlyph(pMovement, "btnMoveUp", "Up", giDirUp);
  btnMoveRight = MakeToggleGlyph(pMovement, "btnMoveRight", "Right", giDirRight);
  btnMoveCenter = MakeToggleGlyph(pMovement, "btnMoveCenter", "Center", giDirCenter);
  // Qt sends toggled before clicked, so the other buttons are already up when the click handler
  // reads the row and writes the movement.
  MakeAtMostOneDown(MovementButtons());
  PlaceMotionButtons(MovementButtons(), nullptr, [this] { panelTransitionChange(); });

  pCenter = MakeFrameRow(c, "pCenter", w);
  MakeFrameLabel(pCenter, "lbCenter", "Center X,Y")->setGeometry(labelLeft, top, labelW, rowH);
  trackCenterX = new TKTrackBar(pCenter);
  trackCenterY = new TKTrackBar(pCenter);
  trackCenterX->setObjectName(QStringLiteral("trackCenterX"));
  trackCenterY->setObjectName(QStringLiteral("trackCenterY"));
  int x = left;
  for (TKTrackBar* t : {trackCenterX, trackCenterY}) {
    t->setOrientation(Qt::Horizontal);
    // The bars work in hundredths: -100 to 100 stands for a stored centre of -1 to 1.
    t->setRange(-100, 100);
    t->setGeometry(x, top + Scaled(3), Scaled(78), Scaled(15));
    x += Scaled(82);
    connect(t, &TKTrackBar::Change, this, [this] { panelTransitionChange(); });
  }
  btnCenter = MakeToggleGlyph(pCenter, "btnCenter", "Center", giDirCenter);
  btnCenter->setCheckable(false);
  // The loop leaves x at 96 + 2 * 82 = 260, so the button ends at 287, inside the frame's 300.
  btnCenter->setGeometry(x, top, button, rowH);
  connect(btnCenter, &QToolButton::clicked, this, [this] { btnCenterClick(); });

  pborder = MakeFrameRow(c, "pborder", w);
  MakeFrameLabel(pborder, "lbStyle", "Style")->setGeometry(labelLeft, top, labelW, rowH);
  cbBorderType = MakeFrameCombo(pborder, "cbBorderType", {"Alpha Gradient", "Solid Color", "Color Gradient"});
  cbBorderType->setGeometry(left, top, Scaled(118), rowH);
  connect(cbBorderType, &QComboBox::currentIndexChanged, this, [this] { cbBorderTypeChange(); });
  FSwatch = new TKColorSwatch(pborder, "btnColor", "edColor");
  FSwatch->SetGeometry(QRect(left + Scaled(124), top, Scaled(60), rowH));
  FSwatch->OnChange = [this](QObject*) { panelTransitionChange(); };
  // The swatch makes both buttons; the frame keeps pointers to them to show or hide the one and to
  // read the colour from the other.
  btnColor = FSwatch->Button();
  edColor = FSwatch->ColorButton();

  edBorderSize = MakeFrameEdit(c, "edBorderSize", "Border", 0, 100, QStringLiteral("px"), 10, 2, {0, 10, 20, 30});
  // The two edits sit straight in the container at the height of a row, so StackFrameRows can
  // treat them like the others; it also gives them their real top.
  edBorderSize->setGeometry(0, 0, w, Scaled(25));
  edBorderSize->OnChange = [this](QObject*) { panelTransitionChange(); };
  edScale = MakeFrameEdit(c, "edScale", "Scale", 0, 500, QStringLiteral("%"), 100, 5,
                          {0, 50, 80, 100, 200, 300, 400, 500});
  edScale->setGeometry(0, 0, w, Scaled(25));
  edScale->OnChange = [this](QObject*) { panelTransitionChange(); };

  pfade = MakeFrameRow(c, "pfade", w);
  edfade = new TKCheckBox(pfade);
  edfade->setObjectName(QStringLiteral("edfade"));
  edfade->setText(QStringLiteral("Fade"));
  edfade->setGeometry(left, top, Scaled(70), rowH);
  edspin = new TKCheckBox(pfade);
  edspin->setObjectName(QStringLiteral("edspin"));
  edspin->setText(QStringLiteral("Spin"));
  edspin->setGeometry(left + Scaled(80), top, Scaled(70), rowH);
  for (TKCheckBox* b : {edfade, edspin}) connect(b, &TKCheckBox::Click, this, [this] { panelTransitionChange(); });

  SetPanel(panelTransition, FContainer, Scaled(2));
}

// Meant to run once per frame: names are added to the list without clearing it, and which names
// are allowed depends on the kind and the object type given here.
void TFramePropTransition::Init(TKPropertyType APropertyType, TKObjectType AObjectType) {
  // The guard goes up first because adding the first name already signals a change, which leads
  // through cbNameChange to panelTransitionChange.
  Tag = 1;
  FKind = APropertyType;
  if (APropertyType == ptTrIn) {
    panelTransition->KCaption()->SetCaption(QStringLiteral("Transition In"));
    panelTransition->setObjectName(QStringLiteral("TransitionIn"));
  } else if (APropertyType == ptTrOut) {
    panelTransition->KCaption()->SetCaption(QStringLiteral("Transition Out"));
    panelTransition->setObjectName(QStringLiteral("TransitionOut"));
  } else {
    panelTransition->KCaption()->SetCaption(QStringLiteral("Transition"));
    panelTransition->setObjectName(QStringLiteral("TransitionObj"));
    panelTransition->UseCheckBox = false;
  }
  const bool inOut = APropertyType == ptTrIn || APropertyType == ptTrOut;
  // Entrances and exits have no images row, so the panel is 25 px lower, 160 instead of 185. The
  // longest layout, Custom, then needs five rows of 25, exactly the container's 125; with the
  // images row it needs 150 of the 158.
  if (inOut) {
    pType->hide();
    FContainer->resize(FContainer->width(), Scaled(125));
    panelTransition->HeightExpanded = Scaled(160);
  }
  for (const TKTransitionInfo& t : TransitionCatalogue) {
    const bool allowed = APropertyType == ptTrIn ? t.AllowIn : APropertyType == ptTrOut ? t.AllowOut : t.AllowObj;
    if (!allowed) continue;
    // the zoom transitions belong to zoom areas
    if ((t.Name == QLatin1String("Zoom In") || t.Name == QLatin1String("Zoom Out")) && AObjectType != otZoomArea)
      continue;
    cbName->addItem(QString(t.Name));
  }
  if (cbName->count() > 0) cbName->setCurrentIndex(0);
  // A null sender lays the rows out without writing. This call also covers a list that stayed
  // empty and so signalled nothing.
  cbNameChange(nullptr);
  panelTransition->SetExpanded(!inOut);
  panelTransition->Resize();
  PanelResize();
  // Starts with Left down, so the exclusive group has a pressed button from the beginning.
  PressButton(DirectionButtons(), 1, DirectionGroup);
  FSwatch->Init(Editor ? Editor->AppColorDialog : nullptr);
  // the guard stays up until the first fill
}

// Gives null when there is no property or it is of another type; the methods that use it test for
// that and then do nothing.
TKPropTransition* TFramePropTransition::Transition() const { return dynamic_cast<TKPropTransition*>(FProperty); }

void TFramePropTransition::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  // With either one missing the base is not called, so the frame keeps what it showed before.
  if (!AObject || !AProperty) return;
  TFrameProp::ShowProperties(AObject, AProperty);
}

void TFramePropTransition::FillWidgets() {
  const TKPropTransition* p = Transition();
  if (!p) return;
  // A stored number outside the list shows as no selection: with four items, 0 to 3 are selected
  // and 4 becomes -1.
  cbType->setCurrentIndex(p->TType() >= 0 && p->TType() < cbType->count() ? p->TType() : -1);
  // A name this kind of frame does not offer shows as the first one in the list.
  const int name = cbName->findText(p->Name());
  cbName->setCurrentIndex(name >= 0 ? name : 0);
  // Cuts toward zero to whole hundredths: 0.256 shows as 25 and -0.256 as -25.
  trackCenterX->SetValue(int(Trunc(p->CenterX() * 100)));
  trackCenterY->SetValue(int(Trunc(p->CenterY() * 100)));
  edBorderSize->SetValue(p->BorderSize());
  cbBorderType->setCurrentIndex(p->BorderType() >= 0 && p->BorderType() < cbBorderType->count() ? p->BorderType() : -1);
  edColor->SetColorValue(p->Color());
  PressButton(DirectionButtons(), p->Direction(), DirectionGroup);
  edScale->SetValue(p->Scale() * 100);
  edfade->setChecked(p->Fade());
  edspin->setChecked(p->Spin());
  edincludeback->setChecked(p->IncludeBack());
  PressButton(MovementButtons(), p->MoveDirection());
  SetCheckMenuItem(p->Ease());
  // Style 0, Alpha Gradient, uses no colour, so its button is hidden.
  btnColor->setVisible(p->BorderType() > 0);
  // Called outright because selecting the name that is already current signals nothing, and the
  // rows must follow the property in that case too.
  ApplyNameLayout();
}

// Writes the hidden rows as well, so their values travel through the widgets unchanged when
// another name is chosen. The easing is not among them: the menu writes it through StoreEase.
void TFramePropTransition::StoreWidgets() {
  TKPropTransition* p = Transition();
  if (!p) return;
  p->SetTType(cbType->currentIndex());
  if (cbName->currentIndex() >= 0) p->SetName(cbName->currentText());
  p->SetCenterX(float(trackCenterX->Value()) / 100);
  p->SetCenterY(float(trackCenterY->Value()) / 100);
  p->SetBorderSize(float(edBorderSize->Value()));
  p->SetBorderType(cbBorderType->currentIndex());
  p->SetColor(edColor->ColorValue());
  // With no direction button down the stored direction stays as it is.
  if (const int d = PressedButton(DirectionButtons())) p->SetDirection(d);
  // Here 0 is a real value, as all the movement buttons may be up.
  p->SetMoveDirection(PressedButton(MovementButtons()));
  // The edit holds percent and the property a factor: 150 is stored as 1.5.
  p->SetScale(float(edScale->Value() / 100));
  p->SetFade(edfade->isChecked());
  p->SetSpin(edspin->isChecked());
  p->SetIncludeBack(edincludeback->isChecked());
}

TUndoType TFramePropTransition::UndoType() const {
  return FKind == ptTrIn ? undoTransitionIn : FKind == ptTrOut ? undoTransitionOut : undoTransitionObj;
}

void TFramePropTransition::RepaintOwnerDrawn() { FSwatch->Repaint(); }

void TFramePropTransition::ApplyNameLayout() {
  // the first item of every list is the custom or a zoom transition, so the movement rows follow
  // the name alone
  const TKTransitionLayout l = LayoutOf(cbName->currentText());
  pDirection->setVisible(l.Direction);
  pCenter->setVisible(l.Center);
  pborder->setVisible(l.Border);
  pMovement->setVisible(l.Movement);
  edScale->setVisible(l.Movement);
  pfade->setVisible(l.Movement);
  // One edit serves several meanings: whatever its caption says, its number is stored as the
  // border size. Hidden, it keeps its last caption and unit.
  edBorderSize->setVisible(l.SizeCaption != nullptr);
  if (l.SizeCaption) {
    edBorderSize->KCaption()->SetCaption(QLatin1String(l.SizeCaption));
    edBorderSize->setToolTip(QLatin1String(l.SizeCaption));
    edBorderSize->SetUM(QLatin1String(l.SizeUnit));
  }
  // Must come after the visibility changes, since hidden rows take no space. For "Wipe" the rows
  // start at 0, 25, 50, 75 and 100 at 96 DPI, or at 0, 25, 50 and 75 when Init has hidden pType,
  // which nothing here shows again.
  StackFrameRows({pName, pType, pDirection, pMovement, pCenter, pborder, edBorderSize, edScale, pfade}, 0);
}

void TFramePropTransition::cbNameChange(QObject* ASender) {
  ApplyNameLayout();
  if (ASender) panelTransitionChange();
}

void TFramePropTransition::cbBorderTypeChange() {
  // Asks the list, not the property, which still holds the old style until the write below.
  btnColor->setVisible(cbBorderType->currentIndex() > 0);
  panelTransitionChange();
}

void TFramePropTransition::btnCenterClick() {
  trackCenterX->SetValue(0);
  trackCenterY->SetValue(0);
}

// The result tells whether there was a transition to write to.
bool TFramePropTransition::StoreEase(int AEase) {
  TKPropTransition* p = Transition();
  if (!p) return false;
  p->SetEase(AEase);
  return true;
}

// For an object from 2000 to 10000 with a duration of 500, an entrance plays 2000 to 2500, an exit
// 9500 to 10000 and a transition object the whole span. On false both arguments are left
// untouched.
bool TFramePropTransition::PlayRange(int& AStart, int& AEnd) const {
  const TKPropTransition* p = Transition();
  if (!p) return false;
  AStart = FObject->TimeStart();
  AEnd = FObject->TimeEnd();
  if (FKind == ptTrIn) AEnd = AStart + p->Duration();
  else if (FKind == ptTrOut) AStart = AEnd - p->Duration();
  return true;
}

/*
 * Builds the brush row and carries values between a TKStopsBrush and its widgets. ShowStyle and
 * ShowStops copy a brush into the row, and ApplyStyle and ApplyStops write the row back. In
 * between, the widgets themselves hold the state: the style is btnType's Tag, the stop positions
 * are the track's two values, and each hidden colour button keeps its stop's colour, with the
 * opacity percentage in its Tag. User changes reach the carrying frame through Changed and
 * OnChange. The frame has to set Tag to 1 while it fills the row, because the Show methods don't
 * do so themselves.
 */
#include "panel/UKBrushEditor.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "properties/UKColorStops.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKTwoThumbTrackBar.h"

namespace {

// One menu line: the action's object name, its caption, and the number that the click handlers
// read back with TagOf.
struct TKMenuEntry {
  const char* Name;
  const char* Caption;
  int Tag;
};

// Each Tag equals the entry's index, and UpdateInterface relies on that when it looks up a caption
// by style. The tags are also compared with the brush's style cast to int, so reordering the
// entries or renumbering them breaks both uses.
const TKMenuEntry TypeItems[] = {{"Solid1", "Solid Color", 0},
                                 {"LinearGradient1", "Linear Gradient", 1},
                                 {"RadialGradient1", "Radial Gradient", 2},
                                 {"MediaBitmap1", "Media Library", 3},
                                 {"EraseBackground1", "Erase Background", 4}};

// The degree sign is outside ASCII, so these captions are read with fromUtf8, while the plain ones
// in TypeItems go through QLatin1String.
const TKMenuEntry AngleItems[] = {{"N01", "0\u00ba", 0},       {"N451", "45\u00ba", 45},    {"N902", "90\u00ba", 90},
                                  {"N1351", "135\u00ba", 135}, {"N1801", "180\u00ba", 180}, {"N2351", "225\u00ba", 225},
                                  {"N02", "270\u00ba", 270},   {"N3151", "315\u00ba", 315}};

// Runs parallel to OpacityANames, and OpacityMenu walks both with a fixed count of 9. A new preset
// needs an entry in each array and a higher count.
const int OpacityTags[] = {0, 10, 25, 50, 60, 70, 80, 90, 100};
const char* const OpacityANames[] = {"Opacity01",  "Opacity101", "Opacity251", "Opacity501", "Opacity601",
                                     "Opacity701", "Opacity801", "Opacity901", "N1001"};

// Both opacity menus come from here with the same captions and tags. AFirstNames picks the set of
// object names, so that the actions of the two menus can be told apart by name. The items are
// checkable but in no exclusive group; CheckOpacityItem keeps at most one ticked.
QMenu* OpacityMenu(QWidget* AParent, const char* AName, bool AFirstNames) {
  auto* m = new QMenu(AParent);
  m->setObjectName(QLatin1String(AName));
  for (int i = 0; i < 9; ++i) {
    const int t = OpacityTags[i];
    QAction* a = m->addAction(i == 0 ? QStringLiteral("Opacity 0 %") : QStringLiteral("%1 %").arg(t));
    a->setObjectName(AFirstNames ? QLatin1String(OpacityANames[i]) : QStringLiteral("MenuItem%1").arg(i + 1));
    a->setCheckable(true);
    SetTag(a, t);
  }
  return m;
}

}  // namespace

// Red is the lowest byte, the reverse of Qt's own 0xRRGGBB order, hence the byte-by-byte
// unpacking: 0x000080FF gives red 255, green 128, blue 0.
QColor OpaqueColor(uint32_t AColor) {
  return QColor(int(AColor & 0xFF), int((AColor >> 8) & 0xFF), int((AColor >> 16) & 0xFF));
}

// Rounding matters because a stored fraction is seldom exact in binary: 0.29 * 100 comes out just
// under 29, and cutting it off would show 28.
int ShownPercent(double AFraction) { return int(Round(AFraction * 100)); }

// Pen, brush and render hint are changed freely below, so the painter is saved first and restored
// after the switch. An unknown tag draws nothing.
void PaintBrushTypeGlyph(QPainter& APainter, int ATag, const QRect& ARect) {
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  const int L = ARect.left(), T = ARect.top(), W = ARect.width(), H = ARect.height();
  const QColor faint(255, 255, 255, 150);
  switch (ATag) {
    case 0:
      APainter.fillRect(QRect(L + 3, T + 2, W - 8, H - 4), faint);
      break;
    case 1: {
      // QRect::right() is left + width - 1, so the + 1 gives the true edge. The gradient runs from
      // L + 2 to L + W - 4, one pixel beyond the filled rectangle on either side.
      QLinearGradient g(QPointF(L + 2, T + 2), QPointF(ARect.right() + 1 - 4, T + 2));
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, Qt::black);
      APainter.fillRect(QRect(L + 3, T + 2, W - 8, H - 4), g);
      break;
    }
    case 2: {
      // white in the middle, black towards the corners of the content rectangle
      const QPointF c = QRectF(ARect).center();
      // The radius is half the diagonal, so the ellipse ends before full black. With W = 40 and H
      // = 20 the radius is about 22.4, while the ellipse reaches only 17 to the side, roughly
      // three quarters of the way.
      QRadialGradient g(c, std::hypot(W / 2.0, H / 2.0));
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, Qt::black);
      g.setSpread(QGradient::PadSpread);
      APainter.setPen(Qt::NoPen);
      APainter.setBrush(g);
      APainter.drawEllipse(QRect(L + 3, T + 2, W - 6, H - 4));
      break;
    }
    case 3: {
      const int x0 = L + 3, y0 = T + 2, w = W - 8, h = H - 4;
      APainter.setPen(QPen(faint, 1));
      APainter.setBrush(Qt::NoBrush);
      APainter.drawRect(QRectF(x0 + 0.5, y0 + 0.5, w, h));
      QPolygon hills;
      // The outline starts and ends on the bottom edge, with two peaks between. For w = 40 and h =
      // 16, relative to x0 and y0, it runs (0,16), (0,12), (10,8), (20,12), (30,5), (40,12),
      // (40,16); the divisions are whole-number ones.
      hills << QPoint(x0, y0 + h) << QPoint(x0, y0 + h - h / 4) << QPoint(x0 + w / 4, y0 + h - h / 2)
            << QPoint(x0 + w / 2, y0 + h - h / 4) << QPoint(x0 + 3 * w / 4, y0 + h / 3)
            << QPoint(x0 + w, y0 + h - h / 4) << QPoint(x0 + w, y0 + h);
      APainter.setPen(Qt::NoPen);
      APainter.setBrush(faint);
      APainter.drawPolygon(hills);
      APainter.drawEllipse(QRect(x0 + w / 4, y0 + h / 4, w / 4, h / 4));
      break;
    }
    case 4: {
      const int x0 = L + 3, y0 = T + 2, w = W - 8, h = H - 4;
      APainter.setPen(QPen(faint, 2));
      APainter.drawLine(QPoint(x0, y0), QPoint(x0 + w, y0 + h));
      APainter.drawLine(QPoint(x0 + w, y0), QPoint(x0, y0 + h));
      break;
    }
    default:
      break;
  }
  APainter.restore();
}

TKBrushEditor::TKBrushEditor(QWidget* AParent, bool AWithTextStyles) : QWidget(AParent) {
  setObjectName(QStringLiteral("BrushEditor"));
  const int row = ScalePPI(21);
  // The row spans the value column, 176 px from the frame's left 90.
  resize(ScalePPI(176), row);

  btnType = new TKPaintButton(this);
  btnType->setObjectName(QStringLiteral("btnType"));
  btnType->setGeometry(0, 0, ScalePPI(53), row);
  btnType->OnPaintContent = [this](QPainter* c, const QRect& r, TKPaintButtonState) { btnTypePaintContent(c, r); };
  pmType = new QMenu(this);
  pmType->setObjectName(QStringLiteral("pmType"));
  // The field addresses stand in the order of TypeItems. Without the text styles the loop stops
  // after three, so MediaBitmap1 and EraseBackground1 stay null and must be tested before use.
  QAction** typeActions[] = {&Solid1, &LinearGradient1, &RadialGradient1, &MediaBitmap1, &EraseBackground1};
  for (int i = 0; i < (AWithTextStyles ? 5 : 3); ++i) {
    QAction* a = pmType->addAction(QLatin1String(TypeItems[i].Caption));
    a->setObjectName(QLatin1String(TypeItems[i].Name));
    a->setCheckable(true);
    SetTag(a, TypeItems[i].Tag);
    connect(a, &QAction::triggered, this, [this, a] { Solid1Click(a); });
    *typeActions[i] = a;
  }
  connect(btnType, &QToolButton::clicked, this,
          [this] { pmType->popup(btnType->mapToGlobal(QPoint(0, btnType->height()))); });
  btnType->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(btnType, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmType->popup(btnType->mapToGlobal(p)); });

  edAngle = new TKGearDial(this);
  edAngle->setObjectName(QStringLiteral("edAngle"));
  edAngle->setGeometry(ScalePPI(58), 0, row, row);
  edAngle->SetRange(0, 360);
  edAngle->Step = 1;
  edAngle->ShowValue = false;
  edAngle->setToolTip(QStringLiteral("Linear Gradient Angle"));
  pmAngle = new QMenu(edAngle);
  pmAngle->setObjectName(QStringLiteral("pmAngle"));
  for (const TKMenuEntry& e : AngleItems) {
    QAction* a = pmAngle->addAction(QString::fromUtf8(e.Caption));
    a->setObjectName(QLatin1String(e.Name));
    SetTag(a, e.Tag);
    connect(a, &QAction::triggered, this, [this, a] { N01Click(a); });
  }
  edAngle->SetPopupMenu(pmAngle);
  edAngle->OnChange = [this](QObject* s) { Changed(s); };

  panelColor = new TKPanel(this);
  panelColor->setObjectName(QStringLiteral("panelColor"));
  panelColor->FrameSides = 0;
  panelColor->Transparent = true;
  panelColor->setGeometry(ScalePPI(84), 0, ScalePPI(92), row);
  trackGA = new TKTwoThumbTrackBar(panelColor);
  trackGA->setObjectName(QStringLiteral("trackGA"));
  trackGA->setGeometry(ScalePPI(2), ScalePPI(3), panelColor->width() - ScalePPI(4), ScalePPI(15));
  trackGA->MinValue = 0;
  trackGA->MaxValue = 100;
  trackGA->OnChange = [this](QObject* s) { Changed(s); };
  trackGA->OnMouseDown = [this](QObject*, Qt::MouseButton b, const QPoint& p) { trackGAMouseDown(b, p); };
  trackGA->OnStartDragButton = [this](QObject*) { trackGAStartDragButton(); };
  trackGA->OnLastChange = [this](QObject*) { trackGALastChange(); };

  btnColor = new TKPaintButton(this);
  btnColor->setObjectName(QStringLiteral("btnColor"));
  btnColor->setGeometry(ScalePPI(116), 0, ScalePPI(60), row);
  btnColor->OnPaintContent = [this](QPainter* c, const QRect& r, TKPaintButtonState) { btnColorPaintContent(c, r); };

  edColorA = new TKColorButton(this);
  edColorA->setObjectName(QStringLiteral("edColorA"));
  edColorB = new TKColorButton(this);
  edColorB->setObjectName(QStringLiteral("edColorB"));
  for (TKColorButton* b : {edColorA, edColorB}) {
    b->hide();
    b->Gallery()->SetShowAutomatic(false);
    connect(b, &TKColorButton::ChangeColor, this, [this, b] { Changed(b); });
  }
  connect(btnColor, &QToolButton::clicked, this, [this] { edColorA->TrackGalleryMenu(); });

  pmColorA = OpacityMenu(this, "pmColorA", true);
  pmColorB = OpacityMenu(this, "pmColorB", false);
  for (QAction* a : pmColorA->actions()) connect(a, &QAction::triggered, this, [this, a] { Opacity01Click(a); });
  for (QAction* a : pmColorB->actions()) connect(a, &QAction::triggered, this, [this, a] { MenuItem1Click(a); });

  // These calls come last because SetBrushStyle walks pmType's actions and UpdateInterface reads
  // or moves the dial, the panel, the track and the swatch, so all of them must exist by now.
  SetBrushStyle(0);
  UpdateInterface();
}

void TKBrushEditor::Init(QColorDialog* AColorDialog) {
  trackGA->OnPaintTrack = [this](QPainter* G, const QRect& R, const QRect& T2) { TrackGradientPaintTrack(G, R, T2); };
  trackGA->setToolTip(QStringLiteral("Left-Click: Set Color\nRight-Click: Set Opacity"));
  // the stops' galleries drop down under the track
  const QPoint below(panelColor->x(), panelColor->y() + panelColor->height() + ScalePPI(8) - edColorA->height());
  // Both buttons share one spot, with their bottom edge 8 scaled pixels below the panel whatever
  // their height. The point is taken when Init runs; a later move of the panel by UpdateInterface
  // doesn't shift them.
  edColorA->move(below);
  edColorB->move(below);
  edColorA->SetColorDialog(AColorDialog);
  edColorB->SetColorDialog(AColorDialog);
}

int TKBrushEditor::BrushStyle() const { return btnType->Tag; }

// Sets the tick on each action explicitly. Qt toggles a checkable action before it emits
// triggered, so choosing the current style again would otherwise leave it unticked. The layout
// isn't touched; UpdateInterface does that.
void TKBrushEditor::SetBrushStyle(int AStyle) {
  btnType->Tag = AStyle;
  for (QAction* a : pmType->actions()) a->setChecked(TagOf(a) == AStyle);
}

// Ticks the preset equal to ATag and clears the others. An opacity between the presets, such as
// 33, leaves the whole menu unticked.
void TKBrushEditor::CheckOpacityItem(QMenu* AMenu, int ATag) {
  for (QAction* a : AMenu->actions()) a->setChecked(TagOf(a) == ATag);
}

void TKBrushEditor::ShowStyle(const TKStopsBrush& ABrush) {
  SetBrushStyle(int(ABrush.BrushStyle()));
  UpdateInterface();
  // the dial turns the other way round from the stored angle; whole turns keep it in its range
  edAngle->SetValue(edAngle->ValueOfAngle(-double(ABrush.Rotation())));
}

void TKBrushEditor::ShowStops(const TKStopsBrush& ABrush) {
  TKColor a, b;
  ABrush.GetColor(0, a);
  ABrush.GetColor(1, b);
  edColorA->SetColorValue(a.Color);
  SetThumbColors();
  edColorA->Tag = ShownPercent(a.Opacity);
  CheckOpacityItem(pmColorA, edColorA->Tag);
  // thumb 1 is set before thumb 2's field, so its change event (ignored while filling) sees both
  trackGA->Value2 = ShownPercent(b.Position);
  trackGA->SetValue(ShownPercent(a.Position));
  edColorB->SetColorValue(b.Color);
  edColorB->Tag = ShownPercent(b.Opacity);
  CheckOpacityItem(pmColorB, edColorB->Tag);
  trackGA->update();
  btnType->update();
  btnColor->update();
}

// The clamp keeps the cast within the brush styles. The angle is negated again to undo ShowStyle:
// a stored -45 shows as 45 and returns as -45, while a stored 45 shows as 315 and returns as -315,
// the same direction a whole turn away.
void TKBrushEditor::ApplyStyle(TKStopsBrush& ABrush) const {
  ABrush.SetBrushStyle(TKBrushStyle(std::clamp(btnType->Tag, 0, int(brsEraseBackGround))));
  ABrush.SetRotation(float(-edAngle->Value()));
}

void TKBrushEditor::ApplyStops(TKStopsBrush& ABrush) const {
  const float posA = float(trackGA->Value() / 100.0), posB = float(trackGA->Value2 / 100.0);
  const float opA = float(edColorA->Tag / 100.0), opB = float(edColorB->Tag / 100.0);
  // A brush that already has two stops is changed in place. Any other count is replaced through
  // the Begin/End pair, which leaves the two stops of the row.
  if (ABrush.NrColors() == 2) {
    ABrush.SetColor(0, edColorA->ColorValue(), posA, opA);
    ABrush.SetColor(1, edColorB->ColorValue(), posB, opB);
  } else {
    ABrush.BeginAddColors();
    ABrush.AddColor(edColorA->ColorValue(), posA, opA);
    ABrush.AddColor(edColorB->ColorValue(), posB, opB);
    ABrush.EndAddColors();
  }
}

// Gives thumb 1 colour A in its normal, hot and pressed states. Thumb 2 has no such fields set
// here; TrackGradientPaintTrack draws its disc in colour B.
void TKBrushEditor::SetThumbColors() {
  trackGA->ThumbColor = edColorA->ColorValue();
  trackGA->ThumbHotColor = edColorA->ColorValue();
  trackGA->ThumbPressedColor = edColorA->ColorValue();
}

void TKBrushEditor::Refresh(bool ASwatch) {
  btnType->update();
  trackGA->update();
  if (ASwatch) btnColor->update();
}

void TKBrushEditor::UpdateInterface() {
  const int t = btnType->Tag;
  // Only the first three styles are laid out here. For styles 3 and 4 the tooltip, visibility and
  // geometry stay as they were, and OnUpdateInterface is the place to arrange them.
  if (t >= 0 && t <= 2) {
    btnType->setToolTip(QLatin1String(TypeItems[t].Caption));
    edAngle->setVisible(t == 1);
    panelColor->setVisible(t != 0);
    btnColor->setVisible(t == 0);
    if (t != 0) {
      // The track panel takes the room up to the swatch's right edge, and for a radial gradient
      // the hidden dial's room too. In unscaled pixels, linear gives left 58 + 21 + 5 = 84 and
      // width 92, radial gives left 58 and width 118. The track is then 4 narrower than the panel.
      const int left = t == 1 ? edAngle->geometry().right() + 1 + ScalePPI(5) : edAngle->x();
      const int right = btnColor->geometry().right() + 1;
      panelColor->setGeometry(left, panelColor->y(), right - left, panelColor->height());
      trackGA->resize(panelColor->width() - ScalePPI(4), trackGA->height());
    }
  }
  if (OnUpdateInterface) OnUpdateInterface();
}

void TKBrushEditor::Changed(QObject* ASender) {
  // Setting values while the row is being filled can raise change events; passing them on would
  // let the frame apply a half-filled row to its brush.
  if (Tag == 1) return;
  if (OnChange) OnChange(ASender);
}

void TKBrushEditor::Solid1Click(QObject* ASender) {
  auto* item = qobject_cast<QAction*>(ASender);
  if (!item) return;
  // The style and the layout are updated before the frame is told, so its handler already reads
  // the new style through BrushStyle or ApplyStyle.
  SetBrushStyle(TagOf(item));
  UpdateInterface();
  Changed(ASender);
}

void TKBrushEditor::N01Click(QObject* ASender) {
  // Unlike the other menu handlers this one doesn't call Changed; the dial's OnChange is the route
  // by which a preset angle is reported.
  if (auto* item = qobject_cast<QAction*>(ASender)) edAngle->SetValue(TagOf(item));
}

void TKBrushEditor::Opacity01Click(QObject* ASender) {
  auto* item = qobject_cast<QAction*>(ASender);
  if (!item) return;
  CheckOpacityItem(pmColorA, TagOf(item));
  edColorA->Tag = TagOf(item);
  Changed(ASender);
}

void TKBrushEditor::MenuItem1Click(QObject* ASender) {
  auto* item = qobject_cast<QAction*>(ASender);
  if (!item) return;
  CheckOpacityItem(pmColorB, TagOf(item));
  edColorB->Tag = TagOf(item);
  Changed(ASender);
}

void TKBrushEditor::trackGAMouseDown(Qt::MouseButton AButton, const QPoint& APos) {
  if (AButton != Qt::RightButton) return;
  // Chooses the menu by the thumb under the pointer. Thumb 1 is tested first, so it wins where the
  // two overlap, and a press on the bare track clears the menu left from an earlier press.
  if (trackGA->ThumbR().contains(APos))
    trackGA->PopupMenu = pmColorA;
  else if (trackGA->Thumb2R().contains(APos))
    trackGA->PopupMenu = pmColorB;
  else
    trackGA->PopupMenu = nullptr;
}

// Remembers the active thumb's value for trackGALastChange, which compares it on release.
void TKBrushEditor::trackGAStartDragButton() {
  if (trackGA->ActiveThumb == 1)
    FStartDragValueA = trackGA->Value();
  else
    FStartDragValueB = trackGA->Value2;
}

void TKBrushEditor::trackGALastChange() {
  // a press let go where it began: the thumb was clicked, not dragged
  if (trackGA->ActiveThumb == 1) {
    // Only the values are compared: pressing at 25 and letting go at 25 opens the gallery, even if
    // the thumb was moved away and back in between, while letting go at 26 doesn't.
    if (trackGA->Value() == FStartDragValueA) edColorA->TrackGalleryMenu();
  } else if (trackGA->Value2 == FStartDragValueB) {
    edColorB->TrackGalleryMenu();
  }
}

void TKBrushEditor::TrackGradientPaintTrack(QPainter* G, const QRect& ARect, const QRect& AThumb2R) {
  if (!G) return;
  const QColor a = OpaqueColor(edColorA->ColorValue()), b = OpaqueColor(edColorB->ColorValue());
  G->save();
  G->setRenderHint(QPainter::Antialiasing);
  if (btnType->Tag != 0) {
    QLinearGradient g(QPointF(0, 0), QPointF(ARect.right() + 1, ARect.top()));
    // The blend always spans the whole track from colour A to colour B; the stop positions show
    // only in where the thumbs stand.
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    G->fillRect(ARect, g);
    G->setPen(QPen(QColor(255, 255, 255, 200), 1));
    G->setBrush(b);
    const int side = AThumb2R.height();
    // The disc is a square of the thumb's height, set at its left edge. Pulling it in by half a
    // pixel keeps the one-pixel outline inside that square.
    G->drawEllipse(QRectF(AThumb2R.left(), AThumb2R.top(), side, side).adjusted(0.5, 0.5, -0.5, -0.5));
  } else {
    G->fillRect(ARect, a);
  }
  G->restore();
}

void TKBrushEditor::btnTypePaintContent(QPainter* ACanvas, const QRect& ARect) {
  if (ACanvas) PaintBrushTypeGlyph(*ACanvas, btnType->Tag, ARect);
}

// Fills with colour A at full strength, so the swatch doesn't show the opacity held in edColorA's
// Tag.
void TKBrushEditor::btnColorPaintContent(QPainter* ACanvas, const QRect& ARect) {
  if (!ACanvas) return;
  ACanvas->setRenderHint(QPainter::Antialiasing);
  ACanvas->fillRect(QRectF(ARect.left(), ARect.top(), ARect.width() - 1, ARect.height() - 1),
                    OpaqueColor(edColorA->ColorValue()));
}

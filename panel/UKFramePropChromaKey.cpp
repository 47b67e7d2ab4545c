/*
 * Edits a chroma key's colour, tolerance and invert flag. The colour can come from the swatch's
 * own controls or from the screen picker; both routes leave it in the swatch and then call
 * panelChromaKeyChange, which calls WriteProperties. StoreWidgets reads the colour back from the
 * swatch's colour button, so the swatch is the one place where the current colour is kept.
 */
#include "panel/UKFramePropChromaKey.h"

#include <QPainter>

#include "editor/UEditor.h"
#include "editor/UKColorPicker.h"
#include "panel/UKColorSwatch.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropChromaKey.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKIconSet.h"
#include "uikit/UKIcons.h"
#include "uikit/UKPaintButton.h"

namespace {

// Makes a glyph from a named icon outline, once per index: when a second frame is built, the index
// is taken and the call returns. The drawing function holds the name as its own QString, as it can
// run long after this call.
void RegisterIconGlyph(int AIndex, const char* AIcon) {
  if (HasGlyph(AIndex)) return;
  const QString icon = QLatin1String(AIcon);
  RegisterGlyph(AIndex, [icon](QPainter& P, const QRectF& ARect, const QColor& AColor) {
    // The largest centred square is used, so the icon is never stretched. In a rectangle of 27 by
    // 21 the side is 21 and drawing starts 3 from the left edge.
    const qreal side = std::min(ARect.width(), ARect.height());
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    // The move must come before the scale. In the opposite order the offset would itself be
    // multiplied by side.
    P.translate(ARect.center().x() - side / 2, ARect.center().y() - side / 2);
    P.scale(side, side);
    P.setPen(Qt::NoPen);
    P.setBrush(AColor);
    P.drawPath(IconOutline(icon));
    P.restore();
  });
}

}  // namespace

TFramePropChromaKey::TFramePropChromaKey(QWidget* AParent) : TFrameProp(AParent) {
  // Both glyphs are registered before the buttons that refer to them by index are made.
  RegisterIconGlyph(giColorPicker, "eyedropper");
  RegisterIconGlyph(giInvertColors, "invert-colors");
  setObjectName(QStringLiteral("FramePropChromaKey"));
  resize(Scaled(300), Scaled(85));
  panelChromaKey = MakeFramePanel(this, "panelChromaKey", "Chroma-Key", true, 25, 85);
  TKPanel* c = MakeFrameContainer(panelChromaKey, Scaled(58));
  const int left = Scaled(90), rowH = Scaled(21);

  lbColor = MakeFrameLabel(c, "lbColor", "Color");
  lbColor->setGeometry(Scaled(30), Scaled(4), Scaled(60), rowH);
  FSwatch = new TKColorSwatch(c, "btnColor", "edColor");
  FSwatch->SetGeometry(QRect(left, Scaled(4), Scaled(60), rowH));
  // The starting colour is set before OnChange is assigned, so it cannot reach
  // panelChromaKeyChange.
  FSwatch->SetColor(0);
  FSwatch->OnChange = [this](QObject*) { panelChromaKeyChange(); };
  btnColor = FSwatch->Button();
  edColor = FSwatch->ColorButton();
  btnPicker = MakeToggleGlyph(c, "btnPicker", "Color Picker", giColorPicker);
  btnPicker->setGeometry(left + Scaled(64), Scaled(4), Scaled(27), rowH);
  connect(btnPicker, &QToolButton::clicked, this, [this] { btnPickerClick(); });
  btnInvert = MakeToggleGlyph(c, "btnInvert", "Invert", giInvertColors);
  btnInvert->setText(QStringLiteral("Invert"));
  btnInvert->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnInvert->setGeometry(left + Scaled(96), Scaled(4), Scaled(80), rowH);
  connect(btnInvert, &QToolButton::clicked, this, [this] { panelChromaKeyChange(); });

  edTolerance =
      MakeFrameEdit(c, "edTolerance", "Tolerance", 0, 100, QStringLiteral("%"), 10, 2, {0, 5, 10, 25, 50, 75, 100});
  StackFrameEdits(Scaled(29), width(), {edTolerance}, [this] { panelChromaKeyChange(); });

  SetPanel(panelChromaKey, c, Scaled(2));
}

void TFramePropChromaKey::Init() {
  panelChromaKey->SetExpanded(false);
  panelChromaKey->Resize();
  // The swatch takes the editor's colour dialog; without an editor it is given null.
  FSwatch->Init(Editor ? Editor->AppColorDialog : nullptr);
}

TKPropChromaKey* TFramePropChromaKey::ChromaKey() const { return dynamic_cast<TKPropChromaKey*>(FProperty); }

void TFramePropChromaKey::FillWidgets() {
  const TKPropChromaKey* p = ChromaKey();
  if (!p) return;
  edColor->SetColorValue(p->Color());
  edTolerance->SetValue(p->Tolerance());
  btnInvert->setChecked(p->Invert());
}

void TFramePropChromaKey::StoreWidgets() {
  TKPropChromaKey* p = ChromaKey();
  if (!p) return;
  p->SetColor(edColor->ColorValue());
  p->SetTolerance(float(edTolerance->Value()));
  p->SetInvert(btnInvert->isChecked());
}

void TFramePropChromaKey::RepaintOwnerDrawn() { FSwatch->Repaint(); }

void TFramePropChromaKey::btnPickerClick() {
  // The button is checkable, so a click that releases it also arrives here and must not start a
  // pick.
  if (!btnPicker->isChecked()) return;
  if (KColorPicker) {
    KColorPicker->TakeShot();
    // -1 is the cancel; 0 is black, a colour like any other
    const int picked = KColorPicker->Pick();
    if (picked >= 0) {
      // The swatch has to hold the new colour before the change is reported, because StoreWidgets
      // takes the colour from edColor, which is the swatch's own button.
      FSwatch->SetColor(TColor(picked));
      panelChromaKeyChange();
    }
  }
  btnPicker->setChecked(false);
}

/*
 * Turns a shape name and a roundness into an outline for painting, text layout and length
 * measuring, and draws thumbnails of the catalogue. EaseTo builds no geometry: it stores a marker
 * name with the start name, end name and progress in the destination, and GetGeometry later reads
 * these to show the start shape or a morph from a rectangle. A name the catalogue lacks is drawn
 * as a plain rectangle.
 */
#include "properties/UKPropShape.h"

#include <algorithm>

#include "foundation/UKAligned.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKStyle.h"
#include "properties/UKShapeBuilders.h"

namespace {
const QString AnimationName = QStringLiteral("Animation");
}

TKPropShape::TKPropShape() {
  FPropertyType = ptShape;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = false;
}

void TKPropShape::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropShape*>(ATo);
  auto* destination = dynamic_cast<TKPropShape*>(ADestination);
  if (!to || !destination) return;
  // Read everything first: the destination may be this property or ATo.
  const QString from = FShapeName, target = to->FShapeName;
  // Going from 0.2 to 0.6 at APos 0.25 gives 0.3.
  const float roundness = float(double(FRoundness) + double(APos) * (double(to->FRoundness) - double(FRoundness)));
  destination->FShapeName = AnimationName;
  destination->FRoundness = roundness;
  destination->AShapeName = from;
  destination->BShapeName = target;
  destination->APos = APos;
}

TXmlNode TKPropShape::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("ShapeName"), FShapeName);
  node.SetAttribute(QStringLiteral("Roundness"), FRoundness);
  return node;
}

void TKPropShape::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("ShapeName"), FShapeName);
  AXMLNode.ReadAttribute(QStringLiteral("Roundness"), FRoundness);
}

void TKPropShape::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropShape*>(&ASource);
  if (!source) return;
  FShapeName = source->FShapeName;
  FRoundness = source->FRoundness;
  // The ease state goes along, so a copy made in mid-ease draws the same outline.
  AShapeName = source->AShapeName;
  BShapeName = source->BShapeName;
  APos = source->APos;
}

ID2D1Geometry TKPropShape::MorphGeometry(const TD2D_RECT_F& ARect) {
  if (BShapeName == QLatin1String("Rectangle")) return BuildShapeGeometry(srRectangle, ARect, FRoundness, -1);
  // The rectangle shrinks to 60 % of the size while the target shape appears around it.
  const double f = double(APos) / 5;
  // Each side moves in by APos / 5 of the size: a width of 100 loses 10 on both sides at APos 0.5,
  // leaving 80, and 20 at APos 1, leaving 60.
  const double w = double(ARect.right) - ARect.left, h = double(ARect.bottom) - ARect.top;
  const TD2D_RECT_F inner = RectF(float(ARect.left + w * f), float(ARect.top + h * f), float(ARect.right - w * f),
                                  float(ARect.bottom - h * f));
  // The corners round off as the ease advances. This raises the member itself, so the target shape
  // below uses it too, and it holds until the roundness is next set.
  FRoundness = std::max(APos, FRoundness);
  const ID2D1Geometry rectangle = BuildShapeGeometry(srRectangle, inner, FRoundness, -1);
  const TKShapeRow target = ShapeRowOf(BShapeName);
  // No target outline for a name outside the catalogue: the shrinking rectangle alone.
  if (target == srNone) return rectangle;
  return CombineShapes(BuildShapeGeometry(target, ARect, FRoundness, -1), rectangle, D2D1_COMBINE_MODE_UNION);
}

// ANrSegment -1 asks for the whole outline, 0 and up for one stroked part; an ease ignores it and
// shows the whole.
ID2D1Geometry TKPropShape::GetGeometry(const TD2D_RECT_F& ARect, int ANrSegment) {
  ID2D1Geometry geometry;
  if (FShapeName == AnimationName) {
    // An ease shows its start shape whole; only a start at "Rectangle" morphs.
    const TKShapeRow start = ShapeRowOf(AShapeName);
    if (start == srRectangle)
      geometry = MorphGeometry(ARect);
    else if (start != srNone)
      geometry = BuildShapeGeometry(start, ARect, FRoundness, -1);
  } else {
    const TKShapeRow row = ShapeRowOf(FShapeName);
    if (row != srNone) geometry = BuildShapeGeometry(row, ARect, FRoundness, ANrSegment);
  }
  // Catches unknown names and builders that returned nothing, so the caller still gets an outline
  // to draw.
  if (!geometry) geometry = BuildShapeGeometry(srRectangle, ARect, FRoundness, -1);
  return geometry;
}

TD2D_RECT_F TKPropShape::GetTextRectangle(const TD2D_RECT_F& ARect) const {
  // During an ease the text box follows the start shape, whose name stands in AShapeName.
  const QString& name = FShapeName == AnimationName ? AShapeName : FShapeName;
  return ShapeTextRectangle(ShapeRowOf(name), ARect, FRoundness);
}

int TKPropShape::GetNrSegments() const { return ShapeSegmentCount(ShapeRowOf(FShapeName), FRoundness); }

float TKPropShape::GetMaxSegmentLength(const TD2D_RECT_F& ARect) {
  const int count = GetNrSegments();
  // Starting at 1 keeps the result at 1 or more, even for a shape without segments; GetTotalLength
  // starts at 0 and can return 0.
  float longest = 1;
  for (int i = 0; i < count; ++i)
    if (const ID2D1Geometry g = GetGeometry(ARect, i)) longest = std::max(longest, g->ComputeLength(nullptr, 0));
  return longest;
}

float TKPropShape::GetTotalLength(const TD2D_RECT_F& ARect) {
  const int count = GetNrSegments();
  float total = 0;
  for (int i = 0; i < count; ++i)
    if (const ID2D1Geometry g = GetGeometry(ARect, i)) total += g->ComputeLength(nullptr, 0);
  return total;
}

// ---- thumbnails ----

void BuildShapeImageList(QList<QImage>& AImageList, int AWidth, int AHeight, bool AFilled, TColor ABackColor) {
  if (!D2DContext || !D2DFactory || AWidth <= 0 || AHeight <= 0) return;
  TD2DDeviceContext& context = *D2DContext;

  float dpiX = 96, dpiY = 96;
  D2DFactory->GetDesktopDpi(&dpiX, &dpiY);
  D2D1_BITMAP_PROPERTIES1 props;
  props.alphaMode = D2D1_ALPHA_MODE_IGNORE;
  props.dpiX = dpiX;
  props.dpiY = dpiY;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const D2D1_SIZE_U size{uint32_t(AWidth), uint32_t(AHeight)};
  const ID2D1Bitmap target = context.CreateBitmap(size, nullptr, 0, props);
  // Direct2D does not let the CPU map a render target, so each picture is drawn on one bitmap and
  // copied to a second that is only read.
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
  const ID2D1Bitmap readable = context.CreateBitmap(size, nullptr, 0, props);
  if (!target || !readable || target->Image().isNull() || readable->Image().isNull()) return;

  TKPropShape shape;
  // The outline is 2 wide and reaches 1 beyond its path: in a 32-pixel picture the path runs from
  // 1 to 31 and the stroke fills 0 to 32.
  const TD2D_RECT_F rect = RectF(1, 1, float(AWidth - 1), float(AHeight - 1));

  // The context is shared with other drawing, so target, transform and DPI are saved here and put
  // back after the loop.
  const ID2D1Image oldTarget = context.GetTarget();
  const D2D1_MATRIX_3X2_F oldTransform = context.GetTransform();
  float oldDpiX = 96, oldDpiY = 96;
  context.GetDpi(&oldDpiX, &oldDpiY);
  context.SetTarget(target);
  // The pictures are drawn pixel for pixel, whatever the desktop's scale.
  context.SetDpi(96, 96);
  context.SetTransform(D2D1_MATRIX_3X2_F::Identity());
  const ID2D1Brush fill = context.CreateSolidColorBrush(ColorF(1, 1, 1, 0.5f));
  const ID2D1Brush outline = context.CreateSolidColorBrush(ColorF(1, 1, 1, 0.7f));
  const QColor back = TColorToQColor(StyleColor(ABackColor));

  for (const TKShapeInfo& info : ShapeCatalogue) {
    context.BeginDraw();
    // The pictures are opaque: the background colour shows whole.
    context.Clear(ColorF(float(back.redF()), float(back.greenF()), float(back.blueF()), 1));
    shape.SetShapeName(info.Name);
    shape.SetRoundness(info.DefaultRoundness);
    const ID2D1Geometry g = shape.GetGeometry(rect, -1);
    const bool lineOnly = info.Name == QLatin1String("Line") || info.Name == QLatin1String("Arrow");
    if (AFilled && !lineOnly) context.FillGeometry(g, fill);
    context.DrawGeometry(g, outline, 2);
    context.EndDraw();

    // The copy must follow EndDraw, when the drawing is complete.
    readable->CopyFromBitmap(nullptr, target.get(), nullptr);
    D2D1_MAPPED_RECT mapped;
    QImage picture(AWidth, AHeight, QImage::Format_RGB32);
    if (SUCCEEDED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) {
      // Rows are copied separately since the pitch of the mapped bitmap may differ from the
      // image's bytes per line; RGB32 takes 4 bytes a pixel.
      CopyImageRows(picture.bits(), picture.bytesPerLine(), mapped.bits, mapped.pitch, size_t(AWidth) * 4,
                    size_t(AHeight));
      readable->Unmap();
    }
    // Appended even if mapping failed, so the pictures stay in catalogue order with none skipped.
    AImageList.append(picture);
  }

  context.SetTarget(oldTarget);
  context.SetDpi(oldDpiX, oldDpiY);
  context.SetTransform(oldTransform);
}

/*
 * Turns position, size, scale and three angles into boxes, matrices and corner points, and feeds
 * two effects that render the turn and the opacity. GetRotationsMatrix is the common root: the
 * outline for hit testing and the matrix for drawing combine it with the same Position shift and
 * perspective, so a click matches the picture; change both or neither. Matrices work on row
 * vectors, so the leftmost factor of a product acts first. Easing, XML and copying handle the same
 * fields and must be kept in step.
 */
#include "properties/UKPropPlacement.h"

#include <cmath>

#include "foundation/UKCEOpacity.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKMath.h"
#include "platform/d2d/D2DEffect.h"

namespace {
// A text child that exists and holds a value.
template <class T>
void ReadText(const TXmlNode& AParent, const QString& AName, T& AValue) {
  // A missing or empty child leaves AValue as it was, so the default or current value survives.
  const TXmlNode child = AParent.ChildNode(AName);
  if (child.IsNull()) return;
  const QString text = child.Text();
  if (text.isEmpty()) return;
  if constexpr (std::is_same_v<T, bool>)
    AValue = XmlStrToBool(text, child.DecimalSeparator());
  else
    AValue = child.TextToSingle(text);
}

void WriteSize(TXmlNode AParent, const QString& AName, D2D1_SIZE_F ASize) {
  TXmlNode node = AParent.AddChild(AName);
  node.SetAttribute(QStringLiteral("Width"), ASize.width);
  node.SetAttribute(QStringLiteral("Height"), ASize.height);
}

void ReadSize(const TXmlNode& AParent, const QString& AName, D2D1_SIZE_F& ASize) {
  const TXmlNode node = AParent.ChildNode(AName);
  if (node.IsNull()) return;
  node.ReadAttribute(QStringLiteral("Width"), ASize.width);
  node.ReadAttribute(QStringLiteral("Height"), ASize.height);
}
}  // namespace

TKPropPlacement::TKPropPlacement() : opacityeffect(CLSID_CEOpacity), m_3drotations(CLSID_D2D13DTransform) {
  FPropertyType = ptPlacement;
  FUseCheckBox = false;
  FChecked = true;
  FExpanded = true;
}

TKPropPlacement::~TKPropPlacement() = default;

void TKPropPlacement::SetScaledSize(D2D1_SIZE_F Value) {
  // Scale 0 would divide by zero, so the size stays. At Scale 0.5 a wanted width of 120 stores
  // 240, which GetScaledSize turns back into 120.
  if (FScale == 0) return;
  FSize = {Value.width / FScale, Value.height / FScale};
}

TD2D_RECT_F TKPropPlacement::GetBoundsRect() const {
  const D2D1_SIZE_F s = GetScaledSize();
  return {-s.width / 2, -s.height / 2, s.width / 2, s.height / 2};
}

TD2D_RECT_F TKPropPlacement::GetZeroBoundsRect() const {
  const D2D1_SIZE_F s = GetScaledSize();
  return {0, 0, s.width, s.height};
}

TD2D_MATRIX_3X2_F TKPropPlacement::GetTransformMatrix() const {
  return D2D1_MATRIX_3X2_F::Translation(FPosition.x, FPosition.y);
}

TD2D_MATRIX_3X2_F TKPropPlacement::GetTransformMatrixWithRZ() const {
  // Turning must come before moving; the other way round the object would circle the scene origin
  // instead of spinning about its own centre.
  return D2D1_MATRIX_3X2_F::Rotation(FRotationZ) * D2D1_MATRIX_3X2_F::Translation(FPosition.x, FPosition.y);
}

D2D1_MATRIX_4X4_F TKPropPlacement::GetRotationsMatrix() {
  FIntrinsicRotations = false;
  return D2D1_MATRIX_4X4_F::RotationX(FRotationX) * D2D1_MATRIX_4X4_F::RotationY(FRotationY) *
         D2D1_MATRIX_4X4_F::RotationZ(FRotationZ);
}

TKTransformedPoints TKPropPlacement::GetTransformedPoints(float DeltaBorder) {
  const float w = FSize.width * FScale;
  const float h = FSize.height * FScale;
  const float d = DeltaBorder;
  TKTransformedPoints points = {D2D1_POINT_2F{0, 0},
                                {-w / 2 - d, -h / 2 - d},
                                {w / 2 + d, -h / 2 - d},
                                {w / 2 + d, h / 2 + d},
                                {-w / 2 - d, h / 2 + d}};
  // Without a turn the flat corners are already final; the perspective would not alter them.
  if (!HasRotations()) return points;
  // Position goes into the matrix because the viewpoint is fixed before the canvas centre: the
  // same turn looks different at another place. It is subtracted again below, so the points come
  // out relative to Position.
  const D2D1_MATRIX_4X4_F q = GetRotationsMatrix() * D2D1_MATRIX_4X4_F::Translation(FPosition.x, FPosition.y, 0) *
                              D2D1_MATRIX_4X4_F::PerspectiveProjection(PlacementPerspectiveDepth);
  for (D2D1_POINT_2F& p : points) {
    const float x = p.x, y = p.y;
    // The flat outline has z = 0, so only x and y are multiplied. v grows with distance from the
    // viewer: a corner turned 100 pixels away gets 1 + 100 / 1000 = 1.1 and shrinks to about 91 %.
    // In the viewer's plane v is 0 and the point is not finite, which TestHitOnScene rejects.
    const float v = x * q.m[0][3] + y * q.m[1][3] + 1;
    p = {(x * q.m[0][0] + y * q.m[1][0] + q.m[3][0]) / v - FPosition.x,
         (x * q.m[0][1] + y * q.m[1][1] + q.m[3][1]) / v - FPosition.y};
  }
  return points;
}

TKHitScene TKPropPlacement::TestHitOnScene(int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix, float DeltaBorder) {
  // The outline is relative to Position, so that shift is put back first. Without AMatrix, X and Y
  // are taken as scene coordinates.
  D2D1_MATRIX_3X2_F m = D2D1_MATRIX_3X2_F::Translation(FPosition.x, FPosition.y);
  if (AMatrix) m = m * *AMatrix;
  const TKTransformedPoints outline = GetTransformedPoints(DeltaBorder);
  std::array<D2D1_POINT_2F, 5> corners;
  for (int i = 0; i < 4; ++i) corners[size_t(i)] = m.TransformPoint(outline[size_t(i) + 1]);
  // Repeating the first corner closes the outline, so edge i runs from corner i to i + 1.
  corners[4] = corners[0];
  // An outline without area (scale 0) or with a corner in the viewer's plane encloses nothing; the
  // sign test alone would find every point of the scene inside it.
  float area = 0;
  // Adds up twice the signed area by the shoelace formula; only zero and finiteness matter here.
  for (int i = 0; i < 4; ++i) {
    const D2D1_POINT_2F a = corners[size_t(i)], b = corners[size_t(i) + 1];
    area += a.x * b.y - a.y * b.x;
  }
  if (area == 0 || !std::isfinite(area)) return hsNone;
  const float x = float(X), y = float(Y);
  // A mirrored outline, such as an object seen from behind, runs the other way round, so its inner
  // points give four negatives instead of none.
  int negative = 0;
  for (int i = 0; i < 4; ++i) {
    const D2D1_POINT_2F a = corners[size_t(i)], b = corners[size_t(i) + 1];
    // The sign tells the side of the edge. With a = (-50, -50) and b = (50, -50) the origin gives
    // 5000, inside, while (0, -60) gives -1000, outside.
    const float v = x * (a.y - b.y) - y * (a.x - b.x) + a.x * b.y - a.y * b.x;
    if (v < 0) ++negative;
  }
  // Inside a convex outline the point lies on the same side of every edge; on an edge counts as
  // the inner side of an unmirrored outline.
  return negative == 0 || negative == 4 ? hsObject : hsNone;
}

// Position only decides how the perspective falls and is taken out again at the end, so an
// unturned image would map onto itself.
D2D1_MATRIX_4X4_F TKPropPlacement::GetDrawRotationsMatrix(int AWidth, int AHeight) {
  const float w = float(AWidth), h = float(AHeight);
  const float px = FPosition.x, py = FPosition.y;
  // Centred on the origin, turned, moved to the scene position, seen from the viewpoint in front of
  // the canvas centre, then back into image coordinates.
  return D2D1_MATRIX_4X4_F::Translation(-w / 2, -h / 2, 0) * GetRotationsMatrix() *
         D2D1_MATRIX_4X4_F::Translation(px, py, 0) *
         D2D1_MATRIX_4X4_F::PerspectiveProjection(PlacementPerspectiveDepth) *
         D2D1_MATRIX_4X4_F::Translation(w / 2, h / 2, 0) * D2D1_MATRIX_4X4_F::Translation(-px, -py, 0);
}

ID2D1Image TKPropPlacement::DrawRotations(const ID2D1Image& AInput, int AWidth, int AHeight) {
  if (!HasRotations() || !m_3drotations) return AInput;
  m_3drotations->SetValue(D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX, GetDrawRotationsMatrix(AWidth, AHeight));
  m_3drotations->SetValue(D2D1_3DTRANSFORM_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
  m_3drotations->SetInput(0, AInput);
  return m_3drotations->GetOutput();
}

ID2D1Image TKPropPlacement::DrawOpacity(const ID2D1Image& AInput, float trOpacity) {
  if (!opacityeffect) return AInput;
  // The property is looked up by name because this is a custom effect, not a built-in one. The
  // factors multiply: 0.5 and 0.5 draw at 0.25.
  opacityeffect->SetValue(opacityeffect->GetPropertyIndex(QStringLiteral("Opacity")), FOpacity * trOpacity);
  opacityeffect->SetInput(0, AInput);
  return opacityeffect->GetOutput();
}

void TKPropPlacement::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropPlacement*>(ATo);
  auto* dest = dynamic_cast<TKPropPlacement*>(ADestination);
  if (!to || !dest) return;
  // This object is the start keyframe, ATo the end. Each field is read before it is written, so
  // ADestination may be either of them.
  dest->FPosition = {Lerp(APos, FPosition.x, to->FPosition.x), Lerp(APos, FPosition.y, to->FPosition.y)};
  dest->FSize = {Lerp(APos, FSize.width, to->FSize.width), Lerp(APos, FSize.height, to->FSize.height)};
  dest->FRotationX = Lerp(APos, FRotationX, to->FRotationX);
  dest->FRotationY = Lerp(APos, FRotationY, to->FRotationY);
  dest->FRotationZ = Lerp(APos, FRotationZ, to->FRotationZ);
  dest->FOpacity = Lerp(APos, FOpacity, to->FOpacity);
  dest->FScale = Lerp(APos, FScale, to->FScale);
  // The switches and the original size do not blend; the start keyframe's values hold for the
  // whole ease.
  dest->FIntrinsicRotations = FIntrinsicRotations;
  dest->FAspectRatio = FAspectRatio;
  dest->FOriginalSize = FOriginalSize;
  // Between keyframes the object cannot be dragged.
  dest->FLocked = true;
}

TXmlNode TKPropPlacement::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  TXmlNode position = node.AddChild(QStringLiteral("Position"));
  position.SetAttribute(QStringLiteral("X"), FPosition.x);
  position.SetAttribute(QStringLiteral("Y"), FPosition.y);
  WriteSize(node, QStringLiteral("Size"), FSize);
  node.AddChild(QStringLiteral("RotationX")).SetText(FRotationX);
  node.AddChild(QStringLiteral("RotationY")).SetText(FRotationY);
  node.AddChild(QStringLiteral("RotationZ")).SetText(FRotationZ);
  node.AddChild(QStringLiteral("IntrinsicRotations")).SetText(FIntrinsicRotations);
  node.AddChild(QStringLiteral("Opacity")).SetText(FOpacity);
  node.AddChild(QStringLiteral("Scale")).SetText(FScale);
  node.AddChild(QStringLiteral("AspectRatio")).SetText(FAspectRatio);
  WriteSize(node, QStringLiteral("OriginalSize"), FOriginalSize);
  node.AddChild(QStringLiteral("Locked")).SetText(FLocked);
  return node;
}

void TKPropPlacement::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  const TXmlNode position = AXMLNode.ChildNode(QStringLiteral("Position"));
  if (!position.IsNull()) {
    position.ReadAttribute(QStringLiteral("X"), FPosition.x);
    position.ReadAttribute(QStringLiteral("Y"), FPosition.y);
  }
  ReadSize(AXMLNode, QStringLiteral("Size"), FSize);
  ReadSize(AXMLNode, QStringLiteral("OriginalSize"), FOriginalSize);
  ReadText(AXMLNode, QStringLiteral("RotationX"), FRotationX);
  ReadText(AXMLNode, QStringLiteral("RotationY"), FRotationY);
  // Must be read before RotationZ: when a document has both names, the later read wins.
  ReadText(AXMLNode, QStringLiteral("Rotation"), FRotationZ);  // the older name
  ReadText(AXMLNode, QStringLiteral("RotationZ"), FRotationZ);
  ReadText(AXMLNode, QStringLiteral("IntrinsicRotations"), FIntrinsicRotations);
  ReadText(AXMLNode, QStringLiteral("Opacity"), FOpacity);
  ReadText(AXMLNode, QStringLiteral("Scale"), FScale);
  ReadText(AXMLNode, QStringLiteral("AspectRatio"), FAspectRatio);
  ReadText(AXMLNode, QStringLiteral("Locked"), FLocked);
}

void TKPropPlacement::CopyValuesFrom(const TKPropBase& ASource) {
  // A source of another type changes nothing. Base state such as FChecked is not copied, nor are
  // the effects, which stay with their own object.
  const auto* source = dynamic_cast<const TKPropPlacement*>(&ASource);
  if (!source) return;
  FPosition = source->FPosition;
  FSize = source->FSize;
  FRotationX = source->FRotationX;
  FRotationY = source->FRotationY;
  FRotationZ = source->FRotationZ;
  FIntrinsicRotations = source->FIntrinsicRotations;
  FOpacity = source->FOpacity;
  FScale = source->FScale;
  FAspectRatio = source->FAspectRatio;
  FOriginalSize = source->FOriginalSize;
  FLocked = source->FLocked;
}

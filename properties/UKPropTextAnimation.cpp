/*
 * Works out how one letter or line of animated text looks at one moment, and saves, loads and
 * copies the settings behind it. ComputeParams turns the position into a progress e, where 1 means
 * fully in place, and the stored name decides whether the letter is moved whole, uncovered, or
 * slid within its own box. Moving kinds answer through transform and opacity, the other two
 * through a newly clipped geometry and the outline mode. Outgoing kinds use the same formulas with
 * e running down and the direction mirrored. An unknown name leaves the letter as it is.
 */
#include "properties/UKPropTextAnimation.h"

#include <cmath>

#include "foundation/UKEasing.h"

// ComputeParams and IsTranstionIn compare these texts literally and the XML stores the chosen one,
// so a renamed entry must be changed there too, and names already saved would no longer match.
const std::array<QString, 8> TextAnimationPresets = {
    QStringLiteral("Custom In"),  QStringLiteral("Reveal"),    QStringLiteral("Slide In"),
    QStringLiteral("Custom Out"), QStringLiteral("Wipe"),      QStringLiteral("Slide Out"),
    QStringLiteral("Line Custom In"), QStringLiteral("Line Custom Out")};

namespace {

// An out-animation runs the other way: left and right swap, and down and up.
int32_t Mirrored(int32_t ADirection) {
  switch (ADirection) {
    case 1: return 4;
    case 4: return 1;
    case 2: return 3;
    case 3: return 2;
    // 0 has no opposite, and neither have the centre directions 5 and 6.
    default: return ADirection;
  }
}

// AGeometry (transformed by AInputTransform when given) intersected with AClip, in a new path.
ID2D1Geometry Intersected(const TD2DGeometry& AClip, const ID2D1Geometry& AGeometry,
                          const D2D1_MATRIX_3X2_F* AInputTransform) {
  auto result = std::make_shared<TD2DPathGeometry>();
  auto sink = result->Open();
  // AInputTransform moves AGeometry only. AClip stays put, which is what lets a moving letter be
  // cut by a fixed box. The 1.0f is the flattening tolerance.
  AClip.CombineWithGeometry(AGeometry.get(), D2D1_COMBINE_MODE_INTERSECT, AInputTransform, 1.0f, sink.get());
  // The path can be used as a geometry only once its sink is closed.
  sink->Close();
  return result;
}

}  // namespace

TKPropTextAnimation::TKPropTextAnimation() { FPropertyType = ptTextAnimation; }

bool TKPropTextAnimation::IsTranstionIn() const {
  // Tests for the outgoing names, so an unknown name counts as incoming.
  return FName != QLatin1String("Custom Out") && FName != QLatin1String("Wipe") &&
         FName != QLatin1String("Slide Out") && FName != QLatin1String("Line Custom Out");
}

void TKPropTextAnimation::ComputeParams(const ID2D1PathGeometry1& ALetter, float APos, float APosX, float APosY,
                                        float AWidth, float AHeight, float AProjW, float AProjH,
                                        D2D1_MATRIX_3X2_F& TrTransform, float& TrOpacity, int32_t& TrOutlineMode,
                                        ID2D1Geometry& TrGeometry) {
  // The results start as an unchanged letter, so every early return below leaves them complete.
  TrTransform = D2D1_MATRIX_3X2_F::Identity();
  TrOpacity = 1;
  TrOutlineMode = 0;
  TrGeometry = ALetter;
  const bool in = IsTranstionIn();
  float e = float(ApplyEasing(APos, FEase, 0, 1));
  // An outgoing letter starts in place: an eased 0.25 becomes 0.75.
  if (!in) e = 1 - e;

  if (FName == QLatin1String("Custom In") || FName == QLatin1String("Custom Out") ||
      FName == QLatin1String("Line Custom In") || FName == QLatin1String("Line Custom Out")) {
    const D2D1_POINT_2F at{APosX, APosY};
    // Runs from FScale at e = 0 to 1 at e = 1. With FScale 3 and e 0.25 it is 0.75 * 2 + 1 = 2.5.
    const float s = (1 - e) * (FScale - 1) + 1;
    const float angle = FSpin ? (1 - e) * -360.f : 0.f;
    float dx = 0, dy = 0;
    // dx and dy are the whole way to the far position; the factor 1 - e in the translation shrinks
    // them to 0 as the letter arrives.
    switch (in ? FMoveDirection : Mirrored(FMoveDirection)) {
      case 1: dx = AProjW + AWidth + APosX; break;
      case 4: dx = -AProjW - AWidth - APosX; break;
      case 2: dy = -AProjH - AHeight - APosY; break;
      case 3: dy = AProjH + AHeight - APosY; break;
      case 5:  // from the centre of the text area
        dx = AProjW / 2 - APosX;
        dy = AProjH / 2 - APosY;
        break;
      default: break;
    }
    // Applied from left to right: turn and scale about the letter's position, then move. With the
    // translation last, the distance is neither turned nor scaled.
    TrTransform = D2D1_MATRIX_3X2_F::Rotation(angle, at) * D2D1_MATRIX_3X2_F::Scale(s, s, at) *
                  D2D1_MATRIX_3X2_F::Translation((1 - e) * dx, (1 - e) * dy);
    TrOpacity = FFade ? e : 1;
    return;
  }

  const bool reveal = FName == QLatin1String("Reveal") || FName == QLatin1String("Wipe");
  const bool slide = FName == QLatin1String("Slide In") || FName == QLatin1String("Slide Out");
  // The moving kinds never look into ALetter, but from here on its bounds are needed, so a null
  // letter ends here.
  if ((!reveal && !slide) || !ALetter) return;
  D2D1_RECT_F b = ALetter->GetBounds();
  // The comparisons are negated so that NaN bounds return here as well.
  if (!(b.right >= b.left) || !(b.bottom >= b.top)) return;  // a letter without outline (a blank)
  const float w = b.right - b.left, h = b.bottom - b.top;
  const int32_t d = in ? FDirection : Mirrored(FDirection);
  // Set only for a reveal or slide of a letter that has an outline; all other cases keep 0.
  TrOutlineMode = FOutline;

  if (reveal) {
    ID2D1Geometry clip;
    if (d == 6) {
      // At e = 1 the circle passes through the box's corners and hides nothing: a 30 by 40 letter
      // has the diagonal 50, so r grows to 25.
      const float r = std::sqrt(w * w + h * h) / 2 * e;
      clip = std::make_shared<TD2DEllipseGeometry>(D2D1_ELLIPSE{{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, r, r});
    } else {
      // 0 and below keep the whole letter, and so do directions beyond the panel's six
      switch (d) {
        // One edge stays and the opposite one moves. For a box from 10 to 50 and e 0.25, left
        // becomes 50 - 10 = 40, so the right quarter shows.
        case 1: b.left = b.right - w * e; break;
        case 4: b.right = b.left + w * e; break;
        case 2: b.bottom = b.top + h * e; break;
        case 3: b.top = b.bottom - h * e; break;
        case 5: {
          const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
          b = {cx - w * e / 2, cy - h * e / 2, cx + w * e / 2, cy + h * e / 2};
          break;
        }
        default: break;
      }
      clip = std::make_shared<TD2DRectangleGeometry>(b);
    }
    TrGeometry = Intersected(*clip, ALetter, nullptr);
    return;
  }

  D2D1_MATRIX_3X2_F T = D2D1_MATRIX_3X2_F::Identity();
  switch (d) {
    // The letter starts one full box length away: with w 40 and e 0.25 it is still 30 to the
    // right.
    case 1: T = D2D1_MATRIX_3X2_F::Translation(w * (1 - e), 0); break;
    case 4: T = D2D1_MATRIX_3X2_F::Translation(w * (e - 1), 0); break;
    case 2: T = D2D1_MATRIX_3X2_F::Translation(0, h * (e - 1)); break;
    case 3: T = D2D1_MATRIX_3X2_F::Translation(0, h * (1 - e)); break;
    default: break;
  }
  // the letter slides into its own box and is cut at the box's edge
  const TD2DRectangleGeometry box(b);
  TrGeometry = Intersected(box, ALetter, &T);
}

void TKPropTextAnimation::EaseTo(float, TKPropBase* ATo, TKPropBase* ADestination) {
  // A destination that is this very object already holds the values.
  if (!ATo || !ADestination || ADestination == this) return;
  ADestination->CopyValuesFrom(*this);
}

TXmlNode TKPropTextAnimation::SaveToXML(TXmlNode AXMLNode) const {
  // The attribute names are the file format and must match those in OpenFromXML. A new setting
  // belongs in both methods and in CopyValuesFrom.
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("Name"), FName);
  node.SetAttribute(QStringLiteral("Duration"), FDuration);
  node.SetAttribute(QStringLiteral("Ease"), FEase);
  node.SetAttribute(QStringLiteral("Interval"), FInterval);
  node.SetAttribute(QStringLiteral("Direction"), FDirection);
  node.SetAttribute(QStringLiteral("Outline"), FOutline);
  node.SetAttribute(QStringLiteral("MoveDirection"), FMoveDirection);
  node.SetAttribute(QStringLiteral("Scale"), FScale);
  node.SetAttribute(QStringLiteral("Fade"), FFade);
  node.SetAttribute(QStringLiteral("Spin"), FSpin);
  return node;
}

void TKPropTextAnimation::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  // Values are taken over without a range check; ComputeParams treats a direction it doesn't know
  // as no movement or no clipping.
  AXMLNode.ReadAttribute(QStringLiteral("Name"), FName);
  AXMLNode.ReadAttribute(QStringLiteral("Duration"), FDuration);
  AXMLNode.ReadAttribute(QStringLiteral("Ease"), FEase);
  AXMLNode.ReadAttribute(QStringLiteral("Interval"), FInterval);
  AXMLNode.ReadAttribute(QStringLiteral("Direction"), FDirection);
  AXMLNode.ReadAttribute(QStringLiteral("Outline"), FOutline);
  AXMLNode.ReadAttribute(QStringLiteral("MoveDirection"), FMoveDirection);
  AXMLNode.ReadAttribute(QStringLiteral("Scale"), FScale);
  AXMLNode.ReadAttribute(QStringLiteral("Fade"), FFade);
  AXMLNode.ReadAttribute(QStringLiteral("Spin"), FSpin);
}

void TKPropTextAnimation::CopyValuesFrom(const TKPropBase& ASource) {
  // A source of another type changes nothing. The base version isn't called, so only the settings
  // of this class are copied.
  const auto* source = dynamic_cast<const TKPropTextAnimation*>(&ASource);
  if (!source) return;
  FName = source->FName;
  FEase = source->FEase;
  FInterval = source->FInterval;
  FDuration = source->FDuration;
  FScale = source->FScale;
  FFade = source->FFade;
  FSpin = source->FSpin;
  FMoveDirection = source->FMoveDirection;
  FDirection = source->FDirection;
  FOutline = source->FOutline;
}

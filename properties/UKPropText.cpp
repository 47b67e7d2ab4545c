/*
 * Supplies the text painter with brushes and carries the text's look through easing, copying and
 * XML. Each brush request builds a new brush from the current fields on the shared D2DContext,
 * keeps it in a member and returns it, or returns null without a context. Fill colours pass
 * through PaddedStops first, so the brush and the interpolation can count on two stops even when
 * the stored list is shorter. Easing blends a few numbers and the stops, and takes everything else
 * from the start keyframe.
 */
#include "properties/UKPropText.h"

#include "foundation/UKDX12Base.h"
#include "model/UKProject.h"
#include "properties/UKPropCaption.h"

namespace {

// The first two stops, as the brush and the interpolation read them: a list emptied by hand gets
// the model's own stops, a single stop counts twice.
TKColorList PaddedStops(const TKColorList& AColors) {
  // A longer list comes back complete. The result is a separate list, so padding never alters the
  // stored stops.
  if (AColors.NrColors() >= 2) return AColors;
  TKColorList padded;
  if (AColors.NrColors() == 0) {
    padded.AddColor(clBlack, 0, 1);
    padded.AddColor(clWhite, 1, 1);
  } else {
    const TKColor c = AColors.Colors().front();
    padded.AddColor(c.Color, c.Position, c.Opacity);
    padded.AddColor(c.Color, c.Position, c.Opacity);
  }
  return padded;
}

// Gives null without a context, which the brush methods pass on to their caller.
ID2D1Brush SolidOf(TColor AColor, float AAlpha) {
  return D2DContext ? D2DContext->CreateSolidColorBrush(TColorToD2DColor(AColor, AAlpha)) : nullptr;
}

}  // namespace

TKPropText::TKPropText() {
  FPropertyType = ptText;
  // PaddedStops repeats these two stops for an emptied list, so both places must change together.
  FColors.AddColor(clBlack, 0, 1);
  FColors.AddColor(clWhite, 1, 1);
}

ID2D1Brush TKPropText::Brush(float AWidth, float AHeight, bool ATranslate, TKProject* AProject) {
  FBrush = nullptr;
  if (!D2DContext) return nullptr;
  // Padded before the style is looked at, because the gradients and the solid fallback at the end
  // all read from this list.
  const TKColorList colors = PaddedStops(FColors);
  switch (FBrushStyle) {
    case brsGradientLinear:
    case brsGradientRadial:
      FBrush = CreateGradientBrush(FBrushStyle, colors, FRotation, FOpacity, AWidth, AHeight, ATranslate);
      return FBrush;
    case brsMediaLibrary: {
      // The code packs type and number into one value: 3012 means type 3, object 12. Numbers
      // therefore have to stay below 1000.
      const int32_t type = FBitmapCode / 1000, id = FBitmapCode % 1000;
      const ID2D1Bitmap1 picture =
          AProject && IsObjectType(type) ? AProject->GetMediaObjectBitmap(TKObjectType(type), id) : nullptr;
      // Without a project, with an invalid type or without a bitmap, control leaves the switch and
      // the text gets the solid colour instead of no fill.
      if (picture) {
        D2D1_BITMAP_BRUSH_PROPERTIES1 props;
        // Wrapping repeats the picture where the text area is larger than the bitmap; the default
        // mode would stretch its edge pixels.
        props.extendModeX = props.extendModeY = D2D1_EXTEND_MODE_WRAP;
        FBrush = D2DContext->CreateBitmapBrush(picture, &props);
        return FBrush;
      }
      break;  // no picture: the solid colour
    }
    default:
      break;
  }
  // The padding guarantees a first stop here. Styles without a case of their own, the erase style
  // among them, arrive here too.
  const TKColor first = colors.Colors().front();
  FBrush = SolidOf(first.Color, first.Opacity * FOpacity);
  return FBrush;
}

// These three use full opacity, so the fill's FOpacity does not fade the outline or the lines.
// Each call replaces the kept brush, which picks up a changed colour.
ID2D1Brush TKPropText::OutlineBrush() { return FOutlineBrush = SolidOf(FOutlineColor, 1); }
ID2D1Brush TKPropText::UnderlineBrush() { return FUnderlineBrush = SolidOf(FUnderlineColor, 1); }
ID2D1Brush TKPropText::StrikeBrush() { return FStrikeBrush = SolidOf(FStrikeColor, 1); }

void TKPropText::EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) {
  auto* to = dynamic_cast<TKPropText*>(ATo);
  auto* dest = dynamic_cast<TKPropText*>(ADestination);
  // Unless both ends are text properties, the destination is left untouched.
  if (!to || !dest) return;
  // Blended as a plain number, not along the shorter arc: halfway from 350 to 10 is 180.
  dest->FRotation = FRotation + APos * (to->FRotation - FRotation);
  // For example, sizes 32 and 48 at position 0.25 give 36.
  dest->FFontSize = FFontSize + APos * (to->FFontSize - FFontSize);
  dest->FOutlineSize = FOutlineSize + APos * (to->FOutlineSize - FOutlineSize);
  // positions and opacities of the first two stops blend, their colours stay this keyframe's
  TKColorList::EaseFirstTwo(APos, PaddedStops(FColors), PaddedStops(to->FColors), PaddedStops(FColors), dest->FColors);
  // From here on nothing blends: the words, font and switches stay those of the start keyframe
  // during the ease. A new field must be added here as well, or the destination keeps its old
  // value.
  dest->FBrushStyle = FBrushStyle;
  dest->FOpacity = FOpacity;
  dest->FBitmapCode = FBitmapCode;
  dest->FFontName = FFontName;
  dest->FAlignmentH = FAlignmentH;
  dest->FAlignmentV = FAlignmentV;
  dest->FBold = FBold;
  dest->FItalic = FItalic;
  dest->FUnderline = FUnderline;
  dest->FUnderlineTC = FUnderlineTC;
  dest->FUnderlineColor = FUnderlineColor;
  dest->FStrike = FStrike;
  dest->FStrikeTC = FStrikeTC;
  dest->FStrikeColor = FStrikeColor;
  dest->FWordWrap = FWordWrap;
  dest->FOutlineColor = FOutlineColor;
  dest->FText = FText;
}

TXmlNode TKPropText::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  SaveBrushAttributes(node);
  node.SetAttribute(QStringLiteral("BitmapCode"), FBitmapCode);
  node.SetAttribute(QStringLiteral("FontName"), FFontName);
  node.SetAttribute(QStringLiteral("FontSize"), FFontSize);
  // Widened from a byte, so that it is stored as a number and not taken for a character.
  node.SetAttribute(QStringLiteral("AlignmentH"), int32_t(FAlignmentH));
  node.SetAttribute(QStringLiteral("AlignmentV"), int32_t(FAlignmentV));
  node.SetAttribute(QStringLiteral("Bold"), FBold);
  node.SetAttribute(QStringLiteral("Italic"), FItalic);
  node.SetAttribute(QStringLiteral("Underline"), FUnderline);
  node.SetAttribute(QStringLiteral("UnderlineTC"), FUnderlineTC);
  // Written unsigned, so a colour value with its top bit set does not appear as a negative number.
  node.SetAttribute(QStringLiteral("UnderlineColor"), uint32_t(FUnderlineColor));
  node.SetAttribute(QStringLiteral("Strike"), FStrike);
  node.SetAttribute(QStringLiteral("StrikeTC"), FStrikeTC);
  node.SetAttribute(QStringLiteral("StrikeColor"), uint32_t(FStrikeColor));
  node.SetAttribute(QStringLiteral("WordWrap"), FWordWrap);
  node.SetAttribute(QStringLiteral("OutlineColor"), uint32_t(FOutlineColor));
  node.SetAttribute(QStringLiteral("OutlineSize"), FOutlineSize);
  node.SetAttribute(QStringLiteral("Text"), FText);
  FColors.SaveToXML(node);
  return node;
}

void TKPropText::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  if (AXMLNode.IsNull()) return;
  // Shared by the alignment reads below. Each tests the result of its read first, because after a
  // failed read this may still hold an earlier number.
  int32_t value = 0;
  OpenBrushAttributes(AXMLNode);
  AXMLNode.ReadAttribute(QStringLiteral("BitmapCode"), FBitmapCode);
  AXMLNode.ReadAttribute(QStringLiteral("FontName"), FFontName);
  AXMLNode.ReadAttribute(QStringLiteral("FontSize"), FFontSize);
  // alignments are bytes; the older "Alignment" wins over "AlignmentH"
  for (const char* name : {"AlignmentH", "Alignment"})
    if (AXMLNode.ReadAttribute(QString::fromLatin1(name), value) && value >= 0 && value <= 255)
      FAlignmentH = uint8_t(value);
  // The range test comes before the cast, since 256 would otherwise wrap to 0 and pass for top
  // alignment. A value out of range leaves the alignment as it was.
  if (AXMLNode.ReadAttribute(QStringLiteral("AlignmentV"), value) && value >= 0 && value <= 255)
    FAlignmentV = uint8_t(value);
  AXMLNode.ReadAttribute(QStringLiteral("Bold"), FBold);
  AXMLNode.ReadAttribute(QStringLiteral("Italic"), FItalic);
  AXMLNode.ReadAttribute(QStringLiteral("Underline"), FUnderline);
  AXMLNode.ReadAttribute(QStringLiteral("UnderlineTC"), FUnderlineTC);
  AXMLNode.ReadAttribute(QStringLiteral("UnderlineColor"), FUnderlineColor);
  AXMLNode.ReadAttribute(QStringLiteral("Strike"), FStrike);
  AXMLNode.ReadAttribute(QStringLiteral("StrikeTC"), FStrikeTC);
  AXMLNode.ReadAttribute(QStringLiteral("StrikeColor"), FStrikeColor);
  AXMLNode.ReadAttribute(QStringLiteral("WordWrap"), FWordWrap);
  AXMLNode.ReadAttribute(QStringLiteral("OutlineColor"), FOutlineColor);
  AXMLNode.ReadAttribute(QStringLiteral("OutlineSize"), FOutlineSize);
  if (!APaste) AXMLNode.ReadAttribute(QStringLiteral("Text"), FText);
  // Runs after a paste too, so the kept words also follow the CR LF rule of FText.
  FText = NormalizeLineBreaks(FText);
  FColors.OpenFromXML(AXMLNode);
}

void TKPropText::CopyValuesFrom(const TKPropBase& ASource) {
  const auto* source = dynamic_cast<const TKPropText*>(&ASource);
  // A source of another type changes nothing at all, and the base class's copy is not called.
  if (!source) return;
  FBrushStyle = source->FBrushStyle;
  FRotation = source->FRotation;
  FOpacity = source->FOpacity;
  FColors = source->FColors;
  FBitmapCode = source->FBitmapCode;
  FFontName = source->FFontName;
  FFontSize = source->FFontSize;
  FBold = source->FBold;
  FItalic = source->FItalic;
  FUnderline = source->FUnderline;
  FUnderlineTC = source->FUnderlineTC;
  FUnderlineColor = source->FUnderlineColor;
  FStrike = source->FStrike;
  FStrikeTC = source->FStrikeTC;
  FStrikeColor = source->FStrikeColor;
  FOutlineColor = source->FOutlineColor;
  FOutlineSize = source->FOutlineSize;
  // The words are copied along with the look, unlike in a paste through OpenFromXML. The kept
  // brushes are not copied, as each request makes them anew.
  FText = source->FText;
  FAlignmentH = source->FAlignmentH;
  FAlignmentV = source->FAlignmentV;
  FWordWrap = source->FWordWrap;
}

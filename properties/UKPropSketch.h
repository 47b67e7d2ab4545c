#pragma once
// The property of sketch objects: a catalogue shape drawn as a coloured stroke that grows along its
// path while the video plays, optionally erased again, looped, blurred and mirrored. Holds the
// stroke's look and timing; the sketch object asks it how much of the stroke shows at a time and
// has it draw that much.

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DResources.h"
#include "properties/UKColorStops.h"
#include "properties/UKPropShape.h"

class TKPropSketch : public TKPropShape, public TKStopsBrush {
public:
  TKPropSketch();
  ~TKPropSketch() override;

  float Thickness() const { return FThickness; }
  void SetThickness(float AValue) { FThickness = AValue; }
  float Blur() const { return FBlur; }
  void SetBlur(float AValue) { FBlur = AValue; }
  bool FlipH() const { return FFlipH; }
  void SetFlipH(bool AValue) { FFlipH = AValue; }
  bool FlipV() const { return FFlipV; }
  void SetFlipV(bool AValue) { FFlipV = AValue; }
  float DrawTime() const { return FDrawTime; }
  void SetDrawTime(float AValue) { FDrawTime = AValue; }
  bool Parallel() const { return FParallel; }
  void SetParallel(bool AValue) { FParallel = AValue; }
  bool Loop() const { return FLoop; }
  void SetLoop(bool AValue) { FLoop = AValue; }
  bool Revert() const { return FRevert; }
  void SetRevert(bool AValue) { FRevert = AValue; }
  int32_t Ease() const { return FEase; }
  void SetEase(int32_t AValue) { FEase = AValue; }
  float PauseTime() const { return FPauseTime; }
  void SetPauseTime(float AValue) { FPauseTime = AValue; }

  // The stroke's brush for a box of AWidth x AHeight (centred on the origin when ATranslate), kept
  // until the next call. nullptr for a style other than solid and the two gradients, or without stops.
  ID2D1Brush Brush(float AWidth, float AHeight, bool ATranslate);
  // AInput blurred by Blur; AInput itself when Blur is 0.
  ID2D1Image DrawBlur(const ID2D1Image& AInput);
  // AInput of AWidth x AHeight mirrored: FlipH maps x to AWidth - x, FlipV y to AHeight - y.
  // AInput itself when neither is set.
  ID2D1Image DrawFlip(const ID2D1Image& AInput, float AWidth, float AHeight);

  // How much of the stroke shows at ATimePosition of an object from ATimeStart to ATimeEnd (all
  // in ms) while the timeline plays, is scrubbed or exports: 0 nothing, 1 the whole stroke. The
  // caller shows the whole stroke at other times.
  float DrawnFraction(int32_t ATimePosition, int32_t ATimeStart, int32_t ATimeEnd) const;
  // Strokes AFraction of the outline of ARect (the object's zero-based bounds) into the shared
  // context's current target with its current transform: all segments growing together, or one
  // after another. Nothing at a fraction of 0 or less or without thickness.
  void DrawStroke(const TD2D_RECT_F& ARect, float AFraction);

  // The shape's ease (only Roundness moves), then the start keyframe's look and timing.
  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  float FThickness = 5;
  float FBlur = 0;
  bool FFlipH = false;
  bool FFlipV = false;
  float FDrawTime = 500;
  bool FParallel = false;
  bool FLoop = false;
  bool FRevert = false;
  int32_t FEase = 0;
  float FPauseTime = 500;
  ID2D1Brush FBrush;
  // Made on the shared drawing context the first time they are needed.
  ID2D1Effect blureffect;
  ID2D1Effect flipeffect;

private:
  void StrokePart(const ID2D1Geometry& AGeometry, const ID2D1Brush& ABrush, float AVisible, float ALength);
};

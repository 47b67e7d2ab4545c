#pragma once
// The media of an image, video or screen recording: mirrors the picture, sets its opacity and says
// whether the media is fitted to the object's size.

#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

class TKPropFlipOpacity : public TKPropBase {
public:
  TKPropFlipOpacity();
  ~TKPropFlipOpacity() override;

  bool FlipH() const { return FFlipH; }
  void SetFlipH(bool AValue) { FFlipH = AValue; }
  bool FlipV() const { return FFlipV; }
  void SetFlipV(bool AValue) { FFlipV = AValue; }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }
  // True: the media is fitted to the object's scaled size; false: its own pixel size, centred.
  bool Scale() const { return FScale; }
  void SetScale(bool AValue) { FScale = AValue; }  // the panel's switch
  float Speed() const { return FSpeed; }

  // The picture of AWidth × AHeight mirrored as FlipH and FlipV say; AInput itself when neither
  // is set or the effect is missing.
  ID2D1Image DrawFlip(const ID2D1Image& AInput, float AWidth, float AHeight);
  // The matrix DrawFlip gives the 3D transform effect.
  D2D1_MATRIX_4X4_F GetFlipMatrix(float AWidth, float AHeight) const;
  // The picture at the media opacity; AInput itself at opacity 1 or without the effect.
  ID2D1Image DrawOpacity(const ID2D1Image& AInput);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

  // Progress of a change of Scale between two keyframes, for the media painter: 0 none; p > 0 a
  // fraction p of the way from fitted to the own size; p < 0 a fraction -p of the way from the
  // own size to fitted (-0.01 marks its very start). Never stored.
  float ScaleProcAnimation = 0;

protected:
  bool FFlipH = false;
  bool FFlipV = false;
  float FOpacity = 1;
  bool FScale = true;
  float FSpeed = 1;  // neither stored nor used

  TKLazyEffect opacityeffect;
  TKLazyEffect flipeffect;
};

#pragma once
// How a screen recording shows its recorded mouse cursor: the cursor's scale, an effect that follows
// the cursor (a highlight disc, a magnifier or a fisheye lens), an effect after each left and right
// click (expanding rings or a ripple) and whether clicks are heard. The screen recording's painter
// takes the cursor position and the last clicks from its cursor track and calls the drawing
// routines twice per frame: with the frame as input (effect pass) and with nil after the frame was
// drawn (drawing pass).

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "properties/UKLazyEffect.h"

// Cursor effects (FCEId), in the order the panel lists them.
enum TKCursorEffectId : int32_t { ceHighlight = 0, ceMagnify = 1, ceFisheyeLens = 2 };
// Click effects (FLEId, FREId).
enum TKClickEffectId : int32_t { ceRings = 0, ceRipple = 1 };

class TKPropCursor : public TKPropBase {
public:
  TKPropCursor();
  ~TKPropCursor() override;

  float ScaleCursor() const { return FScaleCursor; }  // per cent
  void SetScaleCursor(float AValue) { FScaleCursor = AValue; }

  // The cursor effect group.
  bool CEChecked() const { return FCEChecked; }
  void SetCEChecked(bool AValue) { FCEChecked = AValue; }
  bool CEExpanded() const { return FCEExpanded; }
  void SetCEExpanded(bool AValue) { FCEExpanded = AValue; }
  int32_t CEId() const { return FCEId; }
  void SetCEId(int32_t AValue) { FCEId = AValue; }
  TColor CEColor() const { return FCEColor; }
  void SetCEColor(TColor AValue) { FCEColor = AValue; }
  float CEOpacity() const { return FCEOpacity; }
  void SetCEOpacity(float AValue) { FCEOpacity = AValue; }
  float CESize() const { return FCESize; }
  void SetCESize(float AValue) { FCESize = AValue; }
  float CEZoom() const { return FCEZoom; }
  void SetCEZoom(float AValue) { FCEZoom = AValue; }

  // The left click effect and sound.
  bool LEChecked() const { return FLEChecked; }
  void SetLEChecked(bool AValue) { FLEChecked = AValue; }
  bool LEExpanded() const { return FLEExpanded; }
  void SetLEExpanded(bool AValue) { FLEExpanded = AValue; }
  int32_t LEId() const { return FLEId; }
  void SetLEId(int32_t AValue) { FLEId = AValue; }
  TColor LEColor() const { return FLEColor; }
  void SetLEColor(TColor AValue) { FLEColor = AValue; }
  float LEOpacity() const { return FLEOpacity; }
  void SetLEOpacity(float AValue) { FLEOpacity = AValue; }
  float LESize() const { return FLESize; }
  void SetLESize(float AValue) { FLESize = AValue; }
  float LEThickness() const { return FLEThickness; }
  void SetLEThickness(float AValue) { FLEThickness = AValue; }
  float LEDuration() const { return FLEDuration; }  // ms
  void SetLEDuration(float AValue) { FLEDuration = AValue; }
  bool LSChecked() const { return FLSChecked; }
  void SetLSChecked(bool AValue) { FLSChecked = AValue; }
  bool LSExpanded() const { return FLSExpanded; }
  void SetLSExpanded(bool AValue) { FLSExpanded = AValue; }
  float LSVolume() const { return FLSVolume; }  // per cent
  void SetLSVolume(float AValue) { FLSVolume = AValue; }

  // The right click effect and sound.
  bool REChecked() const { return FREChecked; }
  void SetREChecked(bool AValue) { FREChecked = AValue; }
  bool REExpanded() const { return FREExpanded; }
  void SetREExpanded(bool AValue) { FREExpanded = AValue; }
  int32_t REId() const { return FREId; }
  void SetREId(int32_t AValue) { FREId = AValue; }
  TColor REColor() const { return FREColor; }
  void SetREColor(TColor AValue) { FREColor = AValue; }
  float REOpacity() const { return FREOpacity; }
  void SetREOpacity(float AValue) { FREOpacity = AValue; }
  float RESize() const { return FRESize; }
  void SetRESize(float AValue) { FRESize = AValue; }
  float REThickness() const { return FREThickness; }
  void SetREThickness(float AValue) { FREThickness = AValue; }
  float REDuration() const { return FREDuration; }  // ms
  void SetREDuration(float AValue) { FREDuration = AValue; }
  bool RSChecked() const { return FRSChecked; }
  void SetRSChecked(bool AValue) { FRSChecked = AValue; }
  bool RSExpanded() const { return FRSExpanded; }
  void SetRSExpanded(bool AValue) { FRSExpanded = AValue; }
  float RSVolume() const { return FRSVolume; }  // per cent
  void SetRSVolume(float AValue) { FRSVolume = AValue; }

  // (APosCursorX, APosCursorY) is the cursor (or click) position where the painter draws the frame,
  // AScaleX and AScaleY the frame's drawing scale, ATime the ms since the click. Each returns AInput
  // unchanged unless it applies an effect; with AInput nil it draws on the context's target.
  ID2D1Image DrawCursorEffect(const ID2D1Image& AInput, float AScaleX, float AScaleY, float APosCursorX,
                              float APosCursorY);
  ID2D1Image DrawLeftClickEffect(const ID2D1Image& AInput, float AScaleX, float AScaleY, float APosCursorX,
                                 float APosCursorY, float ATime);
  ID2D1Image DrawRightClickEffect(const ID2D1Image& AInput, float AScaleX, float AScaleY, float APosCursorX,
                                  float APosCursorY, float ATime);

  // Takes every value of this property; only the cursor scale moves between keyframes.
  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  struct TClickEffect {
    bool Checked;
    int32_t Id;
    TColor Color;
    float Opacity, Size, Thickness, Duration;
  };
  ID2D1Image DrawClickEffect(const TClickEffect& AEffect, const ID2D1Image& AInput, float AScaleX, float APosCursorX,
                             float APosCursorY, float ATime);

  float FScaleCursor = 100;
  bool FCEChecked = false;
  bool FCEExpanded = false;
  int32_t FCEId = ceHighlight;
  TColor FCEColor = 10551295;  // RGB(255, 255, 160), light yellow
  float FCEOpacity = 0.5f;
  float FCESize = 30;  // radius in the recording's pixels
  float FCEZoom = 2.0f;
  bool FLEChecked = true;
  bool FLEExpanded = false;
  int32_t FLEId = ceRings;
  TColor FLEColor = 16711680;  // RGB(0, 0, 255), blue
  float FLEOpacity = 1.0f;
  float FLESize = 30;  // largest ring radius
  float FLEThickness = 2.0f;
  float FLEDuration = 300;
  bool FLSChecked = false;
  bool FLSExpanded = false;
  float FLSVolume = 100;
  bool FREChecked = true;
  bool FREExpanded = false;
  int32_t FREId = ceRings;
  TColor FREColor = 255;  // RGB(255, 0, 0), red
  float FREOpacity = 1.0f;
  float FRESize = 30;
  float FREThickness = 2.0f;
  float FREDuration = 300;
  bool FRSChecked = false;
  bool FRSExpanded = false;
  float FRSVolume = 100;

  // Made once on the shared drawing context, reconfigured for every call; nil when missing.
  TKLazyEffect magnifyeffect;
  TKLazyEffect fisheyelensffect;
  TKLazyEffect rippleeffect;
};

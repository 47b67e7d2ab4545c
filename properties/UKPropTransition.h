#pragma once
// One transition: its name in the catalogue, duration, easing and look, and what it does to a
// picture at a given progress. An object holds an in and an out transition of its own; a
// transition object carries one in each keyframe.

#include <QLatin1String>
#include <array>

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DTypes.h"

struct TKTransitionInfo {
  QLatin1String Name;  // the value a transition property stores
  bool AllowIn;        // offered for an object's in transition
  bool AllowOut;       // offered for an object's out transition
  bool AllowObj;       // offered for a transition object
};
constexpr int TransitionCount = 21;
// In the order the panel lists them.
extern const std::array<TKTransitionInfo, TransitionCount> TransitionCatalogue;

class TKPropTransition : public TKPropBase {
public:
  TKPropTransition();
  ~TKPropTransition() override;

  int32_t TType() const { return FType; }
  void SetTType(int32_t AValue) { FType = AValue; }
  QString Name() const { return FName; }
  void SetName(const QString& AValue) { FName = AValue; }
  int32_t Duration() const { return FDuration; }
  void SetDuration(int32_t AValue) { FDuration = AValue; }
  int32_t Ease() const { return FEase; }
  void SetEase(int32_t AValue) { FEase = AValue; }
  bool IncludeBack() const { return FIncludeBack; }
  void SetIncludeBack(bool AValue) { FIncludeBack = AValue; }

  // The transition at raw progress APos (0 to 1) of AInput, a picture of AWidth x AHeight whose
  // centre lies at (APosX, APosY) of a project of AProjW x AProjH. APropertyType says whether it
  // runs in (ptTrIn) or out (ptTrOut). Gives the picture to draw and the transform, opacity factor
  // and rotation the painter applies to it (identity, 1 and 0 but for the custom transitions).
  // A name outside the catalogue, "Zoom In", "Zoom Out" and a missing effect give AInput back.
  void Draw(TKPropertyType APropertyType, const ID2D1Image& AInput, float APos, float APosX, float APosY, float AWidth,
            float AHeight, float AProjW, float AProjH, TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity,
            float& TrRotation, ID2D1Image& TrOutput);

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

  float CenterX() const { return FCenterX; }
  void SetCenterX(float AValue) { FCenterX = AValue; }
  float CenterY() const { return FCenterY; }
  void SetCenterY(float AValue) { FCenterY = AValue; }
  float BorderSize() const { return FBorderSize; }
  void SetBorderSize(float AValue) { FBorderSize = AValue; }
  int32_t BorderType() const { return FBorderType; }
  void SetBorderType(int32_t AValue) { FBorderType = AValue; }
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  int32_t Direction() const { return FDirection; }
  void SetDirection(int32_t AValue) { FDirection = AValue; }
  int32_t MoveDirection() const { return FMoveDirection; }
  void SetMoveDirection(int32_t AValue) { FMoveDirection = AValue; }
  float Scale() const { return FScale; }
  void SetScale(float AValue) { FScale = AValue; }
  bool Fade() const { return FFade; }
  void SetFade(bool AValue) { FFade = AValue; }
  bool Spin() const { return FSpin; }
  void SetSpin(bool AValue) { FSpin = AValue; }

protected:
  int32_t FType = 0;
  QString FName = QStringLiteral("Custom");
  int32_t FDuration = 500;
  int32_t FEase = 0;
  bool FIncludeBack = false;
  float FCenterX = 0;
  float FCenterY = 0;
  float FBorderSize = 10;
  int32_t FBorderType = 0;
  TColor FColor = clWhite;
  int32_t FDirection = 1;
  int32_t FMoveDirection = 0;
  float FScale = 1.0f;
  bool FFade = true;
  bool FSpin = false;

  // Each made on the shared drawing context the first time a transition needs it and reused for
  // every later frame: every object holds two transitions, and most never run.
  ID2D1Effect circulareffect;
  ID2D1Effect pusheffect;
  ID2D1Effect flipeffect;
  ID2D1Effect blureffect;
  ID2D1Effect dirblureffect;
  ID2D1Effect pixelateeffect;
  ID2D1Effect dissolveeffect;
  ID2D1Effect turbulenceeffect;
  ID2D1Effect magnifyeffect;
  ID2D1Effect swirleffect;
  ID2D1Effect fisheyelensffect;
  ID2D1Effect radialblureffect;
  ID2D1Effect spinblureffect;
  ID2D1Effect genieeffect;
};

class TKPropTransitionIn : public TKPropTransition {
public:
  TKPropTransitionIn();
};

class TKPropTransitionOut : public TKPropTransition {
public:
  TKPropTransitionOut();
};

class TKPropTransitionObj : public TKPropTransition {
public:
  TKPropTransitionObj();
};

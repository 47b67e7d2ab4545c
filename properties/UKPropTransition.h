#pragma once
// One transition: its name in the catalogue, duration, easing and look. An object holds an in and
// an out transition of its own; a transition object carries one in each keyframe. The drawing comes
// with the model.

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"

class TKPropTransition : public TKPropBase {
public:
  TKPropTransition();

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

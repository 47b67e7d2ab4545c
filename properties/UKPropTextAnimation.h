#pragma once
// Animates the letters or the lines of an object's text as they appear or disappear: each letter
// (or line) starts a short animation of its own a fixed interval after the one before. The model
// keeps the settings and works out, for one letter at one moment, how the text renderer draws it.

#include <array>

#include "foundation/UKCustomText.h"
#include "model/UKPropBase.h"

// The kinds the text animation panel offers, in its order.
extern const std::array<QString, 8> TextAnimationPresets;

class TKPropTextAnimation : public TKPropBase, public IKTextAnimation {
public:
  TKPropTextAnimation();

  // One of TextAnimationPresets; any other name only shows the letters one after the other.
  QString Name() const { return FName; }
  void SetName(const QString& AValue) { FName = AValue; }
  int32_t Ease() const { return FEase; }
  void SetEase(int32_t AValue) { FEase = AValue; }
  int32_t Interval() const { return FInterval; }
  void SetInterval(int32_t AValue) { FInterval = AValue; }
  int32_t Duration() const { return FDuration; }
  void SetDuration(int32_t AValue) { FDuration = AValue; }
  float Scale() const { return FScale; }
  void SetScale(float AValue) { FScale = AValue; }
  bool Fade() const { return FFade; }
  void SetFade(bool AValue) { FFade = AValue; }
  bool Spin() const { return FSpin; }
  void SetSpin(bool AValue) { FSpin = AValue; }
  // 0 none, 1 left, 2 down, 3 up, 4 right, 5 from the centre
  int32_t MoveDirection() const { return FMoveDirection; }
  void SetMoveDirection(int32_t AValue) { FMoveDirection = AValue; }
  // 1 left, 2 down, 3 up, 4 right, 5 centre (rectangle), 6 centre (circle)
  int32_t Direction() const { return FDirection; }
  void SetDirection(int32_t AValue) { FDirection = AValue; }
  // 0 "Draw before animation", 1 "Draw in animation", 2 "Draw after animation"
  int32_t Outline() const { return FOutline; }
  void SetOutline(int32_t AValue) { FOutline = AValue; }

  // IKTextAnimation
  bool AnimationChecked() const override { return GetChecked(); }
  QString AnimationName() const override { return FName; }
  int32_t AnimationInterval() const override { return FInterval; }
  int32_t AnimationDuration() const override { return FDuration; }
  // False for "Custom Out", "Wipe", "Slide Out" and "Line Custom Out".
  bool IsTranstionIn() const override;
  void ComputeParams(const ID2D1PathGeometry1& ALetter, float APos, float APosX, float APosY, float AWidth,
                     float AHeight, float AProjW, float AProjH, D2D1_MATRIX_3X2_F& TrTransform, float& TrOpacity,
                     int32_t& TrOutlineMode, ID2D1Geometry& TrGeometry) override;

  // Never blends: the earlier keyframe's settings hold until the next keyframe.
  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  QString FName = QStringLiteral("Letter: Custom");
  int32_t FEase = 15;  // Expo Out
  int32_t FInterval = 50;
  int32_t FDuration = 500;
  float FScale = 1.0f;
  bool FFade = false;
  bool FSpin = false;
  int32_t FMoveDirection = 0;
  int32_t FDirection = 1;
  int32_t FOutline = 2;
};

/*
 * Declares three image filters whose settings are Qt properties. A setting is kept in a field,
 * listed by OwnInputs for upload after the image, and read from the constant buffer by the kernel
 * that MakeKernel builds. Its name is therefore spelled alike in the property, in OwnInputs and in
 * MakeKernel, and a rename has to touch all three. Drawing is inherited from TIKPixelFilter.
 */
#pragma once
// The colour adjustments: clamp between two colours, gamma and hue.

#include "uikit/IKFilterColorEffect.h"

// Both colours are MEMBER properties, which Qt writes straight into the fields, so no range or
// order is imposed on them here.
class TIKColorClampFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorAdjustment")
  Q_PROPERTY(TIKColorF InputMinColor MEMBER FInputMinColor)
  Q_PROPERTY(TIKColorF InputMaxColor MEMBER FInputMaxColor)
public:
  Q_INVOKABLE explicit TIKColorClampFilter(QObject* AParent = nullptr);
  void Defaults() override;

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputMinColor"), QStringLiteral("InputMaxColor")}; }

private:
  TIKColorF FInputMinColor = ColorFTransparent;
  TIKColorF FInputMaxColor = ColorFWhite;
};

class TIKGammaAdjustFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorAdjustment")
  Q_PROPERTY(float InputPower READ InputPower WRITE SetInputPower)
  Q_PROPERTY(float InputPower_Min READ InputPower_Min CONSTANT)
  Q_PROPERTY(float InputPower_Max READ InputPower_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKGammaAdjustFilter(QObject* AParent = nullptr);
  void Defaults() override { FInputPower = 0.75f; }
  float InputPower() const { return FInputPower; }
  // The lower limit keeps the power above zero, which the logarithm in MakeKernel needs for black.
  // InputPower_Min and InputPower_Max repeat the limits and must change with them.
  void SetInputPower(float AValue) { FInputPower = ClampInput(AValue, 0.25f, 4); }
  float InputPower_Min() const { return 0.25f; }
  float InputPower_Max() const { return 4; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputPower")}; }

private:
  // Repeats the value in Defaults, which the constructor runs as well.
  float FInputPower = 0.75f;
};

class TIKHueAdjustFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorAdjustment")
  Q_PROPERTY(float InputAngle READ InputAngle WRITE SetInputAngle)
  Q_PROPERTY(float InputAngle_Min READ InputAngle_Min CONSTANT)
  Q_PROPERTY(float InputAngle_Max READ InputAngle_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKHueAdjustFilter(QObject* AParent = nullptr);
  void Defaults() override { FInputAngle = 0; }
  float InputAngle() const { return FInputAngle; }
  // An angle beyond the range is held at the limit, not wrapped: 190 becomes 180, not −170.
  void SetInputAngle(float AValue) { FInputAngle = ClampInput(AValue, -180, 180); }
  float InputAngle_Min() const { return -180; }
  float InputAngle_Max() const { return 180; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputAngle")}; }

private:
  float FInputAngle = 0;
};

void IKRegisterFilterColorAdjustment();

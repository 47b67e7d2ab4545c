/*
 * Declares two filters whose settings are properties and whose shaders receive them as constants
 * named in OwnInputs. The convolution accepts its matrix and bias as they come, while pixellation
 * passes its scale through a setter with limits.
 */
#pragma once
// The neighbourhood filters of category "Stylize": a 3 × 3 convolution and pixellation.

#include "uikit/IKFilterColorEffect.h"

class TIKConvolution3X3Filter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Stylize")
  Q_PROPERTY(TIKMatrix InputWeights MEMBER FInputWeights)
  Q_PROPERTY(float InputBias MEMBER FInputBias)
public:
  Q_INVOKABLE explicit TIKConvolution3X3Filter(QObject* AParent = nullptr);
  void Defaults() override;

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputWeights"), QStringLiteral("InputBias")}; }

private:
  // These initial values repeat what Defaults assigns, so a change to one belongs in the other
  // too.
  TIKMatrix FInputWeights = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  float FInputBias = 0;
};

class TIKPixellateFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Stylize")
  Q_PROPERTY(float InputScale READ InputScale WRITE SetInputScale)
  Q_PROPERTY(float InputScale_Min READ InputScale_Min CONSTANT)
  Q_PROPERTY(float InputScale_Max READ InputScale_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKPixellateFilter(QObject* AParent = nullptr);
  void Defaults() override { FInputScale = 8; }
  float InputScale() const { return FInputScale; }
  // The limits repeat InputScale_Min and InputScale_Max. The lower one matters to the kernel,
  // which divides by the scale.
  void SetInputScale(float AValue) { FInputScale = ClampInput(AValue, 1, 100); }
  float InputScale_Min() const { return 1; }
  float InputScale_Max() const { return 100; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputScale")}; }

private:
  float FInputScale = 8;
};

void IKRegisterFilterStylize();

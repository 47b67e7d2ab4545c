/*
 * Declares a filter with a single amount, which reaches the shader as a constant under the name
 * given in OwnInputs.
 */
#pragma once
// Sharpen: the difference of the upper-left and lower-right neighbours added to the colour.

#include "uikit/IKFilterColorEffect.h"

class TIKSharpenFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Sharpen")
  Q_PROPERTY(float InputAmount READ InputAmount WRITE SetInputAmount)
  Q_PROPERTY(float InputAmount_Min READ InputAmount_Min CONSTANT)
  Q_PROPERTY(float InputAmount_Max READ InputAmount_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKSharpenFilter(QObject* AParent = nullptr);
  void Defaults() override { FInputAmount = 1; }
  float InputAmount() const { return FInputAmount; }
  // The limits match InputAmount_Min and InputAmount_Max and must change with them. At 0 the
  // neighbour weights vanish and the centre colour is left as it is.
  void SetInputAmount(float AValue) { FInputAmount = ClampInput(AValue, 0, 2); }
  float InputAmount_Min() const { return 0; }
  float InputAmount_Max() const { return 2; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputAmount")}; }

private:
  float FInputAmount = 1;
};

void IKRegisterFilterSharpen();

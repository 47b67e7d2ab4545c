#pragma once
// The box blur: a cross of taps 0, R, 2R and 3R pixels along both axes, the centre counted four
// times, averaged.

#include "uikit/IKImage.h"

class TIKBoxBlurFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Blur")
  Q_PROPERTY(float InputRadius READ InputRadius WRITE SetInputRadius)
  Q_PROPERTY(float InputRadius_Min READ InputRadius_Min CONSTANT)
  Q_PROPERTY(float InputRadius_Max READ InputRadius_Max CONSTANT)
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
public:
  Q_INVOKABLE explicit TIKBoxBlurFilter(QObject* AParent = nullptr);
  void Defaults() override;
  float InputRadius() const { return FInputRadius; }
  void SetInputRadius(float AValue) { FInputRadius = ClampInput(AValue, 0, 100); }
  float InputRadius_Min() const { return 0; }
  float InputRadius_Max() const { return 100; }
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }

protected:
  TIKImage* GetOutputImage() override;
  std::unique_ptr<TDXShader> MakeKernel() const override;

private:
  float FInputRadius = 10;
  QPointer<TIKImage> FInputImage;
};

void IKRegisterFilterBlur();

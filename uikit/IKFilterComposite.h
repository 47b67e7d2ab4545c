#pragma once
// Source-over compositing of one image over another; the background is sampled at the
// foreground's texture coordinates, so it is stretched over the foreground's extent.

#include "uikit/IKImage.h"

class TIKSourceOverCompositingFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Composite")
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(TIKImage* InputBackgroundImage READ InputBackgroundImage WRITE SetInputBackgroundImage)
public:
  Q_INVOKABLE explicit TIKSourceOverCompositingFilter(QObject* AParent = nullptr);
  void Defaults() override;
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }
  TIKImage* InputBackgroundImage() const { return Input(FInputBackgroundImage); }
  void SetInputBackgroundImage(TIKImage* AValue) { FInputBackgroundImage = AValue; }

protected:
  TIKImage* GetOutputImage() override;
  std::unique_ptr<TDXShader> MakeKernel() const override;

private:
  QPointer<TIKImage> FInputImage, FInputBackgroundImage;
};

void IKRegisterFilterComposite();

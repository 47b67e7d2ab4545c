#pragma once
// Glow and shadow: fixed chains of blur, crop, monochrome and compositing filters. A chain owns
// its sub-filters, feeds them its inputs at each request and returns the last one's output.

#include "uikit/IKFilterColorEffect.h"
#include "uikit/IKFilterComposite.h"
#include "uikit/IKFilterCore.h"

class TIKGlowFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Effects")
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(TIKColorF InputColor MEMBER FInputColor)
  Q_PROPERTY(float InputRadius MEMBER FInputRadius)
  Q_PROPERTY(float InputIntensity MEMBER FInputIntensity)
public:
  Q_INVOKABLE explicit TIKGlowFilter(QObject* AParent = nullptr);
  ~TIKGlowFilter() override;
  void Defaults() override;
  void ValueChanged() override;
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }

protected:
  // The input over a blurred copy tinted by luminance × intensity × colour.
  TIKImage* GetOutputImage() override;
  virtual bool Clamped() const { return false; }

  QPointer<TIKImage> FInputImage;
  TIKColorF FInputColor = ColorFRed;
  float FInputRadius = 5;
  float FInputIntensity = 2;
  std::unique_ptr<TIKGaussianBlurFilter> FBlur;
  std::unique_ptr<TIKCropFilter> FCrop;
  std::unique_ptr<TIKSourceOverCompositingFilter> FBlend;
  std::unique_ptr<TIKColorMonochromeFilter> FMonochrome;
};

// The glow within the input's extent.
class TIKGlowClampFilter : public TIKGlowFilter {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TIKGlowClampFilter(QObject* AParent = nullptr);

protected:
  bool Clamped() const override { return true; }
};

class TIKShadowFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Effects")
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(TIKColorF InputColor MEMBER FInputColor)
  Q_PROPERTY(TIKPoint InputOffset MEMBER FInputOffset)
  Q_PROPERTY(float InputRadius MEMBER FInputRadius)
  Q_PROPERTY(float InputOpacity MEMBER FInputOpacity)
public:
  Q_INVOKABLE explicit TIKShadowFilter(QObject* AParent = nullptr);
  ~TIKShadowFilter() override;
  void Defaults() override;
  void ValueChanged() override;
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }

protected:
  // The input over its blurred, tinted copy moved by InputOffset.
  TIKImage* GetOutputImage() override;
  virtual bool Clamped() const { return false; }

  QPointer<TIKImage> FInputImage;
  TIKColorF FInputColor = ColorFBlack;
  TIKPoint FInputOffset = {0, 3};
  float FInputRadius = 3;
  float FInputOpacity = 0.5f;
  std::unique_ptr<TIKGaussianBlurFilter> FBlur;
  std::unique_ptr<TIKCropFilter> FCrop, FCrop2;
  std::unique_ptr<TIKSourceOverCompositingFilter> FBlend;
  std::unique_ptr<TIKColorMonochromeFilter> FMonochrome;
};

// The shadow within the input's extent, moved there by InputOffset.
class TIKShadowClampFilter : public TIKShadowFilter {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TIKShadowClampFilter(QObject* AParent = nullptr);

protected:
  bool Clamped() const override { return true; }
};

void IKRegisterFilterChain();

/*
 * Declares the common base of the per-pixel filters and five colour effects built on it. The base
 * holds the image and draws the pass; a derived filter adds its settings as properties, names them
 * in OwnInputs and supplies the shader through MakeKernel. Filters without settings override
 * MakeKernel alone and keep the empty input list. Setters with a range store a limited value, and
 * the matching _Min and _Max properties publish the same limits.
 */
#pragma once
// The colour effects: invert, monochrome, posterize, mask to alpha and sepia. Each reads one pixel
// and writes one at the same place; the output keeps the input's extent.

#include "uikit/IKImage.h"

// What the per-pixel filters share: the image input and the one pass over its extent.
class TIKPixelFilter : public TIKFilter {
  Q_OBJECT
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
public:
  using TIKFilter::TIKFilter;
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }

protected:
  // Shared by the derived filters; they vary the result through OwnInputs and MakeKernel, not by
  // overriding this.
  TIKImage* GetOutputImage() override;
  // The filter's own inputs, uploaded after the image in this order.
  virtual QStringList OwnInputs() const { return {}; }
  // Does not own the image: a QPointer turns null by itself when the object is destroyed, so a
  // deleted image is not left dangling here.
  QPointer<TIKImage> FInputImage;
};

class TIKColorInvertFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorEffect")
public:
  // Q_INVOKABLE exposes the constructor to the meta-object system, which registration by
  // staticMetaObject relies on to create filters.
  Q_INVOKABLE explicit TIKColorInvertFilter(QObject* AParent = nullptr);

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
};

class TIKColorMonochromeFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorEffect")
  Q_PROPERTY(TIKColorF InputColor MEMBER FInputColor)
  Q_PROPERTY(float InputIntensity READ InputIntensity WRITE SetInputIntensity)
  Q_PROPERTY(float InputIntensity_Min READ InputIntensity_Min CONSTANT)
  Q_PROPERTY(float InputIntensity_Max READ InputIntensity_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKColorMonochromeFilter(QObject* AParent = nullptr);
  void Defaults() override;
  TIKColorF InputColor() const { return FInputColor; }
  // The InputColor property is declared with MEMBER, so a write through Qt reaches the field
  // without passing here; code added to this setter would not run for it.
  void SetInputColor(const TIKColorF& AValue) { FInputColor = AValue; }
  float InputIntensity() const { return FInputIntensity; }
  // Accepts up to 4, whereas the sepia intensity stops at 1. InputIntensity_Min and
  // InputIntensity_Max repeat these limits.
  void SetInputIntensity(float AValue) { FInputIntensity = ClampInput(AValue, 0, 4); }
  float InputIntensity_Min() const { return 0; }
  float InputIntensity_Max() const { return 4; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  // The names match the variables declared in MakeKernel, where the colour takes bytes 0 to 15 and
  // the intensity starts at 16.
  QStringList OwnInputs() const override { return {QStringLiteral("InputColor"), QStringLiteral("InputIntensity")}; }

private:
  TIKColorF FInputColor = ColorFWhite;
  float FInputIntensity = 1;
};

class TIKColorPosterizeFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorEffect")
  Q_PROPERTY(float InputLevels READ InputLevels WRITE SetInputLevels)
  Q_PROPERTY(float InputLevels_Min READ InputLevels_Min CONSTANT)
  Q_PROPERTY(float InputLevels_Max READ InputLevels_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKColorPosterizeFilter(QObject* AParent = nullptr);
  void Defaults() override { FInputLevels = 10; }
  float InputLevels() const { return FInputLevels; }
  // The lower limit of 1 keeps the division by the level count in MakeKernel meaningful. Fractions
  // are kept, not rounded to whole levels.
  void SetInputLevels(float AValue) { FInputLevels = ClampInput(AValue, 1, 100); }
  float InputLevels_Min() const { return 1; }
  float InputLevels_Max() const { return 100; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputLevels")}; }

private:
  // The same starting value stands in Defaults, so change both together.
  float FInputLevels = 10;
};

// Has no settings of its own; the image is its whole input.
class TIKMaskToAlphaFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorEffect")
public:
  Q_INVOKABLE explicit TIKMaskToAlphaFilter(QObject* AParent = nullptr);

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
};

class TIKSepiaToneFilter : public TIKPixelFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "ColorEffect")
  Q_PROPERTY(float InputIntensity READ InputIntensity WRITE SetInputIntensity)
  Q_PROPERTY(float InputIntensity_Min READ InputIntensity_Min CONSTANT)
  Q_PROPERTY(float InputIntensity_Max READ InputIntensity_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKSepiaToneFilter(QObject* AParent = nullptr);
  void Defaults() override { FInputIntensity = 1; }
  float InputIntensity() const { return FInputIntensity; }
  // At most 1, the default, so the effect can be weakened from its starting value but not
  // strengthened.
  void SetInputIntensity(float AValue) { FInputIntensity = ClampInput(AValue, 0, 1); }
  float InputIntensity_Min() const { return 0; }
  float InputIntensity_Max() const { return 1; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputIntensity")}; }

private:
  float FInputIntensity = 1;
};

void IKRegisterFilterColorEffect();

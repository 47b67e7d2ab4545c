/*
 * Declares a common base that renders a rectangle without an input image, and three generators on
 * top of it. Each generator supplies its shader through MakeKernel and, if that shader reads
 * constants, their names through OwnInputs. The two must be kept in step when a constant is added
 * or renamed.
 */
#pragma once
// Generators: a checkerboard, a plain colour and noise, each filling InputRect.

#include "uikit/IKImage.h"

class TIKGeneratorFilter : public TIKFilter {
  Q_OBJECT
  Q_PROPERTY(TIKRect InputRect MEMBER FInputRect)
public:
  using TIKFilter::TIKFilter;

protected:
  TIKImage* GetOutputImage() override;
  // The names of the constants a generator needs for its shader; the default suits one that needs
  // none.
  virtual QStringList OwnInputs() const { return {}; }
  TIKRect FInputRect = {0, 0, 100, 100};
};

class TIKCheckerboardGeneratorFilter : public TIKGeneratorFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Generator")
  Q_PROPERTY(TIKColorF InputColor1 MEMBER FInputColor1)
  Q_PROPERTY(TIKColorF InputColor2 MEMBER FInputColor2)
  Q_PROPERTY(float InputWidth READ InputWidth WRITE SetInputWidth)
  Q_PROPERTY(float InputWidth_Min READ InputWidth_Min CONSTANT)
  Q_PROPERTY(float InputWidth_Max READ InputWidth_Max CONSTANT)
public:
  Q_INVOKABLE explicit TIKCheckerboardGeneratorFilter(QObject* AParent = nullptr);
  void Defaults() override;
  float InputWidth() const { return FInputWidth; }
  // The limits repeat those returned by InputWidth_Min and InputWidth_Max, so change them
  // together. The kernel divides by a value proportional to this width, which is why the lower
  // limit is above 0.
  void SetInputWidth(float AValue) { FInputWidth = ClampInput(AValue, 1, 1000); }
  float InputWidth_Min() const { return 1; }
  float InputWidth_Max() const { return 1000; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  // OutputExtent is listed although this class declares no such property: the kernel needs it to
  // convert the width from pixels to texture coordinates.
  QStringList OwnInputs() const override {
    return {QStringLiteral("InputColor1"), QStringLiteral("InputColor2"), QStringLiteral("InputWidth"),
            QStringLiteral("OutputExtent")};
  }

private:
  TIKColorF FInputColor1 = ColorFWhite, FInputColor2 = ColorFBlack;
  float FInputWidth = 10;
};

class TIKColorGeneratorFilter : public TIKGeneratorFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Generator")
  Q_PROPERTY(TIKColorF InputColor MEMBER FInputColor)
public:
  Q_INVOKABLE explicit TIKColorGeneratorFilter(QObject* AParent = nullptr);
  void Defaults() override;

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
  QStringList OwnInputs() const override { return {QStringLiteral("InputColor")}; }

private:
  TIKColorF FInputColor = ColorFWhite;
};

class TIKRandomGeneratorFilter : public TIKGeneratorFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "Generator")
public:
  Q_INVOKABLE explicit TIKRandomGeneratorFilter(QObject* AParent = nullptr);
  // The rectangle is the only input to reset, as the noise has no parameters.
  void Defaults() override { FInputRect = {0, 0, 100, 100}; }

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override;
};

void IKRegisterFilterGenerator();

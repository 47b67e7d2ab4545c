/*
 * Holds the one drawing routine of the per-pixel filters and the kernels of five colour effects.
 * GetOutputImage sends the image and then the filter's own inputs to RenderPass, which draws with
 * FKernel; the preparation lambda from MakeKernel reads those inputs back and returns the function
 * that works on runs of pixels. Posterize builds a lookup table, and the others call the matching
 * routine of IKKernels. Constants travel by name and byte offset, so OwnInputs and MakeKernel must
 * be kept in step.
 */
#include "uikit/IKFilterColorEffect.h"

#include <cmath>

#include "uikit/IKFilterKernels.h"

TIKImage* TIKPixelFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  // Without a usable image no pass is drawn and the caller gets FOutputImage as it stands.
  if (EmptyInput(in)) return FOutputImage.get();
  const TIKRect e = in->Extent();
  // The second rectangle is the image's place measured from the output's corner, hence the zero
  // origin: an extent of (10, 20, 100, 50) keeps that extent and puts the image at (0, 0, 100,
  // 50).
  return RenderPass(FKernel, TIKFilterPass::Mapped(e, {0, 0, e.Width, e.Height}),
                    QStringList{QStringLiteral("InputImage")} + OwnInputs());
}

namespace {

template <class F>
std::unique_ptr<TDXShader> PerPixel(F&& APrepare, int ABytes = 0,
                                    std::initializer_list<std::tuple<const char*, int, int>> AVariables = {}) {
  return IKMakeKernel(std::make_unique<TIKPerPixelKernel>(std::forward<F>(APrepare)), ABytes, AVariables);
}

}  // namespace

TIKColorInvertFilter::TIKColorInvertFilter(QObject* AParent) : TIKPixelFilter(AParent) { AcquireKernel(); }

std::unique_ptr<TDXShader> TIKColorInvertFilter::MakeKernel() const {
  // Nothing is read from constants, so the buffer size and variable list stay at PerPixel's empty
  // defaults.
  return PerPixel([](const TDXDrawInputs&) -> TIKPixelFunction {
    return [](const uint32_t* in, int n, uint32_t* out) { IKKernels().Invert(in, n, out); };
  });
}

TIKColorMonochromeFilter::TIKColorMonochromeFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKColorMonochromeFilter::Defaults() {
  FInputColor = ColorFWhite;
  FInputIntensity = 1;
}

// "InputColor" at 0, "InputIntensity" at 16.
std::unique_ptr<TDXShader> TIKColorMonochromeFilter::MakeKernel() const {
  return PerPixel(
      [](const TDXDrawInputs& AInputs) -> TIKPixelFunction {
        const TIKColorF c = IKConstColor(AInputs, 0);
        // Red comes first here, unlike the channel tables, which start with blue. The array is
        // captured by value, so params.data() stays valid as long as the pixel function.
        const std::array<float, 4> params = {c.R, c.G, c.B, IKConstFloat(AInputs, 16)};
        return [params](const uint32_t* in, int n, uint32_t* out) { IKKernels().Monochrome(in, n, params.data(), out); };
      },
      32, {{"InputColor", 0, 16}, {"InputIntensity", 16, 4}});
}

TIKColorPosterizeFilter::TIKColorPosterizeFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

// floor(c · Levels) / Levels per colour channel, as a table; "InputLevels" at 0.
std::unique_ptr<TDXShader> TIKColorPosterizeFilter::MakeKernel() const {
  return PerPixel(
      [](const TDXDrawInputs& AInputs) -> TIKPixelFunction {
        const double levels = IKConstFloat(AInputs, 0);
        auto table = std::make_shared<TIKChannelTable>();
        for (int v = 0; v < 256; ++v) {
          // With 5 levels, 100 gives floor(1.96) / 5 = 0.2 and so 51. A fractional count lowers
          // white: at 2.5 levels 255 gives 2 / 2.5 = 0.8, or 204. Zero, negative or NaN levels
          // give black instead of a division by zero.
          const double q = levels > 0 ? std::floor(v / 255.0 * levels) / levels : 0;
          const float c[4] = {float(q * 255), 0, 0, 0};
          const uint8_t b = uint8_t(IKPackFloat(c) & 0xff);
          table->Map[0][v] = table->Map[1][v] = table->Map[2][v] = b;
          // Alpha is left out of the rounding to levels.
          table->Map[3][v] = uint8_t(v);
        }
        return [table](const uint32_t* in, int n, uint32_t* out) { table->Apply(in, n, out); };
      },
      16, {{"InputLevels", 0, 4}});
}

TIKMaskToAlphaFilter::TIKMaskToAlphaFilter(QObject* AParent) : TIKPixelFilter(AParent) { AcquireKernel(); }

std::unique_ptr<TDXShader> TIKMaskToAlphaFilter::MakeKernel() const {
  return PerPixel([](const TDXDrawInputs&) -> TIKPixelFunction {
    return [](const uint32_t* in, int n, uint32_t* out) { IKKernels().MaskToAlpha(in, n, out); };
  });
}

TIKSepiaToneFilter::TIKSepiaToneFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

std::unique_ptr<TDXShader> TIKSepiaToneFilter::MakeKernel() const {
  return PerPixel(
      [](const TDXDrawInputs& AInputs) -> TIKPixelFunction {
        const float intensity = IKConstFloat(AInputs, 0);
        // The intensity is captured by value because AInputs is there for the preparation, not for
        // the later pixel work.
        return [intensity](const uint32_t* in, int n, uint32_t* out) { IKKernels().Sepia(in, n, intensity, out); };
      },
      16, {{"InputIntensity", 0, 4}});
}

// The string is the name a filter is registered under; the Q_INVOKABLE constructors allow Qt to
// create an instance from the meta-object.
void IKRegisterFilterColorEffect() {
  TIKFilter::RegisterFilter(QStringLiteral("ColorInvert"), &TIKColorInvertFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("ColorMonochrome"), &TIKColorMonochromeFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("ColorPosterize"), &TIKColorPosterizeFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("MaskToAlpha"), &TIKMaskToAlphaFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("SepiaTone"), &TIKSepiaToneFilter::staticMetaObject);
}

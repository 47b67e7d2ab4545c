/*
 * Builds the pixel kernels of three filters that clamp, gamma-correct and hue-shift an image. In
 * MakeKernel a preparation lambda reads the uploaded constants ahead of the pixel work and returns
 * the function that is run over pixels. Clamp and gamma work out their formula for the 256 byte
 * levels and leave a table lookup per channel, while hue hands its angle to a shared kernel. The
 * registration function at the end publishes the filters by name.
 */
#include "uikit/IKFilterColorAdjustment.h"

#include <cmath>

#include "uikit/IKFilterKernels.h"

namespace {

template <class F>
std::unique_ptr<TDXShader> PerPixel(F&& APrepare, int ABytes,
                                    std::initializer_list<std::tuple<const char*, int, int>> AVariables) {
  // The offsets in AVariables and those read inside APrepare are written by hand on both sides and
  // must agree.
  return IKMakeKernel(std::make_unique<TIKPerPixelKernel>(std::forward<F>(APrepare)), ABytes, AVariables);
}

// Goes through IKPackFloat so that table entries are rounded as that function rounds; the value
// sits in slot 0 and comes back in the low byte.
uint8_t Byte(double AValue) {
  const float c[4] = {float(AValue * 255), 0, 0, 0};
  return uint8_t(IKPackFloat(c) & 0xff);
}

}  // namespace

TIKColorClampFilter::TIKColorClampFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKColorClampFilter::Defaults() {
  FInputMinColor = ColorFTransparent;
  FInputMaxColor = ColorFWhite;
}

// min(max(c, InputMinColor), InputMaxColor) per channel, alpha included, as a table; the colours
// at 0 and 16.
std::unique_ptr<TDXShader> TIKColorClampFilter::MakeKernel() const {
  return PerPixel(
      [](const TDXDrawInputs& AInputs) -> TIKPixelFunction {
        const TIKColorF lo = IKConstColor(AInputs, 0), hi = IKConstColor(AInputs, 16);
        // The tables run blue, green, red, alpha, so the colours are put in that order first.
        const float los[4] = {lo.B, lo.G, lo.R, lo.A}, his[4] = {hi.B, hi.G, hi.R, hi.A};
        auto table = std::make_shared<TIKChannelTable>();
        for (int c = 0; c < 4; ++c)
          for (int v = 0; v < 256; ++v) {
            double x = v / 255.0;
            x = x > los[c] ? x : los[c];
            // The maximum is applied last and wins when the limits cross: minimum 0.8 with maximum
            // 0.4 gives 0.4 throughout.
            x = x < his[c] ? x : his[c];
            table->Map[c][v] = Byte(x);
          }
        // The lambda shares ownership of the table, which therefore outlives this preparation.
        return [table](const uint32_t* in, int n, uint32_t* out) { table->Apply(in, n, out); };
      },
      32, {{"InputMinColor", 0, 16}, {"InputMaxColor", 16, 16}});
}

TIKGammaAdjustFilter::TIKGammaAdjustFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

// 2^(log2(c) · Power) per colour channel, as a table; "InputPower" at 0.
std::unique_ptr<TDXShader> TIKGammaAdjustFilter::MakeKernel() const {
  return PerPixel(
      [](const TDXDrawInputs& AInputs) -> TIKPixelFunction {
        const double power = IKConstFloat(AInputs, 0);
        auto table = std::make_shared<TIKChannelTable>();
        for (int v = 0; v < 256; ++v) {
          // Black needs no special case while the power is positive: log2(0) is minus infinity and
          // exp2 of that is 0. At power 0.5, level 64 becomes sqrt(0.251) · 255, about 127.75
          // before packing.
          const uint8_t b = Byte(std::exp2(std::log2(v / 255.0) * power));
          table->Map[0][v] = table->Map[1][v] = table->Map[2][v] = b;
          // Alpha maps to itself.
          table->Map[3][v] = uint8_t(v);
        }
        return [table](const uint32_t* in, int n, uint32_t* out) { table->Apply(in, n, out); };
      },
      16, {{"InputPower", 0, 4}});
}

TIKHueAdjustFilter::TIKHueAdjustFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

std::unique_ptr<TDXShader> TIKHueAdjustFilter::MakeKernel() const {
  return PerPixel(
      [](const TDXDrawInputs& AInputs) -> TIKPixelFunction {
        const float angle = IKConstFloat(AInputs, 0);
        return [angle](const uint32_t* in, int n, uint32_t* out) { IKKernels().Hue(in, n, angle, out); };
      },
      16, {{"InputAngle", 0, 4}});
}

void IKRegisterFilterColorAdjustment() {
  TIKFilter::RegisterFilter(QStringLiteral("ColorClamp"), &TIKColorClampFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("GammaAdjust"), &TIKGammaAdjustFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("HueAdjust"), &TIKHueAdjustFilter::staticMetaObject);
}

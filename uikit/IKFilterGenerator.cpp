/*
 * Draws pictures from texture coordinates and constants alone, with no input image. Each
 * MakeKernel wraps a function in a TCoordinateKernel; when a draw is prepared, that function reads
 * the constants once and returns a second function, which the job then calls for each pixel of a
 * span. The shared GetOutputImage renders InputRect and passes on the constant names that the
 * concrete generator lists in OwnInputs. Those names are the same as the ones in the constant
 * layouts given here.
 */
#include "uikit/IKFilterGenerator.h"

#include <cmath>

#include "uikit/IKFilterKernels.h"

namespace {

// A colour from the texture coordinate of each pixel.
class TCoordinateKernel final : public TDXPixelKernel {
public:
  using TColorAt = std::function<uint32_t(double U, double V)>;
  // APrepare runs once for each Prepare and its result once for each pixel, so decoding constants
  // and packing colours belong in the outer function.
  explicit TCoordinateKernel(std::function<TColorAt(const TDXDrawInputs&)> APrepare) : FPrepare(std::move(APrepare)) {}

  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    class TJob final : public TDXPixelJob {
    public:
      explicit TJob(TColorAt AColor) : FColor(std::move(AColor)) {}
      void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
        // Each coordinate is computed from the index and not by adding the step repeatedly, so
        // rounding errors do not build up along a long span.
        for (int i = 0; i < ASpan.Count(); ++i) AOut[i] = FColor(ASpan.U + ASpan.DU * i, ASpan.V + ASpan.DV * i);
      }

    private:
      TColorAt FColor;
    };
    return std::make_unique<TJob>(FPrepare(AInputs));
  }

private:
  std::function<TColorAt(const TDXDrawInputs&)> FPrepare;
};

uint32_t Pack(const TIKColorF& C) { return IKPackColor(C.R, C.G, C.B, C.A); }

}  // namespace

TIKImage* TIKGeneratorFilter::GetOutputImage() {
  // OwnInputs is virtual, which lets all generators share this pass; the noise generator keeps the
  // empty list because its kernel reads no constants.
  return RenderPass(FKernel, TIKFilterPass::Mapped(FInputRect, IKRectAtOrigin(FInputRect)), OwnInputs());
}

TIKCheckerboardGeneratorFilter::TIKCheckerboardGeneratorFilter(QObject* AParent) : TIKGeneratorFilter(AParent) {
  // These calls sit in the concrete constructor because a virtual call made while the base is
  // being constructed would not reach this class's overrides.
  Defaults();
  AcquireKernel();
}

void TIKCheckerboardGeneratorFilter::Defaults() {
  FInputRect = {0, 0, 100, 100};
  FInputColor1 = ColorFWhite;
  FInputColor2 = ColorFBlack;
  FInputWidth = 10;
}

// Squares InputWidth pixels wide from the top left, colour 1 where the square's column and row add
// up to an even number. "InputColor1" 0, "InputColor2" 16, "InputWidth" 32, "OutputExtent" 48.
std::unique_ptr<TDXShader> TIKCheckerboardGeneratorFilter::MakeKernel() const {
  // Shader constants are laid out in 16-byte registers that a four-float value may not straddle,
  // so OutputExtent starts at 48 and the 12 bytes after InputWidth stay unused.
  return IKMakeKernel(
      std::make_unique<TCoordinateKernel>([](const TDXDrawInputs& AInputs) -> TCoordinateKernel::TColorAt {
        const uint32_t c1 = Pack(IKConstColor(AInputs, 0)), c2 = Pack(IKConstColor(AInputs, 16));
        const float width = IKConstFloat(AInputs, 32);
        // The colour type merely carries four floats here, so B holds the width and A the height.
        const TIKColorF extent = IKConstColor(AInputs, 48);  // X, Y, Width, Height
        // The size of a square in texture coordinates. A width of 10 on a 100 × 100 extent gives
        // 0.1; the point (0.25, 0.05) then falls in column 2, row 0, and the even sum selects
        // colour 1.
        const float cx = width / extent.B, cy = width / extent.A;
        return [=](double u, double v) {
          const double i = std::floor(float(u) / cx), j = std::floor(float(v) / cy);
          // A width of 0 makes the divisors 0 and the quotients infinite or NaN. Such pixels take
          // colour 1; without the test fmod would yield NaN and the comparison would choose colour
          // 2.
          if (!std::isfinite(i) || !std::isfinite(j)) return c1;
          return std::fmod(std::fabs(i + j), 2.0) == 0 ? c1 : c2;
        };
      }),
      64, {{"InputColor1", 0, 16}, {"InputColor2", 16, 16}, {"InputWidth", 32, 4}, {"OutputExtent", 48, 16}});
}

TIKColorGeneratorFilter::TIKColorGeneratorFilter(QObject* AParent) : TIKGeneratorFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKColorGeneratorFilter::Defaults() {
  FInputRect = {0, 0, 100, 100};
  FInputColor = ColorFWhite;
}

std::unique_ptr<TDXShader> TIKColorGeneratorFilter::MakeKernel() const {
  return IKMakeKernel(
      std::make_unique<TCoordinateKernel>([](const TDXDrawInputs& AInputs) -> TCoordinateKernel::TColorAt {
        const uint32_t c = Pack(IKConstColor(AInputs, 0));
        return [c](double, double) { return c; };
      }),
      16, {{"InputColor", 0, 16}});
}

TIKRandomGeneratorFilter::TIKRandomGeneratorFilter(QObject* AParent) : TIKGeneratorFilter(AParent) {
  Defaults();
  AcquireKernel();
}

// t = sin(12.9898 u + 78.233 v); (frac(43758.5469 t), frac(65445.8555 t), frac(12432.3447 t), 1).
std::unique_ptr<TDXShader> TIKRandomGeneratorFilter::MakeKernel() const {
  // There is no seed: the colour depends on the coordinates alone, so drawing the same area again
  // gives the same noise.
  return IKMakeKernel(std::make_unique<TCoordinateKernel>([](const TDXDrawInputs&) -> TCoordinateKernel::TColorAt {
    return [](double u, double v) {
      // The multipliers below magnify differences in the last bits of t, so changing where values
      // are narrowed to float changes the noise.
      const float t = float(std::sin(double(12.9898f * float(u) + 78.233f * float(v))));
      // Subtracting the floor keeps negative values in range: -0.25 gives 0.75, where truncation
      // would leave it negative.
      auto frac = [](float x) { return x - std::floor(x); };
      return IKPackColor(frac(t * 43758.5469f), frac(t * 65445.8555f), frac(t * 12432.3447f), 1.f);
    };
  }));
}

// No filter is built here; each name is paired with a meta-object, through which Qt can call the
// Q_INVOKABLE constructor.
void IKRegisterFilterGenerator() {
  TIKFilter::RegisterFilter(QStringLiteral("CheckerboardGenerator"), &TIKCheckerboardGeneratorFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("ColorGenerator"), &TIKColorGeneratorFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("RandomGenerator"), &TIKRandomGeneratorFilter::staticMetaObject);
}

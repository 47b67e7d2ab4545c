/*
 * Averages sixteen samples in a cross around each pixel, in software. The filter renders over the
 * input's extent with a kernel, whose Prepare turns the texture and the radius into a job; the job
 * works out its taps once and then shades span after span. Shade has three routes: whole-byte
 * averaging, weighted taps and free sampling, all of which must describe the same cross.
 */
#include "uikit/IKFilterBlur.h"

#include <cmath>

#include "uikit/IKFilterKernels.h"

namespace {

// The sum over i = 0 … 3 of s(uv ± i·R texels across) and s(uv ± i·R texels down), over 16.
// "InputRadius" at byte 0.
class TBoxKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
  public:
    TJob(const TIKTexelView& AView, float ARadius) : FView(AView), FRadius(ARadius) {
      // Written as a negation so that NaN fails too. Such a radius becomes 0, which puts every tap
      // on the centre, and the limit keeps the integer offsets below small.
      if (!(std::fabs(ARadius) <= 8192)) FRadius = 0;
      const float r = std::fabs(FRadius);
      FWhole = std::floor(r) == r;
      // at whole radii every tap is a texel; otherwise each tap weighs the two texels around it
      const float w = 1.f / 16.f;
      auto add = [&](int ADx, int ADy, float AWeight) {
        if (AWeight == 0) return;
        TIKTap t;
        t.Dx = ADx;
        t.Dy = ADy;
        for (float& c : t.W) c = AWeight;
        FTaps.push_back(t);
      };
      // Distance 0 occurs in all four directions, hence four shares of 1/16; the twelve outer taps
      // bring the total to 1.
      add(0, 0, 4 * w);
      for (int i = 1; i <= 3; ++i)
        for (int sign : {-1, 1}) {
          // For a radius of 2.5 and the first tap to the left, p is -2.5, a is -3 and f is 0.5, so
          // texels -3 and -2 get 1/32 each. At whole radii f is 0 and add drops the second texel.
          const float p = sign * i * r;
          const float f = p - std::floor(p);
          const int a = int(std::floor(p));
          add(a, 0, (1 - f) * w);
          add(a + 1, 0, f * w);
          add(0, a, (1 - f) * w);
          add(0, a + 1, f * w);
        }
    }

    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      int x, y;
      const int n = ASpan.Count();
      if (DXSpanIsAligned(ASpan, FView, x, y)) {
        if (FWhole) {
          // 16 texels summed and halved four times, rounded half to even
          thread_local TIKRowWindow window;
          const int r = int(std::fabs(FRadius));
          // The offsets listed are the rows read through At below, and 3 * r is the furthest reach
          // sideways; another tap distance would have to be added here as well.
          window.Fetch(FView, x, y, n, 3 * r, {0, -r, r, -2 * r, 2 * r, -3 * r, 3 * r});
          const uint8_t* src[16];
          int k = 0;
          for (int c = 0; c < 4; ++c) src[k++] = window.At(0, 0);
          for (int i = 1; i <= 3; ++i) {
            src[k++] = window.At(0, -i * r);
            src[k++] = window.At(0, i * r);
            src[k++] = window.At(-i * r, 0);
            src[k++] = window.At(i * r, 0);
          }
          // Four centre pointers and three rings of four fill the 16 sources; the length is in
          // bytes, four for each pixel.
          IKKernels().AverageRows(src, 16, 4, 4 * n, reinterpret_cast<uint8_t*>(AOut));
          return;
        }
        const float bias[4] = {0, 0, 0, 0};
        IKWeightedTaps(FView, x, y, n, FTaps, bias, AOut);
        return;
      }
      const TDXTexelLine l = DXTexelLine(ASpan, FView);
      for (int i = 0; i < n; ++i) {
        // Computed from i rather than by repeated addition, so rounding does not build up along
        // the span.
        const float px = float(l.X + l.DX * i), py = float(l.Y + l.DY * i);
        float acc[4] = {0, 0, 0, 0}, s[4];
        for (int k = 0; k <= 3; ++k) {
          // The radius keeps its sign here, which makes no difference because each distance is
          // sampled both ways.
          const float d = k * FRadius;
          const float at[4][2] = {{px + d, py}, {px - d, py}, {px, py + d}, {px, py - d}};
          for (const auto& p : at) {
            IKSample(FView, p[0], p[1], s);
            for (int c = 0; c < 4; ++c) acc[c] += s[c];
          }
        }
        for (float& v : acc) v /= 16;
        AOut[i] = IKPackFloat(acc);
      }
    }

  private:
    TIKTexelView FView;
    float FRadius;
    bool FWhole = false;
    std::vector<TIKTap> FTaps;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    return std::make_unique<TJob>(AInputs.Texture(0), IKConstFloat(AInputs, 0));
  }
};

}  // namespace

TIKBoxBlurFilter::TIKBoxBlurFilter(QObject* AParent) : TIKFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKBoxBlurFilter::Defaults() {
  FInputRadius = 10;
  FInputImage = nullptr;
}

std::unique_ptr<TDXShader> TIKBoxBlurFilter::MakeKernel() const {
  // The offset must match the one Prepare reads, and the name must match the one passed to
  // RenderPass.
  return IKMakeKernel(std::make_unique<TBoxKernel>(), 16, {{"InputRadius", 0, 4}});
}

TIKImage* TIKBoxBlurFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  if (EmptyInput(in)) return FOutputImage.get();
  const TIKRect e = in->Extent();
  // The output keeps the input's extent, so the blur does not grow the image.
  return RenderPass(FKernel, TIKFilterPass::Mapped(e, {0, 0, e.Width, e.Height}),
                    {QStringLiteral("InputImage"), QStringLiteral("InputRadius")});
}

void IKRegisterFilterBlur() { TIKFilter::RegisterFilter(QStringLiteral("BoxBlur"), &TIKBoxBlurFilter::staticMetaObject); }

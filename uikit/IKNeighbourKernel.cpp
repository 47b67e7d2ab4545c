/*
 * Each output pixel is a weighted sum of texels around it plus a constant. Prepare runs the stored
 * callback for the draw and hands its weights, with texture 0, to a job that keeps both. Shade
 * then fills one span by one of three routes, chosen per span.
 */
#include "uikit/IKNeighbourKernel.h"

namespace {

class TJob final : public TDXPixelJob {
public:
  TJob(const TIKTexelView& AView, TIKNeighbourKernel::TWeights AWeights) : FView(AView), FWeights(std::move(AWeights)) {}
  void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
    int x, y;
    const int n = ASpan.Count();
    // Without taps the sum is just the bias, so one packed value fills the span and the texture is
    // never sampled.
    if (FWeights.Taps.empty()) {
      std::fill(AOut, AOut + n, IKPackFloat(FWeights.Bias));
      return;
    }
    if (DXSpanIsAligned(ASpan, FView, x, y)) {
      IKWeightedTaps(FView, x, y, n, FWeights.Taps, FWeights.Bias, AOut);
      return;
    }
    const TDXTexelLine l = DXTexelLine(ASpan, FView);
    for (int i = 0; i < n; ++i) {
      const float px = float(l.X + l.DX * i), py = float(l.Y + l.DY * i);
      float acc[4] = {0, 0, 0, 0}, s[4];
      for (const TIKTap& t : FWeights.Taps) {
        IKSample(FView, px + float(t.Dx), py + float(t.Dy), s);
        for (int c = 0; c < 4; ++c) acc[c] += t.W[c] * s[c];
      }
      for (int c = 0; c < 4; ++c) acc[c] += FWeights.Bias[c];
      AOut[i] = IKPackFloat(acc);
    }
  }

private:
  TIKTexelView FView;
  TIKNeighbourKernel::TWeights FWeights;
};

}  // namespace

std::unique_ptr<TDXPixelJob> TIKNeighbourKernel::Prepare(const TDXDrawInputs& AInputs) const {
  return std::make_unique<TJob>(AInputs.Texture(0), FPrepare(AInputs));
}

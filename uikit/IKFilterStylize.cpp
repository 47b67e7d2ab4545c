/*
 * Builds the shaders of two filters that look beyond the pixel being drawn. The convolution turns
 * its matrix and bias into weighted taps for the shared neighbour kernel, while pixellation has a
 * kernel of its own, because it moves the sample point instead of summing neighbours. Both read
 * their settings from the constant buffer when a draw is prepared.
 */
#include "uikit/IKFilterStylize.h"

#include <cmath>

#include "uikit/IKNeighbourKernel.h"

TIKConvolution3X3Filter::TIKConvolution3X3Filter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKConvolution3X3Filter::Defaults() {
  // A single 1 in the centre reproduces the input unchanged.
  FInputWeights = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  FInputBias = 0;
}

// sat(Σ m_rc · s(uv + (c − 2, r − 2) texels) + InputBias), all four channels. The matrix lies a
// column a register: m_rc at byte 16 (c − 1) + 4 (r − 1); "InputBias" at 44.
std::unique_ptr<TDXShader> TIKConvolution3X3Filter::MakeKernel() const {
  return IKMakeKernel(
      std::make_unique<TIKNeighbourKernel>([](const TDXDrawInputs& AInputs) {
        TIKNeighbourKernel::TWeights w;
        for (int r = 1; r <= 3; ++r)
          for (int c = 1; c <= 3; ++c) {
            TIKTap t;
            t.Dx = c - 2;
            t.Dy = r - 2;
            // Column 3, row 2 is read from byte 36. The last element, column 3, row 3, ends at
            // byte 44, just where the bias begins.
            const float m = IKConstFloat(AInputs, 16 * (c - 1) + 4 * (r - 1));
            // Zero weights add nothing, so their taps are dropped; the default matrix leaves one
            // tap to fetch instead of nine.
            if (m == 0) continue;
            for (float& v : t.W) v = m;
            w.Taps.push_back(t);
          }
        // The neighbour kernel sums byte values, so a bias of 0.5 becomes 127.5.
        const float bias = IKConstFloat(AInputs, 44) * 255.f;
        for (float& b : w.Bias) b = bias;
        return w;
      }),
      48, {{"InputWeights", 0, 44}, {"InputBias", 44, 4}});
}

TIKPixellateFilter::TIKPixellateFilter(QObject* AParent) : TIKPixelFilter(AParent) {
  Defaults();
  AcquireKernel();
}

namespace {

// Each InputScale × InputScale block shows the sample at its centre: the sample point is
// floor(uv · size / scale) · scale / size + (scale / size) / 2. "InputScale" at 0.
class TPixellateKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
  public:
    // AScale is used as a divisor for each pixel and must not be 0.
    TJob(const TIKTexelView& AView, float AScale) : FView(AView), FScale(AScale) {}
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      const float w = float(FView.Width), h = float(FView.Height);
      for (int i = 0; i < ASpan.Count(); ++i) {
        const float u = float(ASpan.U + ASpan.DU * i), v = float(ASpan.V + ASpan.DV * i);
        // With a width of 100 and a scale of 8, u = 0.205 is position 20.5, in block 2, which
        // starts at 16; su becomes 0.16 + 0.04 = 0.20, the middle of the block.
        const float su = std::floor(u * w / FScale) * FScale / w + FScale / w * 0.5f;
        const float sv = std::floor(v * h / FScale) * FScale / h + FScale / h * 0.5f;
        float c[4];
        // Texel centres lie at half positions, so 0.5 is taken off to get texel indices. Position
        // 20 becomes 19.5, halfway between texels 19 and 20.
        IKSample(FView, su * w - 0.5f, sv * h - 0.5f, c);
        AOut[i] = IKPackFloat(c);
      }
    }

  private:
    TIKTexelView FView;
    float FScale;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    return std::make_unique<TJob>(AInputs.Texture(0), IKConstFloat(AInputs, 0));
  }
};

}  // namespace

std::unique_ptr<TDXShader> TIKPixellateFilter::MakeKernel() const {
  return IKMakeKernel(std::make_unique<TPixellateKernel>(), 16, {{"InputScale", 0, 4}});
}

void IKRegisterFilterStylize() {
  TIKFilter::RegisterFilter(QStringLiteral("Convolution3X3"), &TIKConvolution3X3Filter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("Pixellate"), &TIKPixellateFilter::staticMetaObject);
}

/*
 * Supplies the CPU side of the pixel kernels with constants, samples and neighbouring texels. A
 * per-pixel job asks for the samples of a span, which come straight from the texture when possible
 * and through the caller's buffer otherwise, and then applies its function to them. Kernels that
 * weigh neighbours go through IKWeightedTaps, which gathers the rows it needs in a window and
 * hands pointers into it to the vector kernels.
 */
#include "uikit/IKFilterKernels.h"

#include <algorithm>
#include <cstring>

float IKConstFloat(const TDXDrawInputs& AInputs, int AOffset) {
  float v = 0;
  // With a 16-byte buffer, offset 12 is the last that can be read and 13 yields 0. The copy by
  // memcpy puts no alignment demand on the offset.
  if (AInputs.Constants && AOffset >= 0 && AOffset + 4 <= AInputs.ConstantBytes)
    std::memcpy(&v, AInputs.Constants + AOffset, 4);
  return v;
}

int32_t IKConstInt(const TDXDrawInputs& AInputs, int AOffset) {
  int32_t v = 0;
  if (AInputs.Constants && AOffset >= 0 && AOffset + 4 <= AInputs.ConstantBytes)
    std::memcpy(&v, AInputs.Constants + AOffset, 4);
  return v;
}

TIKColorF IKConstColor(const TDXDrawInputs& AInputs, int AOffset) {
  // Each component is checked on its own, so a colour that runs past the end keeps its leading
  // components: offset 16 in a 24-byte buffer gives R and G, with B and A at 0.
  return {IKConstFloat(AInputs, AOffset), IKConstFloat(AInputs, AOffset + 4), IKConstFloat(AInputs, AOffset + 8),
          IKConstFloat(AInputs, AOffset + 12)};
}

void IKSampleSpan(const TIKTexelView& AView, const TDXSpan& ASpan, uint32_t* AOut) {
  // Without a texture the span becomes zeros, which is transparent black.
  if (!AView.Bits) {
    std::memset(AOut, 0, size_t(ASpan.Count()) * 4);
    return;
  }
  int x, y;
  if (DXSpanIsAligned(ASpan, AView, x, y)) {
    IKFetchRow(AView, x, y, ASpan.Count(), AOut);
    return;
  }
  const TDXTexelLine l = DXTexelLine(ASpan, AView);
  IKKernels().SampleLine(AView, float(l.X), float(l.Y), float(l.DX), float(l.DY), ASpan.Count(), AOut);
}

const uint32_t* IKSpanSamples(const TIKTexelView& AView, const TDXSpan& ASpan, uint32_t* AScratch) {
  int x, y;
  // The alignment test must come first because it sets x and y for the tests after it. The whole
  // span has to lie inside the texture, as a bare pointer cannot supply texels beyond an edge.
  if (AView.Bits && DXSpanIsAligned(ASpan, AView, x, y) && IKColumnsInside(AView, x, ASpan.Count()) && y >= 0 &&
      y < AView.Height)
    return AView.Row(y) + x;
  IKSampleSpan(AView, ASpan, AScratch);
  return AScratch;
}

void TIKChannelTable::Apply(const uint32_t* AIn, int N, uint32_t* AOut) const {
  for (int i = 0; i < N; ++i) {
    // The pixel is read whole before its result is written, so AIn and AOut may be the same
    // buffer.
    const uint32_t p = AIn[i];
    AOut[i] = uint32_t(Map[0][p & 0xff]) | uint32_t(Map[1][(p >> 8) & 0xff]) << 8 |
                 uint32_t(Map[2][(p >> 16) & 0xff]) << 16 | uint32_t(Map[3][p >> 24]) << 24;
  }
}

void TIKRowWindow::Fetch(const TIKTexelView& AView, int AX, int AY, int ACount, int AMargin,
                         const std::vector<int>& ADy) {
  FDy = ADy;
  FMargin = AMargin;
  // A span of 8 pixels with a margin of 1 takes 10 texels a row.
  FStride = ACount + 2 * AMargin;
  FBuffer.resize(size_t(FStride) * FDy.size());
  for (size_t r = 0; r < FDy.size(); ++r)
    IKFetchRow(AView, AX - AMargin, AY + FDy[r], FStride, FBuffer.data() + r * size_t(FStride));
}

const uint8_t* TIKRowWindow::At(int ADy, int ADx) const {
  // An offset that was not fetched makes r the number of rows, and the address then lies past the
  // last one. ADx must stay within the margin on the left, and the pointer holds only until the
  // next Fetch, which may move the buffer.
  const size_t r = size_t(std::find(FDy.begin(), FDy.end(), ADy) - FDy.begin());
  return reinterpret_cast<const uint8_t*>(FBuffer.data() + r * size_t(FStride) + FMargin + ADx);
}

void IKWeightedTaps(const TIKTexelView& AView, int AX, int AY, int ACount, const std::vector<TIKTap>& ATaps,
                    const float* ABias, uint32_t* AOut) {
  // Kept between calls so that its buffer is reused, and separate for each thread so that no lock
  // is needed.
  thread_local TIKRowWindow window;
  std::vector<int> dys;
  int margin = 0;
  for (const TIKTap& t : ATaps) {
    // Taps on the same row share one fetch: nine taps of a 3 × 3 kernel need three rows and a
    // margin of 1.
    if (std::find(dys.begin(), dys.end(), t.Dy) == dys.end()) dys.push_back(t.Dy);
    margin = std::max(margin, std::abs(t.Dx));
  }
  window.Fetch(AView, AX, AY, ACount, margin, dys);
  std::vector<const uint8_t*> src;
  std::vector<float> w;
  for (const TIKTap& t : ATaps) {
    src.push_back(window.At(t.Dy, t.Dx));
    w.insert(w.end(), t.W, t.W + 4);
  }
  IKKernels().WeightedSum(src.data(), w.data(), int(ATaps.size()), ABias, ACount, AOut);
}

namespace {
class TPerPixelJob final : public TDXPixelJob {
public:
  TPerPixelJob(const TIKTexelView& AView, TIKPixelFunction AFunction) : FView(AView), FFunction(std::move(AFunction)) {}
  void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
    // AOut doubles as the scratch buffer, so the function may receive the same pointer for input
    // and output and must work in place.
    FFunction(IKSpanSamples(FView, ASpan, AOut), ASpan.Count(), AOut);
  }
  bool ReadsInPlace() const override { return true; }

private:
  TIKTexelView FView;
  TIKPixelFunction FFunction;
};
}  // namespace

std::unique_ptr<TDXPixelJob> TIKPerPixelKernel::Prepare(const TDXDrawInputs& AInputs) const {
  return std::make_unique<TPerPixelJob>(AInputs.Texture(0), FPrepare(AInputs));
}

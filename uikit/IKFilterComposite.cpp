/*
 * Draws one image over another. GetOutputImage sends both images to RenderPass in slot order; the
 * kernel's job then samples a span of each and blends them into the output. The foreground alone
 * sets the output's extent and decides whether anything is drawn.
 */
#include "uikit/IKFilterComposite.h"

#include "uikit/IKFilterKernels.h"

namespace {

// f + (1 − f.a) · b, "InputImage" on slot 0 and "InputBackgroundImage" on slot 1 sampled at the
// same coordinate.
class TSourceOverKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
  public:
    TJob(const TIKTexelView& AFore, const TIKTexelView& ABack) : FFore(AFore), FBack(ABack) {}
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      // Kept per thread, so spans shaded in parallel do not share the scratch row, and its memory
      // is reused from span to span.
      thread_local std::vector<uint32_t> back;
      const int n = ASpan.Count();
      back.resize(size_t(n));
      // The output row doubles as scratch space for the foreground, so SourceOver may be reading
      // and writing the same memory.
      const uint32_t* f = IKSpanSamples(FFore, ASpan, AOut);
      // Colours count as premultiplied: a half-covered white of 0.5 with alpha 0.5 over white
      // gives 0.5 + 0.5 · 1 = 1.
      IKKernels().SourceOver(f, IKSpanSamples(FBack, ASpan, back.data()), n, AOut);
    }
    // both inputs are read at the output's own place
    bool ReadsInPlace() const override { return true; }

  private:
    TIKTexelView FFore, FBack;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    return std::make_unique<TJob>(AInputs.Texture(0), AInputs.Texture(1));
  }
};

}  // namespace

TIKSourceOverCompositingFilter::TIKSourceOverCompositingFilter(QObject* AParent) : TIKFilter(AParent) {
  Defaults();
  AcquireKernel();
}

void TIKSourceOverCompositingFilter::Defaults() {
  FInputImage = nullptr;
  FInputBackgroundImage = nullptr;
}

std::unique_ptr<TDXShader> TIKSourceOverCompositingFilter::MakeKernel() const {
  return IKMakeKernel(std::make_unique<TSourceOverKernel>());
}

TIKImage* TIKSourceOverCompositingFilter::GetOutputImage() {
  TIKImage* in = InputImage();
  if (EmptyInput(in)) return FOutputImage.get();
  const TIKRect e = in->Extent();
  // The order of the names fixes the texture slots that Prepare reads.
  return RenderPass(FKernel, TIKFilterPass::Mapped(e, {0, 0, e.Width, e.Height}),
                    {QStringLiteral("InputImage"), QStringLiteral("InputBackgroundImage")});
}

void IKRegisterFilterComposite() {
  TIKFilter::RegisterFilter(QStringLiteral("SourceOverCompositing"), &TIKSourceOverCompositingFilter::staticMetaObject);
}

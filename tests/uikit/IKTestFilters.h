/*
 * Drives a filter through a render pass with a kernel simple enough to predict. The filter names
 * InputGain as a kernel constant, Prepare reads it back from the constant block and builds a job
 * around the input's texture view, and the job then shades spans of pixels. Counters on the kernel
 * and on a null context let a test see how often drawing and activation happen.
 */
#pragma once
// A filter made for the tests of the filter base: a crop to InputRect that multiplies by InputGain,
// counting its draws, with a hook that can fail inside the pass.

#include <atomic>
#include <functional>
#include <stdexcept>

#include "uikit/IKImage.h"

class TTestGainKernel final : public TDXPixelKernel {
  class TJob final : public TDXPixelJob {
  public:
    TJob(const TIKTexelView& AView, float AGain) : FView(AView), FGain(AGain) {}
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      const TDXTexelLine l = DXTexelLine(ASpan, FView);
      for (int i = 0; i < ASpan.Count(); ++i) {
        float c[4];
        IKSample(FView, float(l.X + l.DX * i), float(l.Y + l.DY * i), c);
        for (float& v : c) v *= FGain;
        AOut[i] = IKPackFloat(c);
      }
    }

  private:
    TIKTexelView FView;
    float FGain;
  };

public:
  // Static, so the count runs on across all filters in the process; compare it before and after a
  // step instead of expecting an absolute value.
  static inline std::atomic<int> Draws{0};
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    ++Draws;
    float gain = 0;
    std::memcpy(&gain, AInputs.Constants, 4);
    return std::make_unique<TJob>(AInputs.Texture(0), gain);
  }
};

class TTestFilter : public TIKFilter {
  Q_OBJECT
  Q_CLASSINFO("Category", "TestCategory")
  Q_PROPERTY(TIKImage* InputImage READ InputImage WRITE SetInputImage)
  Q_PROPERTY(TIKRect InputRect MEMBER FInputRect)
  Q_PROPERTY(float InputGain MEMBER FInputGain)
public:
  Q_INVOKABLE explicit TTestFilter(QObject* AParent = nullptr) : TIKFilter(AParent) {
    Defaults();
    AcquireKernel();
  }
  void Defaults() override {
    FInputImage = nullptr;
    FInputRect = {0, 0, 4, 4};
    FInputGain = 1;
  }
  TIKImage* InputImage() const { return Input(FInputImage); }
  void SetInputImage(TIKImage* AValue) { FInputImage = AValue; }
  TIKProgram* Kernel() const { return FKernel; }
  std::function<void()> Hook;

protected:
  std::unique_ptr<TDXShader> MakeKernel() const override {
    // Offset 0 and size 4 must agree with Prepare, which copies the gain from the first four bytes
    // of the block.
    return IKMakeKernel(std::make_unique<TTestGainKernel>(), 16, {{"InputGain", 0, 4}});
  }
  TIKImage* GetOutputImage() override {
    // The crop's corner becomes the output's origin: an image at {0, 0, 10, 10} cropped to {2, 3,
    // 4, 4} is placed at {-2, -3, 10, 10}.
    const TIKRect in = InputImage()->Extent();
    return RenderPass(FKernel,
                      TIKFilterPass::Mapped(FInputRect, IKOffsetRect(in, -FInputRect.X, -FInputRect.Y),
                                            [this](TIKProgram*, int) {
                                              if (Hook) Hook();
                                            }),
                      {QStringLiteral("InputImage"), QStringLiteral("InputGain")});
  }

private:
  QPointer<TIKImage> FInputImage;
  TIKRect FInputRect;
  float FInputGain = 1;
};

class TTestSubFilter : public TTestFilter {
  Q_OBJECT
public:
  // While the base constructor runs, virtual calls still resolve to TTestFilter; this second call
  // is the first to see the subclass's own type.
  Q_INVOKABLE explicit TTestSubFilter(QObject* AParent = nullptr) : TTestFilter(AParent) { AcquireKernel(); }
};

// Counts its activations.
class TCountingContext final : public TIKNullContext {
public:
  void Activate() override {
    ++Activations;
    TIKNullContext::Activate();
  }
  void Deactivate() override {
    ++Deactivations;
    TIKNullContext::Deactivate();
  }
  int Activations = 0, Deactivations = 0;
};

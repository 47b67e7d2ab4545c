/*
 * Builds glow and shadow by wiring simpler filters together: the input is blurred, the blur is
 * tinted, and the input is laid over the result. Nothing is passed on when a property is set; each
 * request for output hands the current values to the sub-filters and then pulls their images in
 * chain order. The clamped variants swap the blur and drop FCrop, so their Clamped override must
 * stay true to keep the shared code off the null pointer.
 */
#include "uikit/IKFilterChain.h"

namespace {

std::unique_ptr<TIKGaussianBlurFilter> Blur(bool AClamped) {
  if (AClamped) return std::make_unique<TIKGaussianBlurClampFilter>();
  return std::make_unique<TIKGaussianBlurFilter>();
}

}  // namespace

// ---- glow ------------------------------------------------------------------------------------------------

TIKGlowFilter::TIKGlowFilter(QObject* AParent)
    : TIKFilter(AParent),
      FBlur(std::make_unique<TIKGaussianBlurFilter>()),
      FCrop(std::make_unique<TIKCropFilter>()),
      FBlend(std::make_unique<TIKSourceOverCompositingFilter>()),
      FMonochrome(std::make_unique<TIKColorMonochromeFilter>()) {
  // A virtual call made in a constructor runs this class's version, even when a derived filter is
  // being built.
  Defaults();
}

TIKGlowFilter::~TIKGlowFilter() {
  // in reverse order of creation
  FMonochrome.reset();
  FBlend.reset();
  // Already null in the clamped variant, where reset does nothing.
  FCrop.reset();
  FBlur.reset();
}

void TIKGlowFilter::Defaults() {
  FInputImage = nullptr;
  FInputColor = ColorFRed;
  FInputRadius = 5;
  FInputIntensity = 2;
}

void TIKGlowFilter::ValueChanged() {
  TIKFilter::ValueChanged();
  // The images come from the sub-filters, so the change is passed on to each. The null test is for
  // FCrop, which the clamped variant lacks.
  for (TIKFilter* f : std::initializer_list<TIKFilter*>{FBlur.get(), FCrop.get(), FMonochrome.get(), FBlend.get()})
    if (f) f->ValueChanged();
}

TIKImage* TIKGlowFilter::GetOutputImage() {
  FBlur->SetInputImage(InputImage());
  FBlur->SetInputRadius(FInputRadius);
  TIKImage* blurred = FBlur->OutputImage();
  FMonochrome->SetInputImage(blurred);
  FMonochrome->SetInputColor(FInputColor);
  FMonochrome->SetInputIntensity(FInputIntensity);
  if (Clamped()) {
    FBlend->SetInputImage(InputImage());
  } else {
    FCrop->SetInputImage(InputImage());
    // Gives the input the same rectangle as the blur, so both layers cover the same area.
    FCrop->SetInputRect(blurred->Extent());
    FBlend->SetInputImage(FCrop->OutputImage());
  }
  // The tinted blur is the background, so it shows only where the input is not opaque.
  FBlend->SetInputBackgroundImage(FMonochrome->OutputImage());
  return FBlend->OutputImage();
}

TIKGlowClampFilter::TIKGlowClampFilter(QObject* AParent) : TIKGlowFilter(AParent) {
  // Replaces the plain blur that the base constructor made, which is destroyed here.
  FBlur = Blur(true);
  FCrop.reset();
}

// ---- shadow ----------------------------------------------------------------------------------------------

TIKShadowFilter::TIKShadowFilter(QObject* AParent)
    : TIKFilter(AParent),
      FBlur(std::make_unique<TIKGaussianBlurFilter>()),
      FCrop(std::make_unique<TIKCropFilter>()),
      FCrop2(std::make_unique<TIKCropFilter>()),
      FBlend(std::make_unique<TIKSourceOverCompositingFilter>()),
      FMonochrome(std::make_unique<TIKColorMonochromeFilter>()) {
  Defaults();
}

TIKShadowFilter::~TIKShadowFilter() {
  FMonochrome.reset();
  FBlend.reset();
  FCrop2.reset();
  FCrop.reset();
  FBlur.reset();
}

void TIKShadowFilter::Defaults() {
  FInputImage = nullptr;
  FInputColor = ColorFBlack;
  FInputOffset = {0, 3};
  FInputRadius = 3;
  FInputOpacity = 0.5f;
}

void TIKShadowFilter::ValueChanged() {
  TIKFilter::ValueChanged();
  for (TIKFilter* f :
       std::initializer_list<TIKFilter*>{FBlur.get(), FCrop.get(), FCrop2.get(), FMonochrome.get(), FBlend.get()})
    if (f) f->ValueChanged();
}

TIKImage* TIKShadowFilter::GetOutputImage() {
  const TIKPoint o = FInputOffset;
  FBlur->SetInputImage(InputImage());
  FBlur->SetInputRadius(FInputRadius);
  TIKImage* blurred = FBlur->OutputImage();
  FMonochrome->SetInputImage(blurred);
  FMonochrome->SetInputColor(FInputColor);
  FMonochrome->SetInputIntensity(FInputOpacity);
  if (Clamped()) {
    // the tinted blur moved by the offset within the input's extent
    FCrop2->SetInputImage(FMonochrome->OutputImage());
    // The window moves against the offset, so its content appears moved along it. For an extent of
    // 0, 0, 100, 100 and an offset of 0, 3 the window starts at y = -3, and what was at y = 0 lies
    // 3 units inside it.
    FCrop2->SetInputRect(IKOffsetRect(InputImage()->Extent(), -o.X, -o.Y));
    FBlend->SetInputImage(InputImage());
    FBlend->SetInputBackgroundImage(FCrop2->OutputImage());
    return FBlend->OutputImage();
  }
  const TIKRect e = blurred->Extent();
  // Room for the blur both in place and moved: with e = 0, 0, 100, 100 and an offset of 0, 3 the
  // union is 0, 0, 100, 103. FCrop2 then takes 0, -3, 100, 103, the same size, so the layers
  // match.
  const TIKRect u = IKUnionRect(e, IKOffsetRect(e, o.X, o.Y));
  FCrop->SetInputImage(InputImage());
  FCrop->SetInputRect(u);
  FCrop2->SetInputImage(FMonochrome->OutputImage());
  FCrop2->SetInputRect(IKOffsetRect(u, -o.X, -o.Y));
  FBlend->SetInputImage(FCrop->OutputImage());
  FBlend->SetInputBackgroundImage(FCrop2->OutputImage());
  return FBlend->OutputImage();
}

TIKShadowClampFilter::TIKShadowClampFilter(QObject* AParent) : TIKShadowFilter(AParent) {
  FBlur = Blur(true);
  // Only FCrop goes; the clamped path still needs FCrop2 to move the shadow.
  FCrop.reset();
}

// The clamped classes carry their own Q_OBJECT; without it staticMetaObject would be the base's,
// and both names would stand for the same class.
void IKRegisterFilterChain() {
  TIKFilter::RegisterFilter(QStringLiteral("Glow"), &TIKGlowFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("GlowClamp"), &TIKGlowClampFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("Shadow"), &TIKShadowFilter::staticMetaObject);
  TIKFilter::RegisterFilter(QStringLiteral("ShadowClamp"), &TIKShadowClampFilter::staticMetaObject);
}

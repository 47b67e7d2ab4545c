/*
 * Looks up drawing kernels by name, gives effects their default one-to-one pixel mapping, writes
 * the XML that describes an effect, and registers the built-in effects on the drawing factory.
 * Registration walks a table in order and demands that the kernel an entry names can be found
 * before its register function runs. LoadEffectShader puts a kernel into an effect context through
 * that same lookup, so a kernel hidden or added at run time affects both steps. The run-time
 * changes sit in one shared table behind a mutex; the built-in lists do not change.
 */
#include "foundation/UKCustomEffect.h"

#include <QStringList>
#include <mutex>

#include "foundation/UKCEChromakey.h"
#include "foundation/UKCECircular.h"
#include "foundation/UKCEContrast.h"
#include "foundation/UKCEDissolve.h"
#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEGenie.h"
#include "foundation/UKCEGrayscale.h"
#include "foundation/UKCEMagnify.h"
#include "foundation/UKCEOpacity.h"
#include "foundation/UKCEPixelate.h"
#include "foundation/UKCEPush.h"
#include "foundation/UKCERadialblur.h"
#include "foundation/UKCERipple.h"
#include "foundation/UKCESpinBlur.h"
#include "foundation/UKCESwirl.h"
#include "foundation/UKDX12Base.h"

// ----- kernels -------------------------------------------------------------------------------------

namespace {

struct TKernelEntry {
  QString Name;
  // Borrowed: the table stores the address and frees nothing, so a kernel has to outlive every
  // lookup that can still return it.
  const TD2DPixelShader* Kernel;
};

// Run-time changes laid over the built-in kernels. M guards both containers, so code that touches
// Added or Hidden takes it first.
struct TKernelTable {
  std::mutex M;
  std::vector<TKernelEntry> Added;
  QStringList Hidden;
};

TKernelTable& Kernels() {
  static TKernelTable t;
  return t;
}

// The kernels built into the program, by the shader names of the effects.
const std::vector<TKernelEntry>& BuiltInKernels() {
  static const std::vector<TKernelEntry> k = {
      {QStringLiteral("CE_Opacity"), &CE_OpacityKernel()},
      {QStringLiteral("CE_Contrast"), &CE_ContrastKernel()},
      {QStringLiteral("CE_Chromakey"), &CE_ChromakeyKernel()},
      {QStringLiteral("CE_Grayscale"), &CE_GrayscaleKernel()},
      {QStringLiteral("CE_Pixelate"), &CE_PixelateKernel()},
      {QStringLiteral("CE_Magnify"), &CE_MagnifyKernel()},
      {QStringLiteral("CE_Swirl"), &CE_SwirlKernel()},
      {QStringLiteral("CE_Fisheyelens"), &CE_FisheyelensKernel()},
      {QStringLiteral("CE_Radialblur"), &CE_RadialblurKernel()},
      {QStringLiteral("CE_SpinBlur"), &CE_SpinBlurKernel()},
      {QStringLiteral("CE_Ripple"), &CE_RippleKernel()},
      {QStringLiteral("CE_Dissolve"), &CE_DissolveKernel()},
      {QStringLiteral("CE_Genie"), &CE_GenieKernel()},
      {QStringLiteral("CE_Circular"), &CE_CircularKernel()},
  };
  return k;
}

}  // namespace

// Hidden names win over added ones, and added ones over built-in ones. A kernel added as
// CE_Opacity therefore replaces the built-in kernel, and hiding CE_Opacity takes both away until
// it is shown again.
const TD2DPixelShader* FindEffectKernel(const QString& AName) {
  TKernelTable& t = Kernels();
  std::lock_guard<std::mutex> l(t.M);
  if (t.Hidden.contains(AName)) return nullptr;
  for (const auto& e : t.Added)
    if (e.Name == AName) return e.Kernel;
  for (const auto& e : BuiltInKernels())
    if (e.Name == AName) return e.Kernel;
  return nullptr;
}

void SetEffectKernelHidden(const QString& AName, bool AHidden) {
  TKernelTable& t = Kernels();
  std::lock_guard<std::mutex> l(t.M);
  // Dropping the name first keeps it in the list at most once, so one call with false undoes any
  // number of calls with true.
  t.Hidden.removeAll(AName);
  if (AHidden) t.Hidden << AName;
}

// A second call with the same name swaps the kernel in place, which keeps names in Added unique. A
// null AKernel also hides a built-in kernel of that name, because the lookup stops at the added
// entry.
void AddEffectKernel(const QString& AName, const TD2DPixelShader* AKernel) {
  TKernelTable& t = Kernels();
  std::lock_guard<std::mutex> l(t.M);
  for (auto& e : t.Added)
    if (e.Name == AName) {
      e.Kernel = AKernel;
      return;
    }
  t.Added.push_back({AName, AKernel});
}

// False has several meanings: no context, a shader that was loaded before, an unknown kernel name
// or a failed load. It therefore cannot serve as an error signal; TKShaderEffect::Initialize
// ignores it.
bool LoadEffectShader(const TD2DGuid& AShaderId, TD2DEffectContext* AEffectContext, const QString& AName) {
  if (!AEffectContext) return false;
  // an earlier instance on this context loaded it already
  if (AEffectContext->IsShaderLoaded(AShaderId)) return false;
  const TD2DPixelShader* kernel = FindEffectKernel(AName);
  if (!kernel) return false;
  return AEffectContext->LoadPixelShader(AShaderId, kernel) == S_OK;
}

// ----- the effect base -----------------------------------------------------------------------------

HRESULT TKCustomEffect::Initialize(TD2DEffectContext*, TD2DTransformGraph*) { return S_OK; }

HRESULT TKCustomEffect::PrepareForRender(D2D1_CHANGE_TYPE) { return S_OK; }

// In Direct2D this call serves effects with a variable number of inputs; the header makes it
// final, so no derived effect can take that up.
HRESULT TKCustomEffect::SetGraph(TD2DTransformGraph*) { return E_NOTIMPL; }

uint32_t TKCustomEffect::GetInputCount() const { return 1; }

// Asks for exactly the pixels that are to be drawn, the same rectangle for both inputs when there
// are two. With three or more, just the first is written, so an effect that has more inputs or
// samples around a pixel has to override this.
HRESULT TKCustomEffect::MapOutputRectToInputRects(const D2D1_RECT_L* outputRect, D2D1_RECT_L* inputRects,
                                                  uint32_t inputRectsCount) const {
  if (!outputRect || !inputRects || inputRectsCount == 0) return E_INVALIDARG;
  inputRects[0] = *outputRect;
  if (inputRectsCount == 2) inputRects[1] = *outputRect;
  return S_OK;
}

HRESULT TKCustomEffect::MapInputRectsToOutputRect(const D2D1_RECT_L* inputRects, const D2D1_RECT_L* inputOpaqueSubRects,
                                                  uint32_t inputRectCount, D2D1_RECT_L* outputRect,
                                                  D2D1_RECT_L* outputOpaqueSubRect) {
  if (!inputRects || !outputRect || inputRectCount == 0) return E_INVALIDARG;
  // a second input never widens the output
  *outputRect = inputRects[0];
  if (outputOpaqueSubRect) *outputOpaqueSubRect = inputOpaqueSubRects ? inputOpaqueSubRects[0] : D2D1_RECT_L{};
  return S_OK;
}

HRESULT TKCustomEffect::MapInvalidRect(uint32_t, D2D1_RECT_L invalidInputRect, D2D1_RECT_L* invalidOutputRect) const {
  // every mapping is one to one: what changed in the input changes the same rectangle
  if (invalidOutputRect) *invalidOutputRect = invalidInputRect;
  return S_OK;
}

HRESULT TKCustomEffect::SetDrawInfo(const ID2D1DrawInfo&) { return S_OK; }

HRESULT TKCustomEffect::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCustomEffect>();
  return S_OK;
}

HRESULT TKCustomEffect::RegisterEffect(const ID2D1Factory1&) { return S_OK; }

// ADisplayName fills the description too. The texts go in as they are, so none of them may hold an
// apostrophe, an ampersand or an opening angle bracket, which would break the XML.
QString BuildEffectXml(const QString& ADisplayName, const QString& AAuthor, const QStringList& AInputs,
                       const std::vector<TKEffectPropertyInfo>& AProperties) {
  QString x = QStringLiteral("<?xml version='1.0'?>") + QStringLiteral("<Effect>") +
              QStringLiteral("<Property name='DisplayName' type='string' value='") + ADisplayName +
              QStringLiteral("' />") + QStringLiteral("<Property name='Author' type='string' value='") + AAuthor +
              QStringLiteral("' />") + QStringLiteral("<Property name='Category' type='string' value='Effects' />") +
              QStringLiteral("<Property name='Description' type='string' value='") + ADisplayName +
              QStringLiteral("' />") + QStringLiteral("<Inputs>");
  for (const QString& i : AInputs) x += QStringLiteral("<Input name='") + i + QStringLiteral("'/>");
  x += QStringLiteral("</Inputs>");
  for (const TKEffectPropertyInfo& p : AProperties) {
    const QString name = QLatin1String(p.Name);
    x += QStringLiteral("<Property name='") + name + QStringLiteral("' type='") + QLatin1String(p.Type) +
         QLatin1Char('\'');
    if (p.Default) x += QStringLiteral(" value='") + QLatin1String(p.Default) + QLatin1Char('\'');
    x += QLatin1Char('>');
    x += QStringLiteral("  <Property name='DisplayName' type='string' value='") + name + QStringLiteral("'/>");
    x += QStringLiteral("</Property>");
  }
  x += QStringLiteral("</Effect>");
  return x;
}

// ----- registration at start -----------------------------------------------------------------------

namespace {

struct TKEffectRegistration {
  const char* Code;
  HRESULT (*Register)(const ID2D1Factory1&);
  const char* Kernel;  // the kernel the effect draws with; nil when it has none of its own
};

// In the start check's order.
const std::vector<TKEffectRegistration>& Registrations() {
  // Each kernel name must match its BuiltInKernels entry letter for letter, or registration stops
  // there. A null name skips that check, as for _CEPush.
  static const std::vector<TKEffectRegistration> r = {
      {"_CEcontrast", TKCEContrast::RegisterEffect, "CE_Contrast"},
      {"_CEChromakey", TKCEChromakey::RegisterEffect, "CE_Chromakey"},
      {"_CEPixelate", TKCEPixelate::RegisterEffect, "CE_Pixelate"},
      {"_CEOpacity", TKCEOpacity::RegisterEffect, "CE_Opacity"},
      {"_CECircular", TKCECircular::RegisterEffect, "CE_Circular"},
      {"_CEPush", TKCEPush::RegisterEffect, nullptr},
      {"_CEMagnify", TKCEMagnify::RegisterEffect, "CE_Magnify"},
      {"_CERipple", TKCERipple::RegisterEffect, "CE_Ripple"},
      {"_CESwirl", TKCESwirl::RegisterEffect, "CE_Swirl"},
      {"_CEFisheyelens", TKCEFisheyelens::RegisterEffect, "CE_Fisheyelens"},
      {"_CERadialblur", TKCERadialblur::RegisterEffect, "CE_Radialblur"},
      {"_CESpinBlur", TKCESpinBlur::RegisterEffect, "CE_SpinBlur"},
      {"_CEGrayscale", TKCEGrayscale::RegisterEffect, "CE_Grayscale"},
      {"_CEDissolve", TKCEDissolve::RegisterEffect, "CE_Dissolve"},
      {"_CEGenie", TKCEGenie::RegisterEffect, "CE_Genie"},
  };
  return r;
}

}  // namespace

// Repeats the codes of Registrations by hand: an effect added or moved there must be added or
// moved here as well.
const QStringList& CustomEffectCodes() {
  static const QStringList codes = {
      QStringLiteral("_CEcontrast"),    QStringLiteral("_CEChromakey"),  QStringLiteral("_CEPixelate"),
      QStringLiteral("_CEOpacity"),     QStringLiteral("_CECircular"),   QStringLiteral("_CEPush"),
      QStringLiteral("_CEMagnify"),     QStringLiteral("_CERipple"),     QStringLiteral("_CESwirl"),
      QStringLiteral("_CEFisheyelens"), QStringLiteral("_CERadialblur"), QStringLiteral("_CESpinBlur"),
      QStringLiteral("_CEGrayscale"),   QStringLiteral("_CEDissolve"),   QStringLiteral("_CEGenie")};
  return codes;
}

// Stops at the first failure and leaves the effects before it registered. ACode is set before each
// attempt, so after success it holds the last code, _CEGenie, and the result alone tells the two
// apart.
bool RegisterCustomEffects(QString& ACode) {
  if (!D2DFactory) {
    ACode = QStringLiteral("_effects");
    return false;
  }
  for (const TKEffectRegistration& r : Registrations()) {
    ACode = QLatin1String(r.Code);
    // an effect counts as registered only when its kernel is there to draw it
    if (r.Kernel && !FindEffectKernel(QLatin1String(r.Kernel))) return false;
    if (FAILED(r.Register(D2DFactory))) return false;
  }
  return true;
}

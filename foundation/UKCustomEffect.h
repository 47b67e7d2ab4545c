#pragma once
// The program's own image effects: the base every effect class derives from, their registration
// on a drawing factory, and the kernels that stand in for compiled shaders. An effect loads its
// kernel by shader name into the device context's effect context, selects it by shader id, and
// hands its parameter record to it as the constant buffer before each rendering.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/d2d/D2DEffect.h"

// Registers every custom effect on D2DFactory. On failure returns false with ACode naming the
// effect that failed ("_CE" + its name), or "_effects" when there is no graphics factory.
bool RegisterCustomEffects(QString& ACode);

// The codes in registration order.
const QStringList& CustomEffectCodes();

// ----- kernels -------------------------------------------------------------------------------------

// The kernel that stands for a shader name ("CE_Opacity"); nil when there is none.
const TD2DPixelShader* FindEffectKernel(const QString& AName);
// Test seam: a hidden kernel is not found, as if its shader file were missing.
void SetEffectKernelHidden(const QString& AName, bool AHidden);
// Test seam: adds a kernel under a name (a test effect's own).
void AddEffectKernel(const QString& AName, const TD2DPixelShader* AKernel);

// Loads the kernel named AName into the effect context under AShaderId, unless one is loaded
// there already. True when this call loaded it.
bool LoadEffectShader(const TD2DGuid& AShaderId, TD2DEffectContext* AEffectContext, const QString& AName);

// ----- the effect base -----------------------------------------------------------------------------

// Its own effect implementation and its own single draw transform. Reference counting is the
// shared pointer's; a node of the graph shares the ownership of the object.
class TKCustomEffect : public TD2DEffectImpl, public TD2DDrawTransform {
public:
  // Effect side.
  HRESULT Initialize(TD2DEffectContext* effectContext, TD2DTransformGraph* transformGraph) override;
  HRESULT PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT SetGraph(TD2DTransformGraph* transformGraph) final;
  // Draw transform side.
  uint32_t GetInputCount() const override;
  HRESULT MapOutputRectToInputRects(const D2D1_RECT_L* outputRect, D2D1_RECT_L* inputRects,
                                    uint32_t inputRectsCount) const override;
  HRESULT MapInputRectsToOutputRect(const D2D1_RECT_L* inputRects, const D2D1_RECT_L* inputOpaqueSubRects,
                                    uint32_t inputRectCount, D2D1_RECT_L* outputRect,
                                    D2D1_RECT_L* outputOpaqueSubRect) override;
  HRESULT MapInvalidRect(uint32_t inputIndex, D2D1_RECT_L invalidInputRect,
                         D2D1_RECT_L* invalidOutputRect) const override;
  HRESULT SetDrawInfo(const ID2D1DrawInfo& drawInfo) override;

  static HRESULT CreateEffect(ID2D1EffectImpl* ppEffectImpl);
  static HRESULT RegisterEffect(const ID2D1Factory1& pfactory);
};

// ----- helpers for the effect classes -----------------------------------------------------------------

// Two- and four-component vectors of a parameter record.
struct TKVector2 {
  float x = 0, y = 0;
};
struct TKVector4 {
  float x = 0, y = 0, z = 0, w = 0;
};
static_assert(sizeof(TKVector2) == 8 && sizeof(TKVector4) == 16);

// One custom property as its description declares it.
struct TKEffectPropertyInfo {
  const char* Name;
  const char* Type;     // "float", "vector2" or "vector4"
  const char* Default;  // "1", "0" or nil (no value attribute)
};

// The description of an effect: the fixed pieces joined with nothing between them.
QString BuildEffectXml(const QString& ADisplayName, const QString& AAuthor, const QStringList& AInputs,
                       const std::vector<TKEffectPropertyInfo>& AProperties);

// A property setter copies its bytes into its field without looking at the size, which Direct2D
// has matched with the declared type already; a getter copies the field out only when the size
// asked for is the field's, and answers S_OK either way.
template <class C, auto Field>
HRESULT KCESetField(TD2DEffectImpl* effect, const uint8_t* data, uint32_t) {
  auto& f = static_cast<C*>(effect)->Fbuffer.*Field;
  std::memcpy(static_cast<void*>(&f), data, sizeof(f));
  return S_OK;
}
template <class C, auto Field>
HRESULT KCEGetField(const TD2DEffectImpl* effect, uint8_t* data, uint32_t dataSize, uint32_t* actualSize) {
  const auto& f = static_cast<const C*>(effect)->Fbuffer.*Field;
  if (dataSize == sizeof(f)) {
    if (actualSize) *actualSize = uint32_t(sizeof(f));
    std::memcpy(data, static_cast<const void*>(&f), sizeof(f));
  }
  return S_OK;
}

// SetP / GetP of an effect class for property P and record field F.
#define KCE_ACCESSORS(Class, P, F)                                                                              \
  static HRESULT Set##P(TD2DEffectImpl* effect, const uint8_t* data, uint32_t dataSize) {                       \
    return KCESetField<Class, &decltype(Class::Fbuffer)::F>(effect, data, dataSize);                            \
  }                                                                                                             \
  static HRESULT Get##P(const TD2DEffectImpl* effect, uint8_t* data, uint32_t dataSize, uint32_t* actualSize) { \
    return KCEGetField<Class, &decltype(Class::Fbuffer)::F>(effect, data, dataSize, actualSize);                \
  }

// The shape shared by the effects that are one kernel each: the parameter record Fbuffer, the
// draw info held from SetDrawInfo, the kernel loaded in Initialize and selected in SetDrawInfo,
// and the whole record handed over on every PrepareForRender.
template <class TBuffer>
class TKShaderEffect : public TKCustomEffect {
public:
  TBuffer Fbuffer;
  ID2D1DrawInfo FdrawInfo;

  HRESULT Initialize(TD2DEffectContext* effectContext, TD2DTransformGraph* transformGraph) override {
    Fbuffer = InitialBuffer();
    LoadEffectShader(ShaderId(), effectContext, ShaderName());
    if (transformGraph) transformGraph->SetSingleTransformNode(SharedAs<TD2DTransformNode>(this));
    return S_OK;
  }
  HRESULT PrepareForRender(D2D1_CHANGE_TYPE) override {
    if (FdrawInfo)
      FdrawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const uint8_t*>(&Fbuffer), uint32_t(sizeof(TBuffer)));
    return S_OK;
  }
  HRESULT SetDrawInfo(const ID2D1DrawInfo& drawInfo) override {
    FdrawInfo = drawInfo;
    if (FdrawInfo) FdrawInfo->SetPixelShader(ShaderId(), D2D1_PIXEL_OPTIONS_NONE);
    return S_OK;
  }

protected:
  virtual TBuffer InitialBuffer() const { return TBuffer{}; }
  virtual const TD2DGuid& ShaderId() const = 0;
  virtual QString ShaderName() const = 0;
};

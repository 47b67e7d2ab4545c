// The built-in effects: Gaussian and directional blur, shadow, 2D affine, 3D and 3D perspective
// transform, composite, scale, saturation, flood, turbulence and displacement map, each with the
// properties, defaults and output bounds of the Direct2D effect it stands for.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DEffectKernels.h"

namespace {

// ----- property plumbing ---------------------------------------------------------------------------

bool Valid(float v) { return std::isfinite(v); }
// The overloads for vectors and matrices look at all components, so that SetF can refuse a value
// before any part of it is stored.
bool Valid(const D2D1_VECTOR_2F& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Valid(const D2D1_VECTOR_3F& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Valid(const D2D1_VECTOR_4F& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
bool Valid(const D2D1_MATRIX_3X2_F& m) {
  return std::isfinite(m._11) && std::isfinite(m._12) && std::isfinite(m._21) && std::isfinite(m._22) &&
         std::isfinite(m._31) && std::isfinite(m._32);
}
bool Valid(const D2D1_MATRIX_4X4_F& m) {
  for (const auto& r : m.m)
    for (float v : r)
      if (!std::isfinite(v)) return false;
  return true;
}
// Any integer is acceptable; the overload is there so that Seed and Stitchable can go through SetF
// in the same way as the floats.
bool Valid(int32_t) { return true; }

// Values that are not finite are refused: the effect keeps what it had.
template <class T, class F, auto M>
HRESULT SetF(TD2DEffectImpl* e, const uint8_t* d, uint32_t n) {
  // The size must match exactly: a shorter or longer buffer is refused, not padded or cut.
  if (n != sizeof(F)) return E_INVALIDARG;
  F v;
  // Copied as bytes because d is a plain byte pointer and need not be aligned for F. The value is
  // checked in the local copy, so a refused one never touches the effect.
  std::memcpy(static_cast<void*>(&v), d, sizeof(F));
  if (!Valid(v)) return E_INVALIDARG;
  // The downcast has no run-time check. It holds because a class's property table names setters
  // made for its own T; an entry copied to another class with the old T would write into the wrong
  // object layout.
  static_cast<T*>(e)->*M = v;
  return S_OK;
}
// The needed size is reported before the size check, so a caller can pass n = 0, get E_INVALIDARG
// and still learn from actual that a D2D1_VECTOR_2F takes 8 bytes.
template <class T, class F, auto M>
HRESULT GetF(const TD2DEffectImpl* e, uint8_t* d, uint32_t n, uint32_t* actual) {
  if (actual) *actual = sizeof(F);
  if (n != sizeof(F)) return E_INVALIDARG;
  std::memcpy(d, static_cast<const void*>(&(static_cast<const T*>(e)->*M)), sizeof(F));
  return S_OK;
}
// Enumerations: values beyond the last member are refused.
template <class T, auto M, uint32_t Max>
HRESULT SetE(TD2DEffectImpl* e, const uint8_t* d, uint32_t n) {
  // Plain counts use this too: NumOctaves has Max = 64, so 64 is stored and 65 is refused. The
  // value is unsigned, so there is no lower end to test.
  if (n != 4) return E_INVALIDARG;
  uint32_t v;
  std::memcpy(&v, d, 4);
  if (v > Max) return E_INVALIDARG;
  static_cast<T*>(e)->*M = v;
  return S_OK;
}
// The copy length is fixed at 4 and not taken from M, so the member must be a four-byte type.
template <class T, auto M>
HRESULT GetE(const TD2DEffectImpl* e, uint8_t* d, uint32_t n, uint32_t* actual) {
  if (actual) *actual = 4;
  if (n != 4) return E_INVALIDARG;
  std::memcpy(d, &(static_cast<const T*>(e)->*M), 4);
  return S_OK;
}

// Gives a default in the same raw form that the setters and getters exchange. V must be a type
// that can be copied byte by byte.
template <class V>
std::vector<uint8_t> Bytes(const V& v) {
  std::vector<uint8_t> b(sizeof(V));
  std::memcpy(b.data(), static_cast<const void*>(&v), sizeof(V));
  return b;
}

// Each class stores this as its Factory. Every call builds a new object, so two effects of one
// class share no property values, and a fresh effect starts from its member initialisers.
template <class T>
HRESULT Make(ID2D1EffectImpl* AOut) {
  if (!AOut) return E_POINTER;
  *AOut = std::make_shared<T>();
  return S_OK;
}

// Size follows from the type tag, while SetF and GetF compare with sizeof(F). Tag and C++ type
// must therefore agree, or a buffer of the declared size would be refused by the property's own
// setter.
TD2DEffectProperty Prop(const char* AName, D2D1_PROPERTY_TYPE AType, std::vector<uint8_t> ADefault,
                        PD2D1_PROPERTY_SET_FUNCTION ASet, PD2D1_PROPERTY_GET_FUNCTION AGet) {
  TD2DEffectProperty p;
  p.Name = QString::fromLatin1(AName);
  p.Type = AType;
  p.Size = D2DPropertyTypeSize(AType);
  p.Default = std::move(ADefault);
  p.Set = ASet;
  p.Get = AGet;
  return p;
}

// A default stands in two places, here in the table and in the member's initialiser. Change both
// together, or a fresh effect would hold a value other than the one its table announces.
#define ORL_FLOAT(T, m, name, def) \
  Prop(name, D2D1_PROPERTY_TYPE_FLOAT, Bytes(float(def)), SetF<T, float, &T::m>, GetF<T, float, &T::m>)
// def comes wrapped in parentheses, as in ({0, 0, 0, 1}), so that its commas do not split the
// macro's arguments. Placed after V it becomes a constructor call, and a bare () gives a
// default-constructed V.
#define ORL_VEC(T, V, type, m, name, def) Prop(name, type, Bytes(V def), SetF<T, V, &T::m>, GetF<T, V, &T::m>)
// max becomes a template argument, so it must be a constant. It is the largest value accepted, not
// the number of members: 2 lets 0, 1 and 2 through.
#define ORL_ENUM(T, m, name, def, max) \
  Prop(name, D2D1_PROPERTY_TYPE_ENUM, Bytes(uint32_t(def)), SetE<T, &T::m, max>, GetE<T, &T::m>)

// ----- common base -----------------------------------------------------------------------------------

// A built-in effect is its own single transform node.
class TBuiltin : public TD2DEffectImpl, public TD2DTransform {
public:
  // The input count is taken from the graph here, and the rectangle mapping calls below fail for
  // any other count. The effect then hands itself to the graph as the only node, which is why it
  // derives from both interfaces.
  HRESULT Initialize(TD2DEffectContext*, TD2DTransformGraph* AGraph) override {
    FInputCount = AGraph->GetInputCount();
    return AGraph->SetSingleTransformNode(SharedAs<TD2DTransformNode>(this));
  }
  // Nothing is computed ahead of time: Render reads the property members on each call, so a
  // changed property shows in the next render without further notice.
  HRESULT PrepareForRender(D2D1_CHANGE_TYPE) override { return S_OK; }
  // Refused for effects with a fixed number of inputs. One that accepts a changing number must
  // override this and read FInputCount again, as TComposite does.
  HRESULT SetGraph(TD2DTransformGraph*) override { return E_NOTIMPL; }
  uint32_t GetInputCount() const override { return FInputCount; }
  HRESULT MapOutputRectToInputRects(const D2D1_RECT_L* AOut, D2D1_RECT_L* AIn, uint32_t ACount) const override {
    // A null AIn is accepted when ACount is 0, since an effect without inputs has no rectangles to
    // fill in.
    if (!AOut || (ACount && !AIn) || ACount != FInputCount) return E_INVALIDARG;
    for (uint32_t i = 0; i < ACount; ++i) AIn[i] = Need(*AOut, i);
    return S_OK;
  }
  HRESULT MapInputRectsToOutputRect(const D2D1_RECT_L* AIn, const D2D1_RECT_L*, uint32_t ACount, D2D1_RECT_L* AOut,
                                    D2D1_RECT_L* AOutOpaque) override {
    if (!AOut || ACount != FInputCount) return E_INVALIDARG;
    *AOut = Bounds(AIn);
    // An empty opaque area promises nothing, which is correct for any content. Claiming too much
    // could make a caller leave out what shows through from below.
    if (AOutOpaque) *AOutOpaque = {};
    return S_OK;
  }
  HRESULT MapInvalidRect(uint32_t, D2D1_RECT_L AIn, D2D1_RECT_L* AOut) const override {
    if (AOut) *AOut = AIn;
    return S_OK;
  }

protected:
  // Output bounds for the inputs' bounds; what of input i is needed for an output rectangle.
  virtual D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const { return FInputCount ? AIn[0] : D2D1_RECT_L{}; }
  // The default suits effects where an output pixel depends on the same pixel of the inputs, such
  // as saturation and composite. An effect that reads neighbours or moves pixels must override it,
  // or it would be given too little input.
  virtual D2D1_RECT_L Need(const D2D1_RECT_L& AOut, uint32_t) const { return AOut; }
  uint32_t FInputCount = 1;
};

// One side at the limit is enough to count as unbounded. The effects ask this before they use a
// rectangle's edges, because a flood reports limits that are no real edges.
bool Finite(const D2D1_RECT_L& r) {
  return r.left > -kD2DInfinite && r.top > -kD2DInfinite && r.right < kD2DInfinite && r.bottom < kD2DInfinite;
}

// The alpha bytes of a row (the pointers never overlap, so the loop is vectorised).
void AlphaOf(const uint32_t* __restrict AIn, int N, uint8_t* __restrict AOut) {
  for (int x = 0; x < N; ++x) AOut[x] = uint8_t(AIn[x] >> 24);
}

// A negative deviation is finite and so passes SetF; here it becomes 0, which means no blur.
// Bounds, Need and Render all go through this function, so that they size, request and compute the
// same blur.
float Deviation(float s) { return s > 0 ? std::min(s, kD2DMaxDeviation) : 0.f; }

// ----- Gaussian blur --------------------------------------------------------------------------------

class TGaussianBlur final : public TBuiltin {
public:
  float StdDev = 3;
  uint32_t Optimization = D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED;
  uint32_t BorderMode = D2D1_BORDER_MODE_SOFT;

  // The properties stand in the order of Direct2D's own indices for this effect: deviation 0,
  // optimization 1, border mode 2. Keep that order when the table is edited.
  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1GaussianBlur;
    c->DisplayName = QStringLiteral("Gaussian Blur");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {ORL_FLOAT(TGaussianBlur, StdDev, "StandardDeviation", 3.f),
                     ORL_ENUM(TGaussianBlur, Optimization, "Optimization", 1, 2),
                     ORL_ENUM(TGaussianBlur, BorderMode, "BorderMode", 0, 1)};
    c->Factory = Make<TGaussianBlur>;
    return c;
  }

protected:
  bool Hard() const { return BorderMode == D2D1_BORDER_MODE_HARD; }
  // A hard border keeps the input's size, while a soft one lets the blur fade out past each edge
  // by the growth of its deviation. Deviation 0 leaves the bounds alone, to match the shortcut in
  // Render.
  D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const override {
    const float s = Deviation(StdDev);
    if (Hard() || s == 0) return AIn[0];
    const int g = D2DBlurGrowth(s);
    return D2DInflate(AIn[0], g, g);
  }
  // Unless the best quality is asked for, a wide blur is computed on a smaller copy.
  int Reduction() const {
    // 1 stands for full size. Need and Render both ask here, so the margin requested belongs to
    // the kernel that will really run; choosing the factor separately in each could request too
    // little.
    return Optimization == D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY ? 1 : D2DBlurReduction(Deviation(StdDev));
  }
  D2D1_RECT_L Need(const D2D1_RECT_L& AOut, uint32_t) const override {
    const float s = Deviation(StdDev);
    const int f = Reduction();
    // An output pixel gathers input from up to r pixels away, hence the same margin on all four
    // sides. The copy at reduced size has a reach of its own, given in terms of the deviation and
    // the factor.
    const int r = f > 1 ? D2DBlurReducedReach(s, f) : D2DBoxBlurFor(s).Support;
    return D2DInflate(AOut, r, r);
  }
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L* ABounds, uint32_t, const D2D1_RECT_L& AOut) override {
    const float s = Deviation(StdDev);
    // Without a blur the input's own pixels are returned, cut to the overlap, so the result can be
    // smaller than AOut.
    if (s == 0) return AIn[0].Crop(D2DIntersect(AOut, AIn[0].Rect));
    // The second argument asks for cleared memory. With false the pixels start out undefined, and
    // the blur has to write every one of them.
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    // The input's edge is handed on only for a hard border, and only if it is a real one: an
    // unbounded input has no edge to mirror at.
    const bool mirror = Hard() && Finite(ABounds[0]);
    const int f = Reduction();
    if (f > 1)
      D2DBlurReduced(AIn[0], mirror ? &ABounds[0] : nullptr, s, f, out);
    else
      D2DBlur(AIn[0], mirror ? &ABounds[0] : nullptr, s, s, out);
    return out;
  }
};

// ----- directional blur ------------------------------------------------------------------------------

class TDirectionalBlur final : public TBuiltin {
public:
  float StdDev = 3;
  float Angle = 0;
  uint32_t Optimization = D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED;
  uint32_t BorderMode = D2D1_BORDER_MODE_SOFT;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1DirectionalBlur;
    c->DisplayName = QStringLiteral("Directional Blur");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {ORL_FLOAT(TDirectionalBlur, StdDev, "StandardDeviation", 3.f),
                     ORL_FLOAT(TDirectionalBlur, Angle, "Angle", 0.f),
                     ORL_ENUM(TDirectionalBlur, Optimization, "Optimization", 1, 2),
                     ORL_ENUM(TDirectionalBlur, BorderMode, "BorderMode", 0, 1)};
    c->Factory = Make<TDirectionalBlur>;
    return c;
  }

protected:
  bool Hard() const { return BorderMode == D2D1_BORDER_MODE_HARD; }
  // Angles turn counterclockwise on screen, 0 along x.
  void Direction(double& dx, double& dy) const {
    // Degrees become radians after whole turns are removed, so 450 gives the same direction as 90.
    // The sine is negated below because y grows downwards on screen.
    const double a = std::fmod(double(Angle), 360.0) * 0.017453292519943295;
    dx = std::cos(a);
    dy = -std::sin(a);
    // The cosine of 90 degrees comes out near 6e-17 instead of 0. Such remains are set to 0, so
    // that 90 gives exactly (0, -1) and a vertical blur has no sideways part.
    if (std::fabs(dx) < 1e-7) dx = 0;
    if (std::fabs(dy) < 1e-7) dy = 0;
  }
  D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const override {
    const float s = Deviation(StdDev);
    if (Hard() || s == 0) return AIn[0];
    double dx, dy;
    Direction(dx, dy);
    // The blur reaches three deviations along its direction, split between the axes. With
    // deviation 3 and angle 0 the bounds grow by 9 in x and 0 in y; at 45 degrees 9 × 0.7071 =
    // 6.36 becomes 7 in both. The small subtraction keeps a rounding error just above a whole
    // number from adding a pixel.
    const double g = 3.0 * s;
    return D2DInflate(AIn[0], int64_t(std::ceil(g * std::fabs(dx) - 1e-6)),
                      int64_t(std::ceil(g * std::fabs(dy) - 1e-6)));
  }
  D2D1_RECT_L Need(const D2D1_RECT_L& AOut, uint32_t) const override {
    double dx, dy;
    Direction(dx, dy);
    int rx = 0, ry = 0;
    // The margin is asked of the kernel code for each axis and not taken from Bounds: what the
    // blur reads has to be covered in full, even if it differs from the area the output claims.
    D2DDirectionalReach(Deviation(StdDev), float(dx), float(dy), &rx, &ry);
    return D2DInflate(AOut, rx, ry);
  }
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L* ABounds, uint32_t, const D2D1_RECT_L& AOut) override {
    const float s = Deviation(StdDev);
    if (s == 0) return AIn[0].Crop(D2DIntersect(AOut, AIn[0].Rect));
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    double dx, dy;
    Direction(dx, dy);
    // As for the Gaussian blur, the edge is passed on only when the border is hard and the input
    // has limits; otherwise the kernel gets nullptr.
    const bool mirror = Hard() && Finite(ABounds[0]);
    D2DBlurDirectional(AIn[0], mirror ? &ABounds[0] : nullptr, s, float(dx), float(dy), out);
    return out;
  }
};

// ----- shadow --------------------------------------------------------------------------------------

class TShadow final : public TBuiltin {
public:
  float StdDev = 3;
  // Straight colour with alpha in w. Values outside 0 to 1 are stored as given and are clamped
  // only when Render builds its table.
  D2D1_VECTOR_4F Color{0, 0, 0, 1};
  uint32_t Optimization = D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1Shadow;
    c->DisplayName = QStringLiteral("Shadow");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {ORL_FLOAT(TShadow, StdDev, "BlurStandardDeviation", 3.f),
                     ORL_VEC(TShadow, D2D1_VECTOR_4F, D2D1_PROPERTY_TYPE_VECTOR4, Color, "Color", ({0, 0, 0, 1})),
                     ORL_ENUM(TShadow, Optimization, "Optimization", 1, 2)};
    c->Factory = Make<TShadow>;
    return c;
  }

protected:
  // There is no border mode here, so the bounds grow around the input on all sides.
  D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const override {
    const int g = D2DBlurGrowth(Deviation(StdDev));
    return D2DInflate(AIn[0], g, g);
  }
  // Unless the best quality is asked for, a wide shadow is blurred on a smaller copy.
  bool Reduced() const {
    // Need and Render share this answer, so that the margin and the kernel change over at the same
    // deviation.
    return Optimization != D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY && D2DBlurReduction(Deviation(StdDev)) > 1;
  }
  D2D1_RECT_L Need(const D2D1_RECT_L& AOut, uint32_t) const override {
    const float s = Deviation(StdDev);
    const int r = Reduced() ? D2DBlurReducedReach(s, 2) : D2DBoxBlurFor(s).Support;
    return D2DInflate(AOut, r, r);
  }
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L*, uint32_t, const D2D1_RECT_L& AOut) override {
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    // the input's coverage, blurred
    TD2DPlane src, mask;
    // An empty input gives an empty plane, and the mask is still computed from it. The max calls
    // below keep a negative extent from turning into a huge size_t.
    src.Rect = AIn[0].Empty() ? D2D1_RECT_L{} : AIn[0].Rect;
    src.Stride = std::max(0, int(src.Rect.right - src.Rect.left));
    src.Data.resize(size_t(src.Stride) * std::max(0, int(src.Rect.bottom - src.Rect.top)));
    // y0 and y1 count from 0, so the rectangle's top is added to get real row numbers, which may
    // be negative. Each block writes its own rows and needs no lock.
    D2DParallelFor(src.Rect.bottom - src.Rect.top, 32, [&](int y0, int y1) {
      for (int y = src.Rect.top + y0; y < src.Rect.top + y1; ++y) AlphaOf(AIn[0].Line(y), src.Stride, src.Line(y));
    });
    // The mask covers just the requested output, while src covers the whole input. Each plane
    // carries its own rectangle, which lets the blur line the two up.
    mask.Rect = AOut;
    mask.Stride = out.Width();
    mask.Data.resize(size_t(mask.Stride) * out.Height());
    if (Reduced())
      D2DBlurPlaneReduced(src, Deviation(StdDev), mask);
    else
      D2DBlurPlane(src, Deviation(StdDev), mask);
    // tables from coverage to the premultiplied colour
    auto c01 = [](float v) { return std::clamp(v, 0.f, 1.f); };
    // The input's colours play no part from here on: only its blurred alpha counts, scaled by the
    // alpha of Color.
    const float a = c01(Color.w);
    std::array<uint32_t, 256> lut;
    // A mask byte has 256 values, so rounding is done once per value and not once per pixel. With
    // red 1 and alpha 0.5, coverage 200 gives k = 100, hence alpha 100 and red 100; green 0 stays
    // 0. Colour never exceeds alpha, as premultiplied pixels require.
    for (int i = 0; i < 256; ++i) {
      const float k = float(i) * a;
      auto ch = [&](float c) { return uint32_t(std::nearbyint(k * c01(c))); };
      lut[size_t(i)] = D2DPack(ch(Color.z), ch(Color.y), ch(Color.x), uint32_t(std::nearbyint(k)));
    }
    const TD2DKernelTable& K = D2DKernels();
    D2DParallelFor(out.Height(), 32, [&](int y0, int y1) {
      for (int y = AOut.top + y0; y < AOut.top + y1; ++y) K.Lookup(mask.Line(y), out.Width(), lut.data(), out.Line(y));
    });
    return out;
  }
};

// ----- transforms ----------------------------------------------------------------------------------

// Shared by the affine, scale, 3D and perspective effects: a 4×4 map of the z = 0 plane.
class TTransformBase : public TBuiltin {
public:
  uint32_t Interpolation = D2D1_TRANSFORM_INTERPOLATION_MODE_LINEAR;
  uint32_t BorderMode = D2D1_BORDER_MODE_SOFT;

protected:
  // Fills M with the map from input to output in the row vector form: moves sit in row 3,
  // perspective in column 3. False means the effect draws nothing, and callers then ignore M.
  virtual bool Matrix(D2D1_MATRIX_4X4_F& M) const = 0;
  bool Hard() const { return BorderMode == D2D1_BORDER_MODE_HARD; }
  // A pure whole-pixel move (the common case of a shadow offset or a centring) costs no work.
  bool WholeShift(const D2D1_MATRIX_4X4_F& M, int& dx, int& dy) const {
    // The elements are compared exactly, since even a tiny scale adds up over a wide image. Row 2
    // and column 2 are not tested, because points with z = 0 never use row 2 and the resulting z
    // is not drawn.
    const auto& m = M.m;
    if (m[0][0] != 1 || m[0][1] != 0 || m[1][0] != 0 || m[1][1] != 1 || m[0][3] != 0 || m[1][3] != 0 || m[3][3] != 1)
      return false;
    // A move by (5, -3) passes; one by (5.5, -3) fails here and is left to FractionalShift or the
    // warp.
    if (m[3][0] != std::floor(m[3][0]) || m[3][1] != std::floor(m[3][1])) return false;
    // Keeps the conversion to int well inside its range.
    if (std::fabs(m[3][0]) > 1e8 || std::fabs(m[3][1]) > 1e8) return false;
    dx = int(m[3][0]);
    dy = int(m[3][1]);
    return true;
  }
  // Any other pure move (a shadow shifted by a fraction of a pixel) has a cheaper path than the
  // general warp.
  static bool FractionalShift(const D2D1_MATRIX_4X4_F& M, double& dx, double& dy) {
    const auto& m = M.m;
    if (m[0][0] != 1 || m[0][1] != 0 || m[1][0] != 0 || m[1][1] != 1 || m[0][3] != 0 || m[1][3] != 0 || m[3][3] != 1)
      return false;
    // Written as a negated comparison so that NaN is refused as well: any comparison with NaN is
    // false.
    if (!(std::fabs(m[3][0]) < 1e6f) || !(std::fabs(m[3][1]) < 1e6f)) return false;
    dx = m[3][0];
    dy = m[3][1];
    return true;
  }
  D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const override {
    D2D1_MATRIX_4X4_F M;
    // An empty input, or a transform that draws nothing, gives empty bounds before any projection
    // is tried.
    if (!Matrix(M) || D2DIsEmpty(AIn[0])) return {};
    int dx, dy;
    // Tested before the check for limits, so a whole-pixel move goes the same way here as in Need
    // and Render.
    if (WholeShift(M, dx, dy)) return D2DOffset(AIn[0], dx, dy);
    if (!Finite(AIn[0])) return AIn[0];  // a flood stays without limits
    // The inverse itself is not used here. The call only finds out whether one exists, since
    // Render returns nothing without it and the bounds must then be empty too.
    TD2DHomography inv;
    if (!D2DInverseHomography(M, inv)) return {};
    return D2DProjectBounds(M, AIn[0]);
  }
  D2D1_RECT_L Need(const D2D1_RECT_L& AOut, uint32_t) const override {
    D2D1_MATRIX_4X4_F M;
    if (!Matrix(M)) return {};
    int dx, dy;
    // The request moves the opposite way: if the effect shifts by 5, output column 20 needs input
    // column 15. The conversion comes before the negation, so the arithmetic is done in 64 bits.
    if (WholeShift(M, dx, dy)) return D2DOffset(AOut, -int64_t(dx), -int64_t(dy));
    TD2DHomography inv;
    // If the source area can't be worked out, the whole input is requested: too much costs only
    // time, too little would lose pixels.
    if (!D2DInverseHomography(M, inv) || !Finite(AOut)) return D2DInfiniteRectL();
    // where the output's corners come from; a corner behind the viewer needs everything
    double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
    // The edges themselves are mapped and not the pixel centres, so the quadrilateral found
    // encloses all the output pixels.
    const double us[2] = {double(AOut.left), double(AOut.right)}, vs[2] = {double(AOut.top), double(AOut.bottom)};
    for (double u : us)
      for (double v : vs) {
        double x, y;
        if (!inv.Map(u, v, x, y)) return D2DInfiniteRectL();
        minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
      }
    // Close to the horizon a small output area can come from an enormous source area; past this
    // size the exact rectangle is worth nothing and could strain the float conversion below.
    if (maxx - minx > 1e9 || maxy - miny > 1e9) return D2DInfiniteRectL();
    // projective maps are not linear inside the rectangle: a margin covers the bend and the taps
    const double mx = 3 + (maxx - minx) * 0.02, my = 3 + (maxy - miny) * 0.02;
    return D2DOuterRect({float(minx - mx), float(miny - my), float(maxx + mx), float(maxy + my)});
  }
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L* ABounds, uint32_t, const D2D1_RECT_L& AOut) override {
    D2D1_MATRIX_4X4_F M;
    // The paths are tried from cheapest to dearest: whole-pixel move, fractional move, general
    // warp. The order matters, because a whole-pixel move would also satisfy FractionalShift and
    // then be resampled for nothing.
    if (!Matrix(M)) return {};
    int dx, dy;
    if (WholeShift(M, dx, dy)) return AIn[0].Moved(dx, dy).Crop(D2DIntersect(AOut, D2DOffset(AIn[0].Rect, dx, dy)));
    double fx, fy;
    // (where float coordinates are still exact: beyond, the general path's rounding is kept)
    constexpr int32_t kExact = 1 << 24;
    // A float holds every whole number up to 2^24 = 16777216 but not all beyond it. The values are
    // widened to 64 bits first, because the absolute value of the smallest int32_t does not fit
    // into an int32_t.
    const bool exact = std::max({std::abs(int64_t(AOut.left)), std::abs(int64_t(AOut.right)),
                                 std::abs(int64_t(AOut.top)), std::abs(int64_t(AOut.bottom))}) < kExact;
    // Only the linear filter may take this way: the other filters weigh pixels differently, and
    // D2DShift is not told which filter was chosen.
    if (exact && D2DFilterFor(Interpolation) == TD2DFilter::Linear && FractionalShift(M, fx, fy)) {
      TD2DPixels out = TD2DPixels::Allocate(AOut, false);
      if (!out.Empty()) D2DShift(AIn[0], Finite(ABounds[0]) ? ABounds[0] : AIn[0].Rect, fx, fy, Hard(), out);
      return out;
    }
    TD2DHomography inv;
    // Agrees with Bounds, which is empty in the same case.
    if (!D2DInverseHomography(M, inv)) return {};
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    // The warp runs backwards: for each output pixel the inverse gives the place in the input to
    // sample, so no holes appear when the image is enlarged. An unbounded input has the area
    // actually supplied as its edge.
    D2DWarp(AIn[0], Finite(ABounds[0]) ? ABounds[0] : AIn[0].Rect, inv, D2DFilterFor(Interpolation), Hard(), out);
    return out;
  }
};

// Sets only the six elements that a 2D map has and counts on the default constructor for an
// identity in the rest; without m[3][3] = 1 the shortcuts for pure moves would never apply.
D2D1_MATRIX_4X4_F From3x2(const D2D1_MATRIX_3X2_F& m) {
  D2D1_MATRIX_4X4_F r;
  r.m[0][0] = m._11, r.m[0][1] = m._12, r.m[1][0] = m._21, r.m[1][1] = m._22, r.m[3][0] = m._31, r.m[3][1] = m._32;
  return r;
}

class TAffine final : public TTransformBase {
public:
  D2D1_MATRIX_3X2_F Transform;
  float Sharpness = 1;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D12DAffineTransform;
    c->DisplayName = QStringLiteral("2D Affine Transform");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {
        ORL_ENUM(TAffine, Interpolation, "InterpolationMode", 1, 5), ORL_ENUM(TAffine, BorderMode, "BorderMode", 0, 1),
        ORL_VEC(TAffine, D2D1_MATRIX_3X2_F, D2D1_PROPERTY_TYPE_MATRIX_3X2, Transform, "TransformMatrix", ()),
        ORL_FLOAT(TAffine, Sharpness, "Sharpness", 1.f)};
    c->Factory = Make<TAffine>;
    return c;
  }

protected:
  // M is filled in either way, and the result tells whether it can be used: a matrix that flattens
  // the plane to a line or a point has no inverse.
  bool Matrix(D2D1_MATRIX_4X4_F& M) const override {
    M = From3x2(Transform);
    return Transform.IsInvertible();
  }
};

class TScale final : public TTransformBase {
public:
  D2D1_VECTOR_2F ScaleXY{1, 1};
  D2D1_VECTOR_2F Center{0, 0};
  float Sharpness = 0;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1Scale;
    c->DisplayName = QStringLiteral("Scale");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {ORL_VEC(TScale, D2D1_VECTOR_2F, D2D1_PROPERTY_TYPE_VECTOR2, ScaleXY, "Scale", ({1, 1})),
                     ORL_VEC(TScale, D2D1_VECTOR_2F, D2D1_PROPERTY_TYPE_VECTOR2, Center, "CenterPoint", ({0, 0})),
                     ORL_ENUM(TScale, Interpolation, "InterpolationMode", 1, 5),
                     ORL_ENUM(TScale, BorderMode, "BorderMode", 0, 1), ORL_FLOAT(TScale, Sharpness, "Sharpness", 0.f)};
    c->Factory = Make<TScale>;
    return c;
  }

protected:
  // The scaling leaves Center where it is: with a factor of 2 about x = 10, the point 15 moves to
  // 20. A factor of 0 would flatten the image and is reported as nothing to draw; a negative one
  // mirrors it and is allowed.
  bool Matrix(D2D1_MATRIX_4X4_F& M) const override {
    M = From3x2(D2D1_MATRIX_3X2_F::Scale(ScaleXY.x, ScaleXY.y, {Center.x, Center.y}));
    return ScaleXY.x != 0 && ScaleXY.y != 0;
  }
};

class T3DTransform final : public TTransformBase {
public:
  D2D1_MATRIX_4X4_F Transform;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D13DTransform;
    c->DisplayName = QStringLiteral("3D Transform");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {
        ORL_ENUM(T3DTransform, Interpolation, "InterpolationMode", 1, 5),
        ORL_ENUM(T3DTransform, BorderMode, "BorderMode", 0, 1),
        ORL_VEC(T3DTransform, D2D1_MATRIX_4X4_F, D2D1_PROPERTY_TYPE_MATRIX_4X4, Transform, "TransformMatrix", ())};
    c->Factory = Make<T3DTransform>;
    return c;
  }

protected:
  // Any finite matrix is passed on. One without an inverse on the z = 0 plane is caught later, by
  // the inverse check in Bounds, Need and Render.
  bool Matrix(D2D1_MATRIX_4X4_F& M) const override {
    M = Transform;
    return true;
  }
};

class TPerspective final : public TTransformBase {
public:
  float Depth = 1000;
  D2D1_VECTOR_2F PerspectiveOrigin{0, 0};
  D2D1_VECTOR_3F LocalOffset{0, 0, 0};
  D2D1_VECTOR_3F GlobalOffset{0, 0, 0};
  D2D1_VECTOR_3F RotationOrigin{0, 0, 0};
  D2D1_VECTOR_3F Rotation{0, 0, 0};

  static std::shared_ptr<TD2DEffectClass> Class() {
    using V2 = D2D1_VECTOR_2F;
    using V3 = D2D1_VECTOR_3F;
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D13DPerspectiveTransform;
    c->DisplayName = QStringLiteral("3D Perspective Transform");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {
        ORL_ENUM(TPerspective, Interpolation, "InterpolationMode", 1, 5),
        ORL_ENUM(TPerspective, BorderMode, "BorderMode", 0, 1),
        ORL_FLOAT(TPerspective, Depth, "Depth", 1000.f),
        ORL_VEC(TPerspective, V2, D2D1_PROPERTY_TYPE_VECTOR2, PerspectiveOrigin, "PerspectiveOrigin", ({0, 0})),
        ORL_VEC(TPerspective, V3, D2D1_PROPERTY_TYPE_VECTOR3, LocalOffset, "LocalOffset", ({0, 0, 0})),
        ORL_VEC(TPerspective, V3, D2D1_PROPERTY_TYPE_VECTOR3, GlobalOffset, "GlobalOffset", ({0, 0, 0})),
        ORL_VEC(TPerspective, V3, D2D1_PROPERTY_TYPE_VECTOR3, RotationOrigin, "RotationOrigin", ({0, 0, 0})),
        ORL_VEC(TPerspective, V3, D2D1_PROPERTY_TYPE_VECTOR3, Rotation, "Rotation", ({0, 0, 0}))};
    c->Factory = Make<TPerspective>;
    return c;
  }

protected:
  // Local offset, then the rotation about the rotation origin (x, then y, then z), the global
  // offset, and the projection seen from the perspective origin at the given depth.
  bool Matrix(D2D1_MATRIX_4X4_F& M) const override {
    using F = D2D1_MATRIX_4X4_F;
    // Points are row vectors, so the leftmost factor acts first. The rotation origin is moved to
    // zero before the turns and put back after them, and the perspective origin likewise around
    // the projection; splitting either pair would shift the picture.
    M = F::Translation(LocalOffset.x, LocalOffset.y, LocalOffset.z) *
        F::Translation(-RotationOrigin.x, -RotationOrigin.y, -RotationOrigin.z) * F::RotationX(Rotation.x) *
        F::RotationY(Rotation.y) * F::RotationZ(Rotation.z) *
        F::Translation(RotationOrigin.x, RotationOrigin.y, RotationOrigin.z) *
        F::Translation(GlobalOffset.x, GlobalOffset.y, GlobalOffset.z) *
        F::Translation(-PerspectiveOrigin.x, -PerspectiveOrigin.y, 0) * F::PerspectiveProjection(Depth) *
        F::Translation(PerspectiveOrigin.x, PerspectiveOrigin.y, 0);
    return true;
  }
};

// ----- composite -----------------------------------------------------------------------------------

class TComposite final : public TBuiltin {
public:
  // One mode serves all steps: with three inputs, input 1 is combined with input 0 and input 2
  // with the result.
  uint32_t Mode = D2D1_COMPOSITE_MODE_SOURCE_OVER;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1Composite;
    c->DisplayName = QStringLiteral("Composite");
    c->Inputs = {QStringLiteral("Destination"), QStringLiteral("Source")};
    c->VariableInputs = true;
    c->Properties = {ORL_ENUM(TComposite, Mode, "Mode", 0, 12)};
    c->Factory = Make<TComposite>;
    return c;
  }
  // Called when the number of inputs has changed. The count must be read again, since the mapping
  // calls compare with it and Bounds loops over it.
  HRESULT SetGraph(TD2DTransformGraph* AGraph) override {
    FInputCount = AGraph->GetInputCount();
    return AGraph->SetSingleTransformNode(SharedAs<TD2DTransformNode>(this));
  }

protected:
  // Bounds of one step: destination d, source s.
  D2D1_RECT_L Step(const D2D1_RECT_L& d, const D2D1_RECT_L& s) const {
    // Follows from the factors in Blend: a side survives outside the other one only if its factor
    // is not zero there. With d = (0, 0, 10, 10) and s = (5, 5, 20, 20), SOURCE_IN leaves (5, 5,
    // 10, 10) and SOURCE_OVER spans (0, 0, 20, 20).
    switch (Mode) {
      case D2D1_COMPOSITE_MODE_SOURCE_IN:
      case D2D1_COMPOSITE_MODE_DESTINATION_IN:
        return D2DIntersect(d, s);
      case D2D1_COMPOSITE_MODE_SOURCE_OUT:
      case D2D1_COMPOSITE_MODE_DESTINATION_ATOP:
        return s;
      case D2D1_COMPOSITE_MODE_DESTINATION_OUT:
      case D2D1_COMPOSITE_MODE_SOURCE_ATOP:
      case D2D1_COMPOSITE_MODE_MASK_INVERT:
        return d;
      default:
        return D2DUnion(d, s);
    }
  }
  D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const override {
    if (FInputCount == 0) return {};
    // Folds the inputs from the first to the last, in the order in which Render blends them. The
    // order counts, because most modes treat destination and source differently.
    D2D1_RECT_L r = AIn[0];
    for (uint32_t i = 1; i < FInputCount; ++i) r = Step(r, AIn[i]);
    return r;
  }
  // Porter-Duff: result = source × fs + destination × fd, with both factors in 1/255 steps and
  // one rounding at the end.
  static uint32_t Blend(uint32_t d, uint32_t s, uint32_t mode, bool inSource) {
    // Both pixels are premultiplied, so one pair of factors serves colour and alpha alike. For
    // SOURCE_OVER with source alpha 128, source channel 64 and destination channel 100: (64 × 255
    // + 100 × 127 + 127) / 255 = 114.
    const uint32_t as = s >> 24, ad = d >> 24;
    uint32_t fs = 255, fd = 0;
    switch (mode) {
      case D2D1_COMPOSITE_MODE_SOURCE_OVER:
        fs = 255, fd = 255 - as;
        break;
      case D2D1_COMPOSITE_MODE_DESTINATION_OVER:
        fs = 255 - ad, fd = 255;
        break;
      case D2D1_COMPOSITE_MODE_SOURCE_IN:
        fs = ad, fd = 0;
        break;
      case D2D1_COMPOSITE_MODE_DESTINATION_IN:
        fs = 0, fd = as;
        break;
      case D2D1_COMPOSITE_MODE_SOURCE_OUT:
        fs = 255 - ad, fd = 0;
        break;
      case D2D1_COMPOSITE_MODE_DESTINATION_OUT:
        fs = 0, fd = 255 - as;
        break;
      case D2D1_COMPOSITE_MODE_SOURCE_ATOP:
        fs = ad, fd = 255 - as;
        break;
      case D2D1_COMPOSITE_MODE_DESTINATION_ATOP:
        fs = 255 - ad, fd = as;
        break;
      case D2D1_COMPOSITE_MODE_XOR:
        fs = 255 - ad, fd = 255 - as;
        break;
      case D2D1_COMPOSITE_MODE_PLUS:
        fs = 255, fd = 255;
        break;
      case D2D1_COMPOSITE_MODE_SOURCE_COPY:
        return s;
      case D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY:
        // This is where inSource matters: a clear pixel inside the source's rectangle replaces the
        // destination, while a place outside the rectangle keeps it. Both look like 0 in s.
        return inSource ? s : d;
      case D2D1_COMPOSITE_MODE_MASK_INVERT: {
        // the destination's colour turned over where the source covers it; alpha stays
        uint32_t r = ad << 24;
        for (int c = 0; c < 24; c += 8) {
          const uint32_t D = (d >> c) & 0xff;
          // An opaque destination channel of 200 under an opaque source becomes 255 - 200 = 55;
          // with source alpha 0 it stays 200. The min keeps the unsigned subtraction from wrapping
          // if a channel is larger than its alpha.
          r |= ((D * (255 - as) + (ad - std::min(D, ad)) * as + 127) / 255) << c;
        }
        return r;
      }
      default:
        return d;
    }
    uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) {
      // Adding 127 before the division by 255 rounds to the nearest step.
      const uint32_t v = (((s >> c) & 0xff) * fs + ((d >> c) & 0xff) * fd + 127) / 255;
      // Needed for PLUS above all, where 200 + 100 gives 300; without the limit the sum would
      // spill into the next channel.
      r |= std::min<uint32_t>(v, 255) << c;
    }
    return r;
  }
  // Source-over row by row: the destination row copied, then each source's span laid over it;
  // a clear source pixel leaves the row and an opaque one replaces it, as the blend would.
  static void RenderSourceOver(const TD2DPixels* AIn, uint32_t ACount, const D2D1_RECT_L& AOut, TD2DPixels& out) {
    D2DParallelFor(out.Height(), 16, [&](int y0, int y1) {
      for (int y = AOut.top + y0; y < AOut.top + y1; ++y) {
        uint32_t* d = out.Line(y);
        // The memory arrives uncleared, and the inputs may leave parts of the row bare, so it has
        // to start out transparent.
        std::fill(d, d + out.Width(), 0u);
        for (uint32_t i = 0; i < ACount; ++i) {
          const TD2DPixels& s = AIn[i];
          if (s.Empty() || y < s.Rect.top || y >= s.Rect.bottom) continue;
          // Cuts the source's span to the requested columns; both pointers below are then moved so
          // that index 0 means column x0 in each of them.
          const int x0 = std::max(AOut.left, s.Rect.left), x1 = std::min(AOut.right, s.Rect.right);
          if (x1 <= x0) continue;
          const uint32_t* src = s.Line(y) + (x0 - s.Rect.left);
          uint32_t* dst = d + (x0 - AOut.left);
          // Over the freshly cleared row the first input can be copied: blending it with 0 would
          // give the same pixels.
          if (i == 0) {
            std::copy(src, src + (x1 - x0), dst);
            continue;
          }
          for (int x = 0; x < x1 - x0; ++x) {
            const uint32_t sv = src[x];
            if (sv == 0) continue;
            // With source alpha 255 the destination's factor is 255 - 255 = 0, so the blend would
            // return the source unchanged.
            dst[x] = sv >> 24 == 255 ? sv : Blend(dst[x], sv, D2D1_COMPOSITE_MODE_SOURCE_OVER, true);
          }
        }
      }
    });
  }
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L*, uint32_t ACount, const D2D1_RECT_L& AOut) override {
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty() || ACount == 0) return out;
    const uint32_t mode = Mode;
    if (mode == D2D1_COMPOSITE_MODE_SOURCE_OVER) {
      RenderSourceOver(AIn, ACount, AOut, out);
      return out;
    }
    // The other modes go through every requested pixel, even where a source does not reach:
    // SOURCE_IN, for example, must clear the destination there, as a source of 0 does.
    D2DParallelFor(out.Height(), 16, [&](int y0, int y1) {
      for (int y = AOut.top + y0; y < AOut.top + y1; ++y) {
        uint32_t* d = out.Line(y);
        for (int x = AOut.left; x < AOut.right; ++x) {
          uint32_t v = AIn[0].At(x, y);
          for (uint32_t i = 1; i < ACount; ++i) {
            const TD2DPixels& s = AIn[i];
            const bool inside =
                !s.Empty() && x >= s.Rect.left && x < s.Rect.right && y >= s.Rect.top && y < s.Rect.bottom;
            v = Blend(v, inside ? s.Line(y)[x - s.Rect.left] : 0, mode, inside);
          }
          d[x - AOut.left] = v;
        }
      }
    });
    return out;
  }
};

// ----- saturation ----------------------------------------------------------------------------------

class TSaturation final : public TBuiltin {
public:
  float Saturation = 0.5f;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1Saturation;
    c->DisplayName = QStringLiteral("Saturation");
    c->Inputs = {QStringLiteral("Source")};
    c->Properties = {ORL_FLOAT(TSaturation, Saturation, "Saturation", 0.5f)};
    c->Factory = Make<TSaturation>;
    return c;
  }

protected:
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L*, uint32_t, const D2D1_RECT_L& AOut) override {
    const D2D1_RECT_L r = D2DIntersect(AOut, AIn[0].Rect);
    // only what lies outside the input needs clearing
    const bool covered = r.left == AOut.left && r.top == AOut.top && r.right == AOut.right && r.bottom == AOut.bottom;
    // The flag asks for cleared memory. If the input covers the whole request, the kernel writes
    // each pixel and clearing would be wasted work; otherwise the uncovered margin has to be
    // transparent.
    TD2DPixels out = TD2DPixels::Allocate(AOut, AIn[0].Empty() || !covered);
    if (out.Empty() || AIn[0].Empty()) return out;
    // the luminance-preserving matrix; its rows sum to 1, so it works on premultiplied colour
    const double s = std::clamp(double(Saturation), 0.0, 1.0);
    // At s = 1 the matrix is the identity, and at s = 0 the three rows are equal, which gives
    // grey.
    const double m[3][3] = {{0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s},
                            {0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s},
                            {0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s}};
    int32_t w[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) w[3 * i + j] = int32_t(std::lround(m[i][j] * 65536));
    const TD2DKernelTable& K = D2DKernels();
    D2DParallelFor(r.bottom - r.top, 32, [&](int y0, int y1) {
      for (int y = r.top + y0; y < r.top + y1; ++y)
        K.Saturate(AIn[0].Line(y) + (r.left - AIn[0].Rect.left), r.right - r.left, w,
                   out.Line(y) + (r.left - AOut.left));
    });
    return out;
  }
};

// ----- flood ---------------------------------------------------------------------------------------

class TFlood final : public TBuiltin {
public:
  D2D1_VECTOR_4F Color{0, 0, 0, 1};

  // Inputs stays empty: the pixels come from Color alone.
  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1Flood;
    c->DisplayName = QStringLiteral("Flood");
    c->Properties = {ORL_VEC(TFlood, D2D1_VECTOR_4F, D2D1_PROPERTY_TYPE_VECTOR4, Color, "Color", ({0, 0, 0, 1}))};
    c->Factory = Make<TFlood>;
    return c;
  }
  // The premultiplied pixel of a straight colour, each channel rounded.
  static uint32_t Pixel(const D2D1_VECTOR_4F& c) {
    auto c01 = [](float v) { return std::clamp(v, 0.f, 1.f); };
    const float a = c01(c.w);
    auto ch = [&](float v) { return uint32_t(std::nearbyint(c01(v) * a * 255.f)); };
    return D2DPack(ch(c.z), ch(c.y), ch(c.x), uint32_t(std::nearbyint(a * 255.f)));
  }

protected:
  // The colour has no edge, so the rectangle requested alone decides how much is painted. Effects
  // fed by a flood have to cope with such bounds, hence their Finite checks.
  D2D1_RECT_L Bounds(const D2D1_RECT_L*) const override { return D2DInfiniteRectL(); }
  TD2DPixels Render(const TD2DPixels*, const D2D1_RECT_L*, uint32_t, const D2D1_RECT_L& AOut) override {
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    out.Owner.fill(Pixel(Color));
    return out;
  }
};

// ----- turbulence ----------------------------------------------------------------------------------

// Perlin turbulence as the SVG filter defines it: a lattice of 256 gradients per channel shuffled
// by a seeded generator, summed over octaves.
class TPerlin {
public:
  explicit TPerlin(int32_t ASeed) {
    int32_t seed = ASeed;
    constexpr int32_t kM = 2147483647;
    // The generator would stay at 0 for ever if it started there, so the seed is brought into 1 to
    // kM - 1: 0 becomes 1 and -5 becomes 6.
    if (seed <= 0) seed = -(seed % (kM - 1)) + 1;
    if (seed > kM - 1) seed = kM - 1;
    auto next = [&] {
      // Park and Miller's minimal standard generator
      seed = 16807 * (seed % 127773) - 2836 * (seed / 127773);
      if (seed <= 0) seed += kM;
      return seed;
    };
    // The order of the draws is part of the result: channel by channel, two numbers per gradient,
    // and the shuffle only afterwards. Another order would give a different picture for the same
    // seed.
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < kB; ++i) {
        FLattice[i] = i;
        double g[2];
        // The remainder runs from 0 to 511, so v lies between -1 and 255/256.
        for (double& v : g) v = double(next() % (2 * kB) - kB) / kB;
        // Scaled to length 1 so that only the direction is random; a pair that comes out as (0, 0)
        // is kept as zero and not divided by its length.
        const double len = std::sqrt(g[0] * g[0] + g[1] * g[1]);
        FGrad[i][k][0] = len > 0 ? float(g[0] / len) : 0.f;
        FGrad[i][k][1] = len > 0 ? float(g[1] / len) : 0.f;
      }
    // FLattice becomes a permutation of 0 to 255: the swaps move entries but never lose or repeat
    // one.
    for (int i = kB - 1; i > 0; --i) std::swap(FLattice[i], FLattice[next() % kB]);
    // The start of the tables is repeated behind their end, so that an index such as i + by0, at
    // most 255 + 255 = 510, can be used in Noise without another wrap.
    for (int i = 0; i < kB + 2; ++i) {
      FLattice[kB + i] = FLattice[i];
      for (int k = 0; k < 4; ++k) {
        FGrad[kB + i][k][0] = FGrad[i][k][0];
        FGrad[kB + i][k][1] = FGrad[i][k][1];
      }
    }
  }

  struct TStitch {
    int Width = 0, Height = 0, WrapX = 0, WrapY = 0;
  };

  // Noise of the four channels at (x, y); the lattice cells are shared by all four.
  void Noise(double x, double y, const TStitch* S, float out[4]) const {
    // The offset makes coordinates down to -4096 positive, so that the conversion to int, which
    // cuts towards zero, gives the cell's lower corner on both sides of 0.
    const double tx = x + kN, ty = y + kN;
    int bx0 = int(tx), by0 = int(ty);
    int bx1 = bx0 + 1, by1 = by0 + 1;
    const float rx0 = float(tx - int(tx)), ry0 = float(ty - int(ty)), rx1 = rx0 - 1, ry1 = ry0 - 1;
    // At the far edge of a tile the cell numbers step back by one tile, so the edge uses the
    // gradients of the opposite side and the tiles join. This has to happen before the mask below
    // reduces the numbers to 0 to 255.
    if (S) {
      if (bx0 >= S->WrapX) bx0 -= S->Width;
      if (bx1 >= S->WrapX) bx1 -= S->Width;
      if (by0 >= S->WrapY) by0 -= S->Height;
      if (by1 >= S->WrapY) by1 -= S->Height;
    }
    bx0 &= kB - 1, bx1 &= kB - 1, by0 &= kB - 1, by1 &= kB - 1;
    // Looking up x first and then adding y mixes both coordinates through the shuffled table,
    // which gives each of the four corners its gradient number.
    const int i = FLattice[bx0], j = FLattice[bx1];
    const int b00 = FLattice[i + by0], b10 = FLattice[j + by0], b01 = FLattice[i + by1], b11 = FLattice[j + by1];
    // The curve 3t² - 2t³ is flat at both ends (0 gives 0, 0.5 gives 0.5, 1 gives 1), so
    // neighbouring cells meet without a visible crease.
    const float sx = rx0 * rx0 * (3 - 2 * rx0), sy = ry0 * ry0 * (3 - 2 * ry0);
    for (int k = 0; k < 4; ++k) {
      const float* q00 = FGrad[b00][k];
      const float* q10 = FGrad[b10][k];
      const float* q01 = FGrad[b01][k];
      const float* q11 = FGrad[b11][k];
      // Each corner contributes its gradient times the distance from that corner. These products
      // are blended along x first and then along y; at a lattice point itself the noise is 0.
      const float u0 = rx0 * q00[0] + ry0 * q00[1], v0 = rx1 * q10[0] + ry0 * q10[1];
      const float u1 = rx0 * q01[0] + ry1 * q01[1], v1 = rx1 * q11[0] + ry1 * q11[1];
      const float a = u0 + sx * (v0 - u0), b = u1 + sx * (v1 - u1);
      out[k] = a + sy * (b - a);
    }
  }

private:
  static constexpr int kB = 256;
  // The same 4096 is written out in TTurbulence::Render, where the wrap limits are computed; the
  // two must stay equal.
  static constexpr int kN = 4096;
  int FLattice[2 * kB + 2];
  float FGrad[2 * kB + 2][4][2];
};

class TTurbulence final : public TBuiltin {
public:
  D2D1_VECTOR_2F Offset{0, 0};
  D2D1_VECTOR_2F Size{0, 0};
  D2D1_VECTOR_2F BaseFrequency{0.01f, 0.01f};
  uint32_t Octaves = 1;
  int32_t Seed = 0;
  uint32_t Noise = D2D1_TURBULENCE_NOISE_FRACTAL_SUM;
  int32_t Stitchable = 0;

  static std::shared_ptr<TD2DEffectClass> Class() {
    using V2 = D2D1_VECTOR_2F;
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1Turbulence;
    c->DisplayName = QStringLiteral("Turbulence");
    c->Properties = {
        ORL_VEC(TTurbulence, V2, D2D1_PROPERTY_TYPE_VECTOR2, Offset, "Offset", ({0, 0})),
        ORL_VEC(TTurbulence, V2, D2D1_PROPERTY_TYPE_VECTOR2, Size, "Size", ({0, 0})),
        ORL_VEC(TTurbulence, V2, D2D1_PROPERTY_TYPE_VECTOR2, BaseFrequency, "BaseFrequency", ({0.01f, 0.01f})),
        Prop("NumOctaves", D2D1_PROPERTY_TYPE_UINT32, Bytes(uint32_t(1)), SetE<TTurbulence, &TTurbulence::Octaves, 64>,
             GetE<TTurbulence, &TTurbulence::Octaves>),
        Prop("Seed", D2D1_PROPERTY_TYPE_INT32, Bytes(int32_t(0)), SetF<TTurbulence, int32_t, &TTurbulence::Seed>,
             GetF<TTurbulence, int32_t, &TTurbulence::Seed>),
        ORL_ENUM(TTurbulence, Noise, "Noise", 0, 1),
        Prop("Stitchable", D2D1_PROPERTY_TYPE_BOOL, Bytes(int32_t(0)),
             SetF<TTurbulence, int32_t, &TTurbulence::Stitchable>,
             GetF<TTurbulence, int32_t, &TTurbulence::Stitchable>)};
    c->Factory = Make<TTurbulence>;
    return c;
  }

protected:
  D2D1_RECT_L Bounds(const D2D1_RECT_L*) const override {
    // The default size is 0, so nothing is drawn until Size is set.
    if (!(Size.x > 0) || !(Size.y > 0)) return {};
    return D2DOuterRect({Offset.x, Offset.y, Offset.x + Size.x, Offset.y + Size.y});
  }
  TD2DPixels Render(const TD2DPixels*, const D2D1_RECT_L*, uint32_t, const D2D1_RECT_L& AOut) override {
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    // The tables depend on the seed alone and are kept between renders. They are built before the
    // parallel loop starts, so the worker blocks only read them.
    if (!FPerlin || FPerlinSeed != Seed) {
      FPerlin = std::make_unique<TPerlin>(Seed);
      FPerlinSeed = Seed;
    }
    const TPerlin& P = *FPerlin;
    // A negative frequency counts as 0, which makes the noise constant along that axis.
    double fx = std::max(0.0, double(BaseFrequency.x)), fy = std::max(0.0, double(BaseFrequency.y));
    // beyond 16 octaves the terms are smaller than a colour step
    const int octaves = int(std::clamp<uint32_t>(Octaves, 0, 16));
    const bool fractal = Noise == D2D1_TURBULENCE_NOISE_FRACTAL_SUM;
    TPerlin::TStitch stitch;
    const bool stitched = Stitchable != 0;
    if (stitched) {
      // frequencies adjusted so that the tile (the output bounds) repeats seamlessly
      const double tw = Size.x, th = Size.y;
      if (fx != 0) {
        const double lo = std::floor(tw * fx) / tw, hi = std::ceil(tw * fx) / tw;
        // Picks the nearer frequency, by ratio, that fits whole cells into the tile. For a width
        // of 256 and 0.01 there are 2.56 cells: 2 cells are off by a factor of 1.28, 3 cells by
        // 1.17, so 3/256 is taken. lo is 0 when less than one cell fits, and is then passed over.
        fx = (lo > 0 && fx / lo < hi / fx) ? lo : hi;
      }
      if (fy != 0) {
        const double lo = std::floor(th * fy) / th, hi = std::ceil(th * fy) / th;
        fy = (lo > 0 && fy / lo < hi / fy) ? lo : hi;
      }
      stitch.Width = int(tw * fx + 0.5);
      stitch.Height = int(th * fy + 0.5);
      // The limits are in the shifted coordinates of Noise, hence the 4096. With offset 0 and 3
      // cells, the wrap starts at 4099.
      stitch.WrapX = int(Offset.x * fx + 4096 + stitch.Width);
      stitch.WrapY = int(Offset.y * fy + 4096 + stitch.Height);
    }
    D2DParallelFor(out.Height(), 4, [&](int y0, int y1) {
      for (int y = AOut.top + y0; y < AOut.top + y1; ++y) {
        uint32_t* d = out.Line(y);
        for (int x = AOut.left; x < AOut.right; ++x) {
          float sum[4] = {0, 0, 0, 0};
          // The position comes from the absolute pixel number and not from the place within AOut,
          // so parts rendered separately fit together.
          double vx = x * fx, vy = y * fy, ratio = 1;
          // A copy for each pixel, because the octave loop changes it and the next pixel has to
          // begin with the first octave's values again.
          TPerlin::TStitch s = stitch;
          for (int o = 0; o < octaves; ++o) {
            float n[4];
            P.Noise(vx, vy, stitched ? &s : nullptr, n);
            // Each octave has twice the frequency and half the weight of the one before. Without
            // the fractal sum the sign is dropped, which leaves creases where the noise crosses 0.
            for (int k = 0; k < 4; ++k) sum[k] += float((fractal ? n[k] : std::fabs(n[k])) / ratio);
            vx *= 2, vy *= 2, ratio *= 2;
            if (stitched) {
              // Only the part above 4096 doubles: a limit of 4099 becomes 2 × 4099 - 4096 = 4102,
              // that is, 6 cells where there were 3.
              s.Width *= 2, s.WrapX = 2 * s.WrapX - 4096;
              s.Height *= 2, s.WrapY = 2 * s.WrapY - 4096;
            }
          }
          // straight colour and alpha, then premultiplied
          float c[4];
          for (int k = 0; k < 4; ++k)
            c[k] = std::clamp(fractal ? (sum[k] * 255.f + 255.f) * 0.5f : sum[k] * 255.f, 0.f, 255.f);
          // Alpha is rounded before the colours are multiplied by it, so that they fit the alpha
          // actually stored.
          const float a = std::nearbyint(c[3]);
          auto pm = [&](float v) { return uint32_t(std::nearbyint(v * a / 255.f)); };
          d[x - AOut.left] = D2DPack(pm(c[2]), pm(c[1]), pm(c[0]), uint32_t(a));
        }
      }
    });
    return out;
  }

private:
  std::unique_ptr<TPerlin> FPerlin;
  int32_t FPerlinSeed = 0;
};

// ----- displacement map ----------------------------------------------------------------------------

class TDisplacement final : public TBuiltin {
public:
  float Scale = 0;
  uint32_t XChannel = D2D1_CHANNEL_SELECTOR_A;
  uint32_t YChannel = D2D1_CHANNEL_SELECTOR_A;

  static std::shared_ptr<TD2DEffectClass> Class() {
    auto c = std::make_shared<TD2DEffectClass>();
    c->Id = CLSID_D2D1DisplacementMap;
    c->DisplayName = QStringLiteral("Displacement Map");
    c->Inputs = {QStringLiteral("Source"), QStringLiteral("Displacement")};
    c->Properties = {ORL_FLOAT(TDisplacement, Scale, "Scale", 0.f),
                     ORL_ENUM(TDisplacement, XChannel, "XChannelSelect", 3, 3),
                     ORL_ENUM(TDisplacement, YChannel, "YChannelSelect", 3, 3)};
    c->Factory = Make<TDisplacement>;
    return c;
  }

protected:
  // A channel lies between 0 and 1 and is used as its distance from 0.5, so no pixel moves by more
  // than half of Scale: 20 gives a reach of 10. The cap keeps the result within int.
  int Reach() const { return int(std::ceil(std::min(std::fabs(double(Scale)), 1e6) / 2)); }
  // Only the source decides the bounds; the extent of the displacement input has no influence.
  D2D1_RECT_L Bounds(const D2D1_RECT_L* AIn) const override { return D2DInflate(AIn[0], Reach(), Reach()); }
  // The source needs the reach plus 2 pixels for the neighbours that linear sampling reads. The
  // map is read at the output pixel itself and needs no margin.
  D2D1_RECT_L Need(const D2D1_RECT_L& AOut, uint32_t AInput) const override {
    return AInput == 0 ? D2DInflate(AOut, Reach() + 2, Reach() + 2) : AOut;
  }
  // The chosen channel of the straight colour, 0 to 1.
  static float Channel(uint32_t p, uint32_t sel) {
    const uint32_t a = p >> 24;
    if (sel == D2D1_CHANNEL_SELECTOR_A) return float(a) / 255.f;
    // A clear pixel has no colour to recover, and the division below would be by 0.
    if (a == 0) return 0.f;
    const uint32_t shift = sel == D2D1_CHANNEL_SELECTOR_R ? 16 : sel == D2D1_CHANNEL_SELECTOR_G ? 8 : 0;
    // Undoes the premultiplication: a stored 64 with alpha 128 gives 0.5. The limit catches a
    // colour larger than its alpha.
    return std::min(1.f, float((p >> shift) & 0xff) / float(a));
  }
  TD2DPixels Render(const TD2DPixels* AIn, const D2D1_RECT_L*, uint32_t, const D2D1_RECT_L& AOut) override {
    TD2DPixels out = TD2DPixels::Allocate(AOut, false);
    if (out.Empty()) return out;
    const TD2DKernelTable& K = D2DKernels();
    TD2DSampleSpan span;
    span.Src = &AIn[0];
    const int w = out.Width();
    const float sc = Scale;
    D2DParallelFor(out.Height(), 8, [&](int y0, int y1) {
      // Each block has its own coordinate buffers, as blocks may run at the same time; they are
      // reused from row to row.
      std::vector<float> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
      for (int y = AOut.top + y0; y < AOut.top + y1; ++y) {
        for (int i = 0; i < w; ++i) {
          const uint32_t d = AIn[1].At(AOut.left + i, y);
          // Sampling is at pixel centres, hence the 0.5. With Scale 20, a channel of 1 reads 10
          // pixels to the right and a clear map pixel 10 to the left; with Scale 0 each pixel
          // reads itself.
          xs[size_t(i)] = float(AOut.left + i) + 0.5f + sc * (Channel(d, XChannel) - 0.5f);
          ys[size_t(i)] = float(y) + 0.5f + sc * (Channel(d, YChannel) - 0.5f);
        }
        K.SampleLinear(span, xs.data(), ys.data(), w, out.Line(y));
      }
    });
    return out;
  }
};

}  // namespace

std::shared_ptr<const TD2DEffectClass> D2DBuiltinEffectClass(const CLSID& AClassId) {
  // Built on the first call, which the language makes safe across threads, and kept for the rest
  // of the program. Callers share these objects, which is why they are returned as const. A new
  // effect has to be added to this list to be found; an unknown id gives nullptr.
  static const std::vector<std::shared_ptr<TD2DEffectClass>> classes = {
      TGaussianBlur::Class(), TDirectionalBlur::Class(), TShadow::Class(),     TAffine::Class(),
      T3DTransform::Class(),  TPerspective::Class(),     TComposite::Class(),  TScale::Class(),
      TSaturation::Class(),   TFlood::Class(),           TTurbulence::Class(), TDisplacement::Class()};
  for (const auto& c : classes)
    if (c->Id == AClassId) return c;
  return nullptr;
}

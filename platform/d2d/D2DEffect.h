#pragma once
// The effect graph of the drawing layer: effects created by class identifier on a device context,
// chained through their inputs and drawn with DrawImage. Every effect is a CPU kernel on
// premultiplied BGRA pixels; an effect's output is an image whose bounds follow from its inputs
// (and may lie at negative coordinates), computed only for the part that is asked for.
//
// Effect authors (the program's own effects) implement TD2DEffectImpl and one or more transform
// nodes; a draw transform runs a pixel kernel that was loaded into the effect context under a
// shader identifier, with the constant buffer that the effect hands over before rendering.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DTypes.h"

constexpr HRESULT D2DERR_INVALID_PROPERTY = int32_t(0x88990029u);
constexpr HRESULT D2DERR_EFFECT_IS_NOT_REGISTERED = int32_t(0x88990028u);
constexpr HRESULT D2DERR_CYCLIC_GRAPH = int32_t(0x88990024u);

// ----- identifiers -------------------------------------------------------------------------------

struct TD2DGuid {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0, Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const TD2DGuid&, const TD2DGuid&) = default;
};
using CLSID = TD2DGuid;

namespace d2d_detail {
constexpr uint32_t HexDigit(char c) {
  return c >= '0' && c <= '9'   ? uint32_t(c - '0')
         : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
                                : uint32_t(c - 'A' + 10);
}
constexpr uint32_t Hex(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 16 + HexDigit(s[i]);
  return v;
}
}  // namespace d2d_detail

// From the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
constexpr TD2DGuid D2DGuid(const char (&s)[39]) {
  using d2d_detail::Hex;
  TD2DGuid g;
  g.Data1 = Hex(s + 1, 8);
  g.Data2 = uint16_t(Hex(s + 10, 4));
  g.Data3 = uint16_t(Hex(s + 15, 4));
  g.Data4[0] = uint8_t(Hex(s + 20, 2));
  g.Data4[1] = uint8_t(Hex(s + 22, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(Hex(s + 25 + 2 * i, 2));
  return g;
}
QString D2DGuidToString(const TD2DGuid& AGuid);

// Built-in effects.
constexpr CLSID CLSID_D2D1GaussianBlur = D2DGuid("{1FEB6D69-2FE6-4AC9-8C58-1D7F93E7A6A5}");
constexpr CLSID CLSID_D2D1DirectionalBlur = D2DGuid("{174319A6-58E9-49B2-BB63-CAF2C811A3DB}");
constexpr CLSID CLSID_D2D1Shadow = D2DGuid("{C67EA361-1863-4E69-89DB-695D3E9A5B6B}");
constexpr CLSID CLSID_D2D12DAffineTransform = D2DGuid("{6AA97485-6354-4CFC-908C-E4A74F62C96C}");
constexpr CLSID CLSID_D2D13DTransform = D2DGuid("{E8467B04-EC61-4B8A-B5DE-D4D73DEBEA5A}");
constexpr CLSID CLSID_D2D13DPerspectiveTransform = D2DGuid("{C2844D0B-3D86-46E7-85BA-526C9240F3FB}");
constexpr CLSID CLSID_D2D1Composite = D2DGuid("{48FC9F51-F6AC-48F1-8B58-3B28AC46F76D}");
constexpr CLSID CLSID_D2D1Scale = D2DGuid("{9DAF9369-3846-4D0E-A44E-0C607934A5D7}");
constexpr CLSID CLSID_D2D1Saturation = D2DGuid("{5CB2D9CF-327D-459F-A0CE-40C0B2086BF7}");
constexpr CLSID CLSID_D2D1Flood = D2DGuid("{61C23C20-AE69-4D8E-94CF-50078DF638F2}");
constexpr CLSID CLSID_D2D1Turbulence = D2DGuid("{CF2BB6AE-889A-4AD7-BA29-A2FD732C9FC9}");
constexpr CLSID CLSID_D2D1DisplacementMap = D2DGuid("{EDC48364-0417-4111-9450-43845FA9F890}");

// ----- property values ---------------------------------------------------------------------------

struct D2D1_VECTOR_2F {
  float x = 0, y = 0;
  friend bool operator==(const D2D1_VECTOR_2F&, const D2D1_VECTOR_2F&) = default;
};
struct D2D1_VECTOR_3F {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const D2D1_VECTOR_3F&, const D2D1_VECTOR_3F&) = default;
};
struct D2D1_VECTOR_4F {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const D2D1_VECTOR_4F&, const D2D1_VECTOR_4F&) = default;
};
struct D2D1_POINT_2L {
  int32_t x = 0, y = 0;
  friend bool operator==(const D2D1_POINT_2L&, const D2D1_POINT_2L&) = default;
};

enum D2D1_PROPERTY_TYPE : uint32_t {
  D2D1_PROPERTY_TYPE_UNKNOWN = 0,
  D2D1_PROPERTY_TYPE_STRING = 1,
  D2D1_PROPERTY_TYPE_BOOL = 2,
  D2D1_PROPERTY_TYPE_UINT32 = 3,
  D2D1_PROPERTY_TYPE_INT32 = 4,
  D2D1_PROPERTY_TYPE_FLOAT = 5,
  D2D1_PROPERTY_TYPE_VECTOR2 = 6,
  D2D1_PROPERTY_TYPE_VECTOR3 = 7,
  D2D1_PROPERTY_TYPE_VECTOR4 = 8,
  D2D1_PROPERTY_TYPE_BLOB = 9,
  D2D1_PROPERTY_TYPE_IUNKNOWN = 10,
  D2D1_PROPERTY_TYPE_ENUM = 11,
  D2D1_PROPERTY_TYPE_ARRAY = 12,
  D2D1_PROPERTY_TYPE_CLSID = 13,
  D2D1_PROPERTY_TYPE_MATRIX_3X2 = 14,
  D2D1_PROPERTY_TYPE_MATRIX_4X3 = 15,
  D2D1_PROPERTY_TYPE_MATRIX_4X4 = 16,
  D2D1_PROPERTY_TYPE_MATRIX_5X4 = 17,
  D2D1_PROPERTY_TYPE_COLOR_CONTEXT = 18
};

enum D2D1_BORDER_MODE : uint32_t { D2D1_BORDER_MODE_SOFT = 0, D2D1_BORDER_MODE_HARD = 1 };
enum D2D1_GAUSSIANBLUR_OPTIMIZATION : uint32_t {
  D2D1_GAUSSIANBLUR_OPTIMIZATION_SPEED = 0,
  D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED = 1,
  D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY = 2
};
using D2D1_DIRECTIONALBLUR_OPTIMIZATION = D2D1_GAUSSIANBLUR_OPTIMIZATION;
using D2D1_SHADOW_OPTIMIZATION = D2D1_GAUSSIANBLUR_OPTIMIZATION;
enum D2D1_CHANNEL_SELECTOR : uint32_t {
  D2D1_CHANNEL_SELECTOR_R = 0,
  D2D1_CHANNEL_SELECTOR_G = 1,
  D2D1_CHANNEL_SELECTOR_B = 2,
  D2D1_CHANNEL_SELECTOR_A = 3
};
enum D2D1_TURBULENCE_NOISE : uint32_t { D2D1_TURBULENCE_NOISE_FRACTAL_SUM = 0, D2D1_TURBULENCE_NOISE_TURBULENCE = 1 };
// The interpolation modes of the transform and scale effects (same values for all of them).
enum D2D1_TRANSFORM_INTERPOLATION_MODE : uint32_t {
  D2D1_TRANSFORM_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_TRANSFORM_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_TRANSFORM_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_TRANSFORM_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_TRANSFORM_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5
};

// Property indexes of the built-in effects.
enum D2D1_GAUSSIANBLUR_PROP : uint32_t {
  D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION = 0,
  D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION = 1,
  D2D1_GAUSSIANBLUR_PROP_BORDER_MODE = 2
};
enum D2D1_DIRECTIONALBLUR_PROP : uint32_t {
  D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION = 0,
  D2D1_DIRECTIONALBLUR_PROP_ANGLE = 1,
  D2D1_DIRECTIONALBLUR_PROP_OPTIMIZATION = 2,
  D2D1_DIRECTIONALBLUR_PROP_BORDER_MODE = 3
};
enum D2D1_SHADOW_PROP : uint32_t {
  D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION = 0,
  D2D1_SHADOW_PROP_COLOR = 1,
  D2D1_SHADOW_PROP_OPTIMIZATION = 2
};
enum D2D1_2DAFFINETRANSFORM_PROP : uint32_t {
  D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE = 0,
  D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE = 1,
  D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX = 2,
  D2D1_2DAFFINETRANSFORM_PROP_SHARPNESS = 3
};
enum D2D1_3DTRANSFORM_PROP : uint32_t {
  D2D1_3DTRANSFORM_PROP_INTERPOLATION_MODE = 0,
  D2D1_3DTRANSFORM_PROP_BORDER_MODE = 1,
  D2D1_3DTRANSFORM_PROP_TRANSFORM_MATRIX = 2
};
enum D2D1_3DPERSPECTIVETRANSFORM_PROP : uint32_t {
  D2D1_3DPERSPECTIVETRANSFORM_PROP_INTERPOLATION_MODE = 0,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_BORDER_MODE = 1,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_DEPTH = 2,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_PERSPECTIVE_ORIGIN = 3,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_LOCAL_OFFSET = 4,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_GLOBAL_OFFSET = 5,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN = 6,
  D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION = 7
};
enum D2D1_COMPOSITE_PROP : uint32_t { D2D1_COMPOSITE_PROP_MODE = 0 };
enum D2D1_SCALE_PROP : uint32_t {
  D2D1_SCALE_PROP_SCALE = 0,
  D2D1_SCALE_PROP_CENTER_POINT = 1,
  D2D1_SCALE_PROP_INTERPOLATION_MODE = 2,
  D2D1_SCALE_PROP_BORDER_MODE = 3,
  D2D1_SCALE_PROP_SHARPNESS = 4
};
enum D2D1_SATURATION_PROP : uint32_t { D2D1_SATURATION_PROP_SATURATION = 0 };
enum D2D1_FLOOD_PROP : uint32_t { D2D1_FLOOD_PROP_COLOR = 0 };
enum D2D1_TURBULENCE_PROP : uint32_t {
  D2D1_TURBULENCE_PROP_OFFSET = 0,
  D2D1_TURBULENCE_PROP_SIZE = 1,
  D2D1_TURBULENCE_PROP_BASE_FREQUENCY = 2,
  D2D1_TURBULENCE_PROP_NUM_OCTAVES = 3,
  D2D1_TURBULENCE_PROP_SEED = 4,
  D2D1_TURBULENCE_PROP_NOISE = 5,
  D2D1_TURBULENCE_PROP_STITCHABLE = 6
};
enum D2D1_DISPLACEMENTMAP_PROP : uint32_t {
  D2D1_DISPLACEMENTMAP_PROP_SCALE = 0,
  D2D1_DISPLACEMENTMAP_PROP_X_CHANNEL_SELECT = 1,
  D2D1_DISPLACEMENTMAP_PROP_Y_CHANNEL_SELECT = 2
};

enum D2D1_CHANGE_TYPE : uint32_t {
  D2D1_CHANGE_TYPE_NONE = 0,
  D2D1_CHANGE_TYPE_PROPERTIES = 1,
  D2D1_CHANGE_TYPE_CONTEXT = 2,
  D2D1_CHANGE_TYPE_GRAPH = 3
};
enum D2D1_PIXEL_OPTIONS : uint32_t { D2D1_PIXEL_OPTIONS_NONE = 0, D2D1_PIXEL_OPTIONS_TRIVIAL_SAMPLING = 1 };

// ----- pixels --------------------------------------------------------------------------------------

// Integer rectangles of image space. Bounds without limits (a flood) use D2DInfiniteRectL.
constexpr int32_t kD2DInfinite = 1 << 30;
constexpr D2D1_RECT_L D2DInfiniteRectL() { return {-kD2DInfinite, -kD2DInfinite, kD2DInfinite, kD2DInfinite}; }
inline bool D2DIsEmpty(const D2D1_RECT_L& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool operator==(const D2D1_RECT_L& a, const D2D1_RECT_L& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
D2D1_RECT_L D2DIntersect(const D2D1_RECT_L& a, const D2D1_RECT_L& b);
D2D1_RECT_L D2DUnion(const D2D1_RECT_L& a, const D2D1_RECT_L& b);
// Grows (or shrinks, with negative amounts) without leaving the infinite range.
D2D1_RECT_L D2DInflate(const D2D1_RECT_L& r, int64_t dx, int64_t dy);
D2D1_RECT_L D2DOffset(const D2D1_RECT_L& r, int64_t dx, int64_t dy);
// The smallest integer rectangle around a float one; NaN gives an empty rectangle.
D2D1_RECT_L D2DOuterRect(const D2D1_RECT_F& r);
D2D1_RECT_F D2DToRectF(const D2D1_RECT_L& r);

// Premultiplied BGRA pixels covering Rect of image space: pixel (x, y) is Row(y)[x - Rect.left].
// The memory is shared with Owner, so a view of part of a larger image costs no copy.
struct TD2DPixels {
  QImage Owner;
  uint32_t* Bits = nullptr;
  int Stride = 0;  // in pixels
  D2D1_RECT_L Rect{};

  int Width() const { return Rect.right - Rect.left; }
  int Height() const { return Rect.bottom - Rect.top; }
  bool Empty() const { return Bits == nullptr || D2DIsEmpty(Rect); }
  uint32_t* Line(int y) const { return Bits + ptrdiff_t(y - Rect.top) * Stride; }
  // The pixel at (x, y) of image space; transparent outside Rect.
  uint32_t At(int x, int y) const {
    if (Empty() || x < Rect.left || y < Rect.top || x >= Rect.right || y >= Rect.bottom) return 0;
    return Line(y)[x - Rect.left];
  }

  // New pixels for ARect (transparent when AClear); empty when the rectangle is empty or too large.
  static TD2DPixels Allocate(const D2D1_RECT_L& ARect, bool AClear);
  // Exactly ARect of these pixels: a view when they cover it, else a copy padded with transparency.
  TD2DPixels Crop(const D2D1_RECT_L& ARect) const;
  // The same pixels moved by (dx, dy) in image space (no copy).
  TD2DPixels Moved(int dx, int dy) const;
  // A QImage of exactly these pixels that shares their memory.
  QImage ToImage() const;
};

// Largest area that one realization may cover (pixels); larger requests give no pixels.
constexpr int64_t kD2DMaxRealizePixels = int64_t(8192) * 8192;
constexpr int32_t kD2DMaxRealizeSide = 16384;

// The pixels of any image over exactly ARect (transparent outside the image), at one pixel per
// unit of image space.
TD2DPixels D2DRealizeImage(const ID2D1Image& AImage, const D2D1_RECT_L& ARect);
// The integer bounds of an image (infinite for a flood).
D2D1_RECT_L D2DImageBoundsL(const ID2D1Image& AImage);

// An image made of given pixels (used to feed pixels back into a graph).
class TD2DPixelImage final : public TD2DImage {
public:
  explicit TD2DPixelImage(TD2DPixels APixels) : FPixels(std::move(APixels)) {}
  D2D1_RECT_F GetImageLocalBounds() const override { return D2DToRectF(FPixels.Rect); }
  TD2DImageData Realize(const D2D1_RECT_F& ARegion) override;
  const TD2DPixels& Pixels() const { return FPixels; }

private:
  TD2DPixels FPixels;
};

// ----- effect authoring ----------------------------------------------------------------------------

class TD2DEffect;
class TD2DEffectImpl;
class TD2DEffectContext;
class TD2DTransformGraph;
class TD2DTransformNode;
class TD2DDrawInfo;
class TD2DOffsetTransform;
using ID2D1EffectImpl = std::shared_ptr<TD2DEffectImpl>;
using ID2D1TransformNode = std::shared_ptr<TD2DTransformNode>;
using ID2D1DrawInfo = std::shared_ptr<TD2DDrawInfo>;
using ID2D1OffsetTransform = std::shared_ptr<TD2DOffsetTransform>;

// A pixel kernel: what a draw transform runs in place of a pixel shader. AOut covers the output
// rectangle; AInputs[i] covers what the transform asked for input i (transparent beyond the
// input's bounds). AConstants is the constant buffer the effect handed over.
struct TD2DPixelShader {
  const char* Name = "";
  void (*Run)(const TD2DPixels* AInputs, uint32_t AInputCount, TD2DPixels& AOut, const uint8_t* AConstants,
              uint32_t AConstantSize) = nullptr;
  // Bit i set: the kernel reads input i anywhere, not only under the output pixel (distortions),
  // so the whole input is made ready.
  uint32_t FullInputs = 0;
};

// A node of a transform graph. Rectangles are integer rectangles of image space.
class TD2DTransformNode {
public:
  virtual ~TD2DTransformNode() = default;
  virtual uint32_t GetInputCount() const = 0;
  // The input rectangles needed to render AOutputRect.
  virtual HRESULT MapOutputRectToInputRects(const D2D1_RECT_L* AOutputRect, D2D1_RECT_L* AInputRects,
                                            uint32_t AInputRectsCount) const = 0;
  // The output rectangle that the given input rectangles produce.
  virtual HRESULT MapInputRectsToOutputRect(const D2D1_RECT_L* AInputRects, const D2D1_RECT_L* AInputOpaqueSubRects,
                                            uint32_t AInputRectCount, D2D1_RECT_L* AOutputRect,
                                            D2D1_RECT_L* AOutputOpaqueSubRect) = 0;
  virtual HRESULT MapInvalidRect(uint32_t AInputIndex, D2D1_RECT_L AInvalidInputRect,
                                 D2D1_RECT_L* AInvalidOutputRect) const = 0;
  // CPU work of a node that is not a draw transform (those run their draw info's kernel).
  // AInputs[i] covers what MapOutputRectToInputRects asked for; AInputBounds are the inputs'
  // whole bounds. Returns the pixels of AOutputRect.
  virtual TD2DPixels Render(const TD2DPixels* AInputs, const D2D1_RECT_L* AInputBounds, uint32_t AInputCount,
                            const D2D1_RECT_L& AOutputRect);
  // True for a draw transform (pixels come from its draw info).
  virtual bool IsDrawTransform() const { return false; }
};

// ID2D1Transform: a node with the three mapping methods. ID2D1DrawTransform adds SetDrawInfo.
class TD2DTransform : public TD2DTransformNode {};

class TD2DDrawTransform : public TD2DTransform {
public:
  virtual HRESULT SetDrawInfo(const ID2D1DrawInfo& ADrawInfo) = 0;
  bool IsDrawTransform() const override { return true; }
};

// What a draw transform draws with: the selected kernel and its constant buffer.
class TD2DDrawInfo {
public:
  explicit TD2DDrawInfo(std::shared_ptr<class TD2DShaderTable> AShaders) : FShaders(std::move(AShaders)) {}
  // Selects the kernel loaded under AShaderId; fails (and selects nothing that can run) when no
  // kernel was loaded under it.
  HRESULT SetPixelShader(const TD2DGuid& AShaderId, D2D1_PIXEL_OPTIONS AOptions = D2D1_PIXEL_OPTIONS_NONE);
  HRESULT SetPixelShaderConstantBuffer(const uint8_t* ABuffer, uint32_t ASize);

  bool HasShader() const { return FHasShader; }
  const TD2DGuid& ShaderId() const { return FShaderId; }
  // The kernel selected (nil when none is loaded under the selected identifier).
  const TD2DPixelShader* Shader() const;
  const std::vector<uint8_t>& Constants() const { return FConstants; }

private:
  std::shared_ptr<TD2DShaderTable> FShaders;
  TD2DGuid FShaderId;
  bool FHasShader = false;
  std::vector<uint8_t> FConstants;
};

// Moves its input by whole pixels.
class TD2DOffsetTransform final : public TD2DTransform {
public:
  explicit TD2DOffsetTransform(D2D1_POINT_2L AOffset) : FOffset(AOffset) {}
  void SetOffset(D2D1_POINT_2L AOffset) { FOffset = AOffset; }
  D2D1_POINT_2L GetOffset() const { return FOffset; }
  uint32_t GetInputCount() const override { return 1; }
  HRESULT MapOutputRectToInputRects(const D2D1_RECT_L* AOutputRect, D2D1_RECT_L* AInputRects,
                                    uint32_t AInputRectsCount) const override;
  HRESULT MapInputRectsToOutputRect(const D2D1_RECT_L* AInputRects, const D2D1_RECT_L* AInputOpaqueSubRects,
                                    uint32_t AInputRectCount, D2D1_RECT_L* AOutputRect,
                                    D2D1_RECT_L* AOutputOpaqueSubRect) override;
  HRESULT MapInvalidRect(uint32_t AInputIndex, D2D1_RECT_L AInvalidInputRect,
                         D2D1_RECT_L* AInvalidOutputRect) const override;
  TD2DPixels Render(const TD2DPixels* AInputs, const D2D1_RECT_L* AInputBounds, uint32_t AInputCount,
                    const D2D1_RECT_L& AOutputRect) override;

private:
  D2D1_POINT_2L FOffset;
};

// The transforms of one effect and how they connect to the effect's inputs and output.
class TD2DTransformGraph {
public:
  explicit TD2DTransformGraph(uint32_t AInputCount) : FInputCount(AInputCount) {}
  uint32_t GetInputCount() const { return FInputCount; }
  HRESULT SetSingleTransformNode(const ID2D1TransformNode& ANode);
  HRESULT AddNode(const ID2D1TransformNode& ANode);
  HRESULT RemoveNode(const ID2D1TransformNode& ANode);
  HRESULT SetOutputNode(const ID2D1TransformNode& ANode);
  HRESULT ConnectNode(const ID2D1TransformNode& AFromNode, const ID2D1TransformNode& AToNode,
                      uint32_t AToNodeInputIndex);
  HRESULT ConnectToEffectInput(uint32_t AToEffectInputIndex, const ID2D1TransformNode& ANode,
                               uint32_t AToNodeInputIndex);
  void Clear();
  // Output = the effect's input AEffectInputIndex unchanged.
  HRESULT SetPassthroughGraph(uint32_t AEffectInputIndex);

  // --- used by the effect that owns the graph
  void SetInputCount(uint32_t ACount) { FInputCount = ACount; }
  void SetShaders(std::shared_ptr<TD2DShaderTable> AShaders) { FShaders = std::move(AShaders); }
  // Bounds of the output for the given bounds of the effect's inputs.
  D2D1_RECT_L OutputBounds(const D2D1_RECT_L* AInputBounds);
  // The input rectangles needed for AOutputRect.
  void InputRects(const D2D1_RECT_L& AOutputRect, const D2D1_RECT_L* AInputBounds, D2D1_RECT_L* AInputRects);
  // Renders AOutputRect; AInput(i, rect) gives the pixels of effect input i.
  TD2DPixels Render(const D2D1_RECT_L& AOutputRect, const D2D1_RECT_L* AInputBounds,
                    const std::function<TD2DPixels(uint32_t, const D2D1_RECT_L&)>& AInput);
  int NodeCount() const { return int(FNodes.size()); }

private:
  struct TSourceRef {
    int Node = -1;         // >= 0: output of that node
    int EffectInput = -1;  // >= 0: that input of the effect
  };
  struct TEntry {
    ID2D1TransformNode Node;
    ID2D1DrawInfo DrawInfo;
    std::vector<TSourceRef> Inputs;
  };
  int IndexOf(const ID2D1TransformNode& ANode) const;
  bool Order(std::vector<int>& AOrder) const;
  void Forward(const std::vector<int>& AOrder, const D2D1_RECT_L* AInputBounds, std::vector<D2D1_RECT_L>& ABounds);
  D2D1_RECT_L SourceBounds(const TSourceRef& S, const D2D1_RECT_L* AInputBounds,
                           const std::vector<D2D1_RECT_L>& ABounds) const;

  uint32_t FInputCount;
  std::vector<TEntry> FNodes;
  int FOutput = -1;
  int FPassthrough = -1;
  std::shared_ptr<TD2DShaderTable> FShaders;
};

// The effect side of an effect: what an effect class implements.
class TD2DEffectImpl : public std::enable_shared_from_this<TD2DEffectImpl> {
public:
  virtual ~TD2DEffectImpl() = default;
  // This object seen as another of its bases (a transform node, say), sharing its ownership.
  template <class T>
  std::shared_ptr<T> SharedAs(T* ABase) {
    return std::shared_ptr<T>(shared_from_this(), ABase);
  }
  virtual HRESULT Initialize(TD2DEffectContext* AEffectContext, TD2DTransformGraph* ATransformGraph) = 0;
  virtual HRESULT PrepareForRender(D2D1_CHANGE_TYPE AChangeType) = 0;
  virtual HRESULT SetGraph(TD2DTransformGraph* ATransformGraph) = 0;
};

// Property callbacks of a registered effect: AEffect is the object the effect factory made.
using PD2D1_PROPERTY_SET_FUNCTION = HRESULT (*)(TD2DEffectImpl* AEffect, const uint8_t* AData, uint32_t ADataSize);
using PD2D1_PROPERTY_GET_FUNCTION = HRESULT (*)(const TD2DEffectImpl* AEffect, uint8_t* AData, uint32_t ADataSize,
                                                uint32_t* AActualSize);
struct D2D1_PROPERTY_BINDING {
  const char16_t* propertyName = nullptr;
  PD2D1_PROPERTY_SET_FUNCTION setFunction = nullptr;
  PD2D1_PROPERTY_GET_FUNCTION getFunction = nullptr;
};

// Kernels loaded into a device context, by shader identifier.
class TD2DShaderTable {
public:
  bool IsLoaded(const TD2DGuid& AId) const;
  HRESULT Load(const TD2DGuid& AId, const TD2DPixelShader* AShader);
  const TD2DPixelShader* Find(const TD2DGuid& AId) const;
  int LoadCount() const { return FLoads; }

private:
  std::vector<std::pair<TD2DGuid, const TD2DPixelShader*>> FShaders;
  int FLoads = 0;
};

// What an effect's Initialize gets: the device context's services for effect authors.
class TD2DEffectContext {
public:
  TD2DEffectContext(TD2DDeviceContext* AContext, std::shared_ptr<TD2DShaderTable> AShaders)
      : FContext(AContext), FShaders(std::move(AShaders)) {}
  void GetDpi(float* ADpiX, float* ADpiY) const;
  // Loads a kernel under a shader identifier (in place of compiled shader bytes).
  HRESULT LoadPixelShader(const TD2DGuid& AShaderId, const TD2DPixelShader* AShader);
  bool IsShaderLoaded(const TD2DGuid& AShaderId) const;
  HRESULT CreateOffsetTransform(D2D1_POINT_2L AOffset, ID2D1OffsetTransform* ATransform);
  HRESULT CreateEffect(const CLSID& AEffectId, ID2D1Effect* AEffect);
  HRESULT CreateTransformNodeFromEffect(const ID2D1Effect& AEffect, ID2D1TransformNode* ATransformNode);

private:
  TD2DDeviceContext* FContext;
  std::shared_ptr<TD2DShaderTable> FShaders;
};

// ----- effects -------------------------------------------------------------------------------------

// One property of an effect class.
struct TD2DEffectProperty {
  QString Name;
  D2D1_PROPERTY_TYPE Type = D2D1_PROPERTY_TYPE_UNKNOWN;
  uint32_t Size = 0;
  std::vector<uint8_t> Default;  // empty: none (the effect keeps what it has)
  PD2D1_PROPERTY_SET_FUNCTION Set = nullptr;
  PD2D1_PROPERTY_GET_FUNCTION Get = nullptr;
};

// What a registration describes: names, inputs, properties in index order, the factory.
struct TD2DEffectClass {
  CLSID Id;
  QString DisplayName, Author, Category, Description;
  std::vector<QString> Inputs;
  bool VariableInputs = false;  // the input count can change (composite)
  std::vector<TD2DEffectProperty> Properties;
  PD2D1_EFFECT_FACTORY Factory = nullptr;
};
// Size in bytes of a property type (0 for types the effects do not take).
uint32_t D2DPropertyTypeSize(D2D1_PROPERTY_TYPE AType);
// The built-in effect of that class id (nil for others).
std::shared_ptr<const TD2DEffectClass> D2DBuiltinEffectClass(const CLSID& AClassId);

// An effect instance (ID2D1Effect): inputs, properties by index, and the output image.
class TD2DEffect : public std::enable_shared_from_this<TD2DEffect> {
public:
  TD2DEffect(std::shared_ptr<const TD2DEffectClass> AClass, ID2D1EffectImpl AImpl,
             std::shared_ptr<TD2DShaderTable> AShaders);
  ~TD2DEffect();
  TD2DEffect(const TD2DEffect&) = delete;
  TD2DEffect& operator=(const TD2DEffect&) = delete;

  // Inputs.
  void SetInput(uint32_t AIndex, const ID2D1Image& AInput, bool AInvalidate = true);
  void SetInputEffect(uint32_t AIndex, const ID2D1Effect& AEffect, bool AInvalidate = true);
  HRESULT SetInputCount(uint32_t ACount);
  void GetInput(uint32_t AIndex, ID2D1Image* AInput) const;
  ID2D1Image GetInput(uint32_t AIndex) const;
  uint32_t GetInputCount() const { return uint32_t(FInputs.size()); }
  // The output image; it keeps the effect alive while somebody holds it.
  void GetOutput(ID2D1Image* AOutput);
  ID2D1Image GetOutput();

  // Properties by index.
  uint32_t GetPropertyCount() const;
  QString GetPropertyName(uint32_t AIndex) const;
  // UINT_MAX when there is no property of that name.
  uint32_t GetPropertyIndex(const QString& AName) const;
  D2D1_PROPERTY_TYPE GetType(uint32_t AIndex) const;
  uint32_t GetValueSize(uint32_t AIndex) const;
  HRESULT SetValue(uint32_t AIndex, D2D1_PROPERTY_TYPE AType, const void* AData, uint32_t ASize);
  HRESULT GetValue(uint32_t AIndex, D2D1_PROPERTY_TYPE AType, void* AData, uint32_t ASize) const;
  HRESULT SetValue(uint32_t AIndex, float AValue);
  HRESULT SetValue(uint32_t AIndex, int32_t AValue);  // enumerations, INT32 and UINT32 properties
  HRESULT SetValue(uint32_t AIndex, uint32_t AValue);
  HRESULT SetValue(uint32_t AIndex, bool AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_VECTOR_2F& AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_POINT_2F& AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_VECTOR_3F& AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_VECTOR_4F& AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_COLOR_F& AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_MATRIX_3X2_F& AValue);
  HRESULT SetValue(uint32_t AIndex, const D2D1_MATRIX_4X4_F& AValue);
  template <class T>
  T GetValue(uint32_t AIndex) const {
    T v{};
    GetValue(AIndex, D2D1_PROPERTY_TYPE_UNKNOWN, &v, uint32_t(sizeof(T)));
    return v;
  }

  const CLSID& GetClassId() const;
  QString GetDisplayName() const;
  TD2DEffectImpl* Impl() const { return FImpl.get(); }
  TD2DTransformGraph& Graph() { return FGraph; }

  // --- evaluation (used by the output image and by effect nodes of other graphs)
  // The output bounds for inputs of the given bounds.
  D2D1_RECT_L BoundsFor(const D2D1_RECT_L* AInputBounds);
  // The effect's bounds with its own inputs.
  D2D1_RECT_L OutputBounds();
  // Renders ARect with the effect's own inputs; empty pixels when nothing shows there.
  TD2DPixels Render(const D2D1_RECT_L& ARect);
  // Renders ARect with other inputs (an effect used as a node of another effect's graph).
  TD2DPixels RenderWith(const D2D1_RECT_L& ARect, const D2D1_RECT_L* AInputBounds,
                        const std::function<TD2DPixels(uint32_t, const D2D1_RECT_L&)>& AInput);
  void InputRectsFor(const D2D1_RECT_L& AOutputRect, const D2D1_RECT_L* AInputBounds, D2D1_RECT_L* AInputRects);

private:
  void Prepare();
  std::shared_ptr<const TD2DEffectClass> FClass;
  ID2D1EffectImpl FImpl;
  TD2DTransformGraph FGraph;
  std::vector<ID2D1Image> FInputs;
  std::weak_ptr<TD2DImage> FOutput;
  bool FChanged = true;
  int FBusy = 0;  // guards against an effect fed (indirectly) with its own output
};

// Registered effect classes of one factory.
class TD2DEffectRegistry {
public:
  HRESULT Register(const CLSID& AClassId, const QString& AXml, const D2D1_PROPERTY_BINDING* ABindings,
                   uint32_t ABindingCount, PD2D1_EFFECT_FACTORY AFactory);
  HRESULT Unregister(const CLSID& AClassId);
  std::shared_ptr<const TD2DEffectClass> Find(const CLSID& AClassId) const;
  std::vector<CLSID> Registered() const;

private:
  struct TEntry {
    std::shared_ptr<const TD2DEffectClass> Class;
    int Count = 0;
  };
  std::vector<TEntry> FEntries;
};

// Kernels choose their instruction set at run time; tests and benchmarks may force a lower one.
enum class TD2DSimdLevel { Scalar = 0, SSE41 = 1, AVX2 = 2 };
TD2DSimdLevel D2DSimdLevel();
TD2DSimdLevel D2DBestSimdLevel();
// Sets the level (never above what the processor has); returns the one now used.
TD2DSimdLevel D2DSetSimdLevel(TD2DSimdLevel ALevel);
// Threads the kernels split their work over (the calling thread included); 1 = no splitting.
int D2DKernelThreads();
void D2DSetKernelThreads(int ACount);

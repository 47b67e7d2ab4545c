/*
 * Runs graphs of image effects on the CPU, pulling pixels from the output back to the sources. An
 * effect's output is itself an image, so asking it for a region makes the effect ask its inputs
 * for what they must supply, and chains resolve by recursion. Within an effect, the graph carries
 * bounds forward from inputs to output, then requests backward, then runs kernels or nodes in
 * dependency order. Effect classes come from built-ins or from XML registered with property
 * bindings; the device context builds instances and shares one shader table among them.
 */
#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DDetachInput.h"

#include <QDomDocument>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/d2d/D2DEffectKernels.h"

// ----- identifiers and rectangles --------------------------------------------------------------------

QString D2DGuidToString(const TD2DGuid& g) {
  // Upper-case hexadecimal with leading zeros in the usual 8-4-4-4-12 grouping, so equal
  // identifiers give equal strings.
  return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                           g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

namespace {

// Brings an edge computed in 64 bits back into the coordinate range, where the limits themselves
// stand for infinity.
int32_t Sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kD2DInfinite, kD2DInfinite)); }

}  // namespace

// Rectangles that do not meet give all zeros rather than crossed edges, so that the result can be
// stored and combined further.
D2D1_RECT_L D2DIntersect(const D2D1_RECT_L& a, const D2D1_RECT_L& b) {
  D2D1_RECT_L r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  return D2DIsEmpty(r) ? D2D1_RECT_L{} : r;
}

// An empty rectangle must not pull the result towards its own corner: all zeros joined with {10,
// 10, 20, 20} stays {10, 10, 20, 20} and does not grow to the origin.
D2D1_RECT_L D2DUnion(const D2D1_RECT_L& a, const D2D1_RECT_L& b) {
  if (D2DIsEmpty(a)) return D2DIsEmpty(b) ? D2D1_RECT_L{} : b;
  if (D2DIsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Negative amounts shrink. {0, 0, 10, 10} with -6 on both axes would become {6, 6, 4, 4}, which is
// empty and so returned as zeros.
D2D1_RECT_L D2DInflate(const D2D1_RECT_L& r, int64_t dx, int64_t dy) {
  if (D2DIsEmpty(r)) return {};
  D2D1_RECT_L o{Sat(int64_t(r.left) - dx), Sat(int64_t(r.top) - dy), Sat(int64_t(r.right) + dx),
                Sat(int64_t(r.bottom) + dy)};
  return D2DIsEmpty(o) ? D2D1_RECT_L{} : o;
}

// Edges move one by one, so a half-infinite area keeps its open side: {0, 0, infinite, infinite}
// moved by 5 gives {5, 5, infinite, infinite}.
D2D1_RECT_L D2DOffset(const D2D1_RECT_L& r, int64_t dx, int64_t dy) {
  if (D2DIsEmpty(r)) return {};
  auto move = [](int32_t v, int64_t d) {
    // an infinite edge stays infinite
    return v <= -kD2DInfinite || v >= kD2DInfinite ? v : Sat(int64_t(v) + d);
  };
  return {move(r.left, dx), move(r.top, dy), move(r.right, dx), move(r.bottom, dy)};
}

// Rounds outwards so that partly covered pixels are included: {0.2, 0.2, 1.1, 1.1} becomes {0, 0,
// 2, 2}. The clamp comes before the integer conversion because converting an infinite float would
// be undefined. One NaN edge makes the whole rectangle empty.
D2D1_RECT_L D2DOuterRect(const D2D1_RECT_F& r) {
  auto lo = [](float v) { return std::isnan(v) ? 0 : Sat(int64_t(std::floor(std::clamp(double(v), -2e9, 2e9)))); };
  auto hi = [](float v) { return std::isnan(v) ? 0 : Sat(int64_t(std::ceil(std::clamp(double(v), -2e9, 2e9)))); };
  if (std::isnan(r.left) || std::isnan(r.top) || std::isnan(r.right) || std::isnan(r.bottom)) return {};
  D2D1_RECT_L o{lo(r.left), lo(r.top), hi(r.right), hi(r.bottom)};
  return D2DIsEmpty(o) ? D2D1_RECT_L{} : o;
}

// Counterpart of D2DOuterRect: edges at the integer limits become float infinities, which that
// function turns back into the limits.
D2D1_RECT_F D2DToRectF(const D2D1_RECT_L& r) {
  auto f = [](int32_t v) { return v <= -kD2DInfinite ? -INFINITY : v >= kD2DInfinite ? INFINITY : float(v); };
  return {f(r.left), f(r.top), f(r.right), f(r.bottom)};
}

// Bytes of a value as SetValue, GetValue and the XML defaults exchange it. A BOOL takes four
// bytes, not one, and a type without a fixed size gives 0.
uint32_t D2DPropertyTypeSize(D2D1_PROPERTY_TYPE AType) {
  switch (AType) {
    case D2D1_PROPERTY_TYPE_BOOL:
    case D2D1_PROPERTY_TYPE_UINT32:
    case D2D1_PROPERTY_TYPE_INT32:
    case D2D1_PROPERTY_TYPE_FLOAT:
    case D2D1_PROPERTY_TYPE_ENUM:
      return 4;
    case D2D1_PROPERTY_TYPE_VECTOR2:
      return 8;
    case D2D1_PROPERTY_TYPE_VECTOR3:
      return 12;
    case D2D1_PROPERTY_TYPE_VECTOR4:
      return 16;
    case D2D1_PROPERTY_TYPE_MATRIX_3X2:
      return 24;
    case D2D1_PROPERTY_TYPE_MATRIX_4X3:
      return 48;
    case D2D1_PROPERTY_TYPE_MATRIX_4X4:
      return 64;
    case D2D1_PROPERTY_TYPE_MATRIX_5X4:
      return 80;
    case D2D1_PROPERTY_TYPE_CLSID:
      return 16;
    default:
      return 0;
  }
}

// ----- pixels --------------------------------------------------------------------------------------

TD2DPixels TD2DPixels::Allocate(const D2D1_RECT_L& ARect, bool AClear) {
  TD2DPixels p;
  if (D2DIsEmpty(ARect)) return p;
  const int64_t w = int64_t(ARect.right) - ARect.left, h = int64_t(ARect.bottom) - ARect.top;
  if (w > kD2DMaxRealizeSide || h > kD2DMaxRealizeSide || w * h > kD2DMaxRealizePixels) return p;
  p.Owner = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
  if (p.Owner.isNull()) return TD2DPixels{};
  if (AClear) p.Owner.fill(0);
  // Bits points into the memory of Owner, so the two must travel together; copies of the struct
  // share that memory.
  p.Bits = reinterpret_cast<uint32_t*>(p.Owner.bits());
  p.Stride = int(p.Owner.bytesPerLine() / 4);
  p.Rect = ARect;
  return p;
}

// Gives exactly the rectangle asked for. If it lies inside, the result is a view on the same
// memory, and a write through it would show in the source. Otherwise it is a new block padded with
// transparent pixels: cropping {0, 0, 10, 10} to {8, 8, 12, 12} yields 4 by 4 pixels of which 2 by
// 2 are copied. An empty source yields a fully transparent block.
TD2DPixels TD2DPixels::Crop(const D2D1_RECT_L& ARect) const {
  if (D2DIsEmpty(ARect)) return {};
  if (!Empty() && ARect.left >= Rect.left && ARect.top >= Rect.top && ARect.right <= Rect.right &&
      ARect.bottom <= Rect.bottom) {
    TD2DPixels v = *this;
    // The stride stays that of the full block, so rows of a view are not contiguous in memory.
    v.Bits = Line(ARect.top) + (ARect.left - Rect.left);
    v.Rect = ARect;
    return v;
  }
  TD2DPixels p = Allocate(ARect, true);
  if (p.Empty()) return p;
  const D2D1_RECT_L c = D2DIntersect(ARect, Rect);
  if (!Empty() && !D2DIsEmpty(c))
    for (int y = c.top; y < c.bottom; ++y)
      std::memcpy(p.Line(y) + (c.left - ARect.left), Line(y) + (c.left - Rect.left), size_t(c.right - c.left) * 4);
  return p;
}

// Only the coordinates change; no pixel is copied.
TD2DPixels TD2DPixels::Moved(int dx, int dy) const {
  TD2DPixels v = *this;
  if (!Empty()) v.Rect = D2DOffset(Rect, dx, dy);
  return v;
}

namespace {

// Runs when the last QImage sharing the wrapped memory goes, and so ends the hold on the block's
// owner.
void ReleaseOwner(void* AInfo) { delete static_cast<QImage*>(AInfo); }

}  // namespace

QImage TD2DPixels::ToImage() const {
  if (Empty()) return {};
  // A block that covers its owner completely needs no wrapper. A view made by Crop fails this
  // test, as its start or its size differs.
  if (Bits == reinterpret_cast<const uint32_t*>(Owner.constBits()) && Owner.width() == Width() &&
      Owner.height() == Height())
    return Owner;
  // shares the memory; the copy of Owner held by the cleanup keeps it alive
  return QImage(reinterpret_cast<uchar*>(Bits), Width(), Height(), qsizetype(Stride) * 4,
                QImage::Format_ARGB32_Premultiplied, ReleaseOwner, new QImage(Owner));
}

// Rounded outwards to whole pixels; a missing image counts as empty, so unconnected effect inputs
// need no special case in the callers.
D2D1_RECT_L D2DImageBoundsL(const ID2D1Image& AImage) {
  if (!AImage) return {};
  return D2DOuterRect(AImage->GetImageLocalBounds());
}

// The returned block may be smaller than ARect, since it is clipped to what the image has; callers
// must go by its Rect. A null image, an area outside the image or one above the size limits gives
// an empty block.
TD2DPixels D2DRealizeImage(const ID2D1Image& AImage, const D2D1_RECT_L& ARect) {
  if (!AImage || D2DIsEmpty(ARect)) return {};
  // An image that already is a pixel block is cropped directly, which for an inner area means a
  // view without a copy.
  if (auto* p = dynamic_cast<TD2DPixelImage*>(AImage.get()))
    return p->Pixels().Crop(D2DIntersect(ARect, p->Pixels().Rect));
  const D2D1_RECT_L want = D2DIntersect(ARect, D2DImageBoundsL(AImage));
  if (D2DIsEmpty(want)) return {};
  const int64_t w = int64_t(want.right) - want.left, h = int64_t(want.bottom) - want.top;
  if (w > kD2DMaxRealizeSide || h > kD2DMaxRealizeSide || w * h > kD2DMaxRealizePixels) return {};
  TD2DImageData d = AImage->Realize(D2DToRectF(want));
  if (d.IsNull()) return {};
  // The rows are read as 32-bit pixels below, so another layout has to be converted first.
  if (d.Image.format() != QImage::Format_ARGB32_Premultiplied && d.Image.format() != QImage::Format_RGB32)
    d.Image = d.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Pixels at scale 1 with a whole-numbered origin already lie on the grid and can be used in
  // place. The range test protects the conversions to int32_t, and a NaN origin fails the
  // comparison with its own floor.
  const bool aligned = d.ScaleX == 1 && d.ScaleY == 1 && d.OriginX == std::floor(d.OriginX) &&
                       d.OriginY == std::floor(d.OriginY) && std::fabs(d.OriginX) < kD2DInfinite &&
                       std::fabs(d.OriginY) < kD2DInfinite;
  if (aligned) {
    TD2DPixels p;
    p.Owner = d.Image;
    // RGB32 keeps 0xff in its alpha byte, so it reads as opaque premultiplied pixels; the
    // pixels are only read, so the const data pointer is enough
    p.Bits = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(p.Owner.constBits()));
    // Counted in pixels, not bytes, as in Allocate.
    p.Stride = int(p.Owner.bytesPerLine() / 4);
    p.Rect = {int32_t(d.OriginX), int32_t(d.OriginY), int32_t(d.OriginX) + d.Image.width(),
              int32_t(d.OriginY) + d.Image.height()};
    return p.Crop(D2DIntersect(want, p.Rect));
  }
  // Scaled pixels (a bitmap of another resolution): resample onto the pixel grid.
  TD2DPixels p = TD2DPixels::Allocate(want, true);
  if (p.Empty()) return p;
  QImage target = p.ToImage();
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setTransform(QTransform(d.ScaleX, 0, 0, d.ScaleY, d.OriginX - want.left, d.OriginY - want.top));
  painter.drawImage(QPointF(0, 0), d.Image);
  painter.end();
  return p;
}

// The region is ignored and the whole block returned, placed by its origin; the caller crops it.
TD2DImageData TD2DPixelImage::Realize(const D2D1_RECT_F&) {
  TD2DImageData d;
  if (FPixels.Empty()) return d;
  d.Image = FPixels.ToImage();
  d.OriginX = float(FPixels.Rect.left);
  d.OriginY = float(FPixels.Rect.top);
  return d;
}

// ----- nodes ---------------------------------------------------------------------------------------

TD2DPixels TD2DTransformNode::Render(const TD2DPixels*, const D2D1_RECT_L*, uint32_t, const D2D1_RECT_L&) { return {}; }

// Goes against the offset: with an offset of (5, 0), the output {10, 0, 20, 10} needs the input
// {5, 0, 15, 10}. Widening before the negation keeps the smallest int32_t from overflowing.
HRESULT TD2DOffsetTransform::MapOutputRectToInputRects(const D2D1_RECT_L* AOut, D2D1_RECT_L* AIn,
                                                       uint32_t ACount) const {
  if (!AOut || !AIn || ACount != 1) return E_INVALIDARG;
  AIn[0] = D2DOffset(*AOut, -int64_t(FOffset.x), -int64_t(FOffset.y));
  return S_OK;
}

// The opaque area moves along with the picture; without one given, none is reported.
HRESULT TD2DOffsetTransform::MapInputRectsToOutputRect(const D2D1_RECT_L* AIn, const D2D1_RECT_L* AOpaque,
                                                       uint32_t ACount, D2D1_RECT_L* AOut, D2D1_RECT_L* AOutOpaque) {
  if (!AIn || !AOut || ACount != 1) return E_INVALIDARG;
  *AOut = D2DOffset(AIn[0], FOffset.x, FOffset.y);
  if (AOutOpaque) *AOutOpaque = AOpaque ? D2DOffset(AOpaque[0], FOffset.x, FOffset.y) : D2D1_RECT_L{};
  return S_OK;
}

HRESULT TD2DOffsetTransform::MapInvalidRect(uint32_t, D2D1_RECT_L AIn, D2D1_RECT_L* AOut) const {
  if (AOut) *AOut = D2DOffset(AIn, FOffset.x, FOffset.y);
  return S_OK;
}

// Clipped to where the moved input has pixels, so the result can be smaller than AOut but carries
// no padding.
TD2DPixels TD2DOffsetTransform::Render(const TD2DPixels* AInputs, const D2D1_RECT_L*, uint32_t ACount,
                                       const D2D1_RECT_L& AOut) {
  if (ACount < 1) return {};
  // the same pixels, only placed elsewhere
  return AInputs[0]
      .Moved(FOffset.x, FOffset.y)
      .Crop(D2DIntersect(AOut, D2DOffset(AInputs[0].Rect, FOffset.x, FOffset.y)));
}

// An effect used as a node of another effect's graph.
class TD2DEffectNode final : public TD2DTransformNode {
public:
  // Holds the inner effect strongly. As a node, that effect is fed the bounds and pixels of the
  // surrounding graph, not the images set on its own inputs.
  explicit TD2DEffectNode(ID2D1Effect AEffect) : FEffect(std::move(AEffect)) {}
  uint32_t GetInputCount() const override { return FEffect->GetInputCount(); }
  HRESULT MapOutputRectToInputRects(const D2D1_RECT_L* AOut, D2D1_RECT_L* AIn, uint32_t ACount) const override {
    if (!AOut || !AIn || ACount != FEffect->GetInputCount()) return E_INVALIDARG;
    // MapInputRectsToOutputRect must have run first, since this direction has no bounds among its
    // arguments. The graph keeps that order by its forward pass; without it the inner effect would
    // see empty inputs.
    std::vector<D2D1_RECT_L> b = FBounds;
    b.resize(ACount);
    FEffect->InputRectsFor(*AOut, b.data(), AIn);
    return S_OK;
  }
  HRESULT MapInputRectsToOutputRect(const D2D1_RECT_L* AIn, const D2D1_RECT_L*, uint32_t ACount, D2D1_RECT_L* AOut,
                                    D2D1_RECT_L* AOutOpaque) override {
    if (!AIn || !AOut || ACount != FEffect->GetInputCount()) return E_INVALIDARG;
    // Kept for the later request pass, which needs the same input bounds.
    FBounds.assign(AIn, AIn + ACount);
    *AOut = FEffect->BoundsFor(AIn);
    // Nothing is known of the inner effect's opacity, so no opaque area is claimed.
    if (AOutOpaque) *AOutOpaque = {};
    return S_OK;
  }
  HRESULT MapInvalidRect(uint32_t, D2D1_RECT_L AIn, D2D1_RECT_L* AOut) const override {
    if (AOut) *AOut = AIn;
    return S_OK;
  }
  TD2DPixels Render(const TD2DPixels* AInputs, const D2D1_RECT_L* ABounds, uint32_t ACount,
                    const D2D1_RECT_L& AOut) override {
    // The inner graph asks for its inputs through this callback and gets parts of the blocks
    // already produced, clipped to what they hold.
    return FEffect->RenderWith(AOut, ABounds, [&](uint32_t i, const D2D1_RECT_L& r) -> TD2DPixels {
      if (i >= ACount) return {};
      return AInputs[i].Crop(D2DIntersect(r, AInputs[i].Rect));
    });
  }

private:
  ID2D1Effect FEffect;
  std::vector<D2D1_RECT_L> FBounds;
};

// ----- draw info and shaders -----------------------------------------------------------------------

bool TD2DShaderTable::IsLoaded(const TD2DGuid& AId) const { return Find(AId) != nullptr; }

// A linear search by identifier. The table keeps plain pointers, so a kernel must outlive every
// table it was loaded into.
const TD2DPixelShader* TD2DShaderTable::Find(const TD2DGuid& AId) const {
  for (const auto& s : FShaders)
    if (s.first == AId) return s.second;
  return nullptr;
}

// Loading an identifier again swaps the kernel in place and succeeds; FLoads rises just for
// identifiers not seen before.
HRESULT TD2DShaderTable::Load(const TD2DGuid& AId, const TD2DPixelShader* AShader) {
  if (!AShader || !AShader->Run) return E_INVALIDARG;
  for (auto& s : FShaders)
    if (s.first == AId) {
      s.second = AShader;
      return S_OK;
    }
  FShaders.emplace_back(AId, AShader);
  ++FLoads;
  return S_OK;
}

// The choice is stored even when the kernel is not loaded and the call reports an error. HasShader
// is then true while Shader() gives null, which Render treats differently from having no kernel
// chosen.
HRESULT TD2DDrawInfo::SetPixelShader(const TD2DGuid& AShaderId, D2D1_PIXEL_OPTIONS) {
  FShaderId = AShaderId;
  FHasShader = true;
  return FShaders && FShaders->IsLoaded(AShaderId) ? S_OK : E_INVALIDARG;
}

HRESULT TD2DDrawInfo::SetPixelShaderConstantBuffer(const uint8_t* ABuffer, uint32_t ASize) {
  // Direct2D's limit for one constant buffer; far above what any effect hands over
  if (ASize > 65536 || (ASize && !ABuffer)) return E_INVALIDARG;
  // The bytes are copied, so the caller's buffer may go after the call. A size of 0 clears the
  // constants.
  FConstants.assign(ABuffer, ABuffer + ASize);
  return S_OK;
}

// Looked up at each use rather than remembered, so a kernel loaded or replaced after
// SetPixelShader takes effect at the next render.
const TD2DPixelShader* TD2DDrawInfo::Shader() const {
  return FHasShader && FShaders ? FShaders->Find(FShaderId) : nullptr;
}

// ----- transform graph -----------------------------------------------------------------------------

int TD2DTransformGraph::IndexOf(const ID2D1TransformNode& ANode) const {
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].Node == ANode) return int(i);
  return -1;
}

// Dropping the nodes also drops the graph's references to them. The input count and the shader
// table stay.
void TD2DTransformGraph::Clear() {
  FNodes.clear();
  FOutput = -1;
  FPassthrough = -1;
}

// A node may occur once per graph. Its input count is read here and fixes the number of
// connections, so a node whose count changes later has to be added anew.
HRESULT TD2DTransformGraph::AddNode(const ID2D1TransformNode& ANode) {
  if (!ANode) return E_INVALIDARG;
  if (IndexOf(ANode) >= 0) return E_INVALIDARG;
  TEntry e;
  e.Node = ANode;
  e.Inputs.resize(ANode->GetInputCount());
  if (ANode->IsDrawTransform()) {
    // The draw info takes the shader table as it is now, so SetShaders has to come before nodes
    // are added. The transform and the graph share this object: what the transform sets on it is
    // what Render reads.
    e.DrawInfo = std::make_shared<TD2DDrawInfo>(FShaders);
    static_cast<TD2DDrawTransform*>(ANode.get())->SetDrawInfo(e.DrawInfo);
  }
  FNodes.push_back(std::move(e));
  return S_OK;
}

HRESULT TD2DTransformGraph::RemoveNode(const ID2D1TransformNode& ANode) {
  const int i = IndexOf(ANode);
  if (i < 0) return E_INVALIDARG;
  FNodes.erase(FNodes.begin() + i);
  // Indices behind the removed node move down by one. With node 1 of three removed, a connection
  // to node 2 now names node 1, and a connection to node 1 itself becomes unconnected.
  for (auto& n : FNodes)
    for (auto& in : n.Inputs) {
      if (in.Node == i)
        in = {};
      else if (in.Node > i)
        --in.Node;
    }
  // Removing the output node leaves the graph without output, and it then renders nothing until
  // another is set.
  if (FOutput == i)
    FOutput = -1;
  else if (FOutput > i)
    --FOutput;
  return S_OK;
}

HRESULT TD2DTransformGraph::SetOutputNode(const ID2D1TransformNode& ANode) {
  const int i = IndexOf(ANode);
  if (i < 0) return E_INVALIDARG;
  FOutput = i;
  // Render and the bounds methods look at the passthrough first, so it must be switched off for
  // the output node to count.
  FPassthrough = -1;
  return S_OK;
}

// An earlier connection of the same input is replaced. A cycle is not refused here; Order finds it
// later and the graph then gives empty bounds and pixels.
HRESULT TD2DTransformGraph::ConnectNode(const ID2D1TransformNode& AFrom, const ID2D1TransformNode& ATo,
                                        uint32_t AIndex) {
  const int f = IndexOf(AFrom), t = IndexOf(ATo);
  if (f < 0 || t < 0 || AIndex >= FNodes[size_t(t)].Inputs.size()) return E_INVALIDARG;
  FNodes[size_t(t)].Inputs[AIndex] = {f, -1};
  return S_OK;
}

// The source is an input of the whole effect, told apart from a node by a node index of -1.
HRESULT TD2DTransformGraph::ConnectToEffectInput(uint32_t AEffectInput, const ID2D1TransformNode& ANode,
                                                 uint32_t AIndex) {
  const int t = IndexOf(ANode);
  if (t < 0 || AIndex >= FNodes[size_t(t)].Inputs.size() || AEffectInput >= FInputCount) return E_INVALIDARG;
  FNodes[size_t(t)].Inputs[AIndex] = {-1, int(AEffectInput)};
  return S_OK;
}

HRESULT TD2DTransformGraph::SetSingleTransformNode(const ID2D1TransformNode& ANode) {
  if (!ANode) return E_INVALIDARG;
  Clear();
  const HRESULT hr = AddNode(ANode);
  if (FAILED(hr)) return hr;
  // Inputs are joined one to one as far as both sides reach; a three-input node in a two-input
  // effect keeps its third input unconnected.
  for (uint32_t i = 0; i < FNodes[0].Inputs.size() && i < FInputCount; ++i) FNodes[0].Inputs[i] = {-1, int(i)};
  FOutput = 0;
  return S_OK;
}

HRESULT TD2DTransformGraph::SetPassthroughGraph(uint32_t AEffectInput) {
  // Tested before Clear, so a bad index leaves the existing graph untouched.
  if (AEffectInput >= FInputCount) return E_INVALIDARG;
  Clear();
  FPassthrough = int(AEffectInput);
  return S_OK;
}

// The nodes the output depends on, each after its inputs; false for a cycle.
bool TD2DTransformGraph::Order(std::vector<int>& AOrder) const {
  AOrder.clear();
  // No output is not a cycle: the result is true with an empty order, which is why callers test
  // both.
  if (FOutput < 0) return true;
  std::vector<int> state(FNodes.size(), 0);  // 0 new, 1 on the path, 2 done
  std::function<bool(int)> visit = [&](int n) -> bool {
    if (state[size_t(n)] == 2) return true;
    // Meeting a node that is still on the current path means it depends on itself. A node reached
    // twice by separate paths is already done and passes the test above, so shared inputs are
    // allowed.
    if (state[size_t(n)] == 1) return false;
    state[size_t(n)] = 1;
    for (const auto& in : FNodes[size_t(n)].Inputs)
      if (in.Node >= 0 && !visit(in.Node)) return false;
    state[size_t(n)] = 2;
    // Appended after its inputs have been visited, which gives the order the forward pass and the
    // drawing need.
    AOrder.push_back(n);
    return true;
  };
  return visit(FOutput);
}

// For a node source, ABounds must already hold that node's result, which the dependency order
// ensures. An unconnected input counts as empty.
D2D1_RECT_L TD2DTransformGraph::SourceBounds(const TSourceRef& S, const D2D1_RECT_L* AInputBounds,
                                             const std::vector<D2D1_RECT_L>& ABounds) const {
  if (S.Node >= 0) return ABounds[size_t(S.Node)];
  if (S.EffectInput >= 0 && uint32_t(S.EffectInput) < FInputCount) return AInputBounds[S.EffectInput];
  return {};
}

// Works out what each node could produce from the given input bounds. It is not const because
// nodes may remember the rectangles, as the effect node does. A node that fails to map keeps empty
// bounds and so contributes nothing.
void TD2DTransformGraph::Forward(const std::vector<int>& AOrder, const D2D1_RECT_L* AInputBounds,
                                 std::vector<D2D1_RECT_L>& ABounds) {
  ABounds.assign(FNodes.size(), D2D1_RECT_L{});
  for (int n : AOrder) {
    TEntry& e = FNodes[size_t(n)];
    std::vector<D2D1_RECT_L> in(e.Inputs.size()), opaque(e.Inputs.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = SourceBounds(e.Inputs[i], AInputBounds, ABounds);
    D2D1_RECT_L out{}, outOpaque{};
    if (SUCCEEDED(e.Node->MapInputRectsToOutputRect(in.data(), opaque.data(), uint32_t(in.size()), &out, &outOpaque)))
      ABounds[size_t(n)] = D2DIsEmpty(out) ? D2D1_RECT_L{} : out;
  }
}

D2D1_RECT_L TD2DTransformGraph::OutputBounds(const D2D1_RECT_L* AInputBounds) {
  // A passthrough has no nodes, so the bounds are those of the chosen input unchanged.
  if (FPassthrough >= 0) return AInputBounds[FPassthrough];
  std::vector<int> order;
  if (!Order(order) || order.empty()) return {};
  std::vector<D2D1_RECT_L> bounds;
  Forward(order, AInputBounds, bounds);
  return bounds[size_t(FOutput)];
}

namespace {

// How much of a whole input a kernel that reads anywhere may ask for.
D2D1_RECT_L LimitWholeInput(const D2D1_RECT_L& AWhole, const D2D1_RECT_L& AAsked) {
  // An unbounded or very large input cannot be realised as a whole; then the area the node itself
  // asked for is used.
  const int64_t w = int64_t(AWhole.right) - AWhole.left, h = int64_t(AWhole.bottom) - AWhole.top;
  if (w > kD2DMaxRealizeSide || h > kD2DMaxRealizeSide || w * h > kD2DMaxRealizePixels) return AAsked;
  return AWhole;
}

}  // namespace

// Works in three passes. Forward finds the bounds, the backward loop turns the wanted output into
// a request for each node and effect input, and the last loop produces pixels in dependency order.
// Requests are joined before anything is drawn, so a node with several consumers is rendered once,
// large enough for all of them. AInputBounds needs an entry for each effect input, and AInput is
// called at most once per input.
TD2DPixels TD2DTransformGraph::Render(const D2D1_RECT_L& AOutputRect, const D2D1_RECT_L* AInputBounds,
                                      const std::function<TD2DPixels(uint32_t, const D2D1_RECT_L&)>& AInput) {
  if (FPassthrough >= 0) return AInput(uint32_t(FPassthrough), D2DIntersect(AOutputRect, AInputBounds[FPassthrough]));
  std::vector<int> order;
  if (!Order(order) || order.empty()) return {};
  std::vector<D2D1_RECT_L> bounds;
  Forward(order, AInputBounds, bounds);
  const size_t n = FNodes.size();
  std::vector<D2D1_RECT_L> req(n, D2D1_RECT_L{});
  std::vector<std::vector<D2D1_RECT_L>> need(n);
  std::vector<D2D1_RECT_L> inputReq(FInputCount, D2D1_RECT_L{});
  req[size_t(FOutput)] = D2DIntersect(AOutputRect, bounds[size_t(FOutput)]);
  // Backwards, so that all consumers of a node have added their needs before its own request is
  // mapped. If one asks for {0, 0, 10, 10} and another for {5, 0, 20, 10}, the node renders {0, 0,
  // 20, 10}.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int k = *it;
    if (D2DIsEmpty(req[size_t(k)])) continue;
    TEntry& e = FNodes[size_t(k)];
    std::vector<D2D1_RECT_L>& in = need[size_t(k)];
    in.assign(e.Inputs.size(), D2D1_RECT_L{});
    if (FAILED(e.Node->MapOutputRectToInputRects(&req[size_t(k)], in.data(), uint32_t(in.size())))) {
      // An emptied request makes the drawing loop skip this node; its consumers then receive an
      // empty block for it.
      req[size_t(k)] = {};
      continue;
    }
    const TD2DPixelShader* shader = e.DrawInfo ? e.DrawInfo->Shader() : nullptr;
    for (size_t i = 0; i < in.size(); ++i) {
      const D2D1_RECT_L sb = SourceBounds(e.Inputs[i], AInputBounds, bounds);
      // Each bit of FullInputs marks an input read at arbitrary places: with the value 2, the
      // second input is widened to its full bounds. The test of i comes first because shifting a
      // 32-bit value by 32 or more is undefined.
      if (shader && i < 32 && (shader->FullInputs >> i & 1)) in[i] = LimitWholeInput(sb, in[i]);
      // Only the request is clipped to existing pixels. The list in need keeps the full area, so
      // that the drawing pass can pad a kernel's input beyond the edge of its source.
      const D2D1_RECT_L r = D2DIntersect(in[i], sb);
      if (e.Inputs[i].Node >= 0)
        req[size_t(e.Inputs[i].Node)] = D2DUnion(req[size_t(e.Inputs[i].Node)], r);
      else if (e.Inputs[i].EffectInput >= 0)
        inputReq[size_t(e.Inputs[i].EffectInput)] = D2DUnion(inputReq[size_t(e.Inputs[i].EffectInput)], r);
    }
  }
  std::vector<TD2DPixels> inputPixels(FInputCount);
  std::vector<bool> inputDone(FInputCount, false);
  std::vector<TD2DPixels> results(n);
  for (int k : order) {
    if (D2DIsEmpty(req[size_t(k)])) continue;
    TEntry& e = FNodes[size_t(k)];
    const size_t count = e.Inputs.size();
    std::vector<TD2DPixels> ins(count);
    std::vector<D2D1_RECT_L> inBounds(count);
    for (size_t i = 0; i < count; ++i) {
      const TSourceRef& s = e.Inputs[i];
      inBounds[i] = SourceBounds(s, AInputBounds, bounds);
      const TD2DPixels* from = nullptr;
      if (s.Node >= 0)
        from = &results[size_t(s.Node)];
      else if (s.EffectInput >= 0) {
        const size_t ei = size_t(s.EffectInput);
        // Fetched at first use with the joined request and then shared by the nodes that read this
        // input.
        if (!inputDone[ei]) {
          inputPixels[ei] = D2DIsEmpty(inputReq[ei]) ? TD2DPixels{} : AInput(uint32_t(ei), inputReq[ei]);
          inputDone[ei] = true;
        }
        from = &inputPixels[ei];
      }
      const D2D1_RECT_L want = need[size_t(k)][i];
      // Kernels get a block of exactly the size asked for, transparent where the source has no
      // pixels or is unconnected, so they can index it without edge tests. Other nodes get just
      // the pixels that exist, and an empty block for an unconnected input.
      if (e.Node->IsDrawTransform())
        ins[i] = from ? from->Crop(want) : TD2DPixels::Allocate(want, true);
      else if (from)
        ins[i] = from->Crop(D2DIntersect(want, from->Rect));
    }
    if (e.Node->IsDrawTransform()) {
      const TD2DDrawInfo* di = e.DrawInfo.get();
      if (!di || !di->HasShader()) {
        // no kernel of its own: the node passes its first input on
        results[size_t(k)] = count ? ins[0].Crop(D2DIntersect(req[size_t(k)], ins[0].Rect)) : TD2DPixels{};
      } else if (const TD2DPixelShader* sh = di->Shader()) {
        // Not cleared, so a kernel has to write each pixel of its output, the transparent ones
        // included.
        TD2DPixels out = TD2DPixels::Allocate(req[size_t(k)], false);
        if (!out.Empty())
          sh->Run(ins.data(), uint32_t(count), out, di->Constants().data(), uint32_t(di->Constants().size()));
        results[size_t(k)] = std::move(out);
      }
      // a selected kernel that was never loaded draws nothing
    } else {
      // A node that is no draw transform produces its own pixels; it also receives the full bounds
      // of its inputs, which the cropped blocks no longer show.
      results[size_t(k)] = e.Node->Render(ins.data(), inBounds.data(), uint32_t(count), req[size_t(k)]);
    }
    // inputs of nodes whose consumers are done could be freed here; the graphs are small
  }
  return results[size_t(FOutput)];
}

// The same backward walk as in Render without drawing: it tells which part of each effect input
// the output area depends on. The output area and the requests are not clipped to bounds here, so
// the answers may reach past the inputs. AInputRects needs room for each effect input; those not
// needed are set empty.
void TD2DTransformGraph::InputRects(const D2D1_RECT_L& AOutputRect, const D2D1_RECT_L* AInputBounds,
                                    D2D1_RECT_L* AInputRects) {
  for (uint32_t i = 0; i < FInputCount; ++i) AInputRects[i] = {};
  if (FPassthrough >= 0) {
    AInputRects[FPassthrough] = AOutputRect;
    return;
  }
  std::vector<int> order;
  if (!Order(order) || order.empty()) return;
  std::vector<D2D1_RECT_L> bounds;
  Forward(order, AInputBounds, bounds);
  std::vector<D2D1_RECT_L> req(FNodes.size(), D2D1_RECT_L{});
  req[size_t(FOutput)] = AOutputRect;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int k = *it;
    if (D2DIsEmpty(req[size_t(k)])) continue;
    TEntry& e = FNodes[size_t(k)];
    std::vector<D2D1_RECT_L> in(e.Inputs.size());
    // A node that cannot map its request adds nothing to its inputs, but the other branches are
    // still followed.
    if (FAILED(e.Node->MapOutputRectToInputRects(&req[size_t(k)], in.data(), uint32_t(in.size())))) continue;
    const TD2DPixelShader* shader = e.DrawInfo ? e.DrawInfo->Shader() : nullptr;
    for (size_t i = 0; i < in.size(); ++i) {
      const D2D1_RECT_L sb = SourceBounds(e.Inputs[i], AInputBounds, bounds);
      if (shader && i < 32 && (shader->FullInputs >> i & 1)) in[i] = LimitWholeInput(sb, in[i]);
      const TSourceRef& s = e.Inputs[i];
      if (s.Node >= 0)
        req[size_t(s.Node)] = D2DUnion(req[size_t(s.Node)], in[i]);
      else if (s.EffectInput >= 0)
        AInputRects[s.EffectInput] = D2DUnion(AInputRects[s.EffectInput], in[i]);
    }
  }
}

// ----- effect context --------------------------------------------------------------------------------

void TD2DEffectContext::GetDpi(float* ADpiX, float* ADpiY) const {
  if (FContext)
    FContext->GetDpi(ADpiX, ADpiY);
  else {
    if (ADpiX) *ADpiX = 96;
    if (ADpiY) *ADpiY = 96;
  }
}

// Goes into the table shared by the effects of one device context, so an effect can ask
// IsShaderLoaded and skip a kernel that an earlier effect brought in.
HRESULT TD2DEffectContext::LoadPixelShader(const TD2DGuid& AShaderId, const TD2DPixelShader* AShader) {
  return FShaders ? FShaders->Load(AShaderId, AShader) : E_FAIL;
}

bool TD2DEffectContext::IsShaderLoaded(const TD2DGuid& AShaderId) const {
  return FShaders && FShaders->IsLoaded(AShaderId);
}

HRESULT TD2DEffectContext::CreateOffsetTransform(D2D1_POINT_2L AOffset, ID2D1OffsetTransform* ATransform) {
  if (!ATransform) return E_POINTER;
  *ATransform = std::make_shared<TD2DOffsetTransform>(AOffset);
  return S_OK;
}

HRESULT TD2DEffectContext::CreateEffect(const CLSID& AEffectId, ID2D1Effect* AEffect) {
  if (!AEffect) return E_POINTER;
  // Emptied first, so that after a failure the caller does not hold an older effect.
  AEffect->reset();
  return FContext ? FContext->CreateEffect(AEffectId, AEffect) : E_FAIL;
}

// Lets a whole effect stand as one step in another effect's graph; the node shares the effect, so
// properties set on it later still count.
HRESULT TD2DEffectContext::CreateTransformNodeFromEffect(const ID2D1Effect& AEffect, ID2D1TransformNode* ANode) {
  if (!ANode) return E_POINTER;
  ANode->reset();
  if (!AEffect) return E_INVALIDARG;
  *ANode = std::make_shared<TD2DEffectNode>(AEffect);
  return S_OK;
}

// ----- effects -------------------------------------------------------------------------------------

namespace {

// The output image of an effect; holding it keeps the effect alive.
class TD2DEffectImage final : public TD2DImage {
public:
  // This image owns the effect while the effect refers back to it weakly; strong references both
  // ways would never be freed.
  explicit TD2DEffectImage(ID2D1Effect AEffect) : FEffect(std::move(AEffect)) {}
  D2D1_RECT_F GetImageLocalBounds() const override { return D2DToRectF(FEffect->OutputBounds()); }
  TD2DImageData Realize(const D2D1_RECT_F& ARegion) override {
    TD2DImageData d;
    // The clip comes before rendering because callers may ask for an infinite region.
    const D2D1_RECT_L r = D2DIntersect(D2DOuterRect(ARegion), FEffect->OutputBounds());
    const TD2DPixels p = FEffect->Render(r);
    if (p.Empty()) return d;
    d.Image = p.ToImage();
    d.OriginX = float(p.Rect.left);
    d.OriginY = float(p.Rect.top);
    return d;
  }
  const ID2D1Effect& Effect() const { return FEffect; }

private:
  ID2D1Effect FEffect;
};

// UNKNOWN asks for no check. ENUM and UINT32 may stand for each other as both are four-byte
// unsigned values, but INT32 must match exactly.
bool TypesMatch(D2D1_PROPERTY_TYPE AAsked, D2D1_PROPERTY_TYPE AHas) {
  if (AAsked == D2D1_PROPERTY_TYPE_UNKNOWN || AAsked == AHas) return true;
  auto integral = [](D2D1_PROPERTY_TYPE t) { return t == D2D1_PROPERTY_TYPE_ENUM || t == D2D1_PROPERTY_TYPE_UINT32; };
  return integral(AAsked) && integral(AHas);
}

}  // namespace

// Follows the chain upwards through the inputs of each effect and stops at images that are no
// effect output, including empty inputs. AInput is compared by address and cleared at each place
// it is found, since one bitmap may feed several effects.
void D2DDetachInput(const ID2D1Image& AImage, const TD2DImage* AInput) {
  const auto* output = dynamic_cast<const TD2DEffectImage*>(AImage.get());
  if (!output || !AInput) return;
  TD2DEffect& effect = *output->Effect();
  for (uint32_t i = 0; i < effect.GetInputCount(); ++i) {
    // Held by value so that the image stays alive while its own chain is walked.
    const ID2D1Image input = effect.GetInput(i);
    if (input.get() == AInput)
      effect.SetInput(i, nullptr);
    else
      D2DDetachInput(input, AInput);
  }
}

// The graph and the input list are sized from the same declaration and must stay equal in length.
// The shader table is handed over before the implementation can add nodes, because AddNode passes
// it on to their draw info.
TD2DEffect::TD2DEffect(std::shared_ptr<const TD2DEffectClass> AClass, ID2D1EffectImpl AImpl,
                       std::shared_ptr<TD2DShaderTable> AShaders)
    : FClass(std::move(AClass)), FImpl(std::move(AImpl)), FGraph(uint32_t(FClass->Inputs.size())) {
  FGraph.SetShaders(std::move(AShaders));
  FInputs.resize(FClass->Inputs.size());
}

TD2DEffect::~TD2DEffect() {
  // the graph may hold the effect object itself as a node
  FGraph.Clear();
}

// An index out of range is ignored. Nothing is marked as changed, since the bounds and pixels of
// inputs are read afresh for each bounds query and render.
void TD2DEffect::SetInput(uint32_t AIndex, const ID2D1Image& AInput, bool) {
  if (AIndex < FInputs.size()) FInputs[AIndex] = AInput;
}

// Stores the other effect's output image, which keeps that effect alive for as long as it is
// connected here.
void TD2DEffect::SetInputEffect(uint32_t AIndex, const ID2D1Effect& AEffect, bool AInvalidate) {
  SetInput(AIndex, AEffect ? AEffect->GetOutput() : nullptr, AInvalidate);
}

// For classes with a variable count, from 1 to 64. The implementation is then asked to lay out its
// graph for the new count; if that fails, its error is returned with the new count already in
// place.
HRESULT TD2DEffect::SetInputCount(uint32_t ACount) {
  if (ACount == FInputs.size()) return S_OK;
  if (!FClass->VariableInputs || ACount < 1 || ACount > 64) return E_INVALIDARG;
  FInputs.resize(ACount);
  FGraph.SetInputCount(ACount);
  FChanged = true;
  return FImpl->SetGraph(&FGraph);
}

void TD2DEffect::GetInput(uint32_t AIndex, ID2D1Image* AInput) const {
  if (AInput) *AInput = GetInput(AIndex);
}

ID2D1Image TD2DEffect::GetInput(uint32_t AIndex) const { return AIndex < FInputs.size() ? FInputs[AIndex] : nullptr; }

void TD2DEffect::GetOutput(ID2D1Image* AOutput) {
  if (AOutput) *AOutput = GetOutput();
}

// Repeated calls give the same image while someone holds it, so comparison by address works. The
// effect must be owned by a shared_ptr, or shared_from_this would throw.
ID2D1Image TD2DEffect::GetOutput() {
  ID2D1Image img = FOutput.lock();
  if (!img) {
    img = std::make_shared<TD2DEffectImage>(shared_from_this());
    FOutput = img;
  }
  return img;
}

uint32_t TD2DEffect::GetPropertyCount() const { return uint32_t(FClass->Properties.size()); }

QString TD2DEffect::GetPropertyName(uint32_t AIndex) const {
  return AIndex < FClass->Properties.size() ? FClass->Properties[AIndex].Name : QString();
}

uint32_t TD2DEffect::GetPropertyIndex(const QString& AName) const {
  for (size_t i = 0; i < FClass->Properties.size(); ++i)
    if (FClass->Properties[i].Name == AName) return uint32_t(i);
  // Lies beyond any valid index, so passing it on to SetValue gives D2DERR_INVALID_PROPERTY.
  return UINT_MAX;
}

D2D1_PROPERTY_TYPE TD2DEffect::GetType(uint32_t AIndex) const {
  return AIndex < FClass->Properties.size() ? FClass->Properties[AIndex].Type : D2D1_PROPERTY_TYPE_UNKNOWN;
}

uint32_t TD2DEffect::GetValueSize(uint32_t AIndex) const {
  return AIndex < FClass->Properties.size() ? FClass->Properties[AIndex].Size : 0;
}

// The overloads below end here. The size must equal the declared one exactly, and the value goes
// straight to the binding's setter; no copy is kept in the effect.
HRESULT TD2DEffect::SetValue(uint32_t AIndex, D2D1_PROPERTY_TYPE AType, const void* AData, uint32_t ASize) {
  if (AIndex >= FClass->Properties.size()) return D2DERR_INVALID_PROPERTY;
  const TD2DEffectProperty& p = FClass->Properties[AIndex];
  if (!TypesMatch(AType, p.Type) || ASize != p.Size || !AData) return E_INVALIDARG;
  if (!p.Set) return E_NOTIMPL;
  const HRESULT hr = p.Set(FImpl.get(), static_cast<const uint8_t*>(AData), ASize);
  // A refused value does not count as a change; an accepted one is announced to the implementation
  // at the next Prepare.
  if (SUCCEEDED(hr)) FChanged = true;
  return hr;
}

// Asks the implementation itself, so values it set or adjusted on its own are seen too.
HRESULT TD2DEffect::GetValue(uint32_t AIndex, D2D1_PROPERTY_TYPE AType, void* AData, uint32_t ASize) const {
  if (AIndex >= FClass->Properties.size()) return D2DERR_INVALID_PROPERTY;
  const TD2DEffectProperty& p = FClass->Properties[AIndex];
  if (!TypesMatch(AType, p.Type) || ASize != p.Size || !AData) return E_INVALIDARG;
  if (!p.Get) return E_NOTIMPL;
  uint32_t actual = 0;
  return p.Get(FImpl.get(), static_cast<uint8_t*>(AData), ASize, &actual);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, float AValue) {
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_FLOAT, &AValue, 4);
}

// An integer literal can go to several property types, so it is converted to the declared one: 3
// reaches a float property as 3.0 and a BOOL as true, while -1 is refused for ENUM and UINT32.
HRESULT TD2DEffect::SetValue(uint32_t AIndex, int32_t AValue) {
  const D2D1_PROPERTY_TYPE t = GetType(AIndex);
  if (t == D2D1_PROPERTY_TYPE_FLOAT) return SetValue(AIndex, float(AValue));
  if ((t == D2D1_PROPERTY_TYPE_ENUM || t == D2D1_PROPERTY_TYPE_UINT32) && AValue < 0) return E_INVALIDARG;
  if (t == D2D1_PROPERTY_TYPE_BOOL) return SetValue(AIndex, AValue != 0);
  return SetValue(AIndex, t == D2D1_PROPERTY_TYPE_INT32 ? D2D1_PROPERTY_TYPE_INT32 : D2D1_PROPERTY_TYPE_UINT32, &AValue,
                  4);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, uint32_t AValue) {
  const D2D1_PROPERTY_TYPE t = GetType(AIndex);
  if (t == D2D1_PROPERTY_TYPE_FLOAT) return SetValue(AIndex, float(AValue));
  // Values above INT32_MAX would turn negative in a signed property, so they are refused.
  if (t == D2D1_PROPERTY_TYPE_INT32)
    return AValue > uint32_t(INT32_MAX) ? E_INVALIDARG : SetValue(AIndex, t, &AValue, 4);
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_UINT32, &AValue, 4);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, bool AValue) {
  // Widened because a BOOL property has four bytes and the size test would refuse a single one.
  const int32_t v = AValue ? 1 : 0;
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_BOOL, &v, 4);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_VECTOR_2F& AValue) {
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_VECTOR2, &AValue, 8);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_POINT_2F& AValue) {
  return SetValue(AIndex, D2D1_VECTOR_2F{AValue.x, AValue.y});
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_VECTOR_3F& AValue) {
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_VECTOR3, &AValue, 12);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_VECTOR_4F& AValue) {
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_VECTOR4, &AValue, 16);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_COLOR_F& AValue) {
  return SetValue(AIndex, D2D1_VECTOR_4F{AValue.r, AValue.g, AValue.b, AValue.a});
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_MATRIX_3X2_F& AValue) {
  // Written out row by row, with the translation last, into the six consecutive floats the setter
  // receives.
  const float m[6] = {AValue._11, AValue._12, AValue._21, AValue._22, AValue._31, AValue._32};
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_MATRIX_3X2, m, 24);
}

HRESULT TD2DEffect::SetValue(uint32_t AIndex, const D2D1_MATRIX_4X4_F& AValue) {
  return SetValue(AIndex, D2D1_PROPERTY_TYPE_MATRIX_4X4, AValue.m, 64);
}

const CLSID& TD2DEffect::GetClassId() const { return FClass->Id; }

QString TD2DEffect::GetDisplayName() const { return FClass->DisplayName; }

// Tells the implementation whether properties changed since the last call and then clears the
// mark. Bounds queries come through here too, so a query followed by a render announces the change
// just once; the implementation must keep what it derived from it.
void TD2DEffect::Prepare() {
  FImpl->PrepareForRender(FChanged ? D2D1_CHANGE_TYPE_PROPERTIES : D2D1_CHANGE_TYPE_NONE);
  FChanged = false;
}

// FBusy marks the effect as being at work. Should the call come back to the same effect through
// its own graph, it gets an empty result instead of endless recursion.
D2D1_RECT_L TD2DEffect::BoundsFor(const D2D1_RECT_L* AInputBounds) {
  if (FBusy) return {};
  ++FBusy;
  Prepare();
  const D2D1_RECT_L r = FGraph.OutputBounds(AInputBounds);
  --FBusy;
  return r;
}

D2D1_RECT_L TD2DEffect::OutputBounds() {
  if (FBusy) return {};
  ++FBusy;
  std::vector<D2D1_RECT_L> b(FInputs.size());
  // Asking an input may run through a whole chain of effects; the mark is set meanwhile so that a
  // chain leading back here ends.
  for (size_t i = 0; i < b.size(); ++i) b[i] = D2DImageBoundsL(FInputs[i]);
  // Cleared before the call below, which tests the mark itself and would otherwise return nothing.
  --FBusy;
  return BoundsFor(b.data());
}

void TD2DEffect::InputRectsFor(const D2D1_RECT_L& AOut, const D2D1_RECT_L* AInputBounds, D2D1_RECT_L* AInputRects) {
  if (FBusy) return;
  ++FBusy;
  Prepare();
  FGraph.InputRects(AOut, AInputBounds, AInputRects);
  --FBusy;
}

// The part shared by an effect drawing from its own inputs and one used as a node: just the
// callback that delivers the input pixels differs.
TD2DPixels TD2DEffect::RenderWith(const D2D1_RECT_L& ARect, const D2D1_RECT_L* AInputBounds,
                                  const std::function<TD2DPixels(uint32_t, const D2D1_RECT_L&)>& AInput) {
  if (FBusy || D2DIsEmpty(ARect)) return {};
  ++FBusy;
  Prepare();
  TD2DPixels p;
  try {
    p = FGraph.Render(ARect, AInputBounds, AInput);
  } catch (const std::exception&) {
    p = {};  // out of memory in a kernel: nothing is drawn
  }
  // Reached also after a caught exception; otherwise the effect would count as busy and draw
  // nothing from then on.
  --FBusy;
  return p;
}

TD2DPixels TD2DEffect::Render(const D2D1_RECT_L& ARect) {
  if (FBusy) return {};
  ++FBusy;
  std::vector<D2D1_RECT_L> b(FInputs.size());
  for (size_t i = 0; i < b.size(); ++i) b[i] = D2DImageBoundsL(FInputs[i]);
  // A copy that keeps the images alive and unchanged while they are read, even if an input is
  // replaced meanwhile.
  const std::vector<ID2D1Image> inputs = FInputs;
  --FBusy;
  // Inputs are realised from within RenderWith, when the busy mark is set again, so a chain that
  // loops back finds it.
  return RenderWith(ARect, b.data(), [&](uint32_t i, const D2D1_RECT_L& r) -> TD2DPixels {
    return i < inputs.size() ? D2DRealizeImage(inputs[i], r) : TD2DPixels{};
  });
}

// ----- registration --------------------------------------------------------------------------------

namespace {

// Type names from XML, compared without regard to case. CLSID and the 4x3 and 5x4 matrices are not
// accepted here, though D2DPropertyTypeSize knows them.
bool ParseType(const QString& AText, D2D1_PROPERTY_TYPE& AType) {
  static const std::pair<const char*, D2D1_PROPERTY_TYPE> kTypes[] = {{"bool", D2D1_PROPERTY_TYPE_BOOL},
                                                                      {"uint32", D2D1_PROPERTY_TYPE_UINT32},
                                                                      {"int32", D2D1_PROPERTY_TYPE_INT32},
                                                                      {"float", D2D1_PROPERTY_TYPE_FLOAT},
                                                                      {"vector2", D2D1_PROPERTY_TYPE_VECTOR2},
                                                                      {"vector3", D2D1_PROPERTY_TYPE_VECTOR3},
                                                                      {"vector4", D2D1_PROPERTY_TYPE_VECTOR4},
                                                                      {"enum", D2D1_PROPERTY_TYPE_ENUM},
                                                                      {"matrix3x2", D2D1_PROPERTY_TYPE_MATRIX_3X2},
                                                                      {"matrix4x4", D2D1_PROPERTY_TYPE_MATRIX_4X4}};
  for (const auto& t : kTypes)
    if (AText.compare(QLatin1String(t.first), Qt::CaseInsensitive) == 0) {
      AType = t.second;
      return true;
    }
  return false;
}

// A default value: one number, or numbers in parentheses separated by commas.
bool ParseDefault(const QString& AText, D2D1_PROPERTY_TYPE AType, std::vector<uint8_t>& AOut) {
  // For a vector2, "(1.0, 0.5)" loses its parentheses, splits into two parts and fills eight
  // bytes. The result has the layout that the property's setter expects.
  QString t = AText.trimmed();
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) t = t.mid(1, t.size() - 2);
  const QStringList parts = t.split(QLatin1Char(','));
  const uint32_t size = D2DPropertyTypeSize(AType);
  AOut.assign(size, 0);
  if (AType == D2D1_PROPERTY_TYPE_BOOL) {
    const QString v = parts.value(0).trimmed().toLower();
    int32_t b = v == QLatin1String("true") || v == QLatin1String("1") ? 1 : 0;
    // Anything but true, false, 1 or 0 is an error rather than false.
    if (b == 0 && v != QLatin1String("false") && v != QLatin1String("0")) return false;
    std::memcpy(AOut.data(), &b, 4);
    return true;
  }
  if (AType == D2D1_PROPERTY_TYPE_UINT32 || AType == D2D1_PROPERTY_TYPE_ENUM || AType == D2D1_PROPERTY_TYPE_INT32) {
    bool ok = false;
    const qlonglong v = parts.value(0).trimmed().toLongLong(&ok);
    if (!ok || parts.size() != 1) return false;
    // Keeps the low 32 bits, so 4294967295 for an unsigned property is stored as the pattern of -1
    // and reads back unchanged.
    const int32_t i = int32_t(v);
    std::memcpy(AOut.data(), &i, 4);
    return true;
  }
  // The remaining types are made of floats, and the number of parts must match: one for a float,
  // six for a 3x2 matrix.
  const int count = int(size / 4);
  if (parts.size() != count) return false;
  for (int i = 0; i < count; ++i) {
    bool ok = false;
    const float f = parts[i].trimmed().toFloat(&ok);
    if (!ok) return false;
    std::memcpy(AOut.data() + 4 * i, &f, 4);
  }
  return true;
}

// These names describe the effect itself; they are stored in the class and get no property index.
bool IsMetadata(const QString& AName) {
  return AName == QLatin1String("DisplayName") || AName == QLatin1String("Author") ||
         AName == QLatin1String("Category") || AName == QLatin1String("Description");
}

// Fills AClass from the description and the bindings. The order of Property elements gives the
// property indices and the order of Input elements the input indices. On failure AClass may be
// partly filled, so the caller has to discard it.
HRESULT ParseEffectXml(const QString& AXml, const D2D1_PROPERTY_BINDING* ABindings, uint32_t ACount,
                       TD2DEffectClass& AClass) {
  QDomDocument doc;
  if (!doc.setContent(AXml)) return E_INVALIDARG;
  const QDomElement root = doc.documentElement();
  if (root.tagName() != QLatin1String("Effect")) return E_INVALIDARG;
  bool hasName = false;
  for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (e.tagName() == QLatin1String("Inputs")) {
      for (QDomElement i = e.firstChildElement(QStringLiteral("Input")); !i.isNull();
           i = i.nextSiblingElement(QStringLiteral("Input")))
        AClass.Inputs.push_back(i.attribute(QStringLiteral("name")));
      continue;
    }
    if (e.tagName() != QLatin1String("Property")) return E_INVALIDARG;
    const QString name = e.attribute(QStringLiteral("name"));
    const QString type = e.attribute(QStringLiteral("type"));
    if (IsMetadata(name)) {
      if (type != QLatin1String("string")) return E_INVALIDARG;
      const QString v = e.attribute(QStringLiteral("value"));
      if (name == QLatin1String("DisplayName"))
        AClass.DisplayName = v, hasName = true;
      else if (name == QLatin1String("Author"))
        AClass.Author = v;
      else if (name == QLatin1String("Category"))
        AClass.Category = v;
      else
        AClass.Description = v;
      continue;
    }
    TD2DEffectProperty p;
    p.Name = name;
    if (name.isEmpty() || !ParseType(type, p.Type)) return E_INVALIDARG;
    p.Size = D2DPropertyTypeSize(p.Type);
    // The default is optional. Without one, Default stays empty and CreateEffect leaves the
    // implementation's own starting value.
    if (e.hasAttribute(QStringLiteral("value")) &&
        !ParseDefault(e.attribute(QStringLiteral("value")), p.Type, p.Default))
      return E_INVALIDARG;
    // A second property of the same name could not be reached through GetPropertyIndex, which
    // stops at the first.
    for (const auto& q : AClass.Properties)
      if (q.Name == name) return E_INVALIDARG;
    const D2D1_PROPERTY_BINDING* b = nullptr;
    for (uint32_t i = 0; ABindings && i < ACount; ++i)
      if (ABindings[i].propertyName && QString::fromUtf16(ABindings[i].propertyName) == name) b = &ABindings[i];
    // A declared property needs both directions, so each property read from XML can be set and
    // read.
    if (!b || !b->setFunction || !b->getFunction) return E_INVALIDARG;
    p.Set = b->setFunction;
    p.Get = b->getFunction;
    AClass.Properties.push_back(std::move(p));
  }
  // Of the four descriptive entries, the display name is the one that must be present.
  if (!hasName) return E_INVALIDARG;
  // every binding must name a declared property
  for (uint32_t i = 0; ABindings && i < ACount; ++i) {
    const QString n = ABindings[i].propertyName ? QString::fromUtf16(ABindings[i].propertyName) : QString();
    if (std::none_of(AClass.Properties.begin(), AClass.Properties.end(), [&](const auto& p) { return p.Name == n; }))
      return E_INVALIDARG;
  }
  return S_OK;
}

}  // namespace

// An identifier already known just gains a count; the XML, bindings and factory of the later call
// are not looked at. A new class is entered after its description has been parsed in full, so a
// failure leaves the registry as it was.
HRESULT TD2DEffectRegistry::Register(const CLSID& AClassId, const QString& AXml, const D2D1_PROPERTY_BINDING* ABindings,
                                     uint32_t ABindingCount, PD2D1_EFFECT_FACTORY AFactory) {
  if (!AFactory) return E_INVALIDARG;
  for (auto& e : FEntries)
    if (e.Class->Id == AClassId) {
      ++e.Count;
      return S_OK;
    }
  auto c = std::make_shared<TD2DEffectClass>();
  c->Id = AClassId;
  c->Factory = AFactory;
  const HRESULT hr = ParseEffectXml(AXml, ABindings, ABindingCount, *c);
  if (FAILED(hr)) return hr;
  FEntries.push_back({std::move(c), 1});
  return S_OK;
}

HRESULT TD2DEffectRegistry::Unregister(const CLSID& AClassId) {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Class->Id == AClassId) {
      // The entry goes with its last registration. Effects already made keep their class through
      // their own reference and go on working.
      if (--FEntries[i].Count == 0) FEntries.erase(FEntries.begin() + ptrdiff_t(i));
      return S_OK;
    }
  return D2DERR_EFFECT_IS_NOT_REGISTERED;
}

std::shared_ptr<const TD2DEffectClass> TD2DEffectRegistry::Find(const CLSID& AClassId) const {
  for (const auto& e : FEntries)
    if (e.Class->Id == AClassId) return e.Class;
  return nullptr;
}

std::vector<CLSID> TD2DEffectRegistry::Registered() const {
  std::vector<CLSID> r;
  for (const auto& e : FEntries) r.push_back(e.Class->Id);
  return r;
}

TD2DEffectRegistry& TD2DFactory::EffectRegistry() {
  // Made at first use, so a factory without effects of its own carries no registry.
  if (!FEffectRegistry) FEffectRegistry = std::make_shared<TD2DEffectRegistry>();
  return *FEffectRegistry;
}

HRESULT TD2DFactory::RegisterEffectFromString(const TD2DGuid& AClassId, const QString& AXml,
                                              const D2D1_PROPERTY_BINDING* ABindings, uint32_t ABindingCount,
                                              PD2D1_EFFECT_FACTORY AEffectFactory) {
  if (D2DBuiltinEffectClass(AClassId)) return E_INVALIDARG;  // the built-in classes stay as they are
  return EffectRegistry().Register(AClassId, AXml, ABindings, ABindingCount, AEffectFactory);
}

HRESULT TD2DFactory::UnregisterEffect(const TD2DGuid& AClassId) { return EffectRegistry().Unregister(AClassId); }

// Built-in classes are looked up before registered ones. The implementation is made first, then
// wrapped in the effect, given its declared defaults and initialised; the caller receives the
// effect after all of this has succeeded.
HRESULT TD2DDeviceContext::CreateEffect(const TD2DGuid& AClassId, ID2D1Effect* AEffect) {
  if (!AEffect) return E_POINTER;
  AEffect->reset();
  std::shared_ptr<const TD2DEffectClass> cls = D2DBuiltinEffectClass(AClassId);
  if (!cls && FFactory) cls = FFactory->EffectRegistry().Find(AClassId);
  if (!cls) return D2DERR_EFFECT_IS_NOT_REGISTERED;
  ID2D1EffectImpl impl;
  HRESULT hr = cls->Factory(&impl);
  if (FAILED(hr)) return hr;
  if (!impl) return E_FAIL;
  // One table for all effects of this context, so a kernel loaded by one is found by the others.
  if (!FShaders) FShaders = std::make_shared<TD2DShaderTable>();
  auto effect = std::make_shared<TD2DEffect>(cls, impl, FShaders);
  // the declared defaults first; Initialize may then put values of its own in place
  for (uint32_t i = 0; i < cls->Properties.size(); ++i) {
    const TD2DEffectProperty& p = cls->Properties[i];
    if (!p.Default.empty() && p.Set) p.Set(impl.get(), p.Default.data(), uint32_t(p.Default.size()));
  }
  // This context lives on the stack, so an implementation must not keep its address after
  // Initialize returns.
  TD2DEffectContext ctx(this, FShaders);
  try {
    hr = impl->Initialize(&ctx, &effect->Graph());
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) return hr;
  *AEffect = std::move(effect);
  return S_OK;
}

// A shorter form for callers that need no error code: a failure shows as a null effect.
ID2D1Effect TD2DDeviceContext::CreateEffect(const TD2DGuid& AClassId) {
  ID2D1Effect e;
  CreateEffect(AClassId, &e);
  return e;
}

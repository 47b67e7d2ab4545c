/*
 * Draws on the processor in place of a graphics driver: surfaces hold pixels, shader programs pair
 * C++ kernels with named constants, and render helpers turn rectangles into indexed triangles. A
 * draw reads whatever target, program, constants and textures are bound to the one process-wide
 * device, so callers bind these first and then draw between BeginRender and EndRender. The device
 * keeps bare pointers to objects owned elsewhere, so release paths here unbind an object before
 * freeing it. Clearing to transparent may only set a flag on the surface, and code that reads
 * pixels back calls Materialise first.
 */
#include "uikit/IKRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/UKMath.h"

// ---- surfaces ------------------------------------------------------------------------------------

TDXSurface::TDXSurface(int AWidth, int AHeight, int APitch) : FWidth(AWidth), FHeight(AHeight), FPitch(APitch) {
  // A throw from this constructor leaves nothing to free, as the destructor does not run for an
  // object that was never completed.
  if (AWidth < 1 || AHeight < 1 || AWidth > TDXRenderContext::TextureSize() ||
      AHeight > TDXRenderContext::TextureSize() || APitch < AWidth * 4)
    throw EDXContextException("Can't create texture");
  // calloc: the pages of a large texture are zero until written
  FBits = static_cast<uint8_t*>(std::calloc(size_t(AHeight), size_t(APitch)));
  if (!FBits) throw EDXContextException("Can't create texture");
}

TDXSurface::~TDXSurface() { std::free(FBits); }

// Writes the zeros that ClearRenderTarget put off. Only the pixel bytes of each row are touched,
// not the padding up to the pitch. Cleared keeps its value, since the pixels are still transparent
// afterwards.
void TDXSurface::Materialise() {
  if (!PendingClear) return;
  PendingClear = false;
  for (int y = 0; y < FHeight; ++y) std::memset(Row(y), 0, size_t(FWidth) * 4);
}

// Starts as a default Clear() would leave it: depth 1 and stencil 0, one entry a pixel without row
// padding.
TDXDepthSurface::TDXDepthSurface(int AWidth, int AHeight)
    : Width(AWidth), Height(AHeight), Depth(size_t(AWidth) * size_t(AHeight), 1.f),
      Stencil(size_t(AWidth) * size_t(AHeight), 0) {}

// ---- spans -----------------------------------------------------------------------------------------

TDXTexelLine DXTexelLine(const TDXSpan& ASpan, const TIKTexelView& AView) {
  // Subtracting 0.5 moves the origin from the texture's edge to the centre of its first texel.
  // With a width of 100, U = 0.005 gives 0.005 * 100 - 0.5 = 0, texel 0 exactly. The steps are
  // differences, so they take no shift.
  return {ASpan.U * AView.Width - 0.5, ASpan.V * AView.Height - 0.5, ASpan.DU * AView.Width, ASpan.DV * AView.Height};
}

bool DXSpanIsAligned(const TDXSpan& ASpan, const TIKTexelView& AView, int& AX, int& AY) {
  if (AView.Width <= 0 || AView.Height <= 0) return false;
  const TDXTexelLine l = DXTexelLine(ASpan, AView);
  // texture coordinates arrive as floats: a texel position is off by up to a few float steps of
  // the texture's size (1.2e-4 of a texel across 2,000 texels), which must not send a mapped pass
  // down the bilinear path
  const double eps = 1e-4 + double(std::max(AView.Width, AView.Height)) * 0x1p-20;
  // The error of the step is judged over the whole span, because it adds up from pixel to pixel.
  // For 1,000 pixels on a 1,000-texel texture eps is about 0.00105: a step of 1.000001 drifts
  // 0.001 and passes, a step of 1.000002 drifts 0.002 and fails.
  const double n = ASpan.Count();
  // Written as a negated "within range" so that a NaN, which fails every comparison, also returns
  // false.
  if (!(std::fabs(l.DX - 1) * n <= eps && std::fabs(l.DY) * n <= eps)) return false;
  const double x = std::nearbyint(l.X), y = std::nearbyint(l.Y);
  // The 1e8 bound keeps the conversions to int in range. The texel is not compared with the
  // texture's size, so it may lie outside the view or be negative.
  if (!(std::fabs(l.X - x) <= eps && std::fabs(l.Y - y) <= eps && std::fabs(x) < 1e8 && std::fabs(y) < 1e8))
    return false;
  AX = int(x);
  AY = int(y);
  return true;
}

// ---- programs --------------------------------------------------------------------------------------

void TDXStandardVertexKernel::Run(const float* APosition, const float* ATexCoord, const uint8_t*, int,
                                  TDXVertexOut& AOut) const {
  // TDXRenderHelper::Transform maps the target's top row to y = -1 without flipping; the negation
  // here puts it at +1, the top in clip space. Changing one of the two without the other turns the
  // picture upside down.
  AOut = {APosition[0], -APosition[1], 0.f, 1.f, ATexCoord[0], ATexCoord[1]};
}

const TDXInputLayout& DXVertexLayout() {
  static const TDXInputLayout layout = {{QStringLiteral("POSITION"), 0, 0, 0}, {QStringLiteral("TEXCOORD"), 0, 8, 0}};
  return layout;
}

TDXShaderVariables::~TDXShaderVariables() {
  for (auto& item : FItems) delete item.second;
}

bool TDXShaderVariables::Add(const QString& AName, TDXShaderVariable* AVariable) {
  // On a duplicate name the new variable is freed, so the caller must not use its pointer after a
  // false result.
  if (Insert(AName, AVariable)) return true;
  delete AVariable;
  return false;
}

// Sizes 4 and 20 become 16 and 32; a negative size gives 0 and the upper limit is 65,536. FSize is
// declared before FBuffer in the class, so it is set by the time the buffer is sized from it.
TDXConstantBuffer::TDXConstantBuffer(TIKProgramType AType, int ASize)
    : FSize(std::clamp((ASize + 15) / 16 * 16, 0, 1 << 16)), FType(AType), FBuffer(size_t(FSize), 0) {}

void TDXConstantBuffer::DefineVariable(const QString& AName, int AOffset, int ALength) {
  // UploadBuffer copies by offset and length without checking again, so the range has to be
  // settled here.
  if (AOffset < 0 || ALength < 0 || AOffset + ALength > FSize)
    throw EDXContextException("Shader variable outside its buffer");
  FVariables.Add(AName, new TDXShaderVariable(AOffset, ALength));
}

void TDXConstantBuffer::SetVariable(const QString& AName, const void* AData, int AOffset, int ALength) {
  TDXShaderVariable* v = nullptr;
  if (!FVariables.TryGetValue(AName, v)) return;
  // The range is measured against the variable, not the buffer. Writing index 1 of a 4-byte
  // variable asks for bytes 16 to 19, so 16 + 4 > 4 and the write is dropped silently.
  if (AOffset < 0 || ALength < 0 || AOffset + ALength > v->Length) return;
  std::memcpy(v->Data.data() + AOffset, AData, size_t(ALength));
  UploadBuffer();
}

// Binding the buffer is part of the upload, and activating a program does not do it. A program
// that follows another one therefore needs at least one successful value write before its draw, or
// the device still sees the earlier constants.
void TDXConstantBuffer::UploadBuffer() {
  for (int i = 0; i < FVariables.Count(); ++i) {
    const TDXShaderVariable* v = FVariables.Value(i);
    std::memcpy(FBuffer.data() + v->Offset, v->Data.data(), size_t(v->Length));
  }
  TDXRenderContext::SharedDevice()->SetConstantBuffer(FType, this);
}

TDXShader::TDXShader(std::unique_ptr<TDXVertexKernel> AVertex, std::unique_ptr<TDXPixelKernel> APixel,
                     const TDXInputLayout& ALayout)
    : FVertexShader(std::move(AVertex)), FPixelShader(std::move(APixel)), FInputLayout(ALayout) {
  // Both kernels already belong to members here, so a throw frees them. The vertex kernel is
  // checked first because the loop below calls it.
  if (!FVertexShader) throw EDXContextException("Can't create vertex shader");
  for (const QString& semantic : FVertexShader->Inputs()) {
    const bool found = std::any_of(ALayout.begin(), ALayout.end(), [&](const TDXInputElement& e) {
      return e.Semantic.compare(semantic, Qt::CaseInsensitive) == 0 && e.SemanticIndex == 0 && e.Slot == 0 &&
             e.Offset >= 0;
    });
    if (!found) throw EDXContextException("Can't create input layout");
  }
  if (!FPixelShader) throw EDXContextException("Can't create pixel shader");
}

TDXShader::~TDXShader() {
  TDXDevice* d = TDXRenderContext::SharedDevice();
  if (d->Shader() == this) d->SetShader(nullptr);
  // Constants are checked apart from the program, since Deactivate leaves them bound. The buffers
  // themselves are freed after this body, so the comparison still uses live objects.
  for (const auto& b : FBuffers)
    if (b && d->ConstantBuffer(b->Type()) == b.get()) d->SetConstantBuffer(b->Type(), nullptr);
}

void TDXShader::DefineBuffer(TIKProgramType AType, int ASize) {
  auto& b = FBuffers[int(AType)];
  // A second definition for the same stage is ignored, its size included.
  if (!b) b = std::make_unique<TDXConstantBuffer>(AType, ASize);
}

void TDXShader::DefineVariable(TIKProgramType AType, const QString& AName, int AOffset, int ALength) {
  if (!FBuffers[int(AType)]) throw EDXContextException("Shader buffer not defined");
  FBuffers[int(AType)]->DefineVariable(AName, AOffset, ALength);
}

void TDXShader::Activate() { TDXRenderContext::SharedDevice()->SetShader(this); }

void TDXShader::Deactivate() {
  TDXDevice* d = TDXRenderContext::SharedDevice();
  // Unbinds only itself, so a late Deactivate does not remove a program that was activated in the
  // meantime.
  if (d->Shader() == this) d->SetShader(nullptr);
}

// A name defined in both stages is written in both; a name defined in neither is ignored.
void TDXShader::Write(const QString& AName, const void* AData, int AOffset, int ALength) {
  for (const auto& b : FBuffers)
    if (b && b->VariableExists(AName)) b->SetVariable(AName, AData, AOffset, ALength);
}

// Array elements lie 16 bytes apart, one register each, whatever their own size: index 2 starts at
// byte 32.
void TDXShader::SetInt(const QString& Name, uint32_t Value, int Index) { Write(Name, &Value, Index * 16, 4); }

void TDXShader::SetValue(const QString& Name, float Value, int Index) { Write(Name, &Value, Index * 16, 4); }

// Copies a whole 16-byte register straight from the value's memory, so the variable must be at
// least Index * 16 + 16 bytes long or the write is dropped.
void TDXShader::SetValue(const QString& Name, const TIKVector3D& Value, int Index) {
  Write(Name, &Value, Index * 16, 16);
}

void TDXShader::SetValue(const QString& Name, const TIKColorF& Value, int Index) {
  Write(Name, &Value, Index * 16, 16);
}

// Transposed: each column in a register of its own.
void TDXShader::SetValue(const QString& Name, const TIKMatrix& Value) {
  const float m[3][3] = {{Value.m11, Value.m21, Value.m31}, {Value.m12, Value.m22, Value.m32},
                         {Value.m13, Value.m23, Value.m33}};
  // m31 is m[0][2] and lands at byte 8; m13 is m[2][0] and lands at byte 32. The fourth float of a
  // register is never written, and the last write ends at byte 44, so the variable needs at least
  // 44 bytes. Each of the nine writes uploads the buffer.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) Write(Name, &m[c][r], c * 16 + r * 4, 4);
}

void TDXShader::SetValue(const QString&, const TIKMatrix3D&) {}

// ---- the device and its shared resources --------------------------------------------------------

void TDXDevice::SetTexture(int ASlot, const TDXSurface* ASurface, TIKTextureAttrs AAttrs) {
  if (ASlot < 0 || ASlot >= kDXTextureSlots) return;
  FTextures[ASlot] = {ASurface, AAttrs};
}

void TDXDevice::Forget(const TDXSurface* ASurface) {
  // Null arrives from ReleaseResources when the texture was never created or has already been
  // released.
  if (!ASurface) return;
  if (FRenderTarget == ASurface) FRenderTarget = nullptr;
  for (TBinding& b : FTextures)
    if (b.Surface == ASurface) b = {};
}

void TDXDevice::ClearRenderTarget(TDXSurface* ATarget, const TIKColorF& AColor) {
  if (!ATarget) return;
  const uint32_t p = IKPackColor(AColor.R, AColor.G, AColor.B, AColor.A);
  // The packed value decides, not the floats. For zero, only the flags are set and the pixels keep
  // their old bytes until Materialise or a covering draw. For another colour PendingClear must
  // drop, or a later Materialise would wipe the fill.
  ATarget->Cleared = p == 0;
  ATarget->PendingClear = p == 0;
  if (p == 0) return;
  for (int y = 0; y < ATarget->Height(); ++y) std::fill(ATarget->Row(y), ATarget->Row(y) + ATarget->Width(), p);
}

void TDXDevice::ClearDepthStencil(TDXDepthSurface* ATarget, float ADepth, uint8_t AStencil) {
  if (!ATarget) return;
  std::fill(ATarget->Depth.begin(), ATarget->Depth.end(), std::clamp(ADepth, 0.f, 1.f));
  std::fill(ATarget->Stencil.begin(), ATarget->Stencil.end(), AStencil);
}

namespace {

// Samples "SkinTexture" (slot 0) at the fractional part of the texture coordinate, times "Opacity".
class TComposeKernel final : public TDXPixelKernel {
  // Holds its inputs as members that Shade only reads, so several threads can shade spans of one
  // draw through the same job.
  class TJob final : public TDXPixelJob {
  public:
    TJob(const TIKTexelView& AView, float AOpacity) : FView(AView), FOpacity(AOpacity) {}
    void Shade(const TDXSpan& ASpan, uint32_t* AOut) const override {
      const int n = ASpan.Count();
      const float w[4] = {FOpacity, FOpacity, FOpacity, FOpacity}, bias[4] = {0, 0, 0, 0};
      // The coordinates run linearly, so checking the first and last pixel covers the whole span,
      // in either direction. Four pixels from U = 0.125 with a step of 0.25 end at 0.875 and stay
      // inside; a step of 0.5 ends at 1.625 and takes the wrapping path.
      const double u1 = ASpan.U + ASpan.DU * (n - 1), v1 = ASpan.V + ASpan.DV * (n - 1);
      int x, y;
      if (std::min(ASpan.U, u1) >= 0 && std::max(ASpan.U, u1) < 1 && std::min(ASpan.V, v1) >= 0 &&
          std::max(ASpan.V, v1) < 1) {
        // the fractional part is the coordinate itself
        if (DXSpanIsAligned(ASpan, FView, x, y))
          IKFetchRow(FView, x, y, n, AOut);
        else {
          const TDXTexelLine l = DXTexelLine(ASpan, FView);
          IKKernels().SampleLine(FView, float(l.X), float(l.Y), float(l.DX), float(l.DY), n, AOut);
        }
      } else {
        // Wrapping breaks the straight line of texel positions, so each pixel is sampled on its
        // own as a line of length one. A coordinate of 1.25 becomes 0.25, and -0.25 becomes 0.75.
        for (int i = 0; i < n; ++i) {
          double u = ASpan.U + ASpan.DU * i, v = ASpan.V + ASpan.DV * i;
          u -= std::floor(u);
          v -= std::floor(v);
          IKKernelTableScalar().SampleLine(FView, float(u * FView.Width - 0.5), float(v * FView.Height - 0.5), 0, 0,
                                           1, AOut + i);
        }
      }
      // The pixels are premultiplied, so colour and alpha take the same weight. The sum reads and
      // writes the same row, AOut.
      if (FOpacity != 1.f) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(AOut);
        IKKernels().WeightedSum(&src, w, 1, bias, n, AOut);
      }
    }

  private:
    TIKTexelView FView;
    float FOpacity;
  };

public:
  std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const override {
    // Without a bound constant buffer the opacity stays 0 and the draw adds nothing, which is why
    // ComposeRect sets it before drawing.
    float opacity = 0;
    if (AInputs.ConstantBytes >= 4) std::memcpy(&opacity, AInputs.Constants, 4);
    return std::make_unique<TJob>(AInputs.Texture(0), opacity);
  }
};

// Scratch space and the compose program used by all helpers. Each FillTriangles call overwrites
// the buffers from the start, so their contents last for one draw. The index buffer holds 6,000
// indices, or 2,000 triangles.
struct TSharedResources {
  std::vector<uint8_t> VertexBuffer = std::vector<uint8_t>(TDXRenderHelper::kVertexBufferBytes);
  std::vector<uint16_t> IndexBuffer = std::vector<uint16_t>(TDXRenderHelper::kIndexBufferBytes / 2);
  std::unique_ptr<TDXShader> Compose;
};

int LiveHelpers = 0;
std::unique_ptr<TSharedResources> Shared;

void CreateSharedResources() {
  // Built in a local first, so that a throw on the way leaves Shared null and not half filled.
  auto r = std::make_unique<TSharedResources>();
  r->Compose = std::make_unique<TDXShader>(std::make_unique<TDXStandardVertexKernel>(),
                                           std::make_unique<TComposeKernel>(), DXVertexLayout());
  // The buffer has to exist before its variable, as DefineVariable throws otherwise. The variable
  // sits at byte 0, where TComposeKernel::Prepare reads its four bytes.
  r->Compose->DefineBuffer(TIKProgramType::ptPixel, 16);
  r->Compose->DefineVariable(TIKProgramType::ptPixel, QStringLiteral("Opacity"), 0, 4);
  Shared = std::move(r);
}

}  // namespace

TDXDevice* TDXRenderContext::SharedDevice() {
  // never destroyed: programs and textures freed at exit still unbind themselves from it
  static TDXDevice* device = new TDXDevice;
  return device;
}

bool TDXRenderContext::HasRenderResources() { return Shared != nullptr; }

// ---- render helper ---------------------------------------------------------------------------------

TDXRenderHelper::TDXRenderHelper(TDXSurface* ARenderView, TDXDepthSurface* ADepthStencilView, int AWidth,
                                 int AHeight)
    : FRenderView(ARenderView), FDepthStencilView(ADepthStencilView), FWidth(AWidth), FHeight(AHeight) {
  // Created before the count goes up: if this throws, the destructor will not run and the count
  // must still be right.
  if (LiveHelpers == 0) CreateSharedResources();
  ++LiveHelpers;
}

TDXRenderHelper::~TDXRenderHelper() {
  TDXDevice* d = TDXRenderContext::SharedDevice();
  // The second condition keeps a helper without a target from matching a device that has none
  // bound.
  if (d->RenderTarget() == FRenderView && FRenderView) d->SetRenderTargets(nullptr, nullptr);
  // Freeing the shared resources also destroys the compose program, which unbinds itself from the
  // device.
  if (--LiveHelpers == 0) Shared.reset();
}

// Only the outermost call binds and saves; nested calls just count. Targets and viewport are
// saved, while the depth test is not and keeps its last setting after EndRender.
void TDXRenderHelper::BeginRender() {
  ++FRenderCount;
  if (FRenderCount != 1) return;
  TDXDevice* d = TDXRenderContext::SharedDevice();
  if (!FRenderView) {
    // Takes the count back, because a caller that gets the exception will not call EndRender.
    --FRenderCount;
    throw EDXContextException("Invalid calling conditions");
  }
  FSavedRenderTargetView = d->RenderTarget();
  FSavedDepthStencilView = d->DepthStencil();
  d->SetRenderTargets(FRenderView, FDepthStencilView);
  FSavedViewport = d->Viewport();
  d->SetViewport({0, 0, FWidth, FHeight, 0, 1});
  d->SetDepthTest(false);
  SetBlendMode(TIKBlendMode::bmNormal);
  SetCullMode(TIKCullMode::cmNone);
  SetDepthTest(TIKDepthTest::dtDisabled);
}

void TDXRenderHelper::EndRender() {
  if (FRenderCount == 1) {
    TDXDevice* d = TDXRenderContext::SharedDevice();
    // An empty viewport is the device's initial state, before one was ever set. It is not
    // restored, so this helper's viewport then stays in place.
    if (FSavedViewport.Width != 0 && FSavedViewport.Height != 0) d->SetViewport(FSavedViewport);
    d->SetRenderTargets(FSavedRenderTargetView, FSavedDepthStencilView);
    FSavedRenderTargetView = nullptr;
    FSavedDepthStencilView = nullptr;
  }
  if (FRenderCount > 0) --FRenderCount;
}

// Clears this helper's own surfaces, not those bound to the device, so it also works outside the
// bracket. Only the low eight bits of Stencil count: 256 clears to 0.
void TDXRenderHelper::Clear(const TIKColorF& Color, float Depth, int Stencil) {
  TDXDevice* d = TDXRenderContext::SharedDevice();
  if (FDepthStencilView) d->ClearDepthStencil(FDepthStencilView, Depth, uint8_t(Stencil & 0xff));
  d->ClearRenderTarget(FRenderView, Color);
}

// One blend state (premultiplied source-over) and one rasterizer state serve every mode.
void TDXRenderHelper::SetBlendMode(TIKBlendMode) {}
void TDXRenderHelper::SetCullMode(TIKCullMode) {}

void TDXRenderHelper::SetDepthTest(TIKDepthTest DepthTest) {
  TDXRenderContext::SharedDevice()->SetDepthTest(DepthTest == TIKDepthTest::dtEnabled);
}

void TDXRenderHelper::SetViewport(const TIKRect& Viewport) {
  // Sides are rounded and corners truncated, so a width of 10.9 becomes 11 and an X of 10.9
  // becomes 10. Clamping happens in 64 bits, before the value is narrowed to int.
  auto side = [](float v) { return int(std::clamp<int64_t>(Round(double(v)), 0, 1 << 20)); };
  auto corner = [](float v) { return int(std::clamp<int64_t>(Trunc(double(v)), -(1 << 20), 1 << 20)); };
  TDXRenderContext::SharedDevice()->SetViewport(
      {corner(Viewport.X), corner(Viewport.Y), side(Viewport.Width), side(Viewport.Height), 0, 1});
}

void TDXRenderHelper::SetWritesToDepth(bool) {}

void TDXRenderHelper::FillTriangles(const void* Vertices, const void* Indices, int VertexCount, int IndexCount,
                                    int Stride) {
  TDXDevice* d = TDXRenderContext::SharedDevice();
  const TDXShader* shader = d->Shader();
  // The layout's last byte of a vertex; the device reads that much of each vertex.
  int reach = 0;
  if (shader)
    for (const TDXInputElement& e : shader->InputLayout()) reach = std::max(reach, e.Offset + 8);
  const int64_t vertexBytes = int64_t(VertexCount) * Stride;
  bool ok = Shared && VertexCount >= 0 && IndexCount >= 0 && Stride > 0 && IndexCount <= kIndexBufferBytes / 2 &&
            vertexBytes <= kVertexBufferBytes && (VertexCount == 0 || Vertices) && (IndexCount == 0 || Indices);
  // A stride shorter than the layout's reach makes the last vertex extend past the copied bytes.
  // With a reach of 16, 16,000 vertices at stride 8 take exactly 128,000 bytes, but the last one
  // ends at 15,999 * 8 + 16 = 128,008 and is refused.
  if (ok && VertexCount > 0) ok = int64_t(VertexCount - 1) * Stride + reach <= kVertexBufferBytes;
  const uint16_t* idx = static_cast<const uint16_t*>(Indices);
  // DrawIndexed relies on the caller for this check of the indices.
  for (int i = 0; ok && i < IndexCount; ++i) ok = idx[i] < VertexCount;
  // Every check comes before the first copy, so a refused draw leaves the shared buffers and the
  // target as they were.
  if (!ok) throw EDXContextException("Can't upload device buffers");
  std::memcpy(Shared->VertexBuffer.data(), Vertices, size_t(vertexBytes));
  std::memcpy(Shared->IndexBuffer.data(), Indices, size_t(IndexCount) * 2);
  d->DrawIndexed(Shared->VertexBuffer.data(), Stride, Shared->IndexBuffer.data(), IndexCount);
}

// Maps target pixels to -1..1: with a width of 200, X = 50 gives 50 / 200 * 2 - 1 = -0.5. The size
// is the helper's full target, whatever viewport is set.
TIKPoint TDXRenderHelper::Transform(const TIKPoint& P) const {
  return {P.X / float(FWidth) * 2.f - 1.f, P.Y / float(FHeight) * 2.f - 1.f};
}

void TDXRenderHelper::TexRect(const TIKRect& R, const TIKRect& T) {
  const TIKVertex v[4] = {{Transform(R.X, R.Y), {T.X, T.Y}},
                          {Transform(R.X + R.Width, R.Y), {T.X + T.Width, T.Y}},
                          {Transform(R.X + R.Width, R.Y + R.Height), {T.X + T.Width, T.Y + T.Height}},
                          {Transform(R.X, R.Y + R.Height), {T.X, T.Y + T.Height}}};
  // The corners run clockwise from the top left, and the triangles share the diagonal from 0 to 2.
  // The top-left rule gives a pixel centre on that diagonal to one triangle only, so it is not
  // blended twice.
  static constexpr uint16_t indices[6] = {0, 2, 3, 0, 1, 2};
  FillTriangles(v, indices, 4, 6, sizeof(TIKVertex));
}

void TDXRenderHelper::ComposeRect(const TIKRect& R, TIKTexture* Texture) {
  TIKProgram* compose = ComposeShader();
  if (!compose || !Texture) return;
  compose->Activate();
  // This write also binds the program's constant buffer, so it is needed on each call even though
  // the value does not change.
  compose->SetValue(QStringLiteral("Opacity"), 1.0f, 0);
  Texture->Activate(0);
  try {
    TexRect(R, {0, 0, 1, 1});
  } catch (...) {
    // The bindings are undone on failure too, so the device does not keep pointing at a texture
    // its owner may free next.
    Texture->Deactivate(0);
    compose->Deactivate();
    throw;
  }
  Texture->Deactivate(0);
  compose->Deactivate();
}

TIKProgram* TDXRenderHelper::ComposeShader() { return Shared ? Shared->Compose.get() : nullptr; }

// ---- textures ----------------------------------------------------------------------------------------

namespace {

// Also rejects a missing pixel format, which the TDXSurface constructor is not told about.
void CheckFormatAndSize(TIKPixelFormat AFormat, int AWidth, int AHeight) {
  if (AFormat == TIKPixelFormat::pfNone || AWidth < 1 || AHeight < 1 || AWidth > TDXRenderContext::TextureSize() ||
      AHeight > TDXRenderContext::TextureSize())
    throw EDXContextException("Can't create texture");
}

void Bind(int AChannel, const TDXSurface* ASurface, TIKTextureAttrs AAttrs) {
  TDXRenderContext::SharedDevice()->SetTexture(AChannel, ASurface, AAttrs);
}

void Unbind(int AChannel) { TDXRenderContext::SharedDevice()->SetTexture(AChannel, nullptr, {}); }

}  // namespace

// Every texture holds 4-byte BGRA pixels, the one layout the device samples.
void TDXMapTexture::CreateResources() {
  CheckFormatAndSize(FPixelFormat, FWidth, FHeight);
  // rows a cache line apart and never packed, as a mapped device texture's rows may be
  const int pitch = (FWidth * 4 + 64) / 64 * 64;
  // A width of 15 gives (60 + 64) / 64 * 64 = 64, and 16 gives 128: a full row of 64 bytes still
  // gets padding, so the pitch is always larger than the row.
  FTexture = std::make_unique<TDXSurface>(FWidth, FHeight, pitch);
}

void TDXMapTexture::ReleaseResources() {
  // Has to come before the reset, while the pointer still identifies the surface to unbind.
  TDXRenderContext::SharedDevice()->Forget(FTexture.get());
  FTexture.reset();
}

void TDXMapTexture::Map(void*& Bits, int& Pitch) {
  if (!FTexture) throw EDXContextException("Can't map texture");
  Bits = FTexture->Bits();
  Pitch = FTexture->Pitch();
  // The caller can write through Bits from now on, so the surface no longer counts as transparent.
  // Unmap does nothing, and the pointer stays usable until ReleaseResources.
  FTexture->Cleared = false;
}

void TDXMapTexture::Unmap() {}

void TDXMapTexture::Activate(int Channel) { Bind(Channel, FTexture.get(), FAttrs); }

void TDXMapTexture::Deactivate(int Channel) { Unbind(Channel); }

void TDXMapTexture::AssignTo(QImage& Dest) {
  auto t = TIKTexture::Make<TDXRenderTexture>(TIKTextureAttrs{TIKTextureAttr::taAntialias, TIKTextureAttr::taClampBorder},
                                             FWidth, FHeight, TIKPixelFormat::pfBGRA);
  TDXRenderHelper* r = t->Render();
  // The temporary texture's helper saves the targets and viewport bound before, so this can run
  // inside another helper's bracket. EndRender is called on both paths to put them back before the
  // temporary texture goes.
  r->BeginRender();
  try {
    r->Clear();
    r->ComposeRect({0, 0, float(FWidth), float(FHeight)}, this);
  } catch (...) {
    r->EndRender();
    throw;
  }
  r->EndRender();
  t->AssignTo(Dest);
}

void TDXRenderTexture::CreateResources() {
  CheckFormatAndSize(FPixelFormat, FWidth, FHeight);
  FTexture = std::make_unique<TDXSurface>(FWidth, FHeight, FWidth * 4);
  if (FAttrs.Contains(TIKTextureAttr::taDepthStencil))
    FDepthStencil = std::make_unique<TDXDepthSurface>(FWidth, FHeight);
  // Made last, as the helper keeps bare pointers to both surfaces; ReleaseResources frees it
  // before them for the same reason.
  FRender = std::make_unique<TDXRenderHelper>(FTexture.get(), FDepthStencil.get(), FWidth, FHeight);
}

void TDXRenderTexture::ReleaseResources() {
  TDXRenderContext::SharedDevice()->Forget(FTexture.get());
  FRender.reset();
  FDepthStencil.reset();
  FTexture.reset();
}

void TDXRenderTexture::ReadPixels(void* Bits, const TRect& Rect, bool Flip) {
  if (!FTexture || !Bits) return;
  // A deferred clear has left old bytes in the rows, which would otherwise be copied out.
  FTexture->Materialise();
  const int left = std::max(Rect.Left, 0), top = std::max(Rect.Top, 0);
  const int right = std::min(Rect.Right, FWidth), bottom = std::min(Rect.Bottom, FHeight);
  if (left >= right || top >= bottom) return;
  const int bpp = std::max(FBytesPerPixel, 1);
  auto* dst = static_cast<uint8_t*>(Bits);
  for (int y = top; y < bottom; ++y) {
    const uint32_t* src = FTexture->Row(Flip ? FHeight - 1 - y : y) + left;
    // Output is placed as in a full image, even for a small rectangle. With a width of 10 and 4
    // bytes a pixel, left 2 and top 1 start at (1 * 10 + 2) * 4 = 48. Flip changes only the source
    // row: at height 4, output row 0 reads row 3.
    uint8_t* out = dst + (ptrdiff_t(y) * FWidth + left) * bpp;
    // The surface holds BGRA whatever FPixelFormat says, so that format is a plain copy and the
    // others are converted on the way out.
    if (FPixelFormat == TIKPixelFormat::pfBGRA)
      std::memcpy(out, src, size_t(right - left) * 4);
    else
      IKConvertPixels(reinterpret_cast<const uint8_t*>(src), out, right - left, TIKPixelFormat::pfBGRA, FPixelFormat);
  }
}

void TDXRenderTexture::Activate(int Channel) {
  // Differs from TDXMapTexture::Activate, which without resources binds a null surface and so
  // leaves the slot empty.
  if (!FTexture) throw EDXContextException("Can't activate texture");
  Bind(Channel, FTexture.get(), FAttrs);
}

void TDXRenderTexture::Deactivate(int Channel) { Unbind(Channel); }

void TDXRenderTexture::AssignTo(QImage& Dest) {
  if (!FTexture) {
    Dest = QImage();
    return;
  }
  Dest = QImage(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
  if (Dest.isNull()) throw EDXContextException("Can't create texture");
  FTexture->Materialise();
  // Copied row by row, because the image chooses its own line length and need not match the
  // surface's pitch.
  for (int y = 0; y < FHeight; ++y) std::memcpy(Dest.scanLine(y), FTexture->Row(y), size_t(FWidth) * 4);
}

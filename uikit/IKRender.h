#pragma once
// The image kit's graphics device, on the processor: one device for the process
// (TDXRenderContext), render helpers that draw into render textures, the map and render textures,
// and shader programs made of C++ kernels that read their constant buffers as bytes.
//
// What the device does: textures are premultiplied BGRA rows with a pitch (map textures get a
// padded one); FillTriangles rasterises indexed triangles at pixel centres with the top-left
// rule (vertices snapped to 1/256 pixel) into single-sample targets; the sampler is bilinear at
// texel centres with a transparent border (point without taAntialias, wrap with taTileRepeat,
// clamp to the edge without taClampBorder); a pixel stage's output is stored in 8 bits (clamped
// to 0..1, rounded to nearest) and blended premultiplied source-over onto the target. A draw
// hands its pixel kernel whole spans of a row, split over threads; every split gives the same
// bytes.
//
// There is no driver to probe and no floating-point guard: floating-point traps are off on Linux,
// so no device call can raise one.

#include <QImage>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "uikit/IKKernels.h"
#include "uikit/IKTypes.h"

class EDXContextException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ---- surfaces ------------------------------------------------------------------------------------

// A texture's pixels: Height rows of Width premultiplied BGRA pixels, Pitch bytes apart.
class TDXSurface {
public:
  TDXSurface(int AWidth, int AHeight, int APitch);  // zeroed; raises "Can't create texture"
  ~TDXSurface();
  TDXSurface(const TDXSurface&) = delete;
  TDXSurface& operator=(const TDXSurface&) = delete;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Pitch() const { return FPitch; }
  uint8_t* Bits() const { return FBits; }
  uint32_t* Row(int Y) const { return reinterpret_cast<uint32_t*>(FBits + ptrdiff_t(Y) * FPitch); }
  // Known to hold only transparent pixels (cleared to (0, 0, 0, 0) and not drawn into since).
  bool Cleared = true;
  // Cleared to transparent without writing yet: a draw that covers the target writes each pixel once
  // instead. Whoever reads the pixels calls Materialise first.
  bool PendingClear = false;
  void Materialise();

private:
  int FWidth, FHeight, FPitch;
  uint8_t* FBits;
};

// Depth and stencil of a render texture made with taDepthStencil.
struct TDXDepthSurface {
  TDXDepthSurface(int AWidth, int AHeight);
  int Width, Height;
  std::vector<float> Depth;
  std::vector<uint8_t> Stencil;
};

// The render states; one of each kind exists, as the kit needs no other.
struct TDXViewport {
  int TopLeftX = 0, TopLeftY = 0, Width = 0, Height = 0;
  float MinDepth = 0, MaxDepth = 1;
};

// ---- programs --------------------------------------------------------------------------------------

// What a vertex stage makes of one vertex: a clip position and a texture coordinate.
struct TDXVertexOut {
  float X = 0, Y = 0, Z = 0, W = 1;
  float U = 0, V = 0;
};

class TDXVertexKernel {
public:
  virtual ~TDXVertexKernel() = default;
  // The semantics it reads, two floats each.
  virtual QStringList Inputs() const { return {QStringLiteral("POSITION"), QStringLiteral("TEXCOORD")}; }
  // AConstants: the stage's constant buffer (null when none is bound).
  virtual void Run(const float* APosition, const float* ATexCoord, const uint8_t* AConstants, int AConstantBytes,
                   TDXVertexOut& AOut) const = 0;
};

constexpr int kDXTextureSlots = 8;

// What a pixel stage sees during one draw.
struct TDXDrawInputs {
  const uint8_t* Constants = nullptr;  // the pixel stage's buffer in slot 0
  int ConstantBytes = 0;
  TIKTexelView Textures[kDXTextureSlots];  // unbound slots have no bits and read as transparent
  const TIKTexelView& Texture(int ASlot) const { return Textures[ASlot]; }
};

// Pixels [X0, X1) of row Y; (U, V) is the texture coordinate at the centre of pixel X0, (DU, DV) its
// step from one pixel to the next.
struct TDXSpan {
  int Y = 0, X0 = 0, X1 = 0;
  double U = 0, V = 0, DU = 0, DV = 0;
  int Count() const { return X1 - X0; }
};

// Where a span reads a texture: texel position of its first pixel (texel centres at whole
// numbers) and the step to the next pixel.
struct TDXTexelLine {
  double X = 0, Y = 0, DX = 0, DY = 0;
};
TDXTexelLine DXTexelLine(const TDXSpan& ASpan, const TIKTexelView& AView);
// Whether the span reads one texel row at whole texel centres, one texel a pixel: then (AX, AY) is
// the texel of its first pixel and every sample is that texel exactly.
bool DXSpanIsAligned(const TDXSpan& ASpan, const TIKTexelView& AView, int& AX, int& AY);

// A draw whose spans make one rectangle of the target, [X0, X1) × [Y0, Y1), each pixel written
// once and unblended (the target was cleared): Rows[y − Y0] is row y's span. Pixel (x, y) lies at
// Bits + y · Stride + x.
struct TDXRectDraw {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::vector<TDXSpan> Rows;
  uint32_t* Bits = nullptr;
  ptrdiff_t Stride = 0;
};

// One draw's pixel work: shades spans, from several threads at once.
class TDXPixelJob {
public:
  virtual ~TDXPixelJob() = default;
  // Called once before any span, with the rectangle when the draw is one (else null). True when the
  // job has written every pixel of the rectangle itself: its spans are not shaded then. For a job
  // whose whole output is cheaper made at once than span by span.
  virtual bool Begin(const TDXRectDraw* ARect) {
    (void)ARect;
    return false;
  }
  // AOut receives Count() pixels, stored as the target stores them.
  virtual void Shade(const TDXSpan& ASpan, uint32_t* AOut) const = 0;
  // Asked after Begin: true when each pixel reads only the texels at or next to its own place. Its spans then
  // run the whole width, which streams memory better than the strips that keep a tall kernel's
  // rows in cache. The bytes are the same either way.
  virtual bool ReadsInPlace() const { return false; }
};

class TDXPixelKernel {
public:
  virtual ~TDXPixelKernel() = default;
  // Reads the constants and textures once before the spans.
  virtual std::unique_ptr<TDXPixelJob> Prepare(const TDXDrawInputs& AInputs) const = 0;
};

// The standard vertex stage: clip position (x, −y, 0, 1), the texture coordinate passed through.
class TDXStandardVertexKernel final : public TDXVertexKernel {
public:
  void Run(const float* APosition, const float* ATexCoord, const uint8_t*, int, TDXVertexOut& AOut) const override;
};

// One element of an input layout: a semantic of two 32-bit floats at a byte offset of slot 0.
struct TDXInputElement {
  QString Semantic;
  int SemanticIndex = 0;
  int Offset = 0;
  int Slot = 0;
};
using TDXInputLayout = std::vector<TDXInputElement>;
// POSITION at byte 0 and TEXCOORD at byte 8, the layout of TIKVertex.
const TDXInputLayout& DXVertexLayout();

class TDXShaderVariable {
public:
  TDXShaderVariable(int AOffset, int ALength) : Offset(AOffset), Length(ALength), Data(size_t(ALength), 0) {}
  int Offset;
  int Length;
  std::vector<uint8_t> Data;  // starts as zeros
};

// The variables of one buffer by name, sorted, names compared without regard to case; owning.
class TDXShaderVariables : public TIKSortedDictionary<TDXShaderVariable*> {
public:
  TDXShaderVariables() = default;
  ~TDXShaderVariables();
  TDXShaderVariables(const TDXShaderVariables&) = delete;
  TDXShaderVariables& operator=(const TDXShaderVariables&) = delete;
  // False (and the variable freed) when the name exists.
  bool Add(const QString& AName, TDXShaderVariable* AVariable);
};

class TDXConstantBuffer {
public:
  // The size is rounded up to a multiple of 16 bytes.
  TDXConstantBuffer(TIKProgramType AType, int ASize);
  int Size() const { return FSize; }
  TIKProgramType Type() const { return FType; }
  // The device buffer's bytes as last uploaded (zeros where no variable lies).
  const uint8_t* Bytes() const { return FBuffer.data(); }
  const TDXShaderVariables& Variables() const { return FVariables; }
  // The first definition of a name stays. A variable must lie inside the buffer.
  void DefineVariable(const QString& AName, int AOffset, int ALength);
  // Copies ALength bytes to byte AOffset of the variable and uploads the buffer; an unknown name or a
  // range outside the variable changes nothing.
  void SetVariable(const QString& AName, const void* AData, int AOffset, int ALength);
  bool VariableExists(const QString& AName) const { return FVariables.ContainsKey(AName); }
  // Copies every variable into the buffer and binds it to slot 0 of its stage.
  void UploadBuffer();

private:
  int FSize;
  TIKProgramType FType;
  std::vector<uint8_t> FBuffer;
  TDXShaderVariables FVariables;
};

class TDXShader final : public TIKProgram {
public:
  // Raises "Can't create vertex shader", "Can't create input layout" (a semantic the vertex stage
  // reads is missing) or "Can't create pixel shader".
  TDXShader(std::unique_ptr<TDXVertexKernel> AVertex, std::unique_ptr<TDXPixelKernel> APixel,
            const TDXInputLayout& ALayout);
  ~TDXShader() override;
  void DefineBuffer(TIKProgramType AType, int ASize);  // once per stage
  void DefineVariable(TIKProgramType AType, const QString& AName, int AOffset, int ALength);
  TDXConstantBuffer* Buffer(TIKProgramType AType) const { return FBuffers[int(AType)].get(); }
  const TDXVertexKernel& VertexKernel() const { return *FVertexShader; }
  const TDXPixelKernel& PixelKernel() const { return *FPixelShader; }
  const TDXInputLayout& InputLayout() const { return FInputLayout; }

  void Activate() override;
  void Deactivate() override;
  void SetInt(const QString& Name, uint32_t Value, int Index) override;
  void SetValue(const QString& Name, float Value, int Index) override;
  void SetValue(const QString& Name, const TIKVector3D& Value, int Index) override;
  void SetValue(const QString& Name, const TIKColorF& Value, int Index) override;
  void SetValue(const QString& Name, const TIKMatrix& Value) override;
  // Not provided: nothing in the kit uploads a 4 × 4 matrix.
  void SetValue(const QString& Name, const TIKMatrix3D& Value) override;

private:
  void Write(const QString& AName, const void* AData, int AOffset, int ALength);
  std::unique_ptr<TDXVertexKernel> FVertexShader;
  std::unique_ptr<TDXPixelKernel> FPixelShader;
  TDXInputLayout FInputLayout;
  std::unique_ptr<TDXConstantBuffer> FBuffers[2];
};

// ---- the device --------------------------------------------------------------------------------------

// What is bound, and the draw itself. One for the process; used from one thread at a time.
class TDXDevice {
public:
  void SetRenderTargets(TDXSurface* ARender, TDXDepthSurface* ADepth) {
    FRenderTarget = ARender;
    FDepthStencil = ADepth;
  }
  TDXSurface* RenderTarget() const { return FRenderTarget; }
  TDXDepthSurface* DepthStencil() const { return FDepthStencil; }
  void SetViewport(const TDXViewport& AViewport) { FViewport = AViewport; }
  const TDXViewport& Viewport() const { return FViewport; }
  void SetDepthTest(bool AEnabled) { FDepthTest = AEnabled; }
  bool DepthTest() const { return FDepthTest; }
  void SetShader(const TDXShader* AShader) { FShader = AShader; }
  const TDXShader* Shader() const { return FShader; }
  void SetConstantBuffer(TIKProgramType AStage, const TDXConstantBuffer* ABuffer) { FConstants[int(AStage)] = ABuffer; }
  const TDXConstantBuffer* ConstantBuffer(TIKProgramType AStage) const { return FConstants[int(AStage)]; }
  // A null surface unbinds the slot.
  void SetTexture(int ASlot, const TDXSurface* ASurface, TIKTextureAttrs AAttrs);
  // Unbinds a surface that is about to go, wherever it is bound.
  void Forget(const TDXSurface* ASurface);

  void ClearRenderTarget(TDXSurface* ATarget, const TIKColorF& AColor);
  void ClearDepthStencil(TDXDepthSurface* ATarget, float ADepth, uint8_t AStencil);
  // Triangles of AIndexCount / 3 indices into AVertices (AStride bytes apart) with the bound
  // program, textures and target. The caller has checked the indices.
  void DrawIndexed(const uint8_t* AVertices, int AStride, const uint16_t* AIndices, int AIndexCount);

private:
  TDXSurface* FRenderTarget = nullptr;
  TDXDepthSurface* FDepthStencil = nullptr;
  TDXViewport FViewport;
  bool FDepthTest = false;
  const TDXShader* FShader = nullptr;
  const TDXConstantBuffer* FConstants[2] = {nullptr, nullptr};
  struct TBinding {
    const TDXSurface* Surface = nullptr;
    TIKTextureAttrs Attrs;
  } FTextures[kDXTextureSlots];
};

class TDXRenderContext {
public:
  // The process's device; always there.
  static TDXDevice* SharedDevice();
  // The largest texture side the kit works with.
  static constexpr int TextureSize() { return 8192; }
  // Whether the shared render resources exist (while at least one render helper lives).
  static bool HasRenderResources();
};

// Draws into one render target.
class TDXRenderHelper {
public:
  // The first live helper creates the shared render resources; the last one releases them.
  TDXRenderHelper(TDXSurface* ARenderView, TDXDepthSurface* ADepthStencilView, int AWidth, int AHeight);
  ~TDXRenderHelper();
  TDXRenderHelper(const TDXRenderHelper&) = delete;
  TDXRenderHelper& operator=(const TDXRenderHelper&) = delete;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int RenderCount() const { return FRenderCount; }

  // A counted bracket: the outermost pair binds this target and restores what was bound.
  void BeginRender();
  void EndRender();
  void Clear() { Clear(ColorFTransparent); }
  void Clear(const TIKColorF& Color) { Clear(Color, 1.0f, 0); }
  void Clear(const TIKColorF& Color, float Depth, int Stencil);
  void SetBlendMode(TIKBlendMode BlendMode);
  void SetCullMode(TIKCullMode Mode);
  void SetDepthTest(TIKDepthTest DepthTest);
  void SetViewport(const TIKRect& Viewport);
  void SetWritesToDepth(bool WritesToDepth);
  // Raises "Can't upload device buffers" and draws nothing beyond 128,000 bytes of vertices,
  // 6,000 indices, or with an index past the vertex count.
  void FillTriangles(const void* Vertices, const void* Indices, int VertexCount, int IndexCount, int Stride);
  void TexRect(const TIKRect& R, const TIKRect& TexCoord);
  void ComposeRect(const TIKRect& R, TIKTexture* Texture);
  TIKPoint Transform(const TIKPoint& P) const;
  TIKPoint Transform(float X, float Y) const { return Transform(IKPoint(X, Y)); }
  static TIKProgram* ComposeShader();

  static constexpr int kVertexBufferBytes = 128000;
  static constexpr int kIndexBufferBytes = 12000;

private:
  TDXSurface* FRenderView;
  TDXDepthSurface* FDepthStencilView;
  TDXSurface* FSavedRenderTargetView = nullptr;
  TDXDepthSurface* FSavedDepthStencilView = nullptr;
  TDXViewport FSavedViewport;
  int FWidth, FHeight;
  int FRenderCount = 0;
};

// ---- textures ----------------------------------------------------------------------------------------

// A texture the processor fills.
class TDXMapTexture final : public TIKMapTexture {
public:
  TDXMapTexture(TIKTextureAttrs AAttrs, int AWidth, int AHeight, TIKPixelFormat APixelFormat)
      : TIKMapTexture(AAttrs, AWidth, AHeight, APixelFormat) {}
  ~TDXMapTexture() override { ReleaseResources(); }
  // Raises "Can't create texture" (no format, a side below 1 or above TextureSize).
  void CreateResources() override;
  void ReleaseResources() override;
  // The rows for writing; Pitch exceeds Width × 4, so no caller may assume packed rows.
  void Map(void*& Bits, int& Pitch) override;
  void Unmap() override;
  void Activate(int Channel) override;
  void Deactivate(int Channel) override;
  const TDXSurface* Surface() const { return FTexture.get(); }
  // The pixels upright in a premultiplied image, drawn through a render texture.
  void AssignTo(QImage& Dest);

private:
  std::unique_ptr<TDXSurface> FTexture;
};

// A texture the device renders into.
class TDXRenderTexture final : public TIKRenderTexture {
public:
  TDXRenderTexture(TIKTextureAttrs AAttrs, int AWidth, int AHeight, TIKPixelFormat APixelFormat)
      : TIKRenderTexture(AAttrs, AWidth, AHeight, APixelFormat) {}
  ~TDXRenderTexture() override { ReleaseResources(); }
  void CreateResources() override;
  void ReleaseResources() override;
  // Copies the rectangle (clipped to the texture) into Bits, laid out as a whole image of
  // Width × Height packed pixels; with Flip, row y reads the texture's row Height − 1 − y.
  void ReadPixels(void* Bits, const TRect& Rect, bool Flip) override;
  // Raises "Can't activate texture" without resources.
  void Activate(int Channel) override;
  void Deactivate(int Channel) override;
  TDXRenderHelper* Render() const { return FRender.get(); }
  TDXSurface* RenderView() const { return FTexture.get(); }
  TDXDepthSurface* DepthStencilView() const { return FDepthStencil.get(); }
  void AssignTo(QImage& Dest);

private:
  std::unique_ptr<TDXSurface> FTexture;
  std::unique_ptr<TDXDepthSurface> FDepthStencil;
  std::unique_ptr<TDXRenderHelper> FRender;
};

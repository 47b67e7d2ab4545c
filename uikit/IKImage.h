#pragma once
// The image kit's images, drawing contexts and filter base. A TIKImage is a rectangle of
// premultiplied BGRA pixels in a texture of the kit's device, placed in a shared pixel space by its
// Extent: a source image (bits, a picture, a file, a texture) or a filter's output, whose pixels
// are rendered on demand. A TIKContext is where drawing goes; while one is current, asking a
// filter for its output renders the chain. Filters are registered by name, made by name, and share
// one kernel per class.

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "uikit/IKRender.h"
#include "uikit/IKTypes.h"

class QPainter;
class TIKFilter;

class EIKImageException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The attributes of every texture the kit makes.
TIKTextureAttrs IKImageTextureAttrs();

class TIKImage : public QObject {
  Q_OBJECT
public:
  explicit TIKImage(QObject* AParent = nullptr);
  ~TIKImage() override;

  static std::unique_ptr<TIKImage> CreateEmpty();
  static std::unique_ptr<TIKImage> CreateWithTexture(std::unique_ptr<TIKTexture> Texture);
  static std::unique_ptr<TIKImage> CreateWithBits(const void* Bits, TIKPixelFormat PixelFormat, int Width, int Height);
  static std::unique_ptr<TIKImage> CreateWithBitmap(const QImage& Bitmap);
  static std::unique_ptr<TIKImage> CreateWithFile(const QString& AFileName);

  // Each replaces the image's content.
  void InitWithTexture(std::unique_ptr<TIKTexture> Texture);
  // Rows packed without padding; stored as they come, converted only in channel order.
  void InitWithBits(const void* Bits, TIKPixelFormat PixelFormat, int Width, int Height);
  // A picture: premultiplied (straight alpha by MulDiv per channel); one wider or higher than
  // the texture size is first reduced to 0.9 of the largest size that fits.
  void InitWithBitmap(const QImage& Bitmap);
  // A picture file, not reduced; one beyond the texture size raises "Can't create texture", one that
  // cannot be read leaves the image as it was.
  void InitWithFile(const QString& AFileName);

  const TIKRect& Extent() const { return FExtent; }
  void SetExtent(const TIKRect& AExtent) { FExtent = AExtent; }
  virtual TIKPixelFormat PixelFormat() const { return TIKPixelFormat::pfBGRA; }
  TIKFilter* Filter() const { return FFilter; }
  void SetFilter(TIKFilter* AFilter) { FFilter = AFilter; }
  TIKTexture* Texture() const { return FTexture.get(); }

  // The pixels as a premultiplied picture, made on demand (a filter's output is rendered first).
  const QImage& Bitmap();
  // The bitmap's rows packed into Bits in PixelFormat; raises "Nothing to read" when it is empty.
  void ReadBits(void* Bits, TIKPixelFormat PixelFormat);
  void AssignTo(QImage& Dest) { Dest = Bitmap(); }

private:
  friend class TIKFilter;
  void SetTexture(std::unique_ptr<TIKTexture> ATexture);
  void ReleaseTexture() { FTexture.reset(); }

  TIKFilter* FFilter = nullptr;
  TIKRect FExtent;
  std::unique_ptr<TIKTexture> FTexture;
  QImage FBitmap;
};

// ---- contexts ------------------------------------------------------------------------------------------

class TIKContext {
public:
  virtual ~TIKContext();
  TIKContext(const TIKContext&) = delete;
  TIKContext& operator=(const TIKContext&) = delete;

  static std::unique_ptr<TIKContext> CreateWithRender(TDXRenderHelper* Render);
  static std::unique_ptr<TIKContext> CreateWithTexture(TDXRenderTexture* Texture);
  // Draws onto a painter (the device-context drawing of the kit).
  static std::unique_ptr<TIKContext> CreateWithPainter(QPainter* Painter);
  static TIKContext* CurrentContext();

  // A counted bracket: the outermost pair activates and deactivates.
  void BeginDraw();
  void EndDraw();
  virtual void Activate();
  virtual void Deactivate();
  // A filter's output is rendered first; nothing is drawn without a render helper or pixels.
  virtual void DrawImage(TIKImage* Img, const TIKRect& Dest);
  int RenderCount() const { return FRenderCount; }

protected:
  explicit TIKContext(TDXRenderHelper* ARender) : FRender(ARender) {}
  // The pixels to draw for Img: its filter's output or itself.
  static TIKImage* SourceOf(TIKImage* Img);
  TDXRenderHelper* FRender;
  TIKContext* FSavedContext = nullptr;
  int FRenderCount = 0;
};

// No target: it only lets filters render.
class TIKNullContext : public TIKContext {
public:
  TIKNullContext() : TIKContext(nullptr) {}
};

class TIKRenderContext final : public TIKContext {
public:
  explicit TIKRenderContext(TDXRenderHelper* ARender) : TIKContext(ARender) {}
};

class TIKTextureContext final : public TIKContext {
public:
  explicit TIKTextureContext(TDXRenderTexture* ATexture)
      : TIKContext(ATexture ? ATexture->Render() : nullptr), FTexture(ATexture) {}
  TDXRenderTexture* Texture() const { return FTexture; }

private:
  TDXRenderTexture* FTexture;
};

// Reads the rendered pixels back and draws them with a painter into Dest (scaled by it).
class TIKDCContext final : public TIKNullContext {
public:
  explicit TIKDCContext(QPainter* APainter) : FPainter(APainter) {}
  void DrawImage(TIKImage* Img, const TIKRect& Dest) override;

private:
  QPainter* FPainter;
};

// ---- filters ----------------------------------------------------------------------------------------------

using TIKPassParamsEvent = std::function<void(TIKProgram* Program, int Stage)>;

// One render pass.
struct TIKFilterPass {
  TIKRect Extent;  // output extent; its rounded size is the output texture's
  TIKRect Source;
  TIKPassParamsEvent OnParams;
  // True: the pass covers the output texture and Source maps texture coordinates; false: the quad
  // is drawn at Source with the whole texture.
  bool MapSource = true;
  static TIKFilterPass Mapped(const TIKRect& AExtent, const TIKRect& ASource, TIKPassParamsEvent AOnParams = {}) {
    return {AExtent, ASource, std::move(AOnParams), true};
  }
  static TIKFilterPass Placed(const TIKRect& AExtent, const TIKRect& ASource, TIKPassParamsEvent AOnParams = {}) {
    return {AExtent, ASource, std::move(AOnParams), false};
  }
};

// A filter class: its meta-object (name, category, constructor).
using TIKFilterClass = const QMetaObject*;

// Name to filter class; sorted, names compared without regard to case.
class TIKFilters : public TIKSortedDictionary<TIKFilterClass> {
public:
  bool Add(const QString& AName, TIKFilterClass AClass) { return Insert(AName, AClass); }
};

// Class name to kernel; owning.
class TIKKernels : public TIKSortedDictionary<TIKProgram*> {
public:
  TIKKernels() = default;
  ~TIKKernels();
  TIKKernels(const TIKKernels&) = delete;
  TIKKernels& operator=(const TIKKernels&) = delete;
  // Takes the kernel; when the name exists the first stays and the new one is freed.
  TIKProgram* Add(const QString& AName, std::unique_ptr<TIKProgram> AKernel);
};

TIKKernels& KernelCache();
TIKFilters& FilterRegistry();

// The base of the kit's filters: inputs are properties, set by name; the output renders on demand
// and once until a value changes.
class TIKFilter : public TIKPersistent {
  Q_OBJECT
public:
  explicit TIKFilter(QObject* AParent = nullptr);
  ~TIKFilter() override;

  static void RegisterFilter(const QString& AName, TIKFilterClass AClass);
  // Raises "Filter <name> not found".
  static std::unique_ptr<TIKFilter> CreateWithName(const QString& AName);
  // The registered names, sorted without regard to case.
  static QStringList FilterNames();
  // Both fill one shared list, valid until the next call of either; callers copy it.
  static const QStringList& FilterCategories();
  static const QStringList& FilterNamesInCategory(const QString& Category);
  static QString CategoryOf(TIKFilterClass AClass);
  // The image every image input starts with.
  static TIKImage* EmptyImage();

  TIKImage* OutputImage() { return GetOutputImage(); }
  void SetInt(const QString& Name, int Value) { SetValue(Name, TIKValue(int32_t(Value))); }
  void ValueChanged() override;
  virtual void Defaults() {}
  bool Rendered() const { return FRendered; }

protected:
  // The output image without rendering; filters override it with their passes.
  virtual TIKImage* GetOutputImage();
  virtual void DrawPass(TIKProgram* Program, const TIKFilterPass& Pass);
  // Renders one pass (when a context is current and nothing is cached) and gives the output
  // image the pass extent. Inputs names the properties to bind and upload, images first in
  // channel order.
  TIKImage* RenderPass(TIKProgram* Program, const TIKFilterPass& Pass, const QStringList& Inputs);
  // An input of zero width or height: the output becomes empty and nothing renders.
  bool EmptyInput(const TIKImage* AInput);

  // The kernel of the object's run-time class, made by MakeKernel on first use of that class name.
  // Called by the constructor of every class that owns a kernel.
  void AcquireKernel();
  virtual std::unique_ptr<TDXShader> MakeKernel() const { return nullptr; }
  TIKProgram* FKernel = nullptr;

  // A ranged input's setter: raised to the minimum, then lowered to the maximum; no number stores
  // the minimum.
  static float ClampInput(float AValue, float AMin, float AMax) {
    if (!(AValue >= AMin)) AValue = AMin;
    return AValue > AMax ? AMax : AValue;
  }
  // Rectangles and numbers compared within the kit's tolerance.
  static bool SameValue(float A, float B) { return IKPointsEqual({A, 0}, {B, 0}); }

  // An image input's value: the empty image when none is set or it has gone.
  static TIKImage* Input(const QPointer<TIKImage>& AImage) { return AImage ? AImage.data() : EmptyImage(); }

  std::unique_ptr<TIKImage> FOutputImage;
  TDXRenderTexture* FOutputTarget = nullptr;  // the output image's texture, once handed over
  bool FRendered = false;

private:
  bool FRendering = false;
};

// A kernel of the standard vertex stage and the given pixel stage, with its pixel-stage buffer.
std::unique_ptr<TDXShader> IKMakeKernel(std::unique_ptr<TDXPixelKernel> APixel, int ABufferBytes = 0,
                                        std::initializer_list<std::tuple<const char*, int, int>> AVariables = {});

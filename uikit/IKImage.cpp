/*
 * Images keep their pixels in a texture with an extent, or get them from a filter whose output is
 * rendered on demand. Contexts form a chain through one current pointer, and a filter's pass draws
 * only while some context is current, so the code that wants pixels begins a context before it
 * asks for a filter's output. Filters are created by name from a registry, and filters of one
 * class share a program from a cache. A pass lets its input filters render first, draws into a
 * texture owned by the output image, and is not drawn again until a value changes.
 */
#include "uikit/IKImage.h"

#include <QImageReader>
#include <QMetaProperty>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/UKMath.h"
#include "uikit/IKFilters.h"

TIKTextureAttrs IKImageTextureAttrs() { return {TIKTextureAttr::taAntialias, TIKTextureAttr::taClampBorder}; }

// ---- images --------------------------------------------------------------------------------------------

TIKImage::TIKImage(QObject* AParent) : QObject(AParent) {}

TIKImage::~TIKImage() = default;

std::unique_ptr<TIKImage> TIKImage::CreateEmpty() { return std::make_unique<TIKImage>(); }

std::unique_ptr<TIKImage> TIKImage::CreateWithTexture(std::unique_ptr<TIKTexture> Texture) {
  auto img = CreateEmpty();
  img->InitWithTexture(std::move(Texture));
  return img;
}

std::unique_ptr<TIKImage> TIKImage::CreateWithBits(const void* Bits, TIKPixelFormat PixelFormat, int Width,
                                                   int Height) {
  auto img = CreateEmpty();
  img->InitWithBits(Bits, PixelFormat, Width, Height);
  return img;
}

std::unique_ptr<TIKImage> TIKImage::CreateWithBitmap(const QImage& Bitmap) {
  auto img = CreateEmpty();
  img->InitWithBitmap(Bitmap);
  return img;
}

std::unique_ptr<TIKImage> TIKImage::CreateWithFile(const QString& AFileName) {
  auto img = CreateEmpty();
  img->InitWithFile(AFileName);
  return img;
}

// Takes the texture over and sets the extent to its full size; a null texture gives an empty
// extent.
void TIKImage::InitWithTexture(std::unique_ptr<TIKTexture> Texture) {
  FTexture = std::move(Texture);
  FExtent = FTexture ? IKRect(0, 0, float(FTexture->Width()), float(FTexture->Height())) : TIKRect{};
}

// Replaces the texture but leaves the extent as it was; RenderPass relies on this and sets the
// extent itself.
void TIKImage::SetTexture(std::unique_ptr<TIKTexture> ATexture) { FTexture = std::move(ATexture); }

// Bits must hold Height packed rows of PixelFormat, with no padding between them. Whatever the
// format given, the texture is BGRA.
void TIKImage::InitWithBits(const void* Bits, TIKPixelFormat PixelFormat, int Width, int Height) {
  auto t = TIKTexture::Make<TDXMapTexture>(IKImageTextureAttrs(), Width, Height, TIKPixelFormat::pfBGRA);
  // Refused before the texture is mapped, so the throw leaves nothing to unmap.
  if (PixelFormat == TIKPixelFormat::pfNone) throw std::runtime_error("Invalid pixel format");
  void* bits = nullptr;
  int pitch = 0;
  t->Map(bits, pitch);
  const int rowBytes = IKPixelsToBytes(PixelFormat, Width);
  // The source advances by its packed row, the texture by the pitch that Map reports, which may be
  // wider than the pixels.
  for (int y = 0; y < Height; ++y)
    IKConvertPixels(static_cast<const uint8_t*>(Bits) + ptrdiff_t(y) * rowBytes,
                    static_cast<uint8_t*>(bits) + ptrdiff_t(y) * pitch, Width, PixelFormat, TIKPixelFormat::pfBGRA);
  t->Unmap();
  InitWithTexture(std::move(t));
}

namespace {

// Premultiplied 32-bit pixels; straight alpha is premultiplied per channel with MulDiv rounding.
QImage Premultiplied(const QImage& AImage) {
  if (AImage.isNull()) return {};
  if (!AImage.hasAlphaChannel() || AImage.format() == QImage::Format_ARGB32_Premultiplied)
    return AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Straight alpha is worked on in a copy: scanLine detaches the data, so the caller's image keeps
  // its pixels.
  QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
  if (img.isNull()) return {};
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const uint32_t p = row[x], a = p >> 24;
      if (a == 255) continue;
      // For example, red 200 at alpha 128 gives 200 · 128 / 255 = 100.4, stored as 100. Alpha 0
      // clears all three colours.
      const uint32_t r = uint32_t(MulDiv(int32_t((p >> 16) & 0xff), int32_t(a), 255));
      const uint32_t g = uint32_t(MulDiv(int32_t((p >> 8) & 0xff), int32_t(a), 255));
      const uint32_t b = uint32_t(MulDiv(int32_t(p & 0xff), int32_t(a), 255));
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Only the format label changes here; convertToFormat would multiply by alpha a second time.
  img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  return img;
}

void InitWithPremultiplied(TIKImage& AImage, const QImage& APixels) {
  // rows of 32-bit images are packed
  AImage.InitWithBits(APixels.constBits(), TIKPixelFormat::pfBGRA, APixels.width(), APixels.height());
}

}  // namespace

// A bitmap too large for a texture is shrunk rather than refused, unlike a file in InitWithFile.
void TIKImage::InitWithBitmap(const QImage& Bitmap) {
  QImage img = Premultiplied(Bitmap);
  const int limit = TDXRenderContext::TextureSize();
  if (img.width() > limit || img.height() > limit) {
    // One factor for both sides keeps the proportions. With a limit of 16384, 20000 × 10000 gives
    // f = 0.9 · 0.8192 = 0.737 and a picture of 14745 × 7372. The lower bound of 1 keeps a very
    // thin picture from losing a side altogether.
    const double f = 0.9 * std::min(double(limit) / img.width(), double(limit) / img.height());
    const int w = int(std::max<int64_t>(Trunc(img.width() * f), 1));
    const int h = int(std::max<int64_t>(Trunc(img.height() * f), 1));
    // Scaling comes after premultiplying, so the colours of transparent pixels do not bleed into
    // their neighbours.
    img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  InitWithPremultiplied(*this, img);
}

// A file that cannot be decoded leaves the image as it was, without an exception; one larger than
// a texture throws.
void TIKImage::InitWithFile(const QString& AFileName) {
  QImageReader reader(AFileName);
  const QSize size = reader.size();
  const int limit = TDXRenderContext::TextureSize();
  // refused before decoding: a file names its size in a few bytes
  if (size.isValid() && (size.width() > limit || size.height() > limit))
    throw EDXContextException("Can't create texture");
  QImage img = reader.read();
  // Checked again after decoding, since a reader may not know the size beforehand.
  if (img.isNull() || img.width() > limit || img.height() > limit) {
    if (!img.isNull()) throw EDXContextException("Can't create texture");
    return;
  }
  InitWithPremultiplied(*this, Premultiplied(img));
}

// Copies the pixels back from the texture into FBitmap and returns a reference to it, so the next
// call replaces what an earlier caller still refers to.
const QImage& TIKImage::Bitmap() {
  auto copy = [this](TIKTexture* ATexture) {
    FBitmap = QImage();
    if (auto* r = dynamic_cast<TDXRenderTexture*>(ATexture))
      r->AssignTo(FBitmap);
    else if (auto* m = dynamic_cast<TDXMapTexture*>(ATexture))
      m->AssignTo(FBitmap);
  };
  if (FFilter) {
    // RenderPass draws only while a context is current, so one is put in place for the time the
    // filter renders.
    TIKNullContext context;
    context.BeginDraw();
    try {
      TIKImage* out = FFilter->OutputImage();
      copy(out ? out->Texture() : nullptr);
    } catch (...) {
      context.EndDraw();
      throw;
    }
    context.EndDraw();
  } else if (FTexture) {
    copy(FTexture.get());
  }
  return FBitmap;
}

// Writes packed rows, so Bits needs room for the bitmap's height times rowBytes. Each call copies
// the texture back again.
void TIKImage::ReadBits(void* Bits, TIKPixelFormat PixelFormat) {
  const QImage& bmp = Bitmap();
  if (bmp.isNull() || bmp.width() == 0 || bmp.height() == 0) throw EIKImageException("Nothing to read");
  const int rowBytes = IKPixelsToBytes(PixelFormat, bmp.width());
  for (int y = 0; y < bmp.height(); ++y)
    IKConvertPixels(bmp.constScanLine(y), static_cast<uint8_t*>(Bits) + ptrdiff_t(y) * rowBytes, bmp.width(),
                    TIKPixelFormat::pfBGRA, PixelFormat);
}

// ---- contexts ------------------------------------------------------------------------------------------

namespace {
// The innermost active context. Each context remembers the one before it, so they must end in the
// reverse order of their beginning. It is shared by all threads without a lock.
TIKContext* Current = nullptr;
}

TIKContext::~TIKContext() {
  // a context that goes while active gives the previous one back
  if (FRenderCount > 0) {
    // However deep the nesting was, a count of 1 makes the single EndDraw below deactivate. Its
    // exceptions stop here, because one leaving a destructor would end the program.
    FRenderCount = 1;
    try {
      EndDraw();
    } catch (...) {
    }
  }
}

std::unique_ptr<TIKContext> TIKContext::CreateWithRender(TDXRenderHelper* Render) {
  return std::make_unique<TIKRenderContext>(Render);
}

std::unique_ptr<TIKContext> TIKContext::CreateWithTexture(TDXRenderTexture* Texture) {
  return std::make_unique<TIKTextureContext>(Texture);
}

std::unique_ptr<TIKContext> TIKContext::CreateWithPainter(QPainter* Painter) {
  return std::make_unique<TIKDCContext>(Painter);
}

TIKContext* TIKContext::CurrentContext() { return Current; }

// Calls nest: the outermost activates and the others only count. The count rises after Activate,
// so a failed activation leaves it at 0.
void TIKContext::BeginDraw() {
  if (FRenderCount == 0) Activate();
  ++FRenderCount;
}

// Only the call that matches the outermost BeginDraw deactivates; a surplus call at count 0 does
// nothing.
void TIKContext::EndDraw() {
  if (FRenderCount == 1) Deactivate();
  if (FRenderCount > 0) --FRenderCount;
}

void TIKContext::Activate() {
  // Begun before Current changes, so that when it throws the previous context is still the current
  // one.
  if (FRender) FRender->BeginRender();
  FSavedContext = Current;
  Current = this;
}

void TIKContext::Deactivate() {
  // The previous context is back in place before EndRender, so it is restored even if that throws.
  Current = FSavedContext;
  FSavedContext = nullptr;
  if (FRender) FRender->EndRender();
}

// What is to be drawn for an image: the output of its filter, which may be null, or the image
// itself. Call it between BeginDraw and EndDraw, as a filter's pass needs a current context.
TIKImage* TIKContext::SourceOf(TIKImage* Img) {
  if (Img && Img->Filter()) return Img->Filter()->OutputImage();
  return Img;
}

void TIKContext::DrawImage(TIKImage* Img, const TIKRect& Dest) {
  if (!FRender || !Img) return;
  BeginDraw();
  try {
    TIKImage* src = SourceOf(Img);
    if (src && src->Texture()) FRender->ComposeRect(Dest, src->Texture());
  } catch (...) {
    EndDraw();
    throw;
  }
  EndDraw();
}

void TIKDCContext::DrawImage(TIKImage* Img, const TIKRect& Dest) {
  if (!Img) return;
  BeginDraw();
  try {
    TIKImage* src = SourceOf(Img);
    TIKTexture* tex = src ? src->Texture() : nullptr;
    if (tex && FPainter) {
      QImage pixels;
      // A render texture can be read back directly; another kind is first composed into a
      // temporary render texture of the extent's rounded size.
      if (auto* r = dynamic_cast<TDXRenderTexture*>(tex)) {
        r->AssignTo(pixels);
      } else {
        const int w = int(Round(src->Extent().Width)), h = int(Round(src->Extent().Height));
        auto t = TIKTexture::Make<TDXRenderTexture>(IKImageTextureAttrs(), w, h, TIKPixelFormat::pfBGRA);
        TDXRenderHelper* helper = t->Render();
        helper->BeginRender();
        try {
          helper->Clear(ColorFTransparent);
          helper->ComposeRect({0, 0, float(w), float(h)}, tex);
        } catch (...) {
          // Ends the temporary's rendering before the outer handler ends this context, so the two
          // unwind in reverse order.
          helper->EndRender();
          throw;
        }
        helper->EndRender();
        t->AssignTo(pixels);
      }
      FPainter->drawImage(QRectF(Dest.X, Dest.Y, Dest.Width, Dest.Height), pixels);
    }
  } catch (...) {
    EndDraw();
    throw;
  }
  EndDraw();
}

// ---- registry and kernel cache -----------------------------------------------------------------------

TIKKernels::~TIKKernels() {
  // The cache owns its programs through plain pointers; filters only borrow them.
  for (auto& item : FItems) delete item.second;
}

// Returns the program stored under the name. If the name is taken, the new program is freed on
// return and the earlier one is given back, so pointers already handed out stay valid.
TIKProgram* TIKKernels::Add(const QString& AName, std::unique_ptr<TIKProgram> AKernel) {
  TIKProgram* k = AKernel.get();
  if (Insert(AName, k)) {
    AKernel.release();
    return k;
  }
  TryGetValue(AName, k);
  return k;
}

TIKKernels& KernelCache() {
  static TIKKernels cache;
  return cache;
}

TIKFilters& FilterRegistry() {
  static TIKFilters registry;
  // the kit's own filters come first; their registration reaches this function again
  static bool started = false;
  if (!started) {
    // Set before registering: RegisterFilter calls FilterRegistry again, and with the flag still
    // false that would recurse without end.
    started = true;
    IKRegisterFilters();
  }
  return registry;
}

// Each variable is a name, an offset and a length within the pixel buffer. With ABufferBytes at 0
// no buffer is defined and AVariables is ignored.
std::unique_ptr<TDXShader> IKMakeKernel(std::unique_ptr<TDXPixelKernel> APixel, int ABufferBytes,
                                        std::initializer_list<std::tuple<const char*, int, int>> AVariables) {
  auto s = std::make_unique<TDXShader>(std::make_unique<TDXStandardVertexKernel>(), std::move(APixel),
                                       DXVertexLayout());
  if (ABufferBytes > 0) {
    s->DefineBuffer(TIKProgramType::ptPixel, ABufferBytes);
    for (const auto& [name, offset, length] : AVariables)
      s->DefineVariable(TIKProgramType::ptPixel, QLatin1String(name), offset, length);
  }
  return s;
}

// ---- filter base ---------------------------------------------------------------------------------------

TIKFilter::TIKFilter(QObject* AParent) : TIKPersistent(AParent), FOutputImage(TIKImage::CreateEmpty()) {
  // The output image points back to its filter, so drawing it or reading its bitmap asks this
  // filter to render.
  FOutputImage->SetFilter(this);
}

TIKFilter::~TIKFilter() = default;

void TIKFilter::RegisterFilter(const QString& AName, TIKFilterClass AClass) {
  if (AClass) FilterRegistry().Add(AName, AClass);
}

std::unique_ptr<TIKFilter> TIKFilter::CreateWithName(const QString& AName) {
  TIKFilterClass cls = nullptr;
  if (!FilterRegistry().TryGetValue(AName, cls) || !cls)
    throw EIKImageException(QString(QStringLiteral("Filter ") + AName + QStringLiteral(" not found")).toStdString());
  // newInstance needs a constructor marked invokable and returns null without one. That case, and
  // an object that is no filter, end in the same exception as an unknown name.
  QObject* obj = cls->newInstance();
  auto* filter = qobject_cast<TIKFilter*>(obj);
  if (!filter) {
    delete obj;
    throw EIKImageException(QString(QStringLiteral("Filter ") + AName + QStringLiteral(" not found")).toStdString());
  }
  return std::unique_ptr<TIKFilter>(filter);
}

QStringList TIKFilter::FilterNames() {
  const TIKFilters& r = FilterRegistry();
  QStringList names;
  for (int i = 0; i < r.Count(); ++i) names << r.Key(i);
  return names;
}

namespace {
// One list serves both FilterCategories and FilterNamesInCategory: a result holds only until the
// next call of either, so a caller that needs it longer copies it.
QStringList& SharedList() {
  static QStringList list;
  return list;
}
}  // namespace

QString TIKFilter::CategoryOf(TIKFilterClass AClass) {
  if (!AClass) return {};
  // The search includes base classes, so a filter that names no category takes its base's.
  const int i = AClass->indexOfClassInfo("Category");
  return i < 0 ? QString() : QString::fromLatin1(AClass->classInfo(i).value());
}

const QStringList& TIKFilter::FilterCategories() {
  QStringList& list = SharedList();
  list.clear();
  const TIKFilters& r = FilterRegistry();
  for (int i = 0; i < r.Count(); ++i) {
    const QString c = CategoryOf(r.Value(i));
    if (!c.isEmpty() && !list.contains(c, Qt::CaseInsensitive)) list << c;
  }
  std::sort(list.begin(), list.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return list;
}

// Names come in registration order, not sorted. An empty Category finds the filters that have
// none.
const QStringList& TIKFilter::FilterNamesInCategory(const QString& Category) {
  QStringList& list = SharedList();
  list.clear();
  const TIKFilters& r = FilterRegistry();
  for (int i = 0; i < r.Count(); ++i)
    if (CategoryOf(r.Value(i)).compare(Category, Qt::CaseInsensitive) == 0) list << r.Key(i);
  return list;
}

TIKImage* TIKFilter::EmptyImage() {
  static const std::unique_ptr<TIKImage> empty = TIKImage::CreateEmpty();
  return empty.get();
}

// Only marks the output as out of date; the drawing waits for the next RenderPass under a current
// context.
void TIKFilter::ValueChanged() {
  TIKPersistent::ValueChanged();
  FRendered = false;
}

TIKImage* TIKFilter::GetOutputImage() { return FOutputImage.get(); }

// The key is the object's actual class, so its instances share one program and its variables. That
// is why RenderPass sets the inputs anew for each draw. A null from MakeKernel is not cached and
// is asked for again next time.
void TIKFilter::AcquireKernel() {
  const QString name = QString::fromLatin1(metaObject()->className());
  TIKProgram* k = nullptr;
  if (KernelCache().TryGetValue(name, k)) {
    FKernel = k;
    return;
  }
  std::unique_ptr<TDXShader> made = MakeKernel();
  FKernel = made ? KernelCache().Add(name, std::move(made)) : nullptr;
}

// True when there is nothing to filter: no image, or an extent without area. The output is then
// emptied too.
bool TIKFilter::EmptyInput(const TIKImage* AInput) {
  const TIKRect e = AInput ? AInput->Extent() : TIKRect{};
  if (e.Width > 0 && e.Height > 0) return false;
  FOutputImage->ReleaseTexture();
  FOutputImage->SetExtent({});
  // It points to the texture just released, so it must not outlive it.
  FOutputTarget = nullptr;
  FRendered = false;
  return true;
}

namespace {

// The published property AName, when there is one.
bool PropertyOf(const QObject* AObject, const QString& AName, QMetaProperty& AProperty) {
  return IKFindProperty(AObject, AName, [&](const QMetaProperty& p) { AProperty = p; });
}

// Goes by the declared type, not the value, so an image property that is null still counts as one.
bool IsImageProperty(const QMetaProperty& AProperty) {
  const QMetaObject* m = AProperty.metaType().metaObject();
  return m && m->inherits(&TIKImage::staticMetaObject);
}

TIKImage* ImageOf(const QObject* AObject, const QMetaProperty& AProperty) {
  return qobject_cast<TIKImage*>(AProperty.read(AObject).value<QObject*>());
}

// Clears a flag when the scope ends, whatever way.
struct TFlagGuard {
  bool& Flag;
  explicit TFlagGuard(bool& AFlag) : Flag(AFlag) { Flag = true; }
  ~TFlagGuard() { Flag = false; }
};

}  // namespace

void TIKFilter::DrawPass(TIKProgram* Program, const TIKFilterPass& Pass) {
  (void)Program;
  TDXRenderTexture* target = FOutputTarget;
  if (!target) return;
  const TIKRect& s = Pass.Source;
  const TIKRect& e = Pass.Extent;
  // Covers the whole target and maps it to source coordinates, where 0 … 1 spans the source. With
  // Source (10, 0, 100, 50) and an Extent of 120 × 50 the texture rectangle is (−0.1, 0, 1.2, 1),
  // reaching past both sides. Source must not have a zero side.
  if (Pass.MapSource)
    target->Render()->TexRect({0, 0, float(target->Width()), float(target->Height())},
                              {(0 - s.X) / s.Width, (0 - s.Y) / s.Height, e.Width / s.Width, e.Height / s.Height});
  else
    target->Render()->TexRect(s, {0, 0, 1, 1});
}

TIKImage* TIKFilter::RenderPass(TIKProgram* Program, const TIKFilterPass& Pass, const QStringList& Inputs) {
  const TIKRect& e = Pass.Extent;
  if (!(e.Width > 0 && e.Height > 0)) return FOutputImage.get();
  // Without a current context, or when the output is up to date, nothing is drawn and only the
  // extent below is set.
  if (TIKContext::CurrentContext() && !FRendered) {
    const float limit = float(TDXRenderContext::TextureSize());
    if (!(e.Width <= limit && e.Height <= limit)) throw EIKImageException("Invalid output extent size");
    const int w = int(Round(e.Width)), h = int(Round(e.Height));
    // The output image owns the target, so if it now holds another texture the old pointer may
    // dangle; it is compared, never followed.
    if (FOutputTarget && FOutputImage->Texture() != FOutputTarget) FOutputTarget = nullptr;
    std::unique_ptr<TDXRenderTexture> made;
    TDXRenderTexture* target = FOutputTarget;
    // A target of the right size is drawn over again. A new one belongs to made until the pass
    // succeeds, so after a failure the output image keeps its old texture.
    if (!target || target->Width() != w || target->Height() != h) {
      made = TIKTexture::Make<TDXRenderTexture>(IKImageTextureAttrs(), w, h, TIKPixelFormat::pfBGRA);
      target = made.get();
    }
    TFlagGuard rendering(FRendering);
    // upstream filters render first; one that is itself rendering (a loop) gives what it has
    for (const QString& name : Inputs) {
      QMetaProperty p;
      if (!PropertyOf(this, name, p) || !IsImageProperty(p)) continue;
      TIKImage* img = ImageOf(this, p);
      if (img && img->Filter() && !img->Filter()->FRendering) img->Filter()->OutputImage();
    }
    TDXRenderTexture* previous = FOutputTarget;
    // DrawPass takes its target from this field; the handler below puts the previous one back.
    FOutputTarget = target;
    std::vector<std::pair<TIKTexture*, int>> bound;
    TDXRenderHelper* render = target->Render();
    render->BeginRender();
    try {
      render->Clear(ColorFTransparent);
      if (Program) {
        Program->Activate();
        int channel = 0;
        for (const QString& name : Inputs) {
          // A reserved name: the shader receives the extent's position and size, and no texture
          // channel is used up.
          if (name.compare(QLatin1String("OutputExtent"), Qt::CaseInsensitive) == 0) {
            Program->SetValue(name, IKVector3D(e.X, e.Y, e.Width, e.Height), 0);
            continue;
          }
          const TIKValue v = GetValue(name);
          if (v.Kind() == ivColor) Program->SetValue(name, v.AsColor(), 0);
          if (v.Kind() == ivMatrix) Program->SetValue(name, v.AsMatrix());
          QMetaProperty p;
          if (!PropertyOf(this, name, p)) continue;
          if (IsImageProperty(p)) {
            TIKImage* img = ImageOf(this, p);
            if (img && img->Texture()) {
              img->Texture()->Activate(channel);
              bound.emplace_back(img->Texture(), channel);
            }
            // Counted even when the image is missing, so each input keeps the channel of its place
            // in Inputs: if the first of two images is null, the second is still on channel 1.
            ++channel;
          } else if (v.Kind() == ivFloat) {
            Program->SetValue(name, v.AsFloat(), 0);
          }
        }
        // Runs after the inputs are set, so it can add values or override them before the draw.
        if (Pass.OnParams) Pass.OnParams(Program, 0);
        DrawPass(Program, Pass);
        for (const auto& [texture, ch] : bound) texture->Deactivate(ch);
        Program->Deactivate();
      }
    } catch (...) {
      for (const auto& [texture, ch] : bound) texture->Deactivate(ch);
      if (Program) Program->Deactivate();
      render->EndRender();
      FOutputTarget = previous;
      throw;
    }
    render->EndRender();
    // The old texture is freed only here, once rendering into its replacement has ended.
    if (made) FOutputImage->SetTexture(std::move(made));
    // Reached only when the pass succeeded; after an exception the next call tries again.
    FRendered = true;
  }
  FOutputImage->SetExtent(e);
  return FOutputImage.get();
}

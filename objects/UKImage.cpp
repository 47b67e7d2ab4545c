#include "objects/UKImage.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "foundation/UKSVGUtils.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKComposition.h"
#include "objects/UKMediaFiles.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"
#include "platform/d2d/D2DEffect.h"
#include "platform/d2d/D2DEffectKernels.h"
#include "properties/UCursorReader.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropChromaKey.h"
#include "properties/UKPropColorAdjust.h"
#include "properties/UKPropCursor.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropZoomAndPan.h"

namespace {

// EMF and WMF have no decoder on this platform, so neither filter offers them.
const QString sFilterWithSvg = QStringLiteral(
    "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.svg;*.webp;*.heic;*.heif)|*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;"
    "*.svg;*.webp;*.heic;*.heif|GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
    "(*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Scalable Vector Graphics (*.svg)|*.svg|"
    "WebP (*.webp)|*.webp|High Efficiency Image File Format (*.heic;*.heif)|*.heic;*.heif");
const QString sFilterWithoutSvg = QStringLiteral(
    "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.webp;*.heic;*.heif)|*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.webp;"
    "*.heic;*.heif|GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg;*.jpeg)|"
    "*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|WebP (*.webp)|*.webp|High Efficiency Image File Format "
    "(*.heic;*.heif)|*.heic;*.heif");

// The blend of a fitting scale with the own size while the fit switches between keyframes.
float BlendScale(float AScale, float p) {
  if (p > 0) return AScale + (1 - AScale) * p;
  if (p < 0) return (1 - AScale) * p + 1;
  return AScale;
}

// Pictures decoded from files, shared by every object that shows the same file: twenty objects of
// one picture hold one copy of its pixels. A file is known by its identity, its size and its
// modification time, so one replaced under the same name is decoded anew. The cache holds no
// picture itself: an entry goes with the last object that holds its bitmap.
struct TPictureKey {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  int64_t ModifiedNs = 0;
  bool operator==(const TPictureKey&) const = default;
};

size_t qHash(const TPictureKey& AKey, size_t ASeed = 0) {
  return qHashMulti(ASeed, quint64(AKey.Device), quint64(AKey.Inode), qint64(AKey.Size), AKey.ModifiedNs);
}

// What an object holding the picture holds: its pixels and the halves made of it so far.
struct TPicturePixels {
  ID2D1Bitmap1 Full;
  std::vector<ID2D1Bitmap1> Halves;  // halved once, twice, ...
};

struct TPictureEntry {
  std::weak_ptr<TD2DBitmap> Full;  // shares the ownership of its TPicturePixels
  TPicturePixels* Pixels = nullptr;
};

std::mutex PicturesMutex;
QHash<TPictureKey, TPictureEntry> Pictures;

// The picture of the file APath as a bitmap, decoded only when no object holds it yet.
ID2D1Bitmap1 SharedPicture(const QString& APath) {
  const auto decode = [&]() -> ID2D1Bitmap1 {
    const QImage frame = WICFactory->LoadFrame(APath);
    // Beyond the largest bitmap the drawing device takes, the bitmap cannot be made.
    if (frame.isNull() || frame.width() > MaxBitmapSide || frame.height() > MaxBitmapSide) return nullptr;
    return D2DContext->CreateBitmapFromImage(frame);
  };
  struct stat st {};
  if (::stat(QFile::encodeName(APath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return decode();
  const TPictureKey key{st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  std::lock_guard lock(PicturesMutex);
  if (ID2D1Bitmap1 kept = Pictures.value(key).Full.lock()) return kept;
  ID2D1Bitmap1 decoded = decode();
  if (!decoded) return nullptr;
  // the entries of pictures nobody holds any more go before the table grows
  if (Pictures.size() >= 64) Pictures.removeIf([](const auto& AEntry) { return AEntry.value().Full.expired(); });
  auto pixels = std::make_shared<TPicturePixels>();
  pixels->Full = std::move(decoded);
  ID2D1Bitmap1 bitmap(pixels, pixels->Full.get());
  Pictures.insert(key, TPictureEntry{bitmap, pixels.get()});
  return bitmap;
}

// The size the head of the picture file APath tells, read as the project's budget reads it, without
// decoding the pixels; invalid when the head tells none.
QSize PictureHeadSize(const QString& APath) {
  return QImageReader(APath).size();
}

// How often the scale effect halves a picture of AWidth × AHeight before it samples it at
// (ASx, ASy): while a step on the output spans more than two of its pixels and the sides are four
// or more, eight times at most. Counted only while the sides stay even, so that a halved picture's
// bounds scale back exactly, and none where the effect could halve eight times: a halved input
// would have it halve more often than it does the picture itself.
int HalvingsAtScale(float ASx, float ASy, uint32_t AWidth, uint32_t AHeight) {
  if (!(ASx > 0) || !(ASy > 0)) return 0;
  // the effect finds the step through the inverse of its matrix: a hair of margin either way
  const double step = std::min(1.0 / double(ASx), 1.0 / double(ASy));
  int most = 0, even = 0;
  bool evenSides = true;
  for (double s = step, w = AWidth, h = AHeight; s > 2.0 * (1 - 1e-6) && w >= 4 && h >= 4; s /= 2, ++most) {
    evenSides = evenSides && std::fmod(w, 2) == 0 && std::fmod(h, 2) == 0 && s > 2.0 * (1 + 1e-6);
    if (evenSides) ++even;
    w = std::ceil(w / 2);
    h = std::ceil(h / 2);
  }
  return most < 8 ? even : 0;
}

// The shared picture APicture halved ALevel times as the scale effect halves it, made once and
// kept with the picture for every object that shows it that small; nil when APicture is no
// shared picture.
ID2D1Bitmap1 SharedHalves(const ID2D1Bitmap1& APicture, int ALevel) {
  std::lock_guard lock(PicturesMutex);
  for (TPictureEntry& entry : Pictures) {
    if (entry.Full.lock() != APicture) continue;
    // held through APicture, so alive
    std::vector<ID2D1Bitmap1>& halves = entry.Pixels->Halves;
    ID2D1Bitmap1 current = halves.empty() ? APicture : halves.back();
    while (int(halves.size()) < ALevel) {
      const D2D1_SIZE_U s = current->GetPixelSize();
      const TD2DPixels half = D2DHalve(D2DRealizeImage(current, {0, 0, int32_t(s.width), int32_t(s.height)}));
      if (half.Empty()) return nullptr;
      current = D2DContext->CreateBitmapFromImage(half.ToImage());
      if (!current) return nullptr;
      halves.push_back(current);
    }
    return halves[size_t(ALevel - 1)];
  }
  return nullptr;
}
}  // namespace

QString ImageOpenFilter() { return IsSvgSupported() ? sFilterWithSvg : sFilterWithoutSvg; }

int GetImageFrameCount(const QString& AFileName) {
  if (!HasSuffix(AFileName, QLatin1String("gif")) && !HasSuffix(AFileName, QLatin1String("webp"))) return 1;
  QImageReader reader(AFileName);
  reader.setDecideFormatFromContent(true);
  const int count = reader.canRead() ? reader.imageCount() : 0;
  return count > 0 ? count : 1;
}

TKImage::TKImage(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Image ") + QString::number(FObjectId);
  FMediaName.clear();
  // Pictures start without a background fill.
  if (TKPropList* first = KeyframeProperties(0))
    if (TKPropBase* fill = first->GetProperty(ptBackgroundFill)) fill->SetChecked(false);
  if (D2DContext) {
    m_scaleEffect = D2DContext->CreateEffect(CLSID_D2D1Scale);
    affineTransform = D2DContext->CreateEffect(CLSID_D2D12DAffineTransform);
  }
}

TKImage::~TKImage() = default;

bool TKImage::LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString&) {
  AWidth = 0;
  AHeight = 0;
  QString source = AFileName;
  if (source.isEmpty() || !QFileInfo(source).isFile()) {
    source = EditorView.OpenPictureDialog ? EditorView.OpenPictureDialog(ImageOpenFilter()) : QString();
    if (source.isEmpty()) return false;
  }
  bool result = false;
  try {
    FMediaName = QStringLiteral("m") + QString::number(FObjectId) + QLatin1Char('_') +
                 QString::number(GetTickCount32()) + QLatin1Char('_') + CleanFileName(QFileInfo(source).fileName());
    if (FProject && CopyWhole(source, JoinPath(FProject->TempFolder, FMediaName)) && OpenMedia()) {
      // An import is sized by the picture, and a picture that cannot be decoded is told at once.
      FetchMediaFrame();
      int w = 0, h = 0;
      if (FMediaBitmap) {
        w = int(FMediaBitmap->GetPixelSize().width);
        h = int(FMediaBitmap->GetPixelSize().height);
      } else if (FSVG) {
        w = int(Round(FSVG->GetWidth()));
        h = int(Round(FSVG->GetHeight()));
      }
      // A picture whose object bitmap could not be made would be an object that paints nothing.
      if ((FMediaBitmap || FSVG) && w <= MaxBitmapSide && h <= MaxBitmapSide) {
        if (EditorView.EnsurePropertyFrames) EditorView.EnsurePropertyFrames(otImage);
        if (TKPropList* first = KeyframeProperties(0))
          if (auto* placement = first->Get<TKPropPlacement>(ptPlacement)) {
            placement->SetSize({float(w), float(h)});
            placement->SetOriginalSize({float(w), float(h)});
            placement->SetAspectRatio(true);
          }
        AWidth = w;
        AHeight = h;
        result = true;
      }
    }
  } catch (const std::exception&) {
    result = false;
  }
  if (!result) {
    FMediaBitmap.reset();
    FSVG.reset();
    ShowMessageBox(nullptr, QStringLiteral("Orlendra"),
                   QStringLiteral("Cannot open ") + QFileInfo(source).fileName() + QStringLiteral(" file."), miError,
                   mbOK);
  }
  // The taskbar's recent list has no counterpart here.
  return result;
}

bool TKImage::OpenMedia() {
  Changed();
  if (!FProject || !IsPlainName(FMediaName)) {
    FPictureStamp = TKFileStamp();
    FPicturePending = false;
    FMediaBitmap.reset();
    FSVG.reset();
    return false;
  }
  const QString path = JoinPath(FProject->TempFolder, FMediaName);
  if (!HasSuffix(FMediaName, QLatin1String("svg"))) {
    const TKFileStamp stamp = FileStampOf(path);
    // An undo or redo reads the object back: the picture of a file that did not change stays.
    if ((FMediaBitmap || FPicturePending) && SameFile(stamp, FPictureStamp)) return true;
    FMediaBitmap.reset();
    FSVG.reset();
    FPicturePending = false;
    FPictureStamp = stamp;
    if (stamp.Size < 0 || !WICFactory || !D2DContext) return false;
    // A head that tells the size is what the project's budget counted: the pixels can wait.
    const QSize head = PictureHeadSize(path);
    if (head.isValid() && head.width() <= MaxBitmapSide && head.height() <= MaxBitmapSide) {
      FPicturePending = true;
      return true;
    }
    FPicturePending = true;
    FetchMediaFrame();
    return bool(FMediaBitmap);
  }
  FMediaBitmap.reset();
  FSVG.reset();
  FPicturePending = false;
  FPictureStamp = TKFileStamp();
  if (!QFileInfo(path).isFile()) return false;
  FSVG = std::make_unique<TD2DSVG>();
  FSVG->LoadFromFile(path);  // a document that cannot be read has no size and is refused below
  if (!(FSVG->GetWidth() > 0) || !(FSVG->GetHeight() > 0)) {
    FSVG.reset();
    return false;
  }
  return true;
}

void TKImage::FetchMediaFrame() {
  if (!FPicturePending) return;
  FPicturePending = false;
  try {
    if (WICFactory && D2DContext) FMediaBitmap = SharedPicture(FPictureStamp.Path);
  } catch (const std::exception&) {
    FMediaBitmap.reset();
  }
}

void TKImage::PaintOnTimeline(bool AMouseOver) {
  if (FPicturePending && !AMouseOver && !FBitmap && EditorView.Timeline) {
    const TKTimelineView& T = *EditorView.Timeline;
    const double x0 = double(T.LeftSpace) + double(FTimeStart) * double(T.PixelPS) / 1000 - double(T.StartX);
    const double x1 = x0 + (double(FTimeEnd) - double(FTimeStart)) * double(T.PixelPS) / 1000;
    if (x1 >= double(T.LeftSpace) && x0 <= double(T.Width)) FetchMediaFrame();
  }
  TKObject::PaintOnTimeline(AMouseOver);
}

void TKImage::UpdateSvgBitmap(TKPropBase* AFlipOpacity, float AWidth, float AHeight) {
  const int64_t w = std::max<int64_t>(Round(AWidth), 1), h = std::max<int64_t>(Round(AHeight), 1);
  if (FMediaBitmap) {
    const D2D1_SIZE_U s = FMediaBitmap->GetPixelSize();
    if (int64_t(s.width) == w && int64_t(s.height) == h) return;
  }
  FMediaBitmap.reset();
  if (!D2DContext || w > MaxBitmapSide || h > MaxBitmapSide) return;
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  FMediaBitmap = D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(w), uint32_t(h)}, nullptr, uint32_t(w) * 4, props);
  if (!FMediaBitmap) return;
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  D2DContext->SetTarget(FMediaBitmap);
  D2DContext->BeginDraw();
  D2DContext->Clear({0, 0, 0, 0});
  D2D1_MATRIX_3X2_F m = D2D1_MATRIX_3X2_F::Identity();
  auto* flip = dynamic_cast<TKPropFlipOpacity*>(AFlipOpacity);
  const float sw = FSVG->GetWidth(), sh = FSVG->GetHeight();
  if (flip && flip->Scale() && sw > 0 && sh > 0)
    m = D2D1_MATRIX_3X2_F::Scale(BlendScale(AWidth / sw, flip->ScaleProcAnimation),
                                 BlendScale(AHeight / sh, flip->ScaleProcAnimation));
  D2DContext->SetTransform(m);
  try {
    FSVG->Draw();
  } catch (const std::exception&) {
  }
  D2DContext->EndDraw();
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
}

void TKImage::UpdateBitmap() {
  auto* placement = GetPropertyAs<TKPropPlacement>(ptPlacement, false);
  auto* border = GetPropertyAs<TKPropBackgroundBorder>(ptBackgroundBorder, false);
  auto* mask = GetPropertyAs<TKPropMask>(ptMask, false);
  auto* flip = GetPropertyAs<TKPropFlipOpacity>(ptFlipOpacity, false);
  if (!D2DContext) return;
  FetchMediaFrame();
  float b = 0;
  CreateBitmaps(placement, border, b, false);
  if (!FBitmap) return;
  const D2D1_SIZE_F size = placement ? placement->GetScaledSize() : D2D1_SIZE_F{100, 100};
  const float W = size.width, H = size.height;
  if (FSVG) UpdateSvgBitmap(flip, W, H);

  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  D2DContext->SetTarget(FBitmap);
  D2DContext->BeginDraw();
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Translation(b, b));
  D2DContext->Clear({0, 0, 0, 0});
  const TD2D_RECT_F Z = placement ? placement->GetZeroBoundsRect() : TD2D_RECT_F{0, 0, W, H};

  if (FMediaBitmap) {
    ID2D1Image image = FMediaBitmap;
    const D2D1_SIZE_U px = FMediaBitmap->GetPixelSize();
    const float w = float(px.width), h = float(px.height);

    // The recorded cursor of a screen recording at the media time.
    auto* cursorProp = GetPropertyAs<TKPropCursor>(ptCursor, false);
    const bool hasCursor = CursorReader && cursorProp && cursorProp->GetChecked() && CursorReader->NrCursors() > 0;
    int t = 0, leftTime = -1, rightTime = -1;
    TCursorRecord cursor, left, right;
    TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX shape;
    if (hasCursor) {
      t = GetMediaTime(FTimePosition);
      CursorReader->GetCursor(t, cursor, shape, leftTime, left, rightTime, right);
    }

    if (flip && flip->GetChecked()) image = flip->DrawFlip(image, w, h);

    float sx = 1, sy = 1, dx = 0, dy = 0;
    bool scaled = false;
    if (W != w || H != h) {
      if (m_scaleEffect && flip && flip->Scale()) {
        const float p = flip->ScaleProcAnimation;
        sx = BlendScale(W / w, p);
        sy = BlendScale(H / h, p);
        // A strong reduction of the picture itself starts from its shared halves: the same
        // pixels, without halving the whole picture again for every object that shows it.
        ID2D1Image source = image;
        float k = 1;
        if (image.get() == FMediaBitmap.get())
          if (const int halvings = HalvingsAtScale(sx, sy, px.width, px.height))
            if (ID2D1Bitmap1 half = SharedHalves(FMediaBitmap, halvings)) {
              source = half;
              k = float(1 << halvings);
            }
        m_scaleEffect->SetInput(0, source);
        m_scaleEffect->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{sx * k, sy * k});
        m_scaleEffect->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
        image = m_scaleEffect->GetOutput();
        if (p != 0 && affineTransform) {
          dx = float(Trunc((double(W) - double(w) * sx) / 2));
          dy = float(Trunc((double(H) - double(h) * sy) / 2));
          affineTransform->SetInput(0, image);
          affineTransform->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F::Translation(dx, dy));
          image = affineTransform->GetOutput();
        }
        scaled = true;
      } else if (affineTransform) {
        dx = float(Trunc((double(W) - double(w)) / 2));
        dy = float(Trunc((double(H) - double(h)) / 2));
        affineTransform->SetInput(0, image);
        affineTransform->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F::Translation(dx, dy));
        image = affineTransform->GetOutput();
      }
    }

    auto mapPoint = [&](TCursorRecord& R) {
      R.Position.X = int32_t(Trunc(double(dx) + double(R.Position.X) * sx));
      R.Position.Y = int32_t(Trunc(double(dy) + double(R.Position.Y) * sy));
    };
    if (hasCursor) {
      mapPoint(cursor);
      mapPoint(left);
      mapPoint(right);
    }

    auto* zoom = GetPropertyAs<TKPropZoomAndPan>(ptZoomAndPan, false);
    if (zoom && zoom->GetChecked()) {
      float cx = 0, cy = 0, dx2 = 0, dy2 = 0;
      image = zoom->Draw(image, W, H, scaled ? W : w, scaled ? H : h, cx, cy, dx2, dy2);
      if (hasCursor) {
        const double z = double(zoom->Zoom()) - 1;
        for (TCursorRecord* r : {&cursor, &left, &right}) {
          const double x = r->Position.X, y = r->Position.Y;
          r->Position.X = int32_t(Trunc(x + (x - cx) * z + dx2));
          r->Position.Y = int32_t(Trunc(y + (y - cy) * z + dy2));
        }
      }
    }

    auto* chroma = GetPropertyAs<TKPropChromaKey>(ptChromaKey, false);
    if (chroma && chroma->GetChecked()) image = chroma->Draw(image);
    auto* color = GetPropertyAs<TKPropColorAdjust>(ptColorAdjust, false);
    if (color && color->GetChecked()) image = color->Draw(image);
    // Only the inverted and "Colorize" effects belong to the picture; the others are applied on
    // the scene, so every effect is applied once.
    auto* effect = GetPropertyAs<TKPropEffect>(ptEffect, false);
    if (IsBitmapStageEffect(effect)) image = effect->Draw(image, w / 2, h / 2, true, 0, 0);

    ID2D1Geometry G;
    if (mask && mask->GetChecked()) G = mask->GetGeometry(Z, -1);
    if (!G && D2DFactory) G = D2DFactory->CreateRectangleGeometry(Z);
    D2D1_LAYER_PARAMETERS1 layer;
    layer.geometricMask = G;
    layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
    D2DContext->PushLayer(layer);

    if (hasCursor) {
      image = cursorProp->DrawCursorEffect(image, sx, sy, float(cursor.Position.X), float(cursor.Position.Y));
      if (leftTime != -1)
        image = cursorProp->DrawLeftClickEffect(image, sx, sy, float(left.Position.X), float(left.Position.Y),
                                                float(t - leftTime));
      if (rightTime != -1)
        image = cursorProp->DrawRightClickEffect(image, sx, sy, float(right.Position.X), float(right.Position.Y),
                                                 float(t - rightTime));
    }

    auto* fill = GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, false);
    if (fill && fill->GetChecked() && G)
      if (const ID2D1Brush brush = fill->Brush(Z.right, Z.bottom, false)) D2DContext->FillGeometry(G, brush);

    if (flip && flip->GetChecked()) image = flip->DrawOpacity(image);
    const D2D1_POINT_2F origin{0, 0};
    D2DContext->DrawImage(image, &origin, nullptr, D2D1_INTERPOLATION_MODE_CUBIC, D2D1_COMPOSITE_MODE_SOURCE_OVER);

    // The text, in the mask's text box also while the mask itself is off.
    if (mask) BuildTextLayout(mask->GetTextRectangle(Z), placement ? placement->Scale() : 1);

    if (hasCursor) {
      // The overlays (highlight, click rings) are painted on the bitmap; their images are dropped.
      cursorProp->DrawCursorEffect(nullptr, sx, sy, float(cursor.Position.X), float(cursor.Position.Y));
      if (leftTime != -1)
        cursorProp->DrawLeftClickEffect(nullptr, sx, sy, float(left.Position.X), float(left.Position.Y),
                                        float(t - leftTime));
      if (rightTime != -1)
        cursorProp->DrawRightClickEffect(nullptr, sx, sy, float(right.Position.X), float(right.Position.Y),
                                         float(t - rightTime));
      DrawPointer(shape, cursor, cursorProp->ScaleCursor() / 100, sx, sy);
    }
    D2DContext->PopLayer();
  }

  D2DContext->EndDraw();
  FreeTextLayout();
  if (FBitmapBorder) UpdateBitmapBorder(Z, mask, border);
  D2DContext->SetTarget(savedTarget);
  D2DContext->SetTransform(savedTransform);
}

void TKImage::DrawPointer(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& AShape, const TCursorRecord& ACursor, float k,
                          float sx, float sy) {
  CreateCursorBitmap(int(AShape.Width), int(AShape.Height));
  if (!FCursorBitmap || AShape.Width == 0 || AShape.Height == 0) return;
  // The pixels come from a recording file: exactly Width × Height rows of Width × 4 bytes or more.
  const uint64_t pitch = uint64_t(AShape.Width) * 4;
  if (uint64_t(AShape.PointerShapeBuffer.size()) < pitch * AShape.Height) return;
  const D2D1_SIZE_U px = FCursorBitmap->GetPixelSize();
  if (px.width < AShape.Width || px.height < AShape.Height) return;
  const D2D1_RECT_U rect{0, 0, AShape.Width, AShape.Height};
  if (FCursorBitmap->CopyFromMemory(&rect, AShape.PointerShapeBuffer.constData(), uint32_t(pitch)) != S_OK) return;
  const float left = float(ACursor.Position.X) - float(AShape.HotSpot.X) * k * sx;
  const float top = float(ACursor.Position.Y) - float(AShape.HotSpot.Y) * k * sy;
  const D2D1_RECT_F dest{left, top, left + float(AShape.Width) * k * sx, top + float(AShape.Height) * k * sy};
  const D2D1_RECT_F source{0, 0, float(AShape.Width), float(AShape.Height)};
  D2DContext->DrawBitmap(FCursorBitmap, &dest, 1, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, &source);
}

TKObject::TKBitmapReuse TKImage::BitmapReuse() {
  if (FObjectType != otImage || CursorReader) return TKBitmapReuse::Never;
  return TextBitmapReuse(*this);
}

void TKImage::PaintOnScene(bool AMouseOver, bool) { ComposeOnScene(*this, AMouseOver, TKCompositionKind::Picture); }

// The drawing context: targets, transforms, DPI, gradients, bitmaps, layers and threads.

#include "TestSupport.h"
#include "foundation/UKLimits.h"
#include "tests/platform/HeapProbe.h"
#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DEffect.h"
#include "platform/SafeFile.h"
#include "platform/d2d/D2DHeif.h"
#include "platform/d2d/D2DImaging.h"
#include "platform/d2d/D2DText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

const TD2DPictureLimits kProgramLimits{limits::kMaxPictureSide, limits::kMaxPicturePixels};

struct TCtx {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();
  ID2D1Bitmap Target(int w, int h, float dpi = 96) {
    D2D1_BITMAP_PROPERTIES1 p;
    p.dpiX = p.dpiY = dpi;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    return C->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0, p);
  }
};

QRgb Px(const ID2D1Bitmap& B, int x, int y) { return B->Image().pixel(x, y); }

TEST(D2DContext, GradientsInterpolatePremultiplied) {
  TCtx t;
  auto bmp = t.Target(101, 1);
  t.C->SetTarget(bmp);
  t.C->BeginDraw();
  const D2D1_GRADIENT_STOP stops[] = {{0, {1, 0, 0, 0}}, {1, {0, 0, 1, 1}}};
  auto brush = t.C->CreateLinearGradientBrush({{0.5f, 0}, {100.5f, 0}}, nullptr,
                                              t.C->CreateGradientStopCollection(stops, 2));
  t.C->FillRectangle({0, 0, 101, 1}, brush);
  ASSERT_EQ(t.C->EndDraw(), S_OK);
  // halfway: blue at half alpha, no red from the transparent stop
  const QRgb mid = bmp->Image().convertToFormat(QImage::Format_ARGB32).pixel(50, 0);
  EXPECT_NEAR(qAlpha(mid), 128, 3);
  EXPECT_LE(qRed(mid), 3);
  EXPECT_GE(qBlue(mid), 250);
  // the collection itself: sorted, clamped, hard edge at equal positions
  const D2D1_GRADIENT_STOP unsorted[] = {{0.8f, {0, 0, 1, 1}}, {0.2f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}},
                                         {0.5f, {1, 1, 1, 1}}};
  auto c = t.C->CreateGradientStopCollection(unsorted, 4);
  EXPECT_EQ(c->ColorAt(0.1f), (D2D1_COLOR_F{1, 0, 0, 1}));
  EXPECT_EQ(c->ColorAt(0.9f), (D2D1_COLOR_F{0, 0, 1, 1}));
  EXPECT_EQ(c->ColorAt(0.49f).g > 0.9f, true);
  EXPECT_EQ(c->ColorAt(0.51f).r > 0.9f, true); // after the second stop at 0.5 (white)
  EXPECT_EQ(t.C->CreateGradientStopCollection(nullptr, 0)->ColorAt(0.5f), (D2D1_COLOR_F{0, 0, 0, 0}));
}

TEST(D2DContext, TargetDpiMakesDeviceIndependentUnits) {
  TCtx t;
  auto bmp = t.Target(150, 150, 120); // 120 dots per inch: 150 pixels are 120 units
  t.C->SetTarget(bmp);
  EXPECT_NEAR(t.C->GetSize().width, 120, 1e-4);
  EXPECT_EQ(t.C->GetPixelSize().width, 150u);
  t.C->BeginDraw();
  t.C->Clear();
  t.C->FillRectangle({0, 0, 80, 80}, t.C->CreateSolidColorBrush({1, 1, 1, 1}));
  t.C->EndDraw();
  EXPECT_EQ(qAlpha(Px(bmp, 98, 98)), 255);  // 80 units = 100 pixels
  EXPECT_EQ(qAlpha(Px(bmp, 101, 101)), 0);
}

TEST(D2DContext, DrawingStatesAndTargets) {
  TCtx t;
  EXPECT_EQ(t.C->EndDraw(), D2DERR_WRONG_STATE);
  // no target: drawing does nothing, and the end says so
  t.C->BeginDraw();
  t.C->FillRectangle({0, 0, 10, 10}, t.C->CreateSolidColorBrush({1, 0, 0, 1}));
  EXPECT_EQ(t.C->EndDraw(), D2DERR_NOT_INITIALIZED);
  // a zero-size target
  auto zero = t.Target(0, 0);
  ASSERT_TRUE(zero);
  t.C->SetTarget(zero);
  t.C->BeginDraw();
  t.C->Clear({1, 0, 0, 1});
  t.C->EndDraw();
  // switching targets inside a drawing, as the border painter does
  auto a = t.Target(4, 4), b = t.Target(4, 4);
  auto red = t.C->CreateSolidColorBrush({1, 0, 0, 1});
  t.C->SetTarget(a);
  t.C->BeginDraw();
  t.C->SetTarget(b);
  t.C->FillRectangle({0, 0, 4, 4}, red);
  t.C->SetTarget(a);
  t.C->EndDraw();
  EXPECT_EQ(Px(a, 1, 1), 0u);
  EXPECT_EQ(Px(b, 1, 1), 0xffff0000u);
  // an unbalanced layer is popped by EndDraw, which reports it
  t.C->BeginDraw();
  t.C->PushLayer({});
  EXPECT_EQ(t.C->EndDraw(), D2DERR_WRONG_STATE);
  // absurd sizes are refused, not allocated
  D2D1_BITMAP_PROPERTIES1 p;
  EXPECT_EQ(t.C->CreateBitmap({1u << 20, 1u << 20}, nullptr, 0, p), nullptr);
}

TEST(D2DContext, BitmapsFromMemoryCopyMapAndIgnoredAlpha) {
  TCtx t;
  const uint32_t px[4] = {0x80400000u, 0xff00ff00u, 0x00000000u, 0xffffffffu};
  D2D1_BITMAP_PROPERTIES1 p;
  auto bmp = t.C->CreateBitmap({2, 2}, px, 8, p);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(Px(bmp, 0, 0), 0x80400000u);
  EXPECT_EQ(t.C->CreateBitmap({2, 2}, px, 4, p), nullptr); // pitch too short
  D2D1_MAPPED_RECT m;
  ASSERT_EQ(bmp->Map(D2D1_MAP_OPTIONS_READ, &m), S_OK);
  EXPECT_EQ(m.pitch, 8u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(m.bits)[3], 0xffffffffu);
  EXPECT_EQ(bmp->Unmap(), S_OK);
  auto copy = t.C->CreateBitmap({3, 3}, nullptr, 0, p);
  const D2D1_POINT_2U at{1, 1};
  const D2D1_RECT_U part{1, 0, 2, 2};
  EXPECT_EQ(copy->CopyFromBitmap(&at, bmp.get(), &part), S_OK);
  EXPECT_EQ(Px(copy, 1, 1), 0xff00ff00u);
  EXPECT_EQ(Px(copy, 1, 2), 0xffffffffu);
  EXPECT_EQ(Px(copy, 0, 0), 0u);
  const D2D1_RECT_U outside{2, 2, 5, 5};
  EXPECT_EQ(copy->CopyFromMemory(&outside, px, 8), E_INVALIDARG);
  // alpha ignored: a transparent clear reads as opaque black
  D2D1_BITMAP_PROPERTIES1 ig;
  ig.alphaMode = D2D1_ALPHA_MODE_IGNORE;
  auto opaque = t.C->CreateBitmap({2, 2}, nullptr, 0, ig);
  t.C->SetTarget(opaque);
  t.C->BeginDraw();
  t.C->Clear({0, 0, 0, 0});
  t.C->EndDraw();
  EXPECT_EQ(Px(opaque, 0, 0), 0xff000000u);
}

TEST(D2DContext, ImageFilesThroughTheImagingLayer) {
  QTemporaryDir dir;
  auto wic = TD2DImagingFactory::Create(kProgramLimits);
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(qRgba(255, 0, 0, 128));
  const QString png = dir.filePath(QStringLiteral("a.png"));
  ASSERT_TRUE(wic->Save(img, png, "png"));
  QString err;
  const QImage back = wic->LoadFrame(png, &err);
  ASSERT_FALSE(back.isNull()) << err.toStdString();
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(qAlpha(back.pixel(0, 0)), 128);
  EXPECT_NEAR(qRed(back.pixel(0, 0)), 128, 1); // premultiplied
  // not a picture, and a missing file: an error, no image
  EXPECT_TRUE(wic->LoadFrame(QByteArray("not a picture at all"), &err).isNull());
  EXPECT_FALSE(err.isEmpty());
  EXPECT_TRUE(wic->LoadFrame(dir.filePath(QStringLiteral("missing.png"))).isNull());
  // a PNG header that claims a huge picture is refused before allocation
  QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000ffff0000ffff0806000000");
  EXPECT_TRUE(wic->LoadFrame(huge, &err).isNull());
}

// 32-bit pictures go to libjpeg as they are stored: the file is the one Qt's writer makes of the
// same pixels, at every size (partial blocks) and row stride, at the default and a chosen quality.
TEST(D2DContext, JpegFilesAreQtsOwnWithoutTheConversion) {
  auto wic = TD2DImagingFactory::Create(kProgramLimits);
  const auto pattern = [](int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) img.setPixel(x, y, qRgb(x * 255 / W, y * 255 / H, (x * 7 + y * 13) % 256));
    return img;
  };
  const auto qts = [](const QImage& AImage, int AQuality) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, "jpg");
    if (AQuality >= 0) w.setQuality(AQuality);
    return w.write(AImage) ? data : QByteArray();
  };
  std::vector<uchar> padded;
  struct TCase {
    const char* Name;
    QImage Image;
    int Quality;
  };
  const QImage middle = pattern(37, 23);
  padded.assign(size_t(37 * 4 + 12) * 23, 0);
  for (int y = 0; y < 23; ++y) std::memcpy(padded.data() + size_t(y) * (37 * 4 + 12), middle.constScanLine(y), 37 * 4);
  const TCase cases[] = {
      {"one pixel", pattern(1, 1), -1},
      {"partial blocks", middle, -1},
      {"rows with a gap after them", QImage(padded.data(), 37, 23, 37 * 4 + 12, QImage::Format_RGB32), -1},
      {"premultiplied, opaque", pattern(64, 48).convertToFormat(QImage::Format_ARGB32_Premultiplied), -1},
      {"quality 95", pattern(64, 48), 95},
      {"quality above 100", pattern(64, 48), 150},
      {"screen size", pattern(1920, 1080), -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray ours;
    QString err;
    ASSERT_TRUE(wic->Encode(c.Image, ours, "jpg", c.Quality, &err)) << err.toStdString();
    EXPECT_TRUE(ours == qts(c.Image, c.Quality)) << ours.size();
  }
  // wider than a JPEG can be: an error, no bytes
  QByteArray data;
  QString err;
  EXPECT_FALSE(wic->Encode(QImage(65536, 1, QImage::Format_RGB32), data, "jpg", -1, &err));
  EXPECT_TRUE(data.isEmpty());
  EXPECT_FALSE(err.isEmpty());
}

// A colour JPEG is read straight into the pixels that are painted: the same pixels as Qt's
// reader gives, whatever the size, the sampling, the order of the scans or a cut-off end; a grey
// or a turned picture is Qt's reader's own.
TEST(D2DContext, JpegPicturesReadAsQtsReaderReadsThem) {
  auto wic = TD2DImagingFactory::Create(kProgramLimits);
  QImage colours(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < colours.height(); ++y)
    for (int x = 0; x < colours.width(); ++x) colours.setPixel(x, y, qRgb(x * 7, y * 11, (x * y * 5) % 256));
  const auto written = [](const QImage& AImage, int AQuality, bool AProgressive,
                          QImageIOHandler::Transformation ATurn = QImageIOHandler::TransformationNone) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, "jpg");
    w.setQuality(AQuality);
    w.setProgressiveScanWrite(AProgressive);
    w.setTransformation(ATurn);
    return w.write(AImage) ? data : QByteArray();
  };
  const QByteArray whole = written(colours.scaled(640, 360), 90, false);
  struct TCase {
    const char* Name;
    QByteArray Data;
  };
  const TCase cases[] = {
      {"partial blocks", written(colours, 75, false)},
      {"high quality", written(colours, 100, false)},
      {"progressive", written(colours, 60, true)},
      {"cut off half way", whole.left(whole.size() / 2)},
      {"grey", written(colours.convertToFormat(QImage::Format_Grayscale8), 75, false)},
      {"turned", written(colours, 75, false, QImageIOHandler::TransformationRotate90)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(c.Data.isEmpty());
    QBuffer buffer;
    buffer.setData(c.Data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader qt(&buffer);
    qt.setAutoTransform(true);
    const QImage expected = qt.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(expected.isNull());
    QString err;
    const QImage ours = wic->LoadFrame(c.Data, &err);
    ASSERT_FALSE(ours.isNull()) << err.toStdString();
    EXPECT_EQ(ours.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(ours == expected);
  }
  // a picture that is damaged, not only short: an error, no picture
  QByteArray broken = whole;
  for (qsizetype i = whole.size() / 3; i < whole.size() / 3 + 64; ++i) broken[i] = char(0xff);
  QString err;
  const QImage none = wic->LoadFrame(broken, &err);
  EXPECT_EQ(none.isNull(), QImage::fromData(broken).isNull());
}

// Two-colour pictures and opaque 32-bit ones become the pixels Qt's conversion makes of them.
TEST(D2DContext, TwoColourAndOpaquePicturesBecomeQtsPixels) {
  auto wic = TD2DImagingFactory::Create(kProgramLimits);
  QImage mono(45, 7, QImage::Format_Mono);
  for (int y = 0; y < mono.height(); ++y)
    for (int x = 0; x < mono.width(); ++x) mono.setPixel(x, y, (x * 3 + y) % 5 == 0 ? 1 : 0);
  QImage translucent = mono;
  translucent.setColorTable({qRgba(200, 40, 10, 90), qRgb(0, 128, 255)});
  QImage opaque(45, 7, QImage::Format_RGB32);
  opaque.fill(qRgb(12, 34, 56));
  opaque.setPixel(3, 4, qRgb(250, 0, 9));
  const struct {
    const char* Name;
    QImage Image;
  } cases[] = {{"1-bit", mono}, {"1-bit, least bit first", mono.convertToFormat(QImage::Format_MonoLSB)},
               {"1-bit with a translucent colour", translucent}, {"opaque 32-bit", opaque}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(c.Image.save(&buffer, "png"));
    QString err;
    const QImage ours = wic->LoadFrame(data, &err);
    ASSERT_FALSE(ours.isNull()) << err.toStdString();
    EXPECT_EQ(ours.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(ours == QImage::fromData(data).convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
}

// Pictures beyond the limits are refused by their header with a message that says so, before any
// pixel is decoded, also where the file's own format is smaller than the four bytes a pixel they
// would take; a picture at the limits loads, Qt's own allocation limit agreeing.
TEST(D2DContext, PicturesAreHeldToTheLimits) {
  QTemporaryDir dir;
  auto png = [&](const QString& AName, int AWidth, int AHeight, QImage::Format AFormat) {
    QImage img(AWidth, AHeight, AFormat);
    img.fill(0);
    const QString file = dir.filePath(AName);
    EXPECT_TRUE(img.save(file, "png"));
    return file;
  };
  const struct {
    const char* Name;
    QString File;
    TD2DPictureLimits Limits;
    bool Loads;
  } rows[] = {
      {"1-bit 16384 x 16384: 32 KB for 1 GB of pixels", png("huge.png", 16384, 16384, QImage::Format_Mono),
       kProgramLimits, false},
      {"a side beyond the largest", png("wide.png", 16385, 1, QImage::Format_Mono), kProgramLimits, false},
      {"the largest side", png("side.png", 16384, 16, QImage::Format_ARGB32), kProgramLimits, true},
      {"as many pixels as allowed, 4 bytes each", png("full.png", 2048, 2048, QImage::Format_ARGB32),
       {4096, 2048 * 2048}, true},
      {"one row more", png("over.png", 2048, 2049, QImage::Format_ARGB32), {4096, 2048 * 2048}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_LT(QFileInfo(row.File).size(), 64 * 1024);
    auto wic = TD2DImagingFactory::Create(row.Limits);
    QString err;
    const int64_t peak = PeakResident();
    const QImage img = wic->LoadFrame(row.File, &err);
    EXPECT_LT(PeakResident() - peak, int64_t(64) << 20);
    EXPECT_EQ(img.isNull(), !row.Loads) << err.toStdString();
    if (row.Loads) {
      EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    } else {
      EXPECT_TRUE(err.contains(QStringLiteral("the largest that can be opened"))) << err.toStdString();
    }
  }
}

// Qt's TGA reader goes on reading the pixels its header declares past the end of the file, a byte
// at a time: a file shorter than its declared pixels is refused before it, a whole one loads.
TEST(D2DContext, TgaShorterThanItsHeaderIsRefused) {
  QTemporaryDir dir;
  auto wic = TD2DImagingFactory::Create(kProgramLimits);
  // 40 × 30 pixels of 32 bits, uncompressed, with the TGA 2.0 footer (Qt writes no TGA); a one-byte
  // ID, since a file starting 00 00 02 00 is taken for a cursor
  const QByteArray head = QByteArray::fromHex("010002000000000000000000" "2800" "1e00" "2028" "78");
  QByteArray pixels;
  for (int i = 0; i < 40 * 30; ++i) pixels.append(QByteArray::fromHex("1ec80aff"));
  const QByteArray footer = QByteArray(8, '\0') + "TRUEVISION-XFILE." + '\0';
  const QByteArray whole = head + pixels + footer;
  // found by the fuzzer: 6168 × 6168 pixels of 24 bits declared in 61 bytes
  const QByteArray crafted = QByteArray::fromBase64(
      "AAACABgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBhHSUY4OWEAAAgABgAgKABUUlVFVklTSU9OLVhGSUxFLgA=");
  const struct {
    const char* Name;
    QByteArray Data;
    bool Loads;
  } rows[] = {
      {"whole", whole, true},
      {"half its pixels", head + pixels.left(pixels.size() / 2) + footer, false},
      {"crafted header", crafted, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString file = dir.filePath(QStringLiteral("p.tga"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(row.Data);
    f.close();
    for (const bool fromFile : {true, false}) {
      QString err;
      const QImage back = fromFile ? wic->LoadFrame(file, &err) : wic->LoadFrame(row.Data, &err);
      EXPECT_EQ(back.isNull(), !row.Loads) << err.toStdString();
      if (row.Loads) {
        EXPECT_EQ(back.size(), QSize(40, 30));
      } else {
        EXPECT_TRUE(err.contains(QStringLiteral("shorter than the picture"))) << err.toStdString();
      }
    }
  }
}

// HEIF has no Qt reader: the imaging layer decodes it through libheif, by content, and checks the
// size before any pixel is decoded.
TEST(D2DContext, HeifFilesThroughLibheif) {
  QTemporaryDir dir;
  auto wic = TD2DImagingFactory::Create(kProgramLimits);
  QImage img(64, 32, QImage::Format_ARGB32);
  img.fill(qRgb(200, 40, 40));
  QByteArray heif;
  QString err;
  ASSERT_TRUE(EncodeHeif(img, heif, 90, &err)) << err.toStdString();
  EXPECT_TRUE(IsHeifData(heif));
  EXPECT_FALSE(IsHeifData(QByteArray("\x89PNG\r\n\x1a\n0000000")));
  // named as anything: the bytes decide
  const QString file = dir.filePath(QStringLiteral("photo.PNG"));
  ASSERT_TRUE(WriteFileSafely(file, heif));
  const QImage back = wic->LoadFrame(file, &err);
  ASSERT_FALSE(back.isNull()) << err.toStdString();
  EXPECT_EQ(back.size(), QSize(64, 32));
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_NEAR(qRed(back.pixel(30, 15)), 200, 8);
  EXPECT_NEAR(qGreen(back.pixel(30, 15)), 40, 8);
  // more pixels than allowed: refused before decoding
  EXPECT_TRUE(DecodeHeif(heif, 64, 64 * 32 - 1, &err).isNull());
  EXPECT_TRUE(err.contains(QStringLiteral("too large"))) << err.toStdString();
  EXPECT_TRUE(DecodeHeif(heif, 63, 64 * 32, &err).isNull());
  EXPECT_TRUE(err.contains(QStringLiteral("too large"))) << err.toStdString();
  EXPECT_FALSE(DecodeHeif(heif, 64, 64 * 32, &err).isNull());
  // cut short
  EXPECT_TRUE(wic->LoadFrame(heif.left(heif.size() / 2), &err).isNull());
}

// The same picture drawn on two threads at once, each with its own factory and context, equals
// the picture drawn alone.
QImage DrawScene() {
  auto f = TD2DFactory::Create();
  auto c = f->CreateDevice()->CreateDeviceContext();
  D2D1_BITMAP_PROPERTIES1 p;
  auto bmp = c->CreateBitmap({120, 80}, nullptr, 0, p);
  c->SetTarget(bmp);
  auto dw = TDWriteFactory::Create();
  auto fmt = dw->CreateTextFormat(QStringLiteral("Segoe UI"), nullptr, 400, 0, 5, 16, QStringLiteral("en-us"));
  for (int frame = 0; frame < 20; ++frame) {
    c->BeginDraw();
    c->Clear({0.1f, 0.1f, 0.2f, 1});
    c->SetTransform(D2D1_MATRIX_3X2_F::Rotation(float(frame), {60, 40}));
    const D2D1_GRADIENT_STOP st[] = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}};
    c->FillGeometry(f->CreateEllipseGeometry({{60, 40}, 40, 25}),
                    c->CreateRadialGradientBrush({{60, 40}, {}, 40, 25}, nullptr, c->CreateGradientStopCollection(st, 2)));
    D2D1_LAYER_PARAMETERS1 lp;
    lp.geometricMask = f->CreateRoundedRectangleGeometry({{10, 10, 110, 70}, 8, 8});
    lp.opacity = 0.7f;
    c->PushLayer(lp);
    TD2DSimpleTextRenderer r(*c, c->CreateSolidColorBrush({1, 1, 1, 1}));
    dw->CreateTextLayout(QStringLiteral("thread"), fmt, 100, 40)->Draw(c.get(), &r, 10, 20);
    c->PopLayer();
    c->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    c->EndDraw();
  }
  return bmp->Image().copy();
}

TEST(D2DContext, TwoThreadsDrawAtOnceWithContextsOfTheirOwn) {
  const QImage alone = DrawScene();
  QImage a, b;
  std::thread t1([&] { a = DrawScene(); });
  std::thread t2([&] { b = DrawScene(); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
}

TEST(D2DContext, ImagesDrawWithOffsetCompositeAndRectangle) {
  TCtx t;
  auto target = t.Target(10, 10);
  QImage src(4, 4, QImage::Format_ARGB32_Premultiplied);
  src.fill(0xff00ff00u);
  auto img = t.C->CreateBitmapFromImage(src);
  t.C->SetTarget(target);
  t.C->BeginDraw();
  t.C->Clear({1, 0, 0, 1});
  const D2D1_POINT_2F off{2, 3};
  const D2D1_RECT_F part{0, 0, 2, 4};
  t.C->DrawImage(img, &off, &part, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  t.C->EndDraw();
  EXPECT_EQ(Px(target, 2, 3), 0xff00ff00u);
  EXPECT_EQ(Px(target, 3, 6), 0xff00ff00u);
  EXPECT_EQ(Px(target, 4, 3), 0xffff0000u); // outside the image rectangle
  EXPECT_EQ(Px(target, 1, 3), 0xffff0000u);
}

// A picture of 240 × 240 with every colour and coverage, magnified 2.5 times (600 × 600 on the
// target) and drawn at a fraction of a pixel, inside a clip or without one.
QImage MagnifiedDrawing(bool AClipped, bool ARotated) {
  TCtx t;
  auto target = t.Target(640, 640);
  QImage src(240, 240, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      const int a = (x * 7 + y * 3) % 256;
      src.setPixel(x, y, qPremultiply(qRgba(x, y, (x ^ y) & 255, a)));
    }
  auto img = t.C->CreateBitmapFromImage(src);
  t.C->SetTarget(target);
  t.C->BeginDraw();
  t.C->Clear({0.2f, 0.3f, 0.4f, 0.5f});
  if (AClipped) t.C->PushAxisAlignedClip({31.5f, 17, 602, 590});
  t.C->SetTransform(D2D1_MATRIX_3X2_F::Scale(2.5f, 2.5f) *
                    (ARotated ? D2D1_MATRIX_3X2_F::Rotation(3, {320, 320}) : D2D1_MATRIX_3X2_F::Identity()) *
                    D2D1_MATRIX_3X2_F::Translation(3.3f, 7.6f));
  t.C->DrawImage(img, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  t.C->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  if (AClipped) t.C->PopAxisAlignedClip();
  t.C->EndDraw();
  return target->Image().copy();
}

} // namespace

// Held to one thread, the context draws a large scaled picture in bands of rows itself rather than
// through the painter's pool; the bands must join without a seam: the same pixels as one pass. A
// turned one is drawn in one pass either way.
TEST(D2DContext, APictureDrawnInBandsIsThePictureDrawnInOnePass) {
  for (const bool clipped : {false, true})
    for (const bool rotated : {false, true}) {
      SCOPED_TRACE(testing::Message() << "clipped " << clipped << ", rotated " << rotated);
      D2DSetKernelThreads(4);
      const QImage whole = MagnifiedDrawing(clipped, rotated);
      D2DSetKernelThreads(1);
      const QImage banded = MagnifiedDrawing(clipped, rotated);
      D2DSetKernelThreads(0);
      EXPECT_EQ(banded, whole);
    }
}

// Clear fills the surface where it lies unless a clip or a shared copy of the pixels is there.
TEST(D2DContext, ClearIsThePaintersFillAndSparesClipsAndCopies) {
  TCtx t;
  auto target = t.Target(20, 10);
  const QColor colour = QColor::fromRgbF(0.9f, 0.25f, 0.6f, 0.37f);
  QImage expected(20, 10, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&expected);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(expected.rect(), colour);
  }
  t.C->SetTarget(target);
  t.C->BeginDraw();
  t.C->Clear({1, 1, 1, 1});
  const QImage held = target->Image();  // shares the pixels with the target
  t.C->Clear({0.9f, 0.25f, 0.6f, 0.37f});
  t.C->EndDraw();
  EXPECT_EQ(target->Image(), expected);
  EXPECT_EQ(held.pixel(3, 3), 0xffffffffu);

  t.C->BeginDraw();
  t.C->Clear({1, 1, 1, 1});
  t.C->PushAxisAlignedClip({5, 0, 10, 10});
  t.C->Clear({0, 0, 0, 0});
  t.C->PopAxisAlignedClip();
  t.C->EndDraw();
  EXPECT_EQ(Px(target, 7, 5), 0u);
  EXPECT_EQ(Px(target, 2, 5), 0xffffffffu);
  EXPECT_EQ(Px(target, 12, 5), 0xffffffffu);
}

TEST(D2DContext, DotsShowWithRoundOrSquareDashCapsOnly) {
  // A dotted line of width 4: dots every 8 px (0 long, gap 2 widths), starting at x = 10.
  for (const auto cap : {D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_SQUARE}) {
    TCtx t;
    auto bmp = t.Target(60, 20);
    t.C->SetTarget(bmp);
    t.C->BeginDraw();
    t.C->Clear({0, 0, 0, 0});
    D2D1_STROKE_STYLE_PROPERTIES1 p;
    p.dashStyle = D2D1_DASH_STYLE_DOT;
    p.dashCap = p.startCap = p.endCap = cap;
    t.C->DrawLine({10, 10}, {50, 10}, t.C->CreateSolidColorBrush({0, 0, 0, 1}), 4, t.F->CreateStrokeStyle(p));
    ASSERT_EQ(t.C->EndDraw(), S_OK);
    const QImage img = bmp->Image().convertToFormat(QImage::Format_ARGB32);
    const bool flat = cap == D2D1_CAP_STYLE_FLAT;
    for (int x : {10, 18, 26}) EXPECT_EQ(qAlpha(img.pixel(x, 10)) > 128, !flat) << "cap " << cap << " x " << x;
    EXPECT_LT(qAlpha(img.pixel(14, 10)), 64) << "gap, cap " << cap;
  }
}

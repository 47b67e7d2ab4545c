/*
 * Gives each object test a fresh set of globals and one shared drawing context, and supplies
 * picture data and comparisons. SetUp resets settings and working folders per test, while graphics
 * and custom effects are prepared once and reused. Tests build a project, add objects to it and
 * paint it through Frame, which hands the work to Draw; the resulting image can then go to
 * SameImage or ColorNear. The encoders below build GIF, WebP, HEIF and SVG input without needing
 * stored sample files.
 */
#include "ObjectsFixture.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <vector>

#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "objects/UKObjectFactory.h"
#include "platform/d2d/D2DHeif.h"
#include "properties/UKPropPlacement.h"

void TObjectsTest::SetUp() {
  TTempHomeTest::SetUp();
  RegisterObjectKinds();
  Settings = TKSettings{};
  Settings.DefaultObjectDuration = 5;
  Settings.DefaultAnimationDuration = 500;
  Settings.DefaultTransitionDuration = 500;
  // Restarting the number before the root is set up keeps folder numbering independent of the
  // tests that ran earlier.
  NextTempFolderNumber = 1;
  SetUpTempRootFolder();
  if (!GraphicsReady) InitializeGraphics();
  ASSERT_TRUE(D2DContext);
  // The opacity, shadow and other effects of the property models are the program's own.
  static QString code;
  // A function-level static registers the effects only in the first test of the process. Later
  // tests see the stored result, and the text in code is static too, so a failure is reported with
  // its reason each time.
  static const bool effects = RegisterCustomEffects(code);
  ASSERT_TRUE(effects) << code.toStdString();
  EditorView = TKEditorView{};
}

void TObjectsTest::TearDown() {
  // Clears pointers to objects owned by the test, such as a timeline view, before those objects go
  // away. The folder locks are then released while the temporary home is still set up.
  EditorView = TKEditorView{};
  UnlockAllTempFolders();
  TempRootFolder.clear();
  TTempHomeTest::TearDown();
}

std::unique_ptr<TKProject> TObjectsTest::NewProject(int AWidth, int AHeight) {
  auto project = std::make_unique<TKProject>();
  project->SetProjectSize(AWidth, AHeight);
  if (TKPropBase* fill = project->GetProperty(ptBackgroundFill, true)) fill->SetChecked(false);
  return project;
}

// The project's list owns the object and the caller gets a borrowed pointer, valid only while the
// object stays in that list. Kinds without a placement property ignore APosition and ASize.
TKObject* TObjectsTest::AddObject(TKProject& AProject, TKObjectType AType, D2D1_POINT_2F APosition,
                                  D2D1_SIZE_F ASize) {
  std::unique_ptr<TKObject> object = CreateObjectOfType(&AProject, AType);
  object->SetTimeStartField(0);
  object->SetTimeEnd(5000);
  if (auto* p = object->GetPropertyAs<TKPropPlacement>(ptPlacement, true)) {
    p->SetPosition(APosition);
    p->SetSize(ASize);
  }
  AProject.Objects.push_back(std::move(object));
  return AProject.Objects.back().get();
}

TKObject* TObjectsTest::AddPicture(TKProject& AProject, const QString& AFileName) {
  int w = 0, h = 0;
  TKObject* object = AProject.AddImage(AFileName, w, h);
  // EXPECT records the failure but lets the test go on, so the caller can still receive null.
  EXPECT_NE(object, nullptr) << AFileName.toStdString();
  return object;
}

void TObjectsTest::NoShadow(TKObject* AObject) {
  // Only the first transformation is changed; an object without a shadow property is left as it
  // is.
  if (TKPropBase* shadow = AObject->Transformations()[0].Properties->GetProperty(ptShadow)) shadow->SetChecked(false);
}

QImage TObjectsTest::Frame(TKProject& AProject, int32_t APosition) {
  int32_t w = 0, h = 0;
  AProject.GetProjectSize(w, h);
  return Draw(w, h, 1, [&] { AProject.PaintOnVideo(APosition, 0); });
}

QImage TObjectsTest::Draw(int AWidth, int AHeight, float AScale, const std::function<void()>& ADraw) {
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
  D2DContext->SetTarget(target);
  // Scaling comes first and the move to the centre second, so the offset itself is not scaled.
  // With a width of 400 and a scale of 2, x = 10 lands at 10 * 2 + 200 = 220.
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Scale(AScale, AScale) *
                           D2D1_MATRIX_3X2_F::Translation(float(AWidth) / 2, float(AHeight) / 2));
  D2DContext->BeginDraw();
  ADraw();
  // Direct2D reports errors of the drawing calls here, so this one check covers everything ADraw
  // did.
  EXPECT_EQ(D2DContext->EndDraw(), S_OK);
  // The context is shared between tests, so neither the target nor the transform may carry over to
  // the next drawing.
  D2DContext->SetTarget(nullptr);
  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  return target->Image().convertToFormat(QImage::Format_ARGB32);
}

QImage TObjectsTest::Pixels(const ID2D1Bitmap1& ABitmap) {
  return ABitmap ? ABitmap->Image().convertToFormat(QImage::Format_ARGB32) : QImage();
}

QImage Quarters(int AWidth, int AHeight) {
  QImage img(AWidth, AHeight, QImage::Format_ARGB32);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      // With odd sizes the right and bottom parts get the extra pixel: a width of 5 gives two
      // columns on the left and three on the right.
      const bool right = x >= AWidth / 2, bottom = y >= AHeight / 2;
      img.setPixel(x, y, bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                                : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
    }
  return img;
}

bool WriteGif(const QString& AFileName, const QList<QImage>& AFrames, int AScreenWidth, int AScreenHeight) {
  if (AFrames.isEmpty()) return false;
  // One palette of every colour used (the test pictures have few).
  std::vector<QRgb> palette;
  for (const QImage& frame : AFrames)
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        // Alpha is forced to opaque so that colours differing only in alpha share one entry. The
        // lookup while writing lines applies the same mask; without it a colour might not be
        // found.
        const QRgb c = frame.pixel(x, y) | 0xFF000000u;
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
      }
  // A GIF palette index is one byte. Stopping here means that no file has been created yet.
  if (palette.size() > 256) return false;
  // giflib accepts only powers of two as map sizes. Five colours give a map of 8, whose three
  // spare entries are filled with black.
  int size = 2;
  while (size < int(palette.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (int i = 0; i < size; ++i) {
    const QRgb c = size_t(i) < palette.size() ? palette[size_t(i)] : 0;
    map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(QFile::encodeName(AFileName).constData(), false, &error);
  if (!gif) {
    GifFreeMapObject(map);
    return false;
  }
  // Selects GIF89a; it has to be set before the screen descriptor writes the header.
  EGifSetGifVersion(gif, true);
  const int sw = AScreenWidth > 0 ? AScreenWidth : AFrames[0].width();
  const int sh = AScreenHeight > 0 ? AScreenHeight : AFrames[0].height();
  bool ok = EGifPutScreenDesc(gif, sw, sh, 8, 0, map) != GIF_ERROR;
  for (const QImage& frame : AFrames) {
    // No local map is passed, so frames use the global palette. Once ok is false the remaining
    // writes are skipped.
    ok = ok && EGifPutImageDesc(gif, 0, 0, frame.width(), frame.height(), false, nullptr) != GIF_ERROR;
    std::vector<GifPixelType> line(size_t(frame.width()));
    for (int y = 0; ok && y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x)
        line[size_t(x)] = GifPixelType(std::find(palette.begin(), palette.end(), frame.pixel(x, y) | 0xFF000000u) -
                                       palette.begin());
      ok = EGifPutLine(gif, line.data(), frame.width()) != GIF_ERROR;
    }
  }
  // giflib works with its own copy of the map, so this one is freed here on the normal path and
  // above when opening fails.
  GifFreeMapObject(map);
  // The close call stands first so that the file is closed even when an earlier write failed.
  return EGifCloseFile(gif, &error) != GIF_ERROR && ok;
}

namespace {

QByteArray Le32(uint32_t AValue) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(AValue, b.data());
  return b;
}
// Keeps the three low bytes, so values must stay below 2^24.
QByteArray Le24(uint32_t AValue) { return Le32(AValue).left(3); }
// RIFF chunks start at even offsets, but the size field leaves out the padding byte. A payload of
// 3 bytes stores 3 and takes 4 + 4 + 3 + 1 = 12 bytes.
QByteArray Chunk(const char* AFourCC, const QByteArray& APayload) {
  QByteArray c = QByteArray(AFourCC, 4) + Le32(uint32_t(APayload.size())) + APayload;
  if (APayload.size() % 2) c += '\0';
  return c;
}

}  // namespace

QByteArray AnimatedWebp(const QList<QImage>& AFrames) {
  QByteArray frames;
  for (const QImage& frame : AFrames) {
    QByteArray single;
    QBuffer buffer(&single);
    buffer.open(QIODevice::WriteOnly);
    // RGB32 drops alpha, which keeps the encoded still in the simple layout that the cut below
    // relies on. A failed save gives an empty result.
    if (!frame.convertToFormat(QImage::Format_RGB32).save(&buffer, "webp", 90)) return {};
    // A still WebP of an opaque picture is "RIFF", its size, "WEBP" and the picture's chunk.
    const QByteArray image = single.mid(12);
    // Position 0, 0, then the size less one (100 wide is stored as 99), 100 ms of display time and
    // no flags.
    frames += Chunk("ANMF", Le24(0) + Le24(0) + Le24(uint32_t(frame.width() - 1)) +
                                Le24(uint32_t(frame.height() - 1)) + Le24(100) + QByteArray(1, '\0') + image);
  }
  // The list must not be empty. The canvas takes the size of the first frame, so later frames
  // should fit inside it.
  const QImage& first = AFrames.first();
  // The flag 2 marks the file as animated, and the zero loop count in ANIM repeats it forever.
  const QByteArray body = QByteArray("WEBP") +
                          Chunk("VP8X", QByteArray(1, '\x02') + QByteArray(3, '\0') +
                                            Le24(uint32_t(first.width() - 1)) + Le24(uint32_t(first.height() - 1))) +
                          Chunk("ANIM", Le32(0) + QByteArray(2, '\0')) + frames;
  // The RIFF size counts from "WEBP" onwards, so the whole file is 8 bytes longer than the stored
  // number.
  return QByteArray("RIFF") + Le32(uint32_t(body.size())) + body;
}

QByteArray HeifBytes(const QImage& AImage) {
  QByteArray data;
  EncodeHeif(AImage, data, 95);
  return data;
}

// Both strings go in unescaped, so callers must pass well-formed XML.
QByteArray SvgBytes(const QString& ARootAttributes, const QString& ABody) {
  return (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + ARootAttributes + QStringLiteral(">") + ABody +
          QStringLiteral("</svg>"))
      .toUtf8();
}

::testing::AssertionResult ColorNear(QRgb AActual, QRgb AExpected, int ATolerance) {
  // The largest single channel difference decides, not the sum. (250, 10, 0) against (255, 0, 0)
  // gives 10 and fails at a tolerance of 8. Alpha counts as well.
  const int d = std::max({std::abs(qRed(AActual) - qRed(AExpected)), std::abs(qGreen(AActual) - qGreen(AExpected)),
                          std::abs(qBlue(AActual) - qBlue(AExpected)), std::abs(qAlpha(AActual) - qAlpha(AExpected))});
  if (d <= ATolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "argb " << std::hex << AActual << " is not near " << AExpected;
}

::testing::AssertionResult SameImage(const QImage& AActual, const QImage& AExpected, int ATolerance) {
  // Equal sizes are required first because the loops read both images at the coordinates of one.
  // The comparison ends at the first pixel outside the tolerance and names it.
  if (AActual.size() != AExpected.size()) return ::testing::AssertionFailure() << "the sizes differ";
  const QImage a = AActual.convertToFormat(QImage::Format_ARGB32), e = AExpected.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!ColorNear(a.pixel(x, y), e.pixel(x, y), ATolerance))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") " << std::hex << a.pixel(x, y)
                                             << " differs from " << e.pixel(x, y);
  return ::testing::AssertionSuccess();
}

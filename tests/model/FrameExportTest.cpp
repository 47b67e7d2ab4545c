// The current frame as a picture file in each of the six formats, read back by independent
// decoders, and written whole or not at all.

#include <gif_lib.h>
#include <libheif/heif.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "ModelFixture.h"
#include "foundation/UKDX12Base.h"
#include "platform/SafeFile.h"
#include "properties/UKPropBackgroundFill.h"

namespace {

// Each test fills a project with one colour, exports it with ExportFrame and judges what is then
// in the folder. The first test sends each file through ReadGif, ReadHeif or ReadQt, which share
// TDecoded as their result, and compares size, picture count and centre pixel. The second arms a
// write fault first and checks that old bytes survive and new names do not appear. The fault stays
// armed until it is cleared, so it is reset after each use and once more in TearDown.
class FrameExportTest : public TModelTest {
protected:
  void SetUp() override {
    TModelTest::SetUp();
    if (!GraphicsReady) InitializeGraphics();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without a
    // device context.
    ASSERT_TRUE(D2DContext);
  }
  void TearDown() override {
    // An ASSERT can leave a test while its fault is still armed; clearing it here keeps it away
    // from the next test.
    SetSafeFileFaultForTests(QString(), 0);
    TModelTest::TearDown();
  }
};

// A project of AWidth × AHeight filled with one colour (TColor: red in the low byte).
void Flat(TKProject& AProject, int AWidth, int AHeight, TColor AColor) {
  AProject.SetProjectSize(AWidth, AHeight);
  auto* fill = AProject.GetPropertyAs<TKPropBackgroundFill>(ptBackgroundFill, true);
  fill->SetChecked(true);
  // The same colour is added twice, so a blend between the two entries stays flat and the centre
  // pixel can stand for the whole picture.
  fill->BeginAddColors();
  fill->AddColor(AColor, 0, 1);
  fill->AddColor(AColor, 1, 1);
}

// A reader that fails returns this as constructed, with an invalid size, an invalid colour and 0
// frames, so the caller's checks fail without a separate error flag.
struct TDecoded {
  QSize Size;
  QColor Centre;
  int Frames = 0;
};

TDecoded ReadGif(const QString& AFile) {
  TDecoded d;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(QFile::encodeName(AFile).constData(), &error);
  if (!gif) return d;
  // DGifSlurp loads all images at once, which makes ImageCount the number of frames in the file.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    d.Size = QSize(gif->SWidth, gif->SHeight);
    d.Frames = gif->ImageCount;
    const SavedImage& image = gif->SavedImages[0];
    // An image's own colour table takes precedence over the one of the whole file; both may be
    // absent, hence the null check below.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const int x = image.ImageDesc.Width / 2, y = image.ImageDesc.Height / 2;
    // The raster holds one palette index per pixel with no padding between rows. For 77 × 45 the
    // centre is 22 * 77 + 38 = 1732.
    const int index = image.RasterBits[y * image.ImageDesc.Width + x];
    if (map && index < map->ColorCount)
      d.Centre = QColor(map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue);
  }
  // Closing also frees the images and colour tables, so the result must hold copies by now.
  DGifCloseFile(gif, &error);
  return d;
}

TDecoded ReadHeif(const QString& AFile) {
  TDecoded d;
  heif_context* ctx = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  // The chain stops at the first failure and leaves the later pointers null, which is why the
  // releases below test them.
  if (heif_context_read_from_file(ctx, QFile::encodeName(AFile).constData(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* p = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    d.Size = QSize(w, h);
    d.Frames = heif_context_get_number_of_top_level_images(ctx);
    // Rows may be padded, so the row offset uses the stride and not w * 3. Within a row 77 wide
    // the centre starts at byte 38 * 3 = 114.
    const uint8_t* c = p + (h / 2) * stride + (w / 2) * 3;
    d.Centre = QColor(c[0], c[1], c[2]);
  }
  if (image) heif_image_release(image);
  if (handle) heif_image_handle_release(handle);
  heif_context_free(ctx);
  return d;
}

TDecoded ReadQt(const QString& AFile, QByteArray& AFormat) {
  TDecoded d;
  QImageReader reader(AFile);
  // The content decides, not the extension; otherwise a BMP written as "frame.jpeg" could not be
  // told from a real JPEG.
  reader.setDecideFormatFromContent(true);
  AFormat = reader.format();
  const QImage img = reader.read();
  if (img.isNull()) return d;
  d.Size = img.size();
  d.Frames = 1;
  d.Centre = img.pixelColor(img.width() / 2, img.height() / 2);
  return d;
}

}  // namespace

TEST_F(FrameExportTest, EachExtensionGetsItsFormatAtTheRightSizeAndColour) {
  struct TRow {
    const char* Name;
    const char* Format;  // as Qt names what it finds; "gif" and "heif" are read by their own libraries
    // Largest difference allowed per channel: 0 for the formats that must return the exact colour,
    // 6 for the lossy JPEG and HEIF.
    int Tolerance;
  } rows[] = {
      {"frame.bmp", "bmp", 0},  {"frame.png", "png", 0},   {"frame.gif", "gif", 0},  {"frame.jpg", "jpeg", 6},
      {"frame.tif", "tiff", 0}, {"frame.heif", "heif", 6}, {"frame.jpeg", "bmp", 0}, {"frame.tiff", "bmp", 0},
      {"FRAME.PNG", "png", 0},  {"frame", "bmp", 0},
  };
  QTemporaryDir dir;
  TKProject project;
  // Odd sides: HEVC codes pictures in even blocks, the file still says 77 × 45.
  Flat(project, 77, 45, 0x2090D0);
  // 0x2090D0 read from the low byte up gives red D0, green 90 and blue 20. Three different values
  // make a swapped channel order show.
  const QColor colour(0xD0, 0x90, 0x20);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString file = dir.filePath(QString::fromLatin1(row.Name));
    ASSERT_TRUE(project.ExportFrame(file, false));
    EXPECT_FALSE(project.Exporting);
    TDecoded d;
    const QByteArray format(row.Format);
    if (format == "gif") {
      d = ReadGif(file);
    } else if (format == "heif") {
      d = ReadHeif(file);
    } else {
      QByteArray found;
      d = ReadQt(file, found);
      EXPECT_EQ(found, format);
    }
    EXPECT_EQ(d.Frames, 1);
    EXPECT_EQ(d.Size, QSize(77, 45));
    ASSERT_TRUE(d.Centre.isValid());
    EXPECT_NEAR(d.Centre.red(), colour.red(), row.Tolerance);
    EXPECT_NEAR(d.Centre.green(), colour.green(), row.Tolerance);
    EXPECT_NEAR(d.Centre.blue(), colour.blue(), row.Tolerance);
  }
  // Only the pictures are left: no temporary file stayed behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::size(rows)));
}

TEST_F(FrameExportTest, AFailedExportLeavesAnExistingFileWholeAndNoPartialOne) {
  QTemporaryDir dir;
  TKProject project;
  Flat(project, 320, 180, 0x00FF00);
  // Each format is tried twice, over an existing file and under a fresh name.
  for (const char* name : {"still.png", "still.gif", "still.heif"}) {
    SCOPED_TRACE(name);
    const QString file = dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(WriteBytes(file, "the old picture"));
    SetSafeFileFaultForTests(QString::fromLatin1(name), 16);  // the disk fills after 16 bytes
    EXPECT_FALSE(project.ExportFrame(file, false));
    EXPECT_EQ(ReadBytes(file), QByteArray("the old picture"));
    SetSafeFileFaultForTests(QString(), 0);
    const QString fresh = dir.filePath(QStringLiteral("new-") + QString::fromLatin1(name));
    SetSafeFileFaultForTests(QStringLiteral("new-") + QString::fromLatin1(name), 16);
    EXPECT_FALSE(project.ExportFrame(fresh, false));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    SetSafeFileFaultForTests(QString(), 0);
  }
  // The three old pictures are all that may remain; a leftover temporary file would raise the
  // count, hidden ones included.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
  // A folder that does not exist: nothing is written, the project is as before.
  EXPECT_FALSE(project.ExportFrame(dir.filePath(QStringLiteral("none/still.png")), false));
  EXPECT_FALSE(project.Exporting);
}

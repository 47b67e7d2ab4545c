// SVG pictures: the size from the root's attributes, damaged and missing files, references to
// other files, and the drawing scaled into an object's picture.

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/UKDX12Base.h"
#include "foundation/UKLimits.h"
#include "foundation/UKSVGUtils.h"
#include "tests/platform/HeapProbe.h"
#include "tests/platform/d2d/GoldenImage.h"
#include "tests/support/TestSupport.h"

namespace {

// Feeds small SVG documents to TD2DSVG from memory and from temporary files, then checks the
// reported size, the error text and the pixels that come out. A test builds its text with Svg, or
// spells it out in full, loads it, and renders it through Drawn into an image it can sample. SetUp
// has to get the graphics ready before a test draws. Drawing goes through the one shared
// D2DContext, so Drawn puts its target and transform back before it returns.
class SvgTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeGraphics();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test reaches D2DContext
    // without graphics.
    ASSERT_TRUE(GraphicsReady);
  }

  static bool Load(TD2DSVG& ASvg, const QByteArray& AText, QString* AError = nullptr) {
    QBuffer buffer;
    // The data has to be set before the buffer is opened, because an open QBuffer ignores setData.
    // The buffer lives only as long as this call, so the picture must have read what it needs when
    // LoadFromStream returns.
    buffer.setData(AText);
    buffer.open(QIODevice::ReadOnly);
    return ASvg.LoadFromStream(buffer, AError);
  }

  // The picture drawn into a transparent bitmap of AWidth × AHeight, scaled from its own size as
  // the image kind draws it into its bitmap.
  static QImage Drawn(TD2DSVG& ASvg, int AWidth, int AHeight) {
    D2D1_BITMAP_PROPERTIES1 props;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    const ID2D1Bitmap target = D2DContext->CreateBitmap({uint32_t(AWidth), uint32_t(AHeight)}, nullptr, 0, props);
    D2DContext->SetTarget(target);
    // A 200 wide picture drawn into 120 pixels gets 120 / 200 = 0.6. A side of 0 falls back to a
    // scale of 1, which avoids the division by zero and also keeps a picture without a size from
    // vanishing merely through its scale.
    const float sx = ASvg.GetWidth() > 0 ? float(AWidth) / ASvg.GetWidth() : 1;
    const float sy = ASvg.GetHeight() > 0 ? float(AHeight) / ASvg.GetHeight() : 1;
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Scale(sx, sy));
    D2DContext->BeginDraw();
    D2DContext->Clear({0, 0, 0, 0});
    ASvg.Draw();
    // Only the EXPECT form works here: an ASSERT returns without a value, which a function
    // returning an image cannot do.
    EXPECT_EQ(D2DContext->EndDraw(), S_OK);
    // The context outlives this call, so a target or scale left behind would carry over into
    // whatever draws next.
    D2DContext->SetTarget(nullptr);
    D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }
};

// The root attributes go in unchanged and use single quotes. The default body fills the whole
// viewport, so any visible drawing of it would show red.
QByteArray Svg(const char* ARootAttributes, const char* ABody = "<rect width='100%' height='100%' fill='red'/>") {
  return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' ") + ARootAttributes + ">" + ABody + "</svg>";
}

}  // namespace

// Each side is resolved by itself: a usable length wins, otherwise the view box supplies that
// side, otherwise it is 0. So width 200 with a 50 by 80 view box gives 200 by 80, with no attempt
// to keep the proportions. Lengths count 96 pixels per inch: 72pt and 1in are both 96, 3pc is 48,
// 2em is 32 and 2ex is 16. An unknown unit such as furlongs counts as absent, and a view box with
// a negative side does not spoil valid attributes.
TEST_F(SvgTest, TheSizeComesFromWidthAndHeightThenFromTheViewBox) {
  EXPECT_TRUE(IsSvgSupported());
  struct TRow {
    const char* Root;
    float Width, Height;
  } rows[] = {
      {"width='200' height='100'", 200, 100},
      {"viewBox='0 0 50 80'", 50, 80},
      {"width='200' viewBox='10,20 50,80'", 200, 80},
      {"", 0, 0},
      {"width='200'", 200, 0},
      {"width='2cm' height='10mm'", float(2 * 96 / 2.54), float(10 * 96 / 25.4)},
      {"width='1in' height='72pt'", 96, 96},
      {"width=' 1.25e2px ' height='3pc'", 125, 48},
      {"width='2em' height='2ex'", 32, 16},
      {"width='50%' height='100' viewBox='0 0 40 30'", 40, 100},  // a percentage counts as absent
      {"width='100%' height='100%'", 0, 0},
      {"width='12furlongs' height='abc' viewBox='0 0 7 9'", 7, 9},
      {"width='200' height='100' viewBox='0 0 -5 9'", 200, 100},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Root);
    // Each row needs a fresh object, since a size from an earlier row would survive a document
    // that has none.
    TD2DSVG svg;
    ASSERT_TRUE(Load(svg, Svg(row.Root)));
    EXPECT_FLOAT_EQ(svg.GetWidth(), row.Width);
    EXPECT_FLOAT_EQ(svg.GetHeight(), row.Height);
  }
  // A document without a size keeps what the object had.
  TD2DSVG svg;
  ASSERT_TRUE(Load(svg, Svg("width='200' height='100'")));
  ASSERT_TRUE(Load(svg, Svg("")));
  EXPECT_EQ(svg.GetWidth(), 200.f);
  EXPECT_EQ(svg.GetHeight(), 100.f);
}

TEST_F(SvgTest, DamagedOrMissingFilesLoadNothingAndDrawNothing) {
  // The cases are a document cut off inside a tag, a well-formed root that is not svg, empty
  // input, plain text, and nested entities where each level repeats the one before, so a short
  // file expands by multiplication.
  const QByteArray bad[] = {
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect",
      "<html width='10' height='10'/>",
      "",
      "not xml at all",
      // An entity that grows beyond every bound.
      "<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
      "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
      "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><text>&d;&d;&d;&d;</text></svg>",
  };
  for (const QByteArray& text : bad) {
    // The trace is cut to 40 bytes to keep the long entity text out of the messages.
    SCOPED_TRACE(text.left(40).toStdString());
    TD2DSVG svg;
    QString error;
    EXPECT_FALSE(Load(svg, text, &error));
    EXPECT_FALSE(error.isEmpty());
    // Some of these documents state a width and height of 10, so a zero here shows that a refused
    // load does not leave the size behind.
    EXPECT_EQ(svg.GetWidth(), 0.f);
    EXPECT_EQ(svg.GetHeight(), 0.f);
    const QImage img = Drawn(svg, 10, 10);
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 0);
  }
  TD2DSVG svg;
  QString error;
  // The message has to name the file, as the caller otherwise cannot tell which picture is
  // missing.
  EXPECT_FALSE(svg.LoadFromFile(QStringLiteral("/nonexistent/picture.svg"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("picture.svg"))) << error.toStdString();
  EXPECT_EQ(svg.GetWidth(), 0.f);

  // A picture of no size is never drawn, whatever it holds.
  TD2DSVG empty;
  ASSERT_TRUE(Load(empty, Svg("")));
  // The document holds a red rectangle and Drawn scales by 1 for a zero size, so the transparent
  // pixel comes from Draw itself painting nothing.
  EXPECT_EQ(qAlpha(Drawn(empty, 10, 10).pixel(5, 5)), 0);
}

// A drawing beyond what a real picture needs is refused before the renderer builds it: a file
// larger than the limit unread, and elements beyond the limit as they are counted. Within them a
// detailed picture loads.
TEST_F(SvgTest, DrawingsBeyondWhatARealPictureNeedsAreRefusedEarly) {
  QTemporaryDir dir;
  // Each group is 4 bytes long and one element. That lets one helper reach both limits:
  // kMaxSvgElements groups plus the root make one element too many, and a quarter of
  // kMaxSvgFileBytes in groups exceeds the file limit once the root's own text is added.
  auto groups = [](int ACount) {
    QByteArray body;
    for (int i = 0; i < ACount; ++i) body += "<g/>";
    return body;
  };
  QByteArray detailed;
  // The remainder is taken before the addition, so colours run from 102030 up to at most fff00e
  // and always have six hex digits. The triangles start at x 0 to 96 and y 0 to 52 and are 3 wide
  // and high, so all lie inside the 100 by 60 picture.
  for (int i = 0; i < 2000; ++i)
    detailed += QByteArray("<path fill='#") + QByteArray::number(0x102030 + i * 7919 % 0xEFCFDF, 16) + "' d='M" +
                QByteArray::number(i % 97) + " " + QByteArray::number(i % 53) + " l3 0 0 3 z'/>";
  QByteArray wide = "<rect";
  // The names are numbered because XML forbids the same attribute twice, and the row is meant to
  // fail on the count alone.
  for (int i = 0; i < 100000; ++i) wide += " a" + QByteArray::number(i) + "='1'";
  wide += "/>";
  QByteArray deep;
  // The groups are closed again below, so the document is well formed and depth is its only
  // excess.
  for (int i = 0; i < 100000; ++i) deep += "<g>";
  for (int i = 0; i < 100000; ++i) deep += "</g>";
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* Error;  // nullptr: it loads
  } rows[] = {
      // Either would keep the toolkit's reader busy for minutes.
      {"an element with a hundred thousand attributes", Svg("width='10' height='10'", wide), "attributes"},
      {"groups nested a hundred thousand deep", Svg("width='10' height='10'", deep), "nested"},
      {"a document type with its own subset",
       "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
       "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [<!ENTITY w '100'>]>" +
           Svg("width='100' height='60'", "<rect width='&w;' height='50' fill='red'/>"),
       nullptr},
      {"one element more than the limit", Svg("width='10' height='10'", groups(limits::kMaxSvgElements)),
       "more than"},
      {"a file larger than the limit",
       Svg("width='10' height='10'", groups(int(limits::kMaxSvgFileBytes / 4))), "larger than"},
      {"a detailed picture", Svg("width='100' height='60'", detailed), nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString file = dir.filePath(QStringLiteral("drawing.svg"));
    QFile f(file);
    // All rows reuse one file name, so the longer content of an earlier row has to be truncated
    // away.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(row.Bytes), row.Bytes.size());
    // Closing flushes the buffered bytes, which LoadFromFile must find on disk when it opens the
    // file by name.
    f.close();
    TD2DSVG svg;
    QString error;
    // Both readings start after the row's bytes are built and written, so the limits below, 64 <<
    // 20 for memory and 10 seconds of processor time, cover the load alone.
    const int64_t peak = PeakResident();
    const double started = ThreadCpuSeconds();
    EXPECT_EQ(svg.LoadFromFile(file, &error), row.Error == nullptr) << error.toStdString();
    EXPECT_LT(PeakResident() - peak, int64_t(64) << 20);
    EXPECT_LT(ThreadCpuSeconds() - started, 10.0);
    if (row.Error) {
      EXPECT_TRUE(error.contains(QLatin1String(row.Error))) << error.toStdString();
      EXPECT_EQ(svg.GetWidth(), 0.f);
    } else {
      EXPECT_EQ(svg.GetWidth(), 100.f);
      // Pixel (2, 1) lies in the first triangle of the detailed picture, with corners (0, 0), (3,
      // 0) and (3, 3), and also in the rectangle whose width comes from the entity.
      EXPECT_NE(qAlpha(Drawn(svg, 100, 60).pixel(2, 1)), 0);
    }
  }
}

// Four tiles of 10 pixels stand side by side: a plain green one, a link to a neighbouring file, a
// link by full path, and embedded data. The linked file really exists, so an empty tile means the
// link was not followed rather than not found.
TEST_F(SvgTest, OtherFilesAreNotFollowedButInlineDataIs) {
  QTemporaryDir dir;
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString picture = dir.filePath(QStringLiteral("red.png"));
  ASSERT_TRUE(red.save(picture));
  QByteArray png;
  {
    // The inner block ends the buffer's life before the bytes are encoded into the document.
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    blue.save(&b, "PNG");
  }
  const QByteArray text =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='40' height='10'>"
      "<rect width='10' height='10' fill='#00ff00'/>"
      "<image x='10' width='10' height='10' xlink:href='red.png'/>"
      "<image x='20' width='10' height='10' xlink:href='" +
      QFile::encodeName(picture) +
      "'/>"
      "<image x='30' width='10' height='10' xlink:href='data:image/png;base64," +
      png.toBase64() + "'/></svg>";
  const QString file = dir.filePath(QStringLiteral("links.svg"));
  // The document is saved next to red.png and loaded by name, so the relative link would resolve
  // if it were followed.
  ASSERT_TRUE(WriteBytes(file, text));
  TD2DSVG svg;
  ASSERT_TRUE(svg.LoadFromFile(file));
  const QImage img = Drawn(svg, 40, 10);
  // The green tile proves that the document was loaded and drawn, which gives the two transparent
  // tiles their meaning.
  EXPECT_EQ(img.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(qAlpha(img.pixel(15, 5)), 0);  // beside the file, not followed
  EXPECT_EQ(qAlpha(img.pixel(25, 5)), 0);  // by its full path, not followed
  // The embedded picture is blue and the linked file red, so the two cannot be mistaken for each
  // other.
  EXPECT_EQ(img.pixel(35, 5), qRgb(0, 0, 255));
}

TEST_F(SvgTest, ThePictureIsDrawnScaledIntoTheObjectsBitmap) {
  // 200 × 100 drawn into a 120 × 60 picture, and a square view box centred in a wide viewport.
  TD2DSVG shapes;
  ASSERT_TRUE(Load(shapes, Svg("width='200' height='100'",
                               "<defs><linearGradient id='g'><stop offset='0' stop-color='#2060c0'/>"
                               "<stop offset='1' stop-color='#c02060'/></linearGradient></defs>"
                               "<rect x='4' y='4' width='192' height='92' rx='12' fill='url(#g)'/>"
                               "<circle cx='60' cy='50' r='30' fill='#ffd020' stroke='black' stroke-width='4'/>"
                               "<path d='M110 80 L150 20 L190 80 Z' fill='none' stroke='white' stroke-width='6'/>")));
  const QImage picture = Drawn(shapes, 120, 60);
  // The scale is 0.6 both ways, so the circle at (60, 50) with radius 30 lands at (36, 30) with
  // radius 18.
  EXPECT_TRUE(MatchesGolden(picture, QStringLiteral("svg-scaled")));

  TD2DSVG square;
  ASSERT_TRUE(Load(
      square, Svg("width='200' height='100' viewBox='0 0 50 50'", "<rect width='50' height='50' fill='#0000ff'/>")));
  const QImage centred = Drawn(square, 200, 100);
  // The view box is scaled by the smaller of 200 / 50 and 100 / 50, which is 2. The square is then
  // 100 wide and centred from x 50 to 150, and the samples lie 5 pixels to either side of those
  // edges.
  EXPECT_EQ(qAlpha(centred.pixel(45, 50)), 0);
  EXPECT_EQ(centred.pixel(55, 50), qRgb(0, 0, 255));
  EXPECT_EQ(centred.pixel(145, 50), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(centred.pixel(155, 50)), 0);
  // "none" stretches the view box over the viewport.
  TD2DSVG stretched;
  ASSERT_TRUE(Load(stretched, Svg("width='200' height='100' viewBox='0 0 50 50' preserveAspectRatio='none'",
                                  "<rect width='50' height='50' fill='#0000ff'/>")));
  // Here x is scaled by 4 and y by 2, so the square also covers x 5, which stays empty when it is
  // centred.
  EXPECT_EQ(Drawn(stretched, 200, 100).pixel(5, 50), qRgb(0, 0, 255));
  // Without a view box, user units are pixels of the size, "cm" as SVG counts it (96 per inch).
  TD2DSVG metric;
  ASSERT_TRUE(Load(metric, Svg("width='2.54cm' height='1in'", "<rect width='48' height='96' fill='#00ff00'/>")));
  const QImage half = Drawn(metric, 96, 96);
  // Both sides come to 96 pixels, so the 48 wide rectangle covers exactly the left half. The
  // samples at 46 and 50 stay clear of the edge at 48.
  EXPECT_EQ(half.pixel(46, 50), qRgb(0, 255, 0));
  EXPECT_EQ(qAlpha(half.pixel(50, 50)), 0);
}

/*
 * Checks how webcams are listed, matched against a wanted format, opened and described, with fake
 * cameras in place of hardware. A test puts cameras into the fixture's fake device layer, which
 * stands in for the system's while the fixture lives, and then calls the webcam functions, which
 * find the cameras through that layer. What a camera offers, and how it fails, is set on its entry
 * beforehand. The last test swaps in the real device layer instead, limited to one path.
 */
#include <gtest/gtest.h>

#include "FakeVideoDevice.h"
#include "TestSupport.h"
#include "recording/UMFWebCamApi.h"

namespace {

// Leaves Stream at its default, which the matching tests rely on being 0, the stream the listing
// reports.
TWebCamFormat Fmt(int w, int h, int fps, TGUID sub = MFVideoFormat_YUY2) {
  TWebCamFormat f;
  f.Width = w;
  f.Height = h;
  f.FPS = fps;
  f.SubType = sub;
  f.FormatType = FORMAT_VideoInfo2;
  return f;
}

// Each format ends with a space, the last one too, so the expected strings need a trailing space.
std::string Text(const TWebCamFormats& fs) {
  std::string s;
  for (const TWebCamFormat& f : fs)
    s += std::to_string(f.Width) + "x" + std::to_string(f.Height) + "@" + std::to_string(f.FPS) + " ";
  return s;
}

class WebCamApiTest : public ::testing::Test {
protected:
  // Must stay declared before Override: members are built in order and destroyed in reverse, so
  // the fake exists for as long as the override points at it.
  TFakeVideoDeviceIo Io;
  TVideoDeviceIoOverride Override{&Io};

  // The path is numbered by the cameras already present, so the first is /dev/video0. Callers
  // adjust the returned camera in the same statement, before another Add can grow the container.
  TFakeCamera& Add(const QString& card, std::vector<TFakeMode> modes) {
    TFakeCamera c;
    c.Path = QStringLiteral("/dev/video%1").arg(Io.Cameras.size());
    c.Card = card;
    c.Modes = std::move(modes);
    Io.Cameras.push_back(c);
    return Io.Cameras.back();
  }
};

TEST_F(WebCamApiTest, FormatsAreSortedByRateThenSizeAndKeepTheirOrderWhenEqual) {
  Add("Cam", {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30},
              {V4L2_PIX_FMT_YUYV, 1280, 720, 1, 10},
              {V4L2_PIX_FMT_YUYV, 1280, 720, 1, 30},
              {V4L2_PIX_FMT_YUYV, 1920, 1080, 1, 5},
              {V4L2_PIX_FMT_NV12, 1280, 720, 1, 30}});
  // Rate outranks size: 1920x1080 at 5 comes last although it is the largest, and 640x480 at 30
  // stands before 1280x720 at 10.
  const TWebCamFormats fs = GetWebCamFormats("Cam");
  EXPECT_EQ(Text(fs), "1280x720@30 1280x720@30 640x480@30 1280x720@10 1920x1080@5 ");
  // Equal records keep the driver's order: YUYV was offered before NV12.
  ASSERT_EQ(fs.size(), 5);
  EXPECT_EQ(fs[0].SubType, MFVideoFormat_YUY2);
  EXPECT_EQ(fs[1].SubType, MFVideoFormat_NV12);
  for (const TWebCamFormat& f : fs) {
    EXPECT_EQ(f.Stream, 0);
    EXPECT_EQ(f.FormatType, FORMAT_VideoInfo2);
  }
  EXPECT_TRUE(GetWebCamFormats("cam").isEmpty()) << "names are compared exactly";
}

TEST_F(WebCamApiTest, RatesSubtypesAndRanges) {
  // The last two numbers of a mode are a frame interval, so the rate is the second divided by the
  // first, rounded down: 30000 / 1001 gives 29. The two modes without a usable rate and the MJPEG
  // one drop out, while the range yields both its ends, 30 and 5, so nine modes give seven
  // formats.
  Add("Cam", {{V4L2_PIX_FMT_YUYV, 640, 480, 1001, 30000},  // 29.97 gives 29
              {V4L2_PIX_FMT_YUYV, 320, 240, 0, 30},        // no frame-rate denominator
              {V4L2_PIX_FMT_YUYV, 320, 200, 1, 0},         // no frame rate at all
              {V4L2_PIX_FMT_XBGR32, 160, 120, 1, 60},
              {V4L2_PIX_FMT_BGR32, 160, 100, 1, 60},
              {V4L2_PIX_FMT_ABGR32, 160, 90, 1, 60},
              {V4L2_PIX_FMT_BGR24, 160, 80, 1, 60},
              {V4L2_PIX_FMT_NV12, 800, 600, 1, 30, 1, 5},  // a stepwise range of rates
              {V4L2_PIX_FMT_MJPEG, 1920, 1080, 1, 30}});
  const TWebCamFormats fs = GetWebCamFormats("Cam");
  EXPECT_EQ(Text(fs), "160x120@60 160x100@60 160x90@60 160x80@60 800x600@30 640x480@29 800x600@5 ");
  ASSERT_EQ(fs.size(), 7);
  EXPECT_EQ(fs[0].SubType, MFVideoFormat_RGB32);
  EXPECT_EQ(fs[1].SubType, MFVideoFormat_RGB32);
  EXPECT_EQ(fs[2].SubType, MFVideoFormat_ARGB32);
  EXPECT_EQ(fs[3].SubType, MFVideoFormat_RGB24);
  EXPECT_EQ(fs[4].SubType, MFVideoFormat_NV12);

  // With true the MJPEG mode is listed as well. It lands at index 4, behind the four formats at 60
  // and ahead of 800x600, because it is the larger of the two at 30.
  const TWebCamFormats all = GetWebCamFormats("Cam", true);
  ASSERT_EQ(all.size(), 8);
  EXPECT_EQ(all[4].Width, 1920);
  // The first group is the four-character code MJPG read as a little-endian number: 47 50 4A 4D
  // are the letters G, P, J, M.
  EXPECT_EQ(GuidToString(all[4].SubType), "{47504A4D-0000-0010-8000-00AA00389B71}");
}

TEST_F(WebCamApiTest, AnMjpegOnlyCameraListsNoFormatButItsSubtype) {
  Add("Jpeg", {{V4L2_PIX_FMT_MJPEG, 1280, 720, 1, 30}, {V4L2_PIX_FMT_MJPEG, 640, 480, 1, 30}});
  EXPECT_TRUE(GetWebCamFormats("Jpeg").isEmpty());
  // Two modes share the subtype, yet it appears once, closed by a line break.
  EXPECT_EQ(GetWebCamSubTypes("Jpeg"), "{47504A4D-0000-0010-8000-00AA00389B71}\r\n");
  EXPECT_EQ(GetWebCamSubTypes("None"), "");
}

TEST_F(WebCamApiTest, NamesSkipOtherNodesAndTheFirstOfTwoEqualNamesWins) {
  Add("Cam", {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}});
  // This node can stream but captures only metadata, so it must not show up as a third "Cam".
  Add("Cam", {{V4L2_PIX_FMT_YUYV, 1280, 720, 1, 30}}).Caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  Add("Cam", {{V4L2_PIX_FMT_YUYV, 320, 240, 1, 30}});
  Add("Gone", {}).OpenError = EACCES;
  Add("Other", {{V4L2_PIX_FMT_NV12, 320, 240, 1, 15}});
  // The stale entry proves that the list is replaced, not appended to.
  QStringList names{"stale"};
  EnumWebCamNames(names);
  EXPECT_EQ(names, QStringList({"Cam", "Cam", "Other"}));
  // Of the two capture nodes named "Cam" only the first is asked: the 320x240 mode of the later
  // one is missing.
  EXPECT_EQ(Text(GetWebCamFormats("Cam")), "640x480@30 ");
}

TEST_F(WebCamApiTest, FindWebCamFormatMatchesAllSixFieldsAndFallsBackToTheFirstCamera) {
  Add("First", {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}});
  Add("Second", {{V4L2_PIX_FMT_YUYV, 1280, 720, 1, 30}, {V4L2_PIX_FMT_YUYV, 640, 480, 1, 15}});
  const TWebCamFormat hd = Fmt(1280, 720, 30);
  struct Case {
    const char* Name;
    QString Camera;
    TWebCamFormat Format;
    QString Found;  // empty: not found
  };
  // Changes one field of a format that "Second" does offer, so a case can fail to match only
  // because of that field.
  auto changed = [&](auto change) {
    TWebCamFormat f = hd;
    change(f);
    return f;
  };
  // The fallback to the first camera depends on the name being absent. "Unplugged" with 640x480 at
  // 30 finds "First", but "Second" with the same format finds nothing, since the named camera is
  // there and lacks it.
  const Case cases[] = {
      {"exact", "Second", hd, "Second"},
      {"rate", "Second", changed([](TWebCamFormat& f) { f.FPS = 15; }), ""},
      {"width", "Second", changed([](TWebCamFormat& f) { f.Width = 1281; }), ""},
      {"height", "Second", changed([](TWebCamFormat& f) { f.Height = 721; }), ""},
      {"stream", "Second", changed([](TWebCamFormat& f) { f.Stream = 1; }), ""},
      {"subtype", "Second", changed([](TWebCamFormat& f) { f.SubType = MFVideoFormat_NV12; }), ""},
      {"format type", "Second", changed([](TWebCamFormat& f) { f.FormatType = FORMAT_VideoInfo; }), ""},
      {"unplugged, first lacks it", "Unplugged", hd, ""},
      {"unplugged, first has it", "Unplugged", Fmt(640, 480, 30), "First"},
      {"not on the named one", "Second", Fmt(640, 480, 30), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QString name = "unchanged";
    // Starts with a nonzero width, so that the 0 expected on a miss shows the format was reset;
    // the name, by contrast, must stay untouched.
    TWebCamFormat found = Fmt(9, 9, 9);
    FindWebCamFormat(c.Camera, c.Format, name, found);
    if (c.Found.isEmpty()) {
      EXPECT_EQ(found.Width, 0);
      EXPECT_EQ(name, "unchanged");
    } else {
      EXPECT_EQ(found, c.Format);
      EXPECT_EQ(name, c.Found);
    }
  }
}

TEST_F(WebCamApiTest, OpenWebCamFormatResults) {
  Add("Cam", {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}});
  // Offers the requested format and fails only when streaming starts, so the error can't be
  // mistaken for a format mismatch.
  Add("Busy", {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}}).StreamOnError = EBUSY;
  const TWebCamFormat vga = Fmt(640, 480, 30);
  EXPECT_EQ(OpenWebCamFormat("Cam", vga), S_OK);
  // A name that no camera has is not reported as an error.
  EXPECT_EQ(OpenWebCamFormat("Nobody", vga), S_OK);
  EXPECT_EQ(OpenWebCamFormat("Cam", Fmt(320, 240, 30)), MF_E_INVALIDMEDIATYPE);
  const HRESULT busy = OpenWebCamFormat("Busy", vga);
  EXPECT_EQ(busy, MF_E_HW_MFT_FAILED_START_STREAMING);
  EXPECT_EQ(WebCamErrorText(busy),
            "Your webcam is currently being used by another application.\rPlease close the application which is "
            "using it.");
  // Format and start still succeed here; the failure comes from waiting for a picture, and gets
  // the general text with the code in it.
  Io.Cameras[0].Endless = false;  // a camera that never delivers
  const HRESULT silent = OpenWebCamFormat("Cam", vga);
  EXPECT_EQ(WebCamErrorText(silent), "Hardware access error [8007006E].");
  EXPECT_EQ(Io.OpenCount(), 0) << "every node is closed again";
}

TEST_F(WebCamApiTest, DescribeWebCam) {
  QStringList lines;
  DescribeWebCam(&lines);
  EXPECT_TRUE(lines.isEmpty()) << "no devices: not even the closing line";
  DescribeWebCam(nullptr);

  Add("Cam", {{V4L2_PIX_FMT_YUYV, 640, 480, 1, 30}, {V4L2_PIX_FMT_MJPEG, 640, 480, 1, 30}});
  Add("Locked", {}).OpenError = EACCES;
  // Unlike the name listing, the description is appended: the earlier line has to survive at index
  // 0.
  lines = {"before"};
  DescribeWebCam(&lines);
  ASSERT_GE(lines.size(), 12);
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[1], "Cam");
  EXPECT_TRUE(lines.contains("Streams = 1"));
  EXPECT_TRUE(lines.contains("Stream [0/1]"));
  EXPECT_TRUE(lines.contains("Selected   = 1"));
  // Both modes count here, including the MJPEG one that the format list leaves out by default.
  EXPECT_TRUE(lines.contains("TypeCount = 2"));
  EXPECT_TRUE(lines.contains("Type[1/2] : 6 attributes"));
  EXPECT_TRUE(lines.contains("subtype : 00000048 : {47504A4D-0000-0010-8000-00AA00389B71}"));
  EXPECT_TRUE(lines.contains("width : 00000013 : 640"));
  EXPECT_FALSE(lines.contains("Locked")) << "a node that does not open has no name to report";
  EXPECT_EQ(lines.last(), QString(64, QChar('-')));
}

// Runs the listing and the opening on a real node: ORL_TEST_CAMERA=/dev/videoN (a camera, or
// v4l2loopback fed by hand).
TEST(WebCamApiRealTest, ListsAndOpensARealCamera) {
  const QString path = qEnvironmentVariable("ORL_TEST_CAMERA");
  if (path.isEmpty()) {
    // No camera named: a node that is not there lists no camera, so there is nothing to record.
    TSystemVideoDeviceIo none({QStringLiteral("/dev/orlendra-no-camera")});
    // Declared after the device layer it points to, so it is undone first when the branch returns.
    TVideoDeviceIoOverride noneOverride(&none);
    QStringList names;
    EnumWebCamNames(names);
    EXPECT_TRUE(names.isEmpty()) << names.join(QLatin1Char(' ')).toStdString();
    return;
  }
  TSystemVideoDeviceIo io({path});
  TVideoDeviceIoOverride override(&io);
  QStringList names;
  EnumWebCamNames(names);
  // Exactly one name is expected because the layer was given a single path.
  ASSERT_EQ(names.size(), 1) << "not a capture node: " << path.toStdString();
  const TWebCamFormats fs = GetWebCamFormats(names[0]);
  ASSERT_FALSE(fs.isEmpty()) << GetWebCamSubTypes(names[0]).toStdString();
  QString found;
  TWebCamFormat format;
  // The last format has the lowest rate and, within that rate, the smallest size.
  FindWebCamFormat(names[0], fs.last(), found, format);
  EXPECT_EQ(found, names[0]);
  // The message is evaluated only on failure, and then opens the camera a second time to get the
  // text.
  EXPECT_EQ(OpenWebCamFormat(found, format), S_OK) << WebCamErrorText(OpenWebCamFormat(found, format)).toStdString();
}

}  // namespace

// The recorder windows' rules one case at a time: hit test, panel placement, caption, size label,
// dots, panel size, frame shape and full-screen steps.

#include <gtest/gtest.h>

#include "recorder/UKRecorderLayout.h"

namespace {

// Gives a rectangle as text such as "(10,20,650,500)", so that comparing two of them with
// EXPECT_EQ prints all four edges of both when they differ.
std::string Str(const TRect& R) {
  // Built by appending: "(" + std::string&& makes GCC 12 warn of an unbounded copy.
  std::string s = "(";
  s += std::to_string(R.Left);
  s += ",";
  s += std::to_string(R.Top);
  s += ",";
  s += std::to_string(R.Right);
  s += ",";
  s += std::to_string(R.Bottom);
  s += ")";
  return s;
}

// Corner and middle handles win over the thin bands along the edges. On the left, x = 2 still
// resizes and x = 3 does not; on the right, 398 resizes and 397 does not, so the bands take three
// pixels at the low edges and two at the high ones. (9, 0) is just past the corner handle and
// falls to the top band, while (205, 5) misses both the middle handle and the band.
TEST(RecorderLayout, HitTestHandlesAndBands) {
  struct Case {
    int X, Y;
    // Both flags must be right for a resize: the panel shown and the frame not in full screen.
    // Otherwise even a corner answers HTCLIENT.
    bool Panel, Full;
    THitArea Expected;
  };
  // a 400 × 300 frame: middle handles span 196..204 and 146..154
  const Case cases[] = {
      {0, 0, true, false, HTTOPLEFT},      {8, 8, true, false, HTTOPLEFT},
      {196, 0, true, false, HTTOP},        {204, 8, true, false, HTTOP},
      {392, 0, true, false, HTTOPRIGHT},   {399, 146, true, false, HTRIGHT},
      {392, 154, true, false, HTRIGHT},    {392, 292, true, false, HTBOTTOMRIGHT},
      {200, 299, true, false, HTBOTTOM},   {0, 299, true, false, HTBOTTOMLEFT},
      {8, 150, true, false, HTLEFT},       {2, 100, true, false, HTLEFT},
      {3, 100, true, false, HTCLIENT},     {100, 2, true, false, HTTOP},
      {100, 3, true, false, HTCLIENT},     {398, 100, true, false, HTRIGHT},
      {397, 100, true, false, HTCLIENT},   {100, 298, true, false, HTBOTTOM},
      {100, 297, true, false, HTCLIENT},   {205, 5, true, false, HTCLIENT},
      {9, 0, true, false, HTTOP},          {0, 9, true, false, HTLEFT},
      // nothing resizes in full screen or while recording (panel hidden)
      {0, 0, true, true, HTCLIENT},        {398, 100, true, true, HTCLIENT},
      {0, 0, false, false, HTCLIENT},      {200, 299, false, false, HTCLIENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y) + " panel " + std::to_string(c.Panel) +
                 " full " + std::to_string(c.Full));
    // The expected areas hold for this frame size alone; another width or height moves the middle
    // handles and the right and bottom limits in the table.
    EXPECT_EQ(RecordWindowHitTest(c.X, c.Y, 400, 300, c.Panel, c.Full), c.Expected);
  }
}

// The panel is put beside the framed rectangle with a gap of 5 pixels, tried below, above, right,
// left and at last inside. A placement must fit the work area, and the state passed in remembers
// the side last used.
TEST(RecorderLayout, TryRePosition) {
  const TRect m1{0, 0, 1920, 1080}, m2{1920, 0, 3840, 1080};
  // The work areas end 40 pixels above the monitors' bottoms, which tells the two limits apart:
  // below a frame ending at 974 the panel would reach 974 + 5 + 100 = 1079, inside the monitor but
  // past 1040.
  const std::vector<TRect> work{{0, 0, 1920, 1040}, {1920, 0, 3840, 1040}};
  const int W = 690, H = 100;
  // The panel keeps one size throughout, so an expected place also checks that a move never
  // stretches it.
  auto panelAt = [](int L, int T) { return TRect{L, T, L + W, T + H}; };
  struct Case {
    const char* Name;
    TRect P, C, S;
    std::vector<TRect> Work;
    // The placement state before the call: first whether the panel was last placed by the program,
    // then the side used. With true the panel follows a rectangle it no longer overlaps; with
    // false it moves only when the two overlap.
    TPanelPlacement Before;
    bool Moved;
    TRect After;
    // The sides are 0 below, 1 above, 2 left, 3 right and 4 inside; -1 means the panel was left
    // where it was.
    int Side;
  };
  // The limit below is strict: a frame ending at 935 would need 935 + 5 + 100 = 1040, the work
  // area's very bottom, and the panel goes above; ending at 934 it needs 1039 and stays below. To
  // the left of a frame at 1200 the panel starts at 1200 - 5 - 690 = 505. Inside a whole monitor
  // it starts at 612, three pixels left of the exact middle, 615.
  const std::vector<Case> cases = {
      {"below first", panelAt(300, 300), {200, 200, 1000, 700}, m1, work, {}, true, panelAt(200, 705), 0},
      {"above when no room below", panelAt(300, 450), {200, 400, 1000, 1000}, m1, work, {}, true,
       panelAt(200, 295), 1},
      // exactly H + 5 above the work area's bottom is not enough
      {"above at the limit", panelAt(300, 450), {200, 400, 1000, 935}, m1, work, {}, true, panelAt(200, 295), 1},
      {"below just fits", panelAt(300, 450), {200, 400, 1000, 934}, m1, work, {}, true, panelAt(200, 939), 0},
      {"below would be behind the task bar: above", panelAt(300, 450), {200, 400, 1000, 974}, m1, work, {}, true,
       panelAt(200, 295), 1},
      {"right before left", panelAt(800, 300), {700, 0, 1100, 1080}, m1, work, {}, true, panelAt(1105, 940), 3},
      {"left when only left fits", panelAt(1300, 300), {1200, 0, 1700, 1080}, m1, work, {}, true,
       panelAt(505, 940), 2},
      {"right side clamped to the work area's bottom", panelAt(800, 300), {700, 100, 1100, 1200}, m1, work, {},
       true, panelAt(1105, 940), 3},
      {"last side kept while it fits", panelAt(300, 300), {200, 200, 1000, 700}, m1, work, {false, 1}, true,
       panelAt(200, 95), 1},
      {"last side given up when it no longer fits", panelAt(300, 300), {200, 50, 1000, 700}, m1, work, {false, 1},
       true, panelAt(200, 705), 0},
      {"moved by the user and off the rectangle: stays", panelAt(1200, 900), {200, 200, 1000, 700}, m1, work,
       {false, 0}, false, panelAt(1200, 900), -1},
      {"placed by the system and off the rectangle: follows", panelAt(1200, 900), {200, 200, 1000, 700}, m1, work,
       {true, 0}, true, panelAt(200, 705), 0},
      {"touching is not overlapping", panelAt(1000, 300), {200, 200, 1000, 700}, m1, work, {false, 0}, false,
       panelAt(1000, 300), -1},
      {"whole first monitor: inside", panelAt(300, 300), m1, m1, work, {}, true, panelAt(612, 940), 4},
      {"whole second monitor: inside, on that monitor", panelAt(2000, 300), m2, m2, work, {}, true,
       panelAt(2532, 940), 4},
      {"inside, bottom kept on the work area", panelAt(2000, 300), {1920, 0, 4000, 1200}, m2, work, {}, true,
       panelAt(2612, 940), 4},
      {"inside, right edge kept on the monitor", panelAt(2000, 300), {1920, 0, 6000, 1200}, m2, work, {}, true,
       panelAt(3150, 940), 4},
      {"inside on a monitor with no work area: (1, 1)", panelAt(2000, 300), {1920, 0, 6000, 1200}, m2,
       {{0, 0, 1920, 1040}}, {}, true, panelAt(1, 1), 4},
      {"kept side on no work area: (1, 1)", panelAt(300, 300), {2000, 200, 2800, 700}, m2, {{0, 0, 1920, 1040}},
       {true, 0}, true, panelAt(1, 1), 0},
      // the window manager would push a panel hanging off the screen back, and it would stop following
      {"frame partly off the right edge: below, kept on the screen", panelAt(300, 300), {1500, 200, 2300, 700}, m1,
       {{0, 0, 1920, 1040}}, {true, 0}, true, panelAt(1230, 705), 0},
      {"frame partly off the right edge of the first of two: on the first", panelAt(300, 300),
       {1500, 200, 2300, 700}, m1, work, {true, 0}, true, panelAt(1230, 705), 0},
      {"second monitor, below", panelAt(2000, 300), {2000, 100, 2600, 500}, m2, work, {}, true, panelAt(2000, 505),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A copy, since the call writes the new state back and the table must keep the old one for the
    // checks below.
    TPanelPlacement state = c.Before;
    const TRePositionResult r = TryRePositionRect({c.P, c.C, c.S, c.Work}, state);
    EXPECT_EQ(r.Moved, c.Moved);
    EXPECT_EQ(Str(r.P), Str(c.After));
    EXPECT_EQ(r.Side, c.Side);
    // A move marks the panel as placed by the program and stores the side, which the next call
    // tries first. Without a move the state must stay untouched, or a panel the user put aside
    // would start to follow again.
    if (c.Moved) {
      EXPECT_TRUE(state.reposition);
      EXPECT_EQ(state.lastreposition, c.Side);
    } else {
      EXPECT_EQ(state.reposition, c.Before.reposition);
      EXPECT_EQ(state.lastreposition, c.Before.lastreposition);
    }
  }
}

// The caption and the two buttons' states follow from the sources, the mode and the page. Each
// case changes a few fields of a common base, in which no source is on.
TEST(RecorderLayout, Caption) {
  TCaptionInput base;
  base.ScreenWidth = 1280;
  base.ScreenHeight = 720;
  // Mode 1 reads as "Video" in the caption and mode 0 as "App".
  base.CaptureMode = 1;
  base.CaptureFPS = 30;
  base.CaptureQuality = 80;
  base.CameraWidth = 640;
  base.CameraHeight = 480;
  // The camera's rate and quality differ from the screen's, so a caption that mixed up the two
  // would fail.
  base.CameraFPS = 25;
  base.CameraQuality = 70;
  base.CameraOverlayScale = 4;
  base.VideoFormat = 1;
  base.VideoFPS = 30;
  // Differs from VideoFPS, so the GIF cases show which rate was taken: 10fps, not 30fps.
  base.GifFPS = 10;
  base.VideoQuality = 80;
  // A choice from a list, not a rate: 3 reads as 192Kbps and 0 as 96Kbps.
  base.VideoAudioBitrate = 3;
  struct Case {
    const char* Name;
    std::function<void(TCaptionInput&)> Set;
    const char* Text;
    // Any source is enough for recording, but a screenshot needs a picture: voice alone leaves it
    // disabled.
    bool Rec, Shot;
  };
  const std::vector<Case> cases = {
      {"nothing", [](TCaptionInput&) {}, "Screen Recorder", false, false},
      {"voice alone", [](TCaptionInput& i) { i.Mic = true; }, "Voice", true, false},
      {"project video mode", [](TCaptionInput& i) { i.Screen = true; }, "Screen [1280x720,Video,30fps,80%]", true,
       true},
      {"project app mode",
       [](TCaptionInput& i) {
         i.Screen = true;
         i.CaptureMode = 0;
         // Hardware is both chosen and available here, yet the text stays "App": the "VideoH" mark
         // belongs to the video mode.
         i.CaptureHardware = true;
         i.HardwareH264 = true;
       },
       "Screen [1280x720,App,30fps,80%]", true, true},
      {"hardware when available and chosen",
       [](TCaptionInput& i) {
         i.Screen = true;
         i.CaptureHardware = true;
         i.HardwareH264 = true;
       },
       "Screen [1280x720,VideoH,30fps,80%]", true, true},
      {"hardware chosen but missing",
       [](TCaptionInput& i) {
         i.Screen = true;
         i.CaptureHardware = true;
       },
       "Screen [1280x720,Video,30fps,80%]", true, true},
      {"all four in a project",
       [](TCaptionInput& i) { i.Screen = i.Camera = i.Mic = i.Sound = true; },
       "Screen [1280x720,Video,30fps,80%] - Camera [640x480,25fps,70%] - Voice - Sound", true, true},
      {"direct, start page",
       [](TCaptionInput& i) {
         // On the start page a direct session shows just the sources and their sizes; the output's
         // format, quality and sound appear once RecordPage is set.
         i.RecordToVideo = true;
         i.Screen = i.Camera = true;
       },
       "Screen [1280x720] - Camera [640x480,25fps]", true, true},
      {"direct, recording, screen and sound",
       [](TCaptionInput& i) {
         i.RecordToVideo = i.RecordPage = true;
         i.Screen = i.Sound = true;
       },
       "Video [1280x720, 30fps, vfr, 80%] - Audio [44.1KHz, 192Kbps]-[H.264S]", true, true},
      {"direct, recording, voice only",
       [](TCaptionInput& i) {
         // Without a picture the container is named M4A, although the base's VideoFormat would
         // give H.264S.
         i.RecordToVideo = i.RecordPage = true;
         i.Mic = true;
       },
       "Audio [44.1KHz, 192Kbps]-[M4A]", true, false},
      {"direct, recording, camera circle as GIF, constant rate",
       [](TCaptionInput& i) {
         i.RecordToVideo = i.RecordPage = true;
         i.Camera = true;
         i.CameraOverlayMask = 3;
         i.VideoFormat = 6;
         // Mode 1 reads as "cfr"; the other direct cases leave it unset and read "vfr".
         i.VideoFrameRateMode = 1;
       },
       "Video [240x240, 10fps, cfr, 80%]-[GIF]", true, true},
      {"direct, recording a GIF: the sound goes only to its own files",
       [](TCaptionInput& i) {
         i.RecordToVideo = i.RecordPage = true;
         i.Screen = i.Mic = i.Sound = true;
         i.VideoFormat = 6;
         // A GIF carries no sound, so a sound source counts only when its own file is saved. The
         // voice has no such flag set and is shown as not recorded.
         i.SaveSoundFile = true;
       },
       "Video [1280x720, 10fps, vfr, 80%]-[GIF] - Voice [not recorded] - Sound [44.1KHz, 192Kbps]-[M4A]", true,
       true},
      {"direct, recording, other bit rate and HEVC hardware",
       [](TCaptionInput& i) {
         i.RecordToVideo = i.RecordPage = true;
         i.Screen = i.Mic = true;
         i.VideoAudioBitrate = 0;
         i.VideoFormat = 4;
       },
       "Video [1280x720, 30fps, vfr, 80%] - Audio [44.1KHz, 96Kbps]-[HEVCH]", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCaptionInput input = base;
    c.Set(input);
    const TCaption caption = RecorderCaption(input);
    EXPECT_EQ(caption.Text.toStdString(), c.Text);
    EXPECT_EQ(caption.RecEnabled, c.Rec);
    EXPECT_EQ(caption.ScreenshotEnabled, c.Shot);
  }
}

// The written size is rounded to two decimals and the free size is cut to whole units: 12636 KB /
// 1024 = 12.3398, giving "12.34 MB" and "12 MB". The unit is chosen before rounding, so 1048575 KB
// reads "1024.00 MB" and not "1.00 GB".
TEST(RecorderLayout, SizeTexts) {
  struct Case {
    int64_t KB;
    QChar Decimal;
    const char* Written;
    const char* Free;
  };
  const Case cases[] = {
      {0, '.', "0 KB", "0 KB"},
      {1023, '.', "1023 KB", "1023 KB"},
      {1024, ',', "1,00 MB", "1 MB"},
      {12636, '.', "12.34 MB", "12 MB"},
      {1048575, '.', "1024.00 MB", "1023 MB"},
      {1048576, '.', "1.00 GB", "1 GB"},
      {int64_t(87) * 1048576 + 524288, '.', "87.50 GB", "87 GB"},
      {int64_t(1073741824) * 2, ',', "2,00 TB", "2 TB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.KB);
    EXPECT_EQ(WrittenSizeText(c.KB, c.Decimal).toStdString(), c.Written);
    EXPECT_EQ(FreeSizeText(c.KB).toStdString(), c.Free);
  }
  // right-aligned at 507, it may reach no further left than pbsound's right edge at 359
  auto width = [](const QString& AText) { return int(AText.size()) * 7; };
  const int64_t free = int64_t(87) * 1048576;
  // The full text has 16 characters, 16 * 7 = 112 pixels, so it starts at 507 - 112 = 395. A limit
  // of 395 still fits; at 396 the free part is dropped.
  EXPECT_EQ(SizeLabelText(12636, free, '.', 507, 359, width).toStdString(), "12.34 MB / 87 GB");
  EXPECT_EQ(SizeLabelText(12636, free, '.', 507, 395, width).toStdString(), "12.34 MB / 87 GB");
  EXPECT_EQ(SizeLabelText(12636, free, '.', 507, 396, width).toStdString(), "12.34 MB");
  // free space unknown: the written size alone
  EXPECT_EQ(SizeLabelText(1023, -1, '.', 507, 0, width).toStdString(), "1023 KB");
}

TEST(RecorderLayout, DotsPulseBetweenZeroAnd160) {
  int alpha = 0, direction = 0;
  std::vector<int> seen;
  for (int i = 0; i < 20; ++i) {
    DotStep(alpha, direction);
    seen.push_back(alpha);
  }
  // Each step changes the value by 20, and each turn costs one step in which it stays: 160 and 0
  // both appear twice in a row.
  const std::vector<int> expected = {20, 40, 60, 80, 100, 120, 140, 160, 160, 140,
                                     120, 100, 80, 60, 40, 20, 0, 0, 20, 40};
  EXPECT_EQ(seen, expected);
  // the camera dot starts at 160 fading
  alpha = 160;
  // Direction 1 fades and 0 brightens. Already fading at 160, the dot goes straight to 140 without
  // the repeated value.
  direction = 1;
  DotStep(alpha, direction);
  EXPECT_EQ(alpha, 140);
}

TEST(RecorderLayout, PanelSizeAtDpi) {
  struct Case {
    int PPI;
    int W, H, WindowH, RecordingW;
  };
  // The sizes are not the 96 dpi figures multiplied: 686 * 1.5 would be 1029, but 1028 is
  // expected. The recording width is smaller by 160 times the scale, for example 1028 - 788 = 240
  // at 1.5.
  const Case cases[] = {{96, 686, 62, 0, 526}, {144, 1028, 92, 149, 788}, {120, 857, 77, 124, 657},
                        {192, 1371, 123, 199, 1051}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.PPI);
    const float dpi = float(c.PPI) / 96.0f;
    const TPanelSize s = PanelSize(dpi, dpi);
    EXPECT_EQ(s.ClientWidth, c.W);
    EXPECT_EQ(s.ClientHeight, c.H);
    EXPECT_EQ(s.WindowHeight, c.WindowH);
    EXPECT_EQ(PanelRecordingWidth(dpi), c.RecordingW);
  }
}

// The shape is the part of the window that exists on screen: a thin frame, the handles and the
// panel, with the middle left out.
TEST(RecorderLayout, FrameShape) {
  const QRect panel(10, 10, 330, 41);
  const QRegion normal = RecordWindowShape(400, 300, panel, true, false, false);
  // frame pixels in, the inside out, the panel and the handles in
  EXPECT_TRUE(normal.contains(QPoint(0, 150)));
  EXPECT_TRUE(normal.contains(QPoint(399, 150)));
  EXPECT_TRUE(normal.contains(QPoint(200, 299)));
  EXPECT_FALSE(normal.contains(QPoint(200, 200)));
  EXPECT_TRUE(normal.contains(QPoint(200, 30)));
  EXPECT_TRUE(normal.contains(QPoint(7, 7)));
  EXPECT_TRUE(normal.contains(QPoint(203, 296)));
  EXPECT_FALSE(normal.contains(QPoint(8, 150 + 30)));
  const QRegion full = RecordWindowShape(400, 300, panel, true, true, false);
  EXPECT_TRUE(full.contains(QPoint(200, 30)));
  // (7, 297) would lie in the bottom left handle, which full screen leaves out.
  EXPECT_FALSE(full.contains(QPoint(7, 7 + 290)));
  const QRegion recording = RecordWindowShape(400, 300, panel, false, false, false);
  // With the panel hidden a border one pixel wide remains, without handles.
  EXPECT_EQ(recording, QRegion(0, 0, 400, 300) - QRegion(1, 1, 398, 298));
  // The last flag empties the shape even though the panel is shown.
  EXPECT_TRUE(RecordWindowShape(400, 300, panel, true, false, true).isEmpty());
  // odd sizes keep the middle handles 8 wide
  for (const QRect& h : RecordWindowHandles(401, 301)) {
    EXPECT_EQ(h.width(), 8);
    EXPECT_EQ(h.height(), 8);
  }
}

TEST(RecorderLayout, FullScreenStepsAndFirstRectangle) {
  const TRect from{100, 100, 500, 400}, to{0, 0, 1921, 1080};
  TRect last = from;
  // Nine steps of a tenth each, so the last one stops short of the target: the left edge is at 100
  // - 90 = 10. The right edge is 500 + 1421 * 0.9 = 1778.9, cut to 1778. On the way the rectangle
  // may only grow.
  for (int s = 1; s <= 9; ++s) {
    const TRect r = FullScreenStep(from, to, s);
    EXPECT_LE(r.Left, last.Left);
    EXPECT_GE(r.Right, last.Right);
    last = r;
  }
  EXPECT_EQ(Str(last), Str(TRect{10, 10, 1778, 1012}));
  // The first rectangle is 854 by 480, centred across the monitor at its top: (1920 - 854) / 2 =
  // 533. The second check adds the monitor's own origin.
  EXPECT_EQ(Str(InitialBoundsRect({0, 0, 1920, 1080})), Str(TRect{533, 0, 1387, 480}));
  EXPECT_EQ(Str(InitialBoundsRect({1920, 100, 3840, 1180})), Str(TRect{2453, 100, 3307, 580}));
  const std::vector<TRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  // A monitor's right edge is not part of it: 1919 belongs to the first and 1920 to the second. A
  // point off every monitor goes to the nearest one.
  EXPECT_EQ(Str(NearestMonitor(monitors, 1919, 5)), Str(monitors[0]));
  EXPECT_EQ(Str(NearestMonitor(monitors, 1920, 5)), Str(monitors[1]));
  EXPECT_EQ(Str(NearestMonitor(monitors, 5000, -300)), Str(monitors[1]));
  EXPECT_EQ(Str(NearestMonitor(monitors, -10, 2000)), Str(monitors[0]));
}

}  // namespace

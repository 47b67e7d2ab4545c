#pragma once
// The arithmetic of the recorder's windows, kept apart from the widgets so that each rule can be
// checked case by case: where a press on the capture frame resizes it, where the recorder panel
// goes beside the capture rectangle, the panel's caption and size label, the pulsing dots, the
// frame's shape and its full-screen steps.

#include <QRegion>
#include <QString>
#include <functional>
#include <vector>

#include "foundation/UKTypes.h"

// A widget's rectangle with exclusive right and bottom edges.
inline TRect RectOf(const QRect& ARect) { return TRect{ARect.left(), ARect.top(), ARect.right() + 1, ARect.bottom() + 1}; }

// ---- the capture frame ----

// The answers of the frame's hit test, with the window system's numbers.
enum THitArea {
  HTCLIENT = 1,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTTOPLEFT = 13,
  HTTOPRIGHT = 14,
  HTBOTTOM = 15,
  HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17,
};

// Where a press at client point (X, Y) of a W × H frame acts: the eight 8-pixel handles and a
// 2-pixel band along each edge resize; nothing resizes while the panel is hidden or in full screen.
THitArea RecordWindowHitTest(int X, int Y, int W, int H, bool APanelVisible, bool AFullScreen);

// The frame's visible shape in client coordinates: the 1-pixel frame, and with the panel visible
// its rectangle and (outside full screen) the eight handles. In screenshot mode nothing.
QRegion RecordWindowShape(int W, int H, const QRect& APanel, bool APanelVisible, bool AFullScreen,
                          bool AScreenshotMode);
// The eight handle squares of a W × H frame.
std::vector<QRect> RecordWindowHandles(int W, int H);

// Step AStep (1 to 9) of the full-screen animation from AFrom towards ATo.
TRect FullScreenStep(const TRect& AFrom, const TRect& ATo, int AStep);

// The first capture window of a session: 854 × 480 (plus the frame), centred at the top of the
// monitor AMonitor.
TRect InitialBoundsRect(const TRect& AMonitor);

// The monitor among AMonitors nearest to APoint (the one holding it, else the closest); AMonitors
// must not be empty.
TRect NearestMonitor(const std::vector<TRect>& AMonitors, int X, int Y);

bool RectsIntersect(const TRect& A, const TRect& B);
bool RectContains(const TRect& AOuter, const TRect& AInner);

// ---- the recorder panel ----

// AP within the work area that holds the most of it, moved no further than needed; off every work
// area, at the desktop's top-left corner plus (1, 1).
TRect KeptOnWorkArea(const TRect& P, const std::vector<TRect>& AWorkAreas);

// Side of the last placement: 0 below, 1 above, 2 left, 3 right, 4 inside.
struct TPanelPlacement {
  bool reposition = false;
  int lastreposition = 0;
};

struct TRePositionInput {
  TRect P;                       // the panel's bounds
  TRect C;                       // the capture rectangle (or the camera preview's bounds)
  TRect S;                       // the monitor of the capture window
  std::vector<TRect> WorkAreas;  // every monitor's work area
};

struct TRePositionResult {
  bool Moved = false;
  TRect P;        // the panel's new bounds (unchanged when not moved)
  int Side = -1;  // the side used; -1 when nothing happened
};

// Places the panel beside C: the last side while it fits, else below, above, right, left, else
// inside; a panel the user moved off C stays. Updates AState as the placement does.
TRePositionResult TryRePositionRect(const TRePositionInput& AInput, TPanelPlacement& AState);

// What the caption reads from.
struct TCaptionInput {
  bool Screen = false, Camera = false, Mic = false, Sound = false;
  bool RecordToVideo = false;
  bool RecordPage = false;
  int ScreenWidth = 0, ScreenHeight = 0;  // the full screen or the capture rectangle
  bool HardwareH264 = false;
  // settings
  int CaptureMode = 0;
  bool CaptureHardware = false;
  int CaptureFPS = 0, CaptureQuality = 0;
  int CameraWidth = 0, CameraHeight = 0, CameraFPS = 0, CameraQuality = 0;
  int CameraOverlayScale = 0, CameraOverlayMask = 0;
  int VideoFormat = 0, VideoFPS = 0, GifFPS = 0, VideoFrameRateMode = 0, VideoQuality = 0, VideoAudioBitrate = 0;
  bool SaveMicFile = false, SaveSoundFile = false;  // the separate voice and sound files of a direct recording
};

struct TCaption {
  QString Text;
  bool RecEnabled = false;
  bool ScreenshotEnabled = false;
};

TCaption RecorderCaption(const TCaptionInput& AInput);

// The written total in KB: "1023 KB", "1.00 MB" with ADecimal as the separator, "… GB", "… TB".
QString WrittenSizeText(int64_t AKB, QChar ADecimal);
// The free space in KB as whole units: "87 GB".
QString FreeSizeText(int64_t AKB);
// The size label: written + " / " + free, or the written part alone when the free space is
// unknown (below 0) or the whole text would reach left of AMinLeft once right-aligned to ARight;
// ATextWidth measures a caption.
QString SizeLabelText(int64_t AWrittenKB, int64_t AFreeKB, QChar ADecimal, int ARight, int AMinLeft,
                      const std::function<int(const QString&)>& ATextWidth);

// One step of a pulsing dot: AAlpha 0..160, ADirection 0 brightening, 1 fading.
void DotStep(int& AAlpha, int& ADirection);

// The panel's client size and window height at ADpiX, ADpiY (desktop DPI / 96); AWindowHeight is 0
// when the window keeps its natural height.
struct TPanelSize {
  int ClientWidth = 0, ClientHeight = 0, WindowHeight = 0;
};
TPanelSize PanelSize(float ADpiX, float ADpiY);
int PanelRecordingWidth(float ADpiX);

/*
 * Works out, from plain numbers and rectangles, how the recorder's windows are placed, shaped and
 * labelled. The only state is what callers pass in: TPanelPlacement carries the last side from one
 * panel placement to the next, and DotStep updates its two arguments. The hit test and the frame's
 * shape share the handle size, so what is drawn and what can be dragged stay together. A panel
 * placement narrows the monitor to its work area, picks a side, places the panel there and finally
 * pushes it back onto a work area. Rectangles of type TRect have exclusive right and bottom edges
 * throughout.
 */
#include "recorder/UKRecorderLayout.h"

#include <algorithm>
#include <climits>

#include "foundation/UKMath.h"

namespace {

constexpr int kHandle = 8;
constexpr int kBand = 2;
constexpr int kGap = 5;

}  // namespace

// The order of the tests decides: corners and middle handles first, then the thin bands, so a
// press in a corner resizes both ways. With W = 854 the middle handle covers X from 423 to 431.
// The comparisons include both ends, so a zone reaches one pixel past the 8-pixel square drawn for
// it.
THitArea RecordWindowHitTest(int X, int Y, int W, int H, bool APanelVisible, bool AFullScreen) {
  if (!APanelVisible || AFullScreen) return HTCLIENT;
  const bool midX = Div(W - kHandle, 2) <= X && X <= Div(W + kHandle, 2);
  const bool midY = Div(H - kHandle, 2) <= Y && Y <= Div(H + kHandle, 2);
  const bool left = X <= kHandle, right = X >= W - kHandle, top = Y <= kHandle, bottom = Y >= H - kHandle;
  if (left && top) return HTTOPLEFT;
  if (midX && top) return HTTOP;
  if (right && top) return HTTOPRIGHT;
  if (right && midY) return HTRIGHT;
  if (right && bottom) return HTBOTTOMRIGHT;
  if (midX && bottom) return HTBOTTOM;
  if (left && bottom) return HTBOTTOMLEFT;
  if (left && midY) return HTLEFT;
  // Catches the stretches of edge between the handles: X = 1 halfway between a corner and the
  // middle still resizes to the left.
  if (X <= kBand) return HTLEFT;
  if (Y <= kBand) return HTTOP;
  if (X >= W - kBand) return HTRIGHT;
  if (Y >= H - kBand) return HTBOTTOM;
  return HTCLIENT;
}

std::vector<QRect> RecordWindowHandles(int W, int H) {
  const int mx = Div(W - kHandle, 2), my = Div(H - kHandle, 2);
  const int r = W - kHandle, b = H - kHandle;
  // the middle squares run from (W - 8) div 2 to (W + 8) div 2, which is 8 wide for every W
  const int mw = Div(W + kHandle, 2) - mx, mh = Div(H + kHandle, 2) - my;
  // Clockwise from the top-left corner.
  return {QRect(0, 0, kHandle, kHandle),  QRect(mx, 0, mw, kHandle), QRect(r, 0, kHandle, kHandle),
          QRect(r, my, kHandle, mh),      QRect(r, b, kHandle, kHandle), QRect(mx, b, mw, kHandle),
          QRect(0, b, kHandle, kHandle),  QRect(0, my, kHandle, mh)};
}

QRegion RecordWindowShape(int W, int H, const QRect& APanel, bool APanelVisible, bool AFullScreen,
                          bool AScreenshotMode) {
  // An empty region stands for "show nothing"; a size of 0 or less has no frame to draw.
  if (AScreenshotMode || W <= 0 || H <= 0) return {};
  QRegion region(0, 0, W, H);
  // Cutting out the inside leaves a ring one pixel wide. At a width or height of 2 or less the
  // inner region is empty and the whole rectangle stays.
  region -= QRegion(1, 1, W - 2, H - 2);
  if (APanelVisible) {
    region += APanel;
    // Matches RecordWindowHitTest, which offers no resizing in full screen.
    if (!AFullScreen)
      for (const QRect& r : RecordWindowHandles(W, H)) region += r;
  }
  return region;
}

// Each edge moves by whole tenths of its own distance. The division comes before the
// multiplication, so the remainder is dropped: from 0 to 105 a tenth is 10, step 9 gives 90, and
// even a step of 10 would stop at 100. The final bounds therefore have to come from ATo itself.
TRect FullScreenStep(const TRect& AFrom, const TRect& ATo, int AStep) {
  auto edge = [AStep](int32_t AFromEdge, int32_t AToEdge) {
    return int32_t(AFromEdge + AStep * Div(AToEdge - AFromEdge, 10));
  };
  return {edge(AFrom.Left, ATo.Left), edge(AFrom.Top, ATo.Top), edge(AFrom.Right, ATo.Right),
          edge(AFrom.Bottom, ATo.Bottom)};
}

// On a monitor 1920 wide starting at 0, left is (1920 - 854) div 2 = 533 and right is 1387.
TRect InitialBoundsRect(const TRect& AMonitor) {
  // centred at the top of the given monitor, wherever it lies on the desktop
  const int left = AMonitor.Left + Div(AMonitor.Width() - 854, 2);
  const int top = AMonitor.Top;
  return {left, top, left + 854, top + 480};
}

TRect NearestMonitor(const std::vector<TRect>& AMonitors, int X, int Y) {
  TRect best = AMonitors.empty() ? TRect{} : AMonitors.front();
  int64_t bestDistance = INT64_MAX;
  for (const TRect& m : AMonitors) {
    // The distance is 0 between the edges. Right is exclusive, so the last pixel inside is Right -
    // 1: with Right = 1920, X = 1920 is 1 away. The 64-bit type keeps the squares below from
    // overflowing.
    const int64_t dx = X < m.Left ? m.Left - X : X >= m.Right ? X - (m.Right - 1) : 0;
    const int64_t dy = Y < m.Top ? m.Top - Y : Y >= m.Bottom ? Y - (m.Bottom - 1) : 0;
    const int64_t d = dx * dx + dy * dy;
    // A strict comparison, so of two equally near monitors the earlier one in the list wins.
    if (d < bestDistance) {
      bestDistance = d;
      best = m;
    }
  }
  return best;
}

// Rectangles that merely touch do not intersect, and one without width or height intersects
// nothing.
bool RectsIntersect(const TRect& A, const TRect& B) {
  return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
         std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}

// Shared edges still count as contained.
bool RectContains(const TRect& AOuter, const TRect& AInner) {
  return AInner.Left >= AOuter.Left && AInner.Top >= AOuter.Top && AInner.Right <= AOuter.Right &&
         AInner.Bottom <= AOuter.Bottom;
}

// ---- placement ----

namespace {

// The work area that shares the most with ARect, else nullptr.
const TRect* MostShared(const TRect& ARect, const std::vector<TRect>& AWorkAreas) {
  const TRect* best = nullptr;
  int64_t bestShared = 0;
  for (const TRect& area : AWorkAreas) {
    const int64_t w = std::min(area.Right, ARect.Right) - std::max(area.Left, ARect.Left);
    const int64_t h = std::min(area.Bottom, ARect.Bottom) - std::max(area.Top, ARect.Top);
    // Both extents must be positive on their own, as two negative ones would multiply to a
    // positive area. With no overlap best stays nullptr; otherwise it points into AWorkAreas and
    // lives only as long as that vector.
    if (w > 0 && h > 0 && w * h > bestShared) {
      bestShared = w * h;
      best = &area;
    }
  }
  return best;
}

// The work area of the monitor AMonitor; the monitor itself when none is known.
TRect WorkAreaOf(const TRect& AMonitor, const std::vector<TRect>& AWorkAreas) {
  // Monitors and work areas carry no common index, so they are matched by overlap.
  const TRect* area = MostShared(AMonitor, AWorkAreas);
  return area ? *area : AMonitor;
}

}  // namespace

TRect KeptOnWorkArea(const TRect& P, const std::vector<TRect>& AWorkAreas) {
  // A rectangle wholly inside one work area is returned untouched.
  for (const TRect& area : AWorkAreas)
    if (RectContains(area, P)) return P;
  const TRect* best = MostShared(P, AWorkAreas);
  if (!best) {
    // off every monitor: back to the corner of the desktop
    int left = INT32_MAX, top = INT32_MAX;
    for (const TRect& area : AWorkAreas) {
      left = std::min(left, area.Left);
      top = std::min(top, area.Top);
    }
    // Without this reset the additions below would overflow from INT32_MAX.
    if (AWorkAreas.empty()) left = top = 0;
    return {left + 1, top + 1, left + 1 + P.Width(), top + 1 + P.Height()};
  }
  // Partly off a monitor: pushed just far enough onto the one that shows the most of it, so that
  // it stays beside what it belongs to.
  const int left = std::clamp(P.Left, best->Left, std::max(best->Left, best->Right - P.Width()));
  // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a panel taller than the area is aligned with its top. For an area from 0 to 1080 and
  // a height of 100, a top of 1050 becomes 980.
  const int top = std::clamp(P.Top, best->Top, std::max(best->Top, best->Bottom - P.Height()));
  return {left, top, left + P.Width(), top + P.Height()};
}

namespace {

// Looks only at the room between C and the work area's edge on that side, and wants more than the
// panel plus the gap: with 80 pixels below C, a panel may be at most 74 high. The other axis is
// corrected later, by PlaceOnSide and KeptOnWorkArea.
bool SideFits(int ASide, const TRect& C, const TRect& S, int W, int H) {
  switch (ASide) {
    case 0: return S.Bottom - C.Bottom > H + kGap;
    case 1: return C.Top - S.Top > H + kGap;
    case 2: return C.Left - S.Left > W + kGap;
    case 3: return S.Right - C.Right > W + kGap;
    // Side 4, inside, never "fits", so after an inside placement the next call tries the real
    // sides again.
    default: return false;
  }
}

TRect PlaceOnSide(int ASide, const TRect& C, const TRect& S, int W, int H) {
  int top = 0, left = 0;
  switch (ASide) {
    case 0:
      top = C.Bottom + kGap;
      left = C.Left;
      break;
    case 1:
      top = C.Top - H - kGap;
      left = C.Left;
      break;
    case 2:
    case 3:
      // Beside the frame the bottoms are aligned, and the panel is pulled up if that would pass
      // the work area's lower edge.
      top = C.Bottom - H;
      left = ASide == 2 ? C.Left - W - kGap : C.Right + kGap;
      if (top + H > S.Bottom) top = S.Bottom - H;
      break;
    default:
      // Inside the frame, 35 pixels above its bottom: with C.Bottom = 1080 and H = 61 the top is
      // 984.
      top = C.Bottom - H - 35;
      // centred on the capture rectangle itself, so that it stays on that rectangle's monitor
      left = C.Left + Div(C.Width() - W - kGap, 2);
      if (top + H > S.Bottom) top = S.Bottom - H;
      if (left + W > S.Right) left = S.Right - W;
      break;
  }
  return {left, top, left + W, top + H};
}

}  // namespace

TRePositionResult TryRePositionRect(const TRePositionInput& AInput, TPanelPlacement& AState) {
  TRePositionResult result;
  result.P = AInput.P;
  const TRect& C = AInput.C;
  // the sides are measured within the monitor's work area: a panel behind a task bar is not beside
  // the frame
  const TRect S = WorkAreaOf(AInput.S, AInput.WorkAreas);
  // A panel clear of C is left alone until it has been placed once. From then on reposition is
  // true and each call places it again, until the caller clears the flag.
  if (!RectsIntersect(AInput.P, C) && !AState.reposition) return result;
  const int W = AInput.P.Width(), H = AInput.P.Height();

  int side = -1;
  // Trying the last side first keeps the panel from jumping between sides while the frame is
  // dragged or resized.
  if (SideFits(AState.lastreposition, C, S, W, H)) {
    side = AState.lastreposition;
  } else {
    // Right (3) is tried before left (2).
    for (int k : {0, 1, 3, 2})
      if (SideFits(k, C, S, W, H)) {
        side = k;
        break;
      }
    if (side < 0) side = 4;
  }
  // Every side keeps the panel within a work area: beside a frame partly off the screen's edge it
  // would hang off the screen, and the window manager would push it back itself.
  result.P = KeptOnWorkArea(PlaceOnSide(side, C, S, W, H), AInput.WorkAreas);
  // Moved says that a placement was made, even when the bounds come out the same as before.
  result.Moved = true;
  result.Side = side;
  AState.lastreposition = side;
  AState.reposition = true;
  return result;
}

// ---- caption ----

TCaption RecorderCaption(const TCaptionInput& I) {
  auto n = [](int64_t AValue) { return QString::number(AValue); };
  QString text;
  // Puts the separator only between parts, so no source needs to know whether another came before
  // it.
  auto part = [&text](const QString& APart) {
    if (!text.isEmpty()) text += QStringLiteral(" - ");
    text += APart;
  };
  if (I.Screen) {
    QString s = QStringLiteral("Screen [") + n(I.ScreenWidth) + QLatin1Char('x') + n(I.ScreenHeight);
    // Gives, for example, "Screen [1920x1080,VideoH,30fps,80%]"; VideoH needs both the available
    // encoder and the setting.
    if (!I.RecordToVideo) {
      const QString mode = I.CaptureMode == 0                         ? QStringLiteral("App,")
                           : I.HardwareH264 && I.CaptureHardware ? QStringLiteral("VideoH,")
                                                                      : QStringLiteral("Video,");
      s += QLatin1Char(',') + mode + n(I.CaptureFPS) + QStringLiteral("fps,") + n(I.CaptureQuality) +
           QLatin1Char('%');
    }
    part(s + QLatin1Char(']'));
  }
  if (I.Camera) {
    QString s = QStringLiteral("Camera [") + n(I.CameraWidth) + QLatin1Char('x') + n(I.CameraHeight) +
                QLatin1Char(',') + n(I.CameraFPS) + QStringLiteral("fps");
    if (!I.RecordToVideo) s += QLatin1Char(',') + n(I.CameraQuality) + QLatin1Char('%');
    part(s + QLatin1Char(']'));
  }
  if (I.Mic) part(QStringLiteral("Voice"));
  if (I.Sound) part(QStringLiteral("Sound"));

  // On this page the output is described instead of the sources, so the text gathered so far is
  // dropped.
  if (I.RecordToVideo && I.RecordPage) {
    text.clear();
    int64_t w = 0, h = 0;
    if (I.Screen) {
      w = I.ScreenWidth;
      h = I.ScreenHeight;
    } else if (I.Camera) {
      // The overlay scale counts tenths from 0: scale 4 turns a 1280 x 720 camera into 640 x 360,
      // and mask 3 then makes it 360 x 360. With neither screen nor camera both stay 0, which
      // means sound only.
      w = Trunc((double(I.CameraOverlayScale) + 1) * I.CameraWidth / 10);
      h = Trunc((double(I.CameraOverlayScale) + 1) * I.CameraHeight / 10);
      if (I.CameraOverlayMask == 3) w = h = std::min(w, h);
    }
    if (w > 0 && h > 0) {
      const int fps = I.VideoFormat == 6 ? I.GifFPS : I.VideoFPS;
      part(QStringLiteral("Video [") + n(w) + QLatin1Char('x') + n(h) + QStringLiteral(", ") + n(fps) +
           QStringLiteral("fps,") + (I.VideoFrameRateMode != 0 ? QStringLiteral(" cfr") : QStringLiteral(" vfr")) +
           QStringLiteral(", ") + n(I.VideoQuality) + QStringLiteral("%]"));
    }
    const QString rate = I.VideoAudioBitrate == 1   ? QStringLiteral("128")
                         : I.VideoAudioBitrate == 2 ? QStringLiteral("160")
                         : I.VideoAudioBitrate == 3 ? QStringLiteral("192")
                                                    : QStringLiteral("96");
    const QString audio = QStringLiteral(" [44.1KHz, ") + rate + QStringLiteral("Kbps]");
    const bool gif = w > 0 && h > 0 && I.VideoFormat == 6;
    if ((I.Mic || I.Sound) && !gif) part(QStringLiteral("Audio") + audio);
    // The file type follows the last part directly: "Video [1920x1080, 30fps, vfr, 80%] - Audio
    // [44.1KHz, 128Kbps]-[H.264S]".
    text += QLatin1Char('-');
    if (w <= 0 || h <= 0) {
      text += QStringLiteral("[M4A]");
    } else {
      switch (I.VideoFormat) {
        case 1: text += QStringLiteral("[H.264S]"); break;
        case 2: text += QStringLiteral("[H.264H]"); break;
        case 3: text += QStringLiteral("[HEVCS]"); break;
        case 4: text += QStringLiteral("[HEVCH]"); break;
        case 6: text += QStringLiteral("[GIF]"); break;
        default: break;
      }
    }
    if (gif) {
      // A GIF holds no sound: the voice and the system sound are kept only in their own files, and
      // a source without its file records nothing.
      auto source = [&](bool AOn, bool ASaved, const char* AName) {
        if (!AOn) return;
        part(QLatin1String(AName) + (ASaved ? audio + QStringLiteral("-[M4A]") : QStringLiteral(" [not recorded]")));
      };
      source(I.Mic, I.SaveMicFile, "Voice");
      source(I.Sound, I.SaveSoundFile, "Sound");
    }
  }
  TCaption caption;
  caption.Text = text.isEmpty() ? QStringLiteral("Screen Recorder") : text;
  // The buttons depend on the sources, not on the text; a screenshot needs a picture source.
  caption.RecEnabled = I.Screen || I.Camera || I.Mic || I.Sound;
  caption.ScreenshotEnabled = I.Screen || I.Camera;
  return caption;
}

// ---- size label ----

namespace {

// Sizes are counted in KB, so these are the KB in one MB, GB and TB.
constexpr int64_t kMB = 1024, kGB = 1048576, kTB = 1073741824;

}  // namespace

QString WrittenSizeText(int64_t AKB, QChar ADecimal) {
  // QString::number always writes a point, which is then swapped for ADecimal: 1536 KB becomes
  // "1.50 MB" or "1,50 MB".
  auto two = [ADecimal](double AValue) {
    QString s = QString::number(AValue, 'f', 2);
    s.replace(QLatin1Char('.'), ADecimal);
    return s;
  };
  if (AKB < kMB) return QString::number(AKB) + QStringLiteral(" KB");
  if (AKB < kGB) return two(double(AKB) / kMB) + QStringLiteral(" MB");
  if (AKB < kTB) return two(double(AKB) / kGB) + QStringLiteral(" GB");
  return two(double(AKB) / kTB) + QStringLiteral(" TB");
}

// Whole units are cut off, not rounded, so free space is not overstated: 2047 KB is "1 MB".
QString FreeSizeText(int64_t AKB) {
  if (AKB < kMB) return QString::number(AKB) + QStringLiteral(" KB");
  if (AKB < kGB) return QString::number(AKB / kMB) + QStringLiteral(" MB");
  if (AKB < kTB) return QString::number(AKB / kGB) + QStringLiteral(" GB");
  return QString::number(AKB / kTB) + QStringLiteral(" TB");
}

QString SizeLabelText(int64_t AWrittenKB, int64_t AFreeKB, QChar ADecimal, int ARight, int AMinLeft,
                      const std::function<int(const QString&)>& ATextWidth) {
  const QString written = WrittenSizeText(AWrittenKB, ADecimal);
  if (AFreeKB < 0) return written;
  const QString full = written + QStringLiteral(" / ") + FreeSizeText(AFreeKB);
  // With ARight = 300 and a text 120 wide the label would start at 180; if AMinLeft is 190, only
  // the written part is shown.
  if (ARight - ATextWidth(full) < AMinLeft) return written;
  return full;
}

// The turn takes a step of its own, so 160 and 0 are each held for two steps: 8 steps up, 1 to
// turn, 8 down, 1 to turn, 18 in all. An alpha off the 20-grid is brought back to 0 or 160 at the
// turn.
void DotStep(int& AAlpha, int& ADirection) {
  if (ADirection == 1) {
    if (AAlpha >= 20) {
      AAlpha -= 20;
    } else {
      ADirection = 0;
      AAlpha = 0;
    }
  } else {
    if (AAlpha <= 140) {
      AAlpha += 20;
    } else {
      ADirection = 1;
      AAlpha = 160;
    }
  }
}

TPanelSize PanelSize(float ADpiX, float ADpiY) {
  TPanelSize size;
  // At 1.25 the client is 857 x 77 and the window 124 high; at 1.0 it is 686 x 62 and WindowHeight
  // stays 0.
  size.ClientWidth = int(Trunc(685 * ADpiX)) + 1;
  size.ClientHeight = int(Trunc(61 * ADpiY)) + 1;
  if (ADpiY > 1.1f) size.WindowHeight = int(Trunc(99 * ADpiY)) + 1;
  return size;
}

// 526 at a scale of 1.0, 657 at 1.25.
int PanelRecordingWidth(float ADpiX) { return int(Trunc(525 * ADpiX)) + 1; }

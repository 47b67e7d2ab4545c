/*
 * Lists the cameras and their modes, turns each mode into the format record the rest of the
 * program compares, and tests whether a chosen format really delivers a frame. No state is kept
 * between calls: lookups by name enumerate the cameras afresh, so a camera unplugged meanwhile is
 * simply not found. A mode passes through Usable before FormatOf, which divides by its numerator.
 * A format goes back to a device mode by converting the modes again and comparing, since the
 * format doesn't hold the exact frame interval.
 */
#include "recording/UMFWebCamApi.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>

namespace {

// How long the opening test waits for the first frame; cameras take a while to start.
constexpr int kFirstFrameTimeoutMs = 3000;

struct TNamedModes {
  QString Path;
  QList<TCameraMode> Modes;
};

// The first node with the name, as the device named N is the first in enumeration order.
bool FindNode(const QList<TCameraNode>& ANodes, const QString& AName, TCameraNode& ANode) {
  for (const TCameraNode& n : ANodes)
    if (n.Card == AName) {
      ANode = n;
      return true;
    }
  return false;
}

// Whole frames per second, rounded down: an interval of 1001/30000 gives 29. The numerator must
// not be zero, so callers test Usable first.
int ModeFPS(const TCameraMode& AMode) { return int(AMode.Denominator / AMode.Numerator); }

bool Usable(const TCameraMode& AMode) {
  // The frame rate is Denominator / Numerator of the interval: both must be non-zero.
  return AMode.Numerator != 0 && AMode.Denominator != 0 && AMode.Width > 0 && AMode.Height > 0 &&
         AMode.Denominator / AMode.Numerator <= uint32_t(INT32_MAX);
}

// Stream and FormatType are the same for each mode, so two formats differ only in size, whole
// frame rate and subtype.
TWebCamFormat FormatOf(const TCameraMode& AMode) {
  TWebCamFormat f;
  f.Stream = 0;
  f.Width = AMode.Width;
  f.Height = AMode.Height;
  f.FPS = ModeFPS(AMode);
  f.SubType = WebCamSubType(AMode.PixelFormat);
  f.FormatType = FORMAT_VideoInfo2;
  return f;
}

// With AFlag false, only recordable subtypes are kept. A device whose modes cannot be read gives
// an empty list, the same as one without usable modes.
TWebCamFormats FormatsOfNode(const QString& APath, bool AFlag) {
  TWebCamFormats result;
  QList<TCameraMode> modes;
  if (CameraModes(APath, modes) != 0) return result;
  for (const TCameraMode& m : modes) {
    if (!Usable(m)) continue;
    const TWebCamFormat f = FormatOf(m);
    if (AFlag || IsRecordableSubType(f.SubType)) result.append(f);
  }
  // Fastest first, then widest, then tallest. The sort is stable, so modes that tie on all three,
  // such as two subtypes of one size and rate, stay in the order the device gave.
  std::stable_sort(result.begin(), result.end(), [](const TWebCamFormat& a, const TWebCamFormat& b) {
    if (a.FPS != b.FPS) return a.FPS > b.FPS;
    if (a.Width != b.Width) return a.Width > b.Width;
    return a.Height > b.Height;
  });
  return result;
}

QString Hex8(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QChar('0')).toUpper(); }

// One line of the description, with the type in hexadecimal: a width of 1280 reads "width :
// 00000013 : 1280".
void AddAttribute(QStringList& AList, const QString& AKey, uint32_t AType, const QString& AValue) {
  AList.append(AKey + QStringLiteral(" : ") + Hex8(AType) + QStringLiteral(" : ") + AValue);
}

constexpr uint32_t kAttrUInt32 = 19;
constexpr uint32_t kAttrGuid = 72;
constexpr uint32_t kAttrString = 31;

}  // namespace

QString GuidToString(const TGUID& g) {
  return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0], g.D4[1],
                           g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
}

// The 32-bit and 24-bit names look reversed because V4L2 names the byte order in memory (blue
// first), while Media Foundation names the channels from the high end of the pixel value. Other
// pixel formats keep their own code inside the GUID.
TGUID WebCamSubType(uint32_t APixelFormat) {
  switch (APixelFormat) {
    case V4L2_PIX_FMT_YUYV:
      return MFVideoFormat_YUY2;
    case V4L2_PIX_FMT_NV12:
      return MFVideoFormat_NV12;
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32:
      return MFVideoFormat_RGB32;
    case V4L2_PIX_FMT_ABGR32:
      return MFVideoFormat_ARGB32;
    case V4L2_PIX_FMT_BGR24:
      return MFVideoFormat_RGB24;
    default:
      return FourCCGuid(APixelFormat);
  }
}

bool IsRecordableSubType(const TGUID& s) {
  return s == MFVideoFormat_YUY2 || s == MFVideoFormat_NV12 || s == MFVideoFormat_RGB32 || s == MFVideoFormat_ARGB32 ||
         s == MFVideoFormat_RGB24;
}

// Takes a negative errno; zero and above count as success. A busy device gets its own code, which
// WebCamErrorText turns into advice to the user. Others go into the low 16 bits: -ETIMEDOUT (110)
// gives 8007006E.
HRESULT WebCamResult(int AError) {
  if (AError >= 0) return S_OK;
  if (AError == -EBUSY) return MF_E_HW_MFT_FAILED_START_STREAMING;
  return HRESULT(0x80070000u | (uint32_t(-AError) & 0xFFFFu));
}

QString WebCamErrorText(HRESULT AResult) {
  if (AResult == MF_E_HW_MFT_FAILED_START_STREAMING)
    return QStringLiteral(
        "Your webcam is currently being used by another application.\rPlease close the application which is using "
        "it.");
  return QStringLiteral("Hardware access error [") + Hex8(uint32_t(AResult)) + QStringLiteral("].");
}

// Cameras sharing a name are listed once each, but a lookup by that name reaches only the first.
void EnumWebCamNames(QStringList& AList) {
  AList.clear();
  for (const TCameraNode& n : CameraNodes()) AList.append(n.Card);
}

TWebCamFormats GetWebCamFormats(const QString& AWebCamName, bool AFlag) {
  TCameraNode node;
  if (!FindNode(CameraNodes(), AWebCamName, node)) return {};
  return FormatsOfNode(node.Path, AFlag);
}

// Asks for all usable formats, so subtypes that cannot be recorded are listed too. Each appears
// once, in the order of the sorted formats, and each line, the last included, ends in CR LF.
QString GetWebCamSubTypes(const QString& AWebCamName) {
  QStringList seen;
  for (const TWebCamFormat& f : GetWebCamFormats(AWebCamName, true)) {
    const QString text = GuidToString(f.SubType).trimmed();
    if (!text.isEmpty() && !seen.contains(text)) seen.append(text);
  }
  QString result;
  for (const QString& s : seen) result += s + QStringLiteral("\r\n");
  return result;
}

void FindWebCamFormat(const QString& AName, const TWebCamFormat& AFormat, QString& AFoundName,
                      TWebCamFormat& AFoundFormat) {
  // A width of 0 tells the caller that nothing matched; AFoundName is then left as it was.
  AFoundFormat.Width = 0;
  const QList<TCameraNode> nodes = CameraNodes();
  if (nodes.isEmpty()) return;
  TCameraNode node;
  // An unknown name falls back to the first camera, but the format must still match one of that
  // camera's recordable formats.
  if (!FindNode(nodes, AName, node)) node = nodes.first();
  for (const TWebCamFormat& f : FormatsOfNode(node.Path, false))
    if (f == AFormat) {
      AFoundName = node.Card;
      AFoundFormat = f;
      return;
    }
}

// Unlike FindWebCamFormat, this accepts no other camera in place of a missing one. Modes are tried
// in device order, and the first match wins: intervals of 1/29 and 1001/30000 both become 29, so
// whichever the device lists first is used.
bool FindWebCamMode(const QString& AName, const TWebCamFormat& AFormat, QString& APath, TCameraMode& AMode) {
  TCameraNode node;
  if (!FindNode(CameraNodes(), AName, node)) return false;
  QList<TCameraMode> modes;
  if (CameraModes(node.Path, modes) != 0) return false;
  for (const TCameraMode& m : modes)
    if (Usable(m) && FormatOf(m) == AFormat) {
      APath = node.Path;
      AMode = m;
      return true;
    }
  return false;
}

HRESULT OpenWebCamFormat(const QString& AName, const TWebCamFormat& AFormat) {
  TCameraNode node;
  if (!FindNode(CameraNodes(), AName, node)) return S_OK;
  QString path;
  TCameraMode mode;
  // A format the device does not offer is a failure, not a silent opening in some other format.
  if (!FindWebCamMode(AName, AFormat, path, mode)) return MF_E_INVALIDMEDIATYPE;
  TCameraStream stream;
  if (int r = stream.Open(path, mode)) return WebCamResult(r);
  TCameraFrame frame;
  // Opening alone doesn't prove that pictures arrive, so one frame is awaited. A positive result
  // is a frame, which must be handed back; zero means the wait ran out and is reported as
  // ETIMEDOUT; a negative one is the error itself.
  const int r = stream.NextFrame(frame, kFirstFrameTimeoutMs);
  if (r > 0) {
    stream.ReleaseFrame(frame);
    return S_OK;
  }
  return WebCamResult(r == 0 ? -ETIMEDOUT : r);
}

// Appends to AList without clearing it. Modes are written as the device reports them, unsorted and
// including those Usable would reject, so nothing here may divide by the numerator.
void DescribeWebCam(QStringList* AList) {
  if (!AList) return;
  const QList<TCameraNode> nodes = CameraNodes();
  if (nodes.isEmpty()) return;
  for (const TCameraNode& node : nodes) {
    AList->append(node.Card);
    QList<TCameraMode> modes;
    // A camera whose modes cannot be read leaves just its name in the list.
    if (CameraModes(node.Path, modes) != 0) continue;
    // The attribute counts in this text and in the "Type" line are fixed, so they must change with
    // the number of AddAttribute calls below them.
    AList->append(QStringLiteral("pSourceEx : 5 attributes"));
    AddAttribute(*AList, QStringLiteral("path"), kAttrString, node.Path);
    AddAttribute(*AList, QStringLiteral("driver"), kAttrString, node.Driver);
    AddAttribute(*AList, QStringLiteral("bus_info"), kAttrString, node.BusInfo);
    AddAttribute(*AList, QStringLiteral("version"), kAttrUInt32, QString::number(node.Version));
    AddAttribute(*AList, QStringLiteral("device_caps"), kAttrUInt32, QString::number(node.Capabilities));
    AList->append(QStringLiteral("Streams = 1"));
    AList->append(QStringLiteral("Stream [0/1]"));
    AList->append(QStringLiteral("Selected   = 1"));
    AList->append(QStringLiteral("Identifier = 0"));
    const qsizetype n = modes.size();
    AList->append(QStringLiteral("TypeCount = ") + QString::number(n));
    for (qsizetype k = 0; k < n; ++k) {
      const TCameraMode& m = modes[k];
      // The index starts at 0: three modes give Type[0/3] to Type[2/3].
      AList->append(QStringLiteral("Type[%1/%2] : 6 attributes").arg(k).arg(n));
      AddAttribute(*AList, QStringLiteral("pixelformat"), kAttrString, FourCCText(m.PixelFormat));
      AddAttribute(*AList, QStringLiteral("subtype"), kAttrGuid, GuidToString(WebCamSubType(m.PixelFormat)));
      AddAttribute(*AList, QStringLiteral("width"), kAttrUInt32, QString::number(m.Width));
      AddAttribute(*AList, QStringLiteral("height"), kAttrUInt32, QString::number(m.Height));
      AddAttribute(*AList, QStringLiteral("interval_numerator"), kAttrUInt32, QString::number(m.Numerator));
      AddAttribute(*AList, QStringLiteral("interval_denominator"), kAttrUInt32, QString::number(m.Denominator));
    }
  }
  AList->append(QString(64, QChar('-')));
}

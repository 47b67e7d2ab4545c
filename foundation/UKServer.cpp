/*
 * Reports the program's version, the machine and the last step to a host named in the registry,
 * and keeps the version text that comes back. SendServerMessage joins the parts: ServerHost
 * decides whether anything is sent, BuildServerQuery makes the query, and HttpGetText fetches the
 * reply. A waiting call returns the reply without storing it; otherwise a pool thread hands it to
 * StoreServerVersion, for ReadServerVersion to read later. All requests share the Abandoned flag,
 * which is not cleared once set.
 */
#include "foundation/UKServer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/UKUtils.h"
#include "platform/HandOff.h"
#include "platform/Registry.h"

const QString ServerKey = QStringLiteral("\\Software\\Orlendra\\");
const QString ServerVersionValue = QStringLiteral("VersionS");
const QString ServerHostValue = QStringLiteral("UpdateHost");
const QString ServerPath = QStringLiteral("/cfu/cfu.php");

namespace {

const char* const UserAgent = "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101";
// A version text is a line; anything near this size is not a reply of the report script.
constexpr qsizetype MaxReplyBytes = 64 * 1024;
constexpr qsizetype ReplyChunk = 1024;

// Guards MachineOverride only. Abandoned is atomic instead, since pool threads read it while
// another thread may set it.
std::mutex OverridesMutex;
std::optional<TKMachineInfo> MachineOverride;
std::atomic<bool> Abandoned{false};

QString Encode(const QString& AValue) { return QString::fromLatin1(QUrl::toPercentEncoding(AValue)); }

QString ErrorReply() { return QStringLiteral("error"); }

}  // namespace

// The body read in chunks of 1,024 bytes, each up to its first zero byte.
QString DecodeServerReply(const QByteArray& ABody) {
  // The bytes are joined before decoding, so a UTF-8 character split by a chunk border stays
  // whole. A zero at byte 10 drops bytes 10 to 1023, and reading goes on at 1024.
  QByteArray text;
  for (qsizetype at = 0; at < ABody.size(); at += ReplyChunk) {
    QByteArray chunk = ABody.mid(at, ReplyChunk);
    const qsizetype zero = chunk.indexOf('\0');
    if (zero >= 0) chunk.truncate(zero);
    text += chunk;
  }
  return QString::fromUtf8(text);
}

void SaveLastStep(TKSettings& ASettings, const TKObject* AProject, const QString& AText) {
  // Later instances leave the record alone, so the step kept is the first instance's. AProject is
  // only compared with null, never read.
  if (!FirstInstance) return;
  ASettings.LastStepProjectOpen = AProject != nullptr;
  ASettings.LastStep.Set(AText);
  // The marker alone: the record is written whole only where it is saved as a whole.
  SaveStepMarker(ASettings);
}

QString ServerHost() {
  TRegistry reg(HKEY_CURRENT_USER);
  QString host;
  // A missing key, a missing value and a refused host all give empty text, which SendServerMessage
  // takes as "do not send".
  if (!reg.OpenKeyReadOnly(ServerKey) || !reg.ReadString(ServerHostValue, host)) return {};
  host = host.trimmed();
  // A bare name or address and a port: nothing that could change the path, the user or the scheme.
  if (!IsPlainHost(host)) return {};
  return host;
}

TKMachineInfo GetMachineInfo() {
  {
    std::lock_guard lock(OverridesMutex);
    if (MachineOverride) return *MachineOverride;
  }
  TKMachineInfo info;
  // Without a GUI application there are no screens to ask, so the record keeps its defaults.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return info;
  const QList<QScreen*> screens = QGuiApplication::screens();
  info.MonitorCount = int(screens.size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const qreal ratio = screen->devicePixelRatio();
    // Qt gives the geometry in device-independent pixels: a width of 1280 at ratio 1.5 is reported
    // as 1920, and 96 dots per inch as 144.
    info.ScreenWidth = qRound(screen->geometry().width() * ratio);
    info.ScreenHeight = qRound(screen->geometry().height() * ratio);
    info.PixelsPerInch = qRound(screen->logicalDotsPerInch() * ratio);
  }
  return info;
}

// Parts with ordinary values are left out of the system text. Version 10.0 with library build
// 22631, a 1920 by 1080 screen at 144 PPI and two monitors gives "11_1920x1080_144_2" in the first
// instance.
QString BuildServerQuery(const TKMachineInfo& M, const QString& AStatus) {
  int os = M.OSMajor;
  if (os == 10) {
    os = M.SystemLibraryMajor;
    // Windows 11 still calls itself version 10, so the build number, from 22000 on, tells them
    // apart.
    if (os == 10 && M.SystemLibraryBuild >= 22000) os = 11;
  }
  QString system = QString::number(os);
  if (M.OSMinor != 0) system += QLatin1Char('_') + QString::number(M.OSMinor);
  if (M.Server) system += QStringLiteral("_S");
  system += QLatin1Char('_') + QString::number(M.ScreenWidth) + QLatin1Char('x') + QString::number(M.ScreenHeight);
  if (M.PixelsPerInch != 96) system += QLatin1Char('_') + QString::number(M.PixelsPerInch);
  if (M.MonitorCount != 1) system += QLatin1Char('_') + QString::number(M.MonitorCount);
  if (!FirstInstance) system += QStringLiteral("_SI");

  QString status = AStatus + CountTempFolders();
  const QString last = Settings.LastStep.Get();
  // A blank step or "Close" adds nothing; a step "Export" with a project open adds "_Export_1"
  // after the folder count.
  if (!last.trimmed().isEmpty() && last.trimmed() != QLatin1String("Close"))
    status += QLatin1Char('_') + last + QLatin1Char('_') +
              (Settings.LastStepProjectOpen ? QLatin1Char('1') : QLatin1Char('0'));

  // Each value is encoded by itself, so an "&" or "=" in a step's text cannot start another
  // parameter.
  return QStringLiteral("?version=") + Encode(GetVersionNumber() + QStringLiteral(".2")) + QStringLiteral("&os=") +
         Encode(system) + QStringLiteral("&status=") + Encode(status);
}

QString SendServerMessage(bool ASend, bool AWait, const QString& AStatus) {
  if (!ASend) return {};
  const QString host = ServerHost();
  if (host.isEmpty()) return {};
  const QString url = QStringLiteral("https://") + host + ServerPath + BuildServerQuery(GetMachineInfo(), AStatus);
  // This blocks the calling thread until the request ends, and may return "error".
  if (AWait) return HttpGetText(url);

  static std::once_flag registered;
  // Registered once per process, however many reports are sent; Qt runs the routine when the
  // application object is destroyed.
  std::call_once(registered, [] {
    if (QCoreApplication::instance()) qAddPostRoutine(AbandonServerReports);
  });
  // The URL is captured by value because this function returns without waiting for the pool.
  StartOnPool(*QThreadPool::globalInstance(), [url] {
    try {
      StoreServerVersion(HttpGetText(url));
    } catch (...) {
      // A report that fails is dropped; it must not take the program down.
    }
  });
  return {};
}

QString HttpGetText(const QString& AURL) {
  try {
    THttpRequest request;
    request.Url = AURL;
    request.UserAgent = UserAgent;
    request.MaxReplyBytes = MaxReplyBytes;
    request.TotalTimeoutMs = -1;
    request.FollowRedirects = true;
    request.Cancel = &Abandoned;
    // A report still queued when the program closes ends here, before any network use.
    if (Abandoned) return ErrorReply();
    const THttpReply reply = HttpPerform(request);
    // An error page (of a proxy, say) is not a reply of the script.
    if (!reply.Ok() || reply.Status < 200 || reply.Status > 299) return ErrorReply();
    return DecodeServerReply(reply.Body);
  } catch (...) {
    return ErrorReply();
  }
}

void StoreServerVersion(const QString& AReply) {
  // "error" does not contain "Build", so a failed request leaves the stored version as it was.
  if (AReply.trimmed().isEmpty() || !AReply.contains(QLatin1String("Build"))) return;
  TRegistry reg(HKEY_CURRENT_USER);
  if (reg.OpenKey(ServerKey, true)) reg.WriteString(ServerVersionValue, AReply);
}

QString ReadServerVersion() {
  TRegistry reg(HKEY_CURRENT_USER);
  QString text;
  if (!reg.OpenKeyReadOnly(ServerKey) || !reg.ReadString(ServerVersionValue, text)) return {};
  return text;
}

QString VersionTextOf(const QString& AFileVersion) {
  // major.minor.release.build, as a file version resource holds it.
  const QStringList parts = AFileVersion.split(QLatin1Char('.'));
  bool ok = parts.size() == 4;
  for (const QString& part : parts) {
    part.toUShort(&ok);
    if (!ok) break;
  }
  if (!ok) return QStringLiteral("2021");
  QString text = QString::number(parts[0].toUShort());
  // A minor number of 0 is dropped: "2021.0.3.120" becomes "2021 (Build 3.120)", while
  // "2021.1.3.120" becomes "2021.1 (Build 3.120)".
  if (parts[1].toUShort() != 0) text += QLatin1Char('.') + QString::number(parts[1].toUShort());
  return text + QStringLiteral(" (Build ") + QString::number(parts[2].toUShort()) + QLatin1Char('.') +
         QString::number(parts[3].toUShort()) + QLatin1Char(')');
}

QString GetVersionText() { return VersionTextOf(QStringLiteral(ORL_VERSION)); }

QString VersionNumberOf(const QString& AVersionText) {
  QString text = AVersionText;
  const int at = text.indexOf(QStringLiteral(" (Build "));
  // The 8 is the length of " (Build " with both blanks, so this must change along with the text
  // VersionTextOf writes. "2021 (Build 3.120)" becomes "2021.3.120".
  if (at >= 0) text.replace(at, 8, QStringLiteral("."));
  const int close = text.indexOf(QLatin1Char(')'));
  if (close >= 0) text.remove(close, 1);
  text.remove(QLatin1Char(' '));
  return text;
}

QString GetVersionNumber() { return VersionNumberOf(GetVersionText()); }

bool IsWindowsServer() { return false; }

void SetMachineInfoForTests(const TKMachineInfo* AMachine) {
  std::lock_guard lock(OverridesMutex);
  // The record is copied, so the caller's may go away afterwards; null brings back the real
  // machine.
  MachineOverride = AMachine ? std::optional(*AMachine) : std::nullopt;
}

// Only sets the flag and returns without waiting; requests begun afterwards answer "error" for the
// rest of the process.
void AbandonServerReports() { Abandoned = true; }

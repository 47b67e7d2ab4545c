#pragma once
// Step markers, status reports and the update check.

#include <QString>

#include "platform/http/HttpTransfer.h"

struct TKSettings;
class TKObject;

// Registry key of the values below.
extern const QString ServerKey;
// The last accepted reply of the update check, as received.
extern const QString ServerVersionValue;
// The report server's host name (optionally ":port"); empty, the default, means nothing is sent.
extern const QString ServerHostValue;
// The path of the report script on that host.
extern const QString ServerPath;

// Stores the marker of the step that is about to run and writes it at once (first instance only),
// so that the last step survives a crash. Only the marker is written (one small write); the rest
// of the record reaches the store when the record is saved whole.
void SaveLastStep(TKSettings& ASettings, const TKObject* AProject, const QString& AText);

// Builds a status report and sends it: with AWait on this thread, returning the reply; otherwise
// on the shared thread pool, returning "" at once and storing the reply as the newest version.
// Nothing is sent while no server host is configured.
QString SendServerMessage(bool ASend, bool AWait, const QString& AStatus);

// One HTTPS GET with certificate checks and time-outs; the body, or "error" on any failure
// (no network, time-out, refused certificate, an error status, an oversized reply).
QString HttpGetText(const QString& AURL);

// The text of a reply body: read in chunks of 1,024 bytes, each up to its first zero byte.
QString DecodeServerReply(const QByteArray& ABody);

// Keeps a reply that names a build as "VersionS"; anything else is dropped.
void StoreServerVersion(const QString& AReply);
QString ReadServerVersion();

// The configured host, or "" when none is set or it is not a plain host name with an optional port.
QString ServerHost();

QString GetVersionText();
QString GetVersionNumber();
// The version text of a file version "major.minor.release.build" ("2021" when it is not one), and
// the dotted number of a version text.
QString VersionTextOf(const QString& AFileVersion);
QString VersionNumberOf(const QString& AVersionText);
// False: there is no server edition here.
bool IsWindowsServer();

// What a report says about the machine: its screens as Qt sees them, and the system version 10.0 of
// no server edition, the one the report's format has for a current system (it has none for Linux).
struct TKMachineInfo {
  int OSMajor = 10;
  int OSMinor = 0;
  int SystemLibraryMajor = 10;  // product version of the system library, asked when OSMajor is 10
  int SystemLibraryBuild = 0;
  bool Server = false;
  int ScreenWidth = 0;  // pixels of the primary screen
  int ScreenHeight = 0;
  int PixelsPerInch = 96;
  int MonitorCount = 1;
};
TKMachineInfo GetMachineInfo();

// The query of a report ("?version=...&os=...&status=..."), every value percent-encoded.
QString BuildServerQuery(const TKMachineInfo& AMachine, const QString& AStatus);

void SetMachineInfoForTests(const TKMachineInfo* AMachine);

// Makes running background reports give up; called once the application is going down.
void AbandonServerReports();

// The reply of the update check as it comes from the network: decoded as the transfer does, kept in
// the settings store when it names a build, and read back at the next start. Besides crashes and
// sanitizer reports: a reply is kept exactly as received or not at all, and whatever was kept before
// stays when the reply is dropped.
//
// Input: the body of a reply.
#include <QByteArray>
#include <QString>

#include "foundation/UKServer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The settings store lives in a private configuration folder of this process.
  static const bool ready = [] {
    const QString config = fuzz::ScratchFolder() + QStringLiteral("config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    return true;
  }();
  (void)ready;
  const QByteArray body = fuzz::Bytes(AData, ASize);
  const QString reply = DecodeServerReply(body);
  fuzz::Check(reply.size() <= body.size() && !reply.contains(QChar(0)));

  const QString before = QStringLiteral("1 (Build 0.1)");
  StoreServerVersion(before);
  fuzz::Check(ReadServerVersion() == before);
  StoreServerVersion(reply);
  const bool kept = !reply.trimmed().isEmpty() && reply.contains(QLatin1String("Build"));
  fuzz::Check(ReadServerVersion() == (kept ? reply : before));
  VersionNumberOf(reply);
  return 0;
}

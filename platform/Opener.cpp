#include "platform/Opener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {
class TDesktopOpener final : public IOpener {
public:
  bool OpenURL(const QString& AURL) override {
    const QUrl url(AURL);
    // Only web and mail addresses are handed to the desktop.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
      return false;
    return QDesktopServices::openUrl(url);
  }
  bool OpenFolder(const QString& AFolder) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(AFolder));
  }
  bool OpenFile(const QString& AFileName, std::function<void()> AFailed) override {
    // xdg-open is what the desktop services would run; its exit status tells whether a program
    // took the file (they only tell whether xdg-open started). It may wait for that program, so
    // the status comes whenever it comes.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({QFileInfo(AFileName).absoluteFilePath()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto done = [process, AFailed](bool AOpened) {
      // once: a process that fails to start reports no finish, one that crashes reports both
      if (process->property("Done").toBool()) return;
      process->setProperty("Done", true);
      if (!AOpened && AFailed) AFailed();
      process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [done](int ACode, QProcess::ExitStatus AStatus) { done(AStatus == QProcess::NormalExit && ACode == 0); });
    QObject::connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError AError) {
      if (AError == QProcess::FailedToStart || AError == QProcess::Crashed) done(false);
    });
    process->start();
    return true;
  }
  bool ShowFile(const QString& AFileName) override {
    // The file manager gets the file as a URL over the session bus: no command line is ever built
    // from a file name. Without a file manager that answers, the folder opens instead.
    const QFileInfo info(AFileName);
    const QString folder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return OpenFolder(folder);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, folder](QDBusPendingCallWatcher* w) {
      if (w->isError()) OpenFolder(folder);
      w->deleteLater();
    });
    return true;
  }
};
TDesktopOpener DefaultOpener;
IOpener* ActiveOpener = &DefaultOpener;
}  // namespace

IOpener& Opener() { return *ActiveOpener; }
void SetOpener(IOpener* AOpener) { ActiveOpener = AOpener ? AOpener : &DefaultOpener; }

// Runs the real program as a user would: start, a second start, and the end of the session, also
// while the program is still starting. Every wait is for a state the program shows (a stored step
// marker, a file, its end); the deadlines only guard against a hang.

#include "TestSupport.h"
#include "foundation/UKLimits.h"
#include "foundation/UKSettings.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <csignal>

namespace {

constexpr int kDeadlineMs = 120000;

bool StoredSettings(TKSettings& AOut) {
  TRegistry r;
  QByteArray image;
  if (!r.OpenKeyReadOnly(SettingsKey) || !r.ReadBinaryData(SettingsValue, image) || image.size() != 14900)
    return false;
  std::memcpy(&AOut, image.constData(), sizeof AOut);
  return true;
}

// Waits for a state the program shows in files: ACondition is looked at again whenever something
// changes in AFolder (a file made, renamed, written), in the nearest existing folder above it while
// it does not exist yet, or when AProcess ends. The single-shot timer only guards against a hang.
bool WaitForFiles(const QString& AFolder, const std::function<bool()>& ACondition, QProcess* AProcess = nullptr) {
  QFileSystemWatcher watcher;
  const auto watchAll = [&] {
    QString nearest = QDir(AFolder).absolutePath();
    while (!QFileInfo(nearest).isDir() && nearest != QDir::rootPath()) nearest = QFileInfo(nearest).absolutePath();
    QStringList paths{nearest};
    if (nearest == QDir(AFolder).absolutePath())
      for (const QString& name : QDir(nearest).entryList(QDir::Files | QDir::Hidden)) paths << nearest + u'/' + name;
    const QStringList watched = watcher.files() + watcher.directories();
    for (const QString& path : paths)
      if (!watched.contains(path)) watcher.addPath(path);
  };
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, watchAll);
  QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, watchAll);  // re-watches a replaced file
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
  guard.start(kDeadlineMs);
  watchAll();
  while (!ACondition()) {
    if (expired || (AProcess && AProcess->state() == QProcess::NotRunning)) return ACondition();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

QString SettingsFolder() { return QFileInfo(TRegistry::StorageFile(HKEY_CURRENT_USER)).absolutePath(); }

QString LastStep() {
  TKSettings s;
  return StoredSettings(s) ? s.LastStep.Get() : QString();
}

// Waits until the program has stored AStep as its last step.
bool WaitForStep(const QString& AStep) {
  return WaitForFiles(SettingsFolder(), [&AStep] { return LastStep() == AStep; });
}

void StoreLastStep(const QString& AStep) {
  TKSettings s{};
  SetDefaultSettings(s);
  s.LastStep.Set(AStep);
  TRegistry w;
  ASSERT_TRUE(w.OpenKey(SettingsKey, true));
  ASSERT_TRUE(w.WriteBinaryData(SettingsValue, SettingsImage(s)));
}

}  // namespace

class ProgramTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORLENDRA_MESSAGE_LOG", QFile::encodeName(Home->File(QStringLiteral("messages.log"))));
  }
  void TearDown() override {
    qunsetenv("ORLENDRA_MESSAGE_LOG");
    TTempHomeTest::TearDown();
  }
  void Start(QProcess& AProcess, const QStringList& AArgs = {}, const QString& APauseStep = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!APauseStep.isEmpty()) {
      FPauseFile = Home->File(QStringLiteral("resume-") + QString::number(++FPauses));
      env.insert(QStringLiteral("ORLENDRA_PAUSE_STEP"), APauseStep);
      env.insert(QStringLiteral("ORLENDRA_PAUSE_FILE"), FPauseFile);
    }
    AProcess.setProcessEnvironment(env);
    AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AProcess.start(TestPath("program"), AArgs);
    ASSERT_TRUE(AProcess.waitForStarted(kDeadlineMs));
  }
  // Starts the program and returns once its start waits at AStep.
  void StartPausedAt(QProcess& AProcess, const QString& AStep, const QStringList& AArgs = {}) {
    Start(AProcess, AArgs, AStep);
    const QString waiting = FPauseFile + QStringLiteral(".waiting");
    ASSERT_TRUE(WaitForFiles(QFileInfo(waiting).absolutePath(), [&] { return QFile::exists(waiting); }, &AProcess))
        << (AProcess.state() == QProcess::NotRunning ? "the program ended before " : "no pause at ")
        << AStep.toStdString();
  }
  void Resume() { ASSERT_TRUE(WriteBytes(FPauseFile, "")); }
  static void EndSession(QProcess& AProcess, int ASignal = SIGTERM) {
    ASSERT_EQ(::kill(pid_t(AProcess.processId()), ASignal), 0);
  }
  static void ExpectCleanEnd(QProcess& AProcess) {
    ASSERT_TRUE(AProcess.waitForFinished(kDeadlineMs));
    EXPECT_EQ(AProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(AProcess.exitCode(), 0);
  }
  QString Messages() { return QString::fromUtf8(ReadBytes(Home->File(QStringLiteral("messages.log")))); }

  QString FPauseFile;
  int FPauses = 0;
};

TEST_F(ProgramTest, StartsOnceRefusesASecondStartAndEndsCleanlyWithTheSession) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(WaitForStep(QStringLiteral("Start_Run"))) << LastStep().toStdString();

  QProcess second;
  Start(second);
  ExpectCleanEnd(second);
  EXPECT_EQ(Messages(), QStringLiteral("Orlendra\tThis program is already running on this computer.\\r"
                                       "Running two simultaneous instances is not possible.\\r\n"));

  // A second instance on request gets as far as its message loop and ends with the session.
  QProcess extra;
  StartPausedAt(extra, QStringLiteral("Start_Run_-newinstance"), {QStringLiteral("-newinstance")});
  EndSession(extra);
  Resume();
  ExpectCleanEnd(extra);

  EndSession(first);
  ExpectCleanEnd(first);
  TKSettings s;
  ASSERT_TRUE(StoredSettings(s));
  EXPECT_EQ(s.LastStep.Get(), QStringLiteral("Close"));
  EXPECT_EQ(s.CloseCount, 1u);

  // The next start is a first instance again: the lock of the ended run is gone.
  QProcess again;
  Start(again);
  ASSERT_TRUE(WaitForStep(QStringLiteral("Start_Run"))) << LastStep().toStdString();
  EndSession(again, SIGHUP);
  ExpectCleanEnd(again);
  ASSERT_TRUE(StoredSettings(s));
  EXPECT_EQ(s.LastStep.Get(), QStringLiteral("Close"));
  EXPECT_EQ(s.CloseCount, 2u);
}

// The end of the session at several steps of the start, before the settings are loaded, before the
// main window exists, and before the message loop runs: the start ends with the settings saved,
// "Close" stored and exit code 0, and the next start is a first instance.
TEST_F(ProgramTest, TheEndOfTheSessionDuringTheStartEndsItCleanly) {
  const std::pair<const char*, int> cases[] = {
      {"InitializeUKUtils", SIGTERM},
      {"CheckInstance", SIGHUP},
      {"CheckStyle", SIGTERM},
      {"Start_Splash", SIGHUP},
      {"Creating the screen recorder", SIGTERM},
      {"Start_Run", SIGTERM},
  };
  for (const auto& [step, signal] : cases) {
    SCOPED_TRACE(step);
    StoreLastStep(QStringLiteral("Start_Run"));  // as if the last run had not ended
    QProcess program;
    StartPausedAt(program, QLatin1String(step));
    EndSession(program, signal);
    Resume();
    ExpectCleanEnd(program);
    EXPECT_EQ(LastStep(), QStringLiteral("Close"));
  }
  QProcess again;
  Start(again);
  ASSERT_TRUE(WaitForStep(QStringLiteral("Start_Run"))) << LastStep().toStdString();
  EndSession(again);
  ExpectCleanEnd(again);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().toStdString();
}

// The end of the session while a project opens: the open stops at its next look at the progress
// form's Cancel and the run ends as it does at any other time. The pack holds the most files a
// project may; the open of a pack of a million records used to run a minute before it ended.
TEST_F(ProgramTest, TheEndOfTheSessionWhileAProjectOpensStopsTheOpenAndEndsTheRun) {
  QByteArray pack = QByteArray("ORQ01") + QByteArray(4, '\0');
  const QByteArray data(8192, 'd');
  const auto i64 = [](int64_t AValue) {
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(AValue, b.data());
    return b;
  };
  for (int i = 0; i < limits::kMaxPackFiles; ++i) {
    const QByteArray name = "r" + QByteArray::number(i) + ".bin";
    pack += i64(name.size()) + name + i64(data.size()) + data;
  }
  const QString file = Home->File(QStringLiteral("many.orq"));
  ASSERT_TRUE(WriteBytes(file, pack));
  pack.clear();

  QProcess program;
  Start(program, {file});
  ASSERT_TRUE(WaitForFiles(SettingsFolder(), [] { return LastStep().startsWith(QLatin1String("Extract_r")); },
                           &program))
      << LastStep().toStdString();
  EndSession(program);
  ExpectCleanEnd(program);
  EXPECT_EQ(LastStep(), QStringLiteral("Close"));
  // The open was stopped, not shown as failed; nothing of it is left in the working folders.
  EXPECT_TRUE(Messages().isEmpty()) << Messages().toStdString();
  QDirIterator left(Home->Path(), {QStringLiteral("r*.bin")}, QDir::Files, QDirIterator::Subdirectories);
  EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
}

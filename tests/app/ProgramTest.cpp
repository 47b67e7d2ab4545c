// Runs the real program as a user would: start, a second start, and the end of the session.

#include "TestSupport.h"
#include "foundation/UKSettings.h"
#include "platform/Registry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

bool StoredSettings(TKSettings& AOut) {
  TRegistry r;
  QByteArray image;
  if (!r.OpenKeyReadOnly(SettingsKey) || !r.ReadBinaryData(SettingsValue, image) || image.size() != 14900)
    return false;
  std::memcpy(&AOut, image.constData(), sizeof AOut);
  return true;
}

bool WaitFor(const std::function<bool()>& ACondition, int AMs = 30000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < AMs) {
    if (ACondition()) return true;
    QThread::msleep(50);
  }
  return ACondition();
}

QString LastStep() {
  TKSettings s;
  return StoredSettings(s) ? s.LastStep.Get() : QString();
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
  void Start(QProcess& AProcess, const QStringList& AArgs = {}) {
    AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AProcess.start(QStringLiteral(ORL_PROGRAM), AArgs);
    ASSERT_TRUE(AProcess.waitForStarted(10000));
  }
  QString Messages() { return QString::fromUtf8(ReadBytes(Home->File(QStringLiteral("messages.log")))); }
};

TEST_F(ProgramTest, StartsOnceRefusesASecondStartAndEndsCleanlyWithTheSession) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(WaitFor([] { return LastStep() == QLatin1String("Start_Run"); })) << LastStep().toStdString();

  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(Messages(), QStringLiteral("Orlendra\tThis program is already running on this computer.\\r"
                                       "Running two simultaneous instances is not possible.\\r\n"));

  QProcess extra;
  Start(extra, {QStringLiteral("-newinstance")});
  QThread::msleep(500);
  EXPECT_EQ(extra.state(), QProcess::Running);
  ::kill(pid_t(extra.processId()), SIGTERM);
  ASSERT_TRUE(extra.waitForFinished(30000));
  EXPECT_EQ(extra.exitCode(), 0);

  ::kill(pid_t(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  TKSettings s;
  ASSERT_TRUE(StoredSettings(s));
  EXPECT_EQ(s.LastStep.Get(), QStringLiteral("Close"));
  EXPECT_EQ(s.CloseCount, 1u);

  // The next start is a first instance again: the lock of the ended run is gone.
  QProcess again;
  Start(again);
  ASSERT_TRUE(WaitFor([] { return LastStep() == QLatin1String("Start_Run"); }));
  ::kill(pid_t(again.processId()), SIGTERM);
  ASSERT_TRUE(again.waitForFinished(30000));
  EXPECT_EQ(again.exitCode(), 0);
  ASSERT_TRUE(StoredSettings(s));
  EXPECT_EQ(s.CloseCount, 2u);
}

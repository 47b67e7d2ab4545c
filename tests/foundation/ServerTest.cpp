// Step markers, the report query, and real HTTPS requests to a server on the loopback interface.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QGuiApplication>
#include <QThreadPool>
#include <future>
#include <mutex>
#include <thread>

#include "FoundationFixture.h"
#include "TestCertificate.h"
#include "foundation/UKServer.h"
#include "platform/HandOff.h"
#include "platform/Registry.h"

#define CPPHTTPLIB_OPENSSL_SUPPORT
#include <httplib.h>

namespace {

// The report script: records each request line and answers with a scripted reply.
class TTestServer {
public:
  // The port is bound before the thread starts, so Port is known to the test as soon as the
  // constructor returns. The probe at the end goes to a path that records nothing, which leaves
  // Targets empty for the tests that count requests.
  explicit TTestServer(const TTestCertificate& ACert) : FServer(ACert.Cert, ACert.Key) {
    FServer.Get("/cfu/cfu.php", [this](const httplib::Request& req, httplib::Response& res) {
      // The script is read under the lock: the test sets it on its own thread, and the request
      // reaches this one through a socket, which orders nothing the race checker sees.
      const std::shared_future<void>* hold = nullptr;
      {
        std::lock_guard lock(FMutex);
        Targets.push_back(req.target);
        UserAgents.push_back(req.get_header_value("User-Agent"));
        hold = FHold;
      }
      // The wait happens outside the lock, so the test can still call Answer, HoldAnswers and
      // RequestTargets meanwhile. The 20 seconds end the wait if a test stops before it releases
      // the answer.
      if (hold) hold->wait_for(std::chrono::seconds(20));
      // Reply and status are read only after the wait, so a held request gets what Answer set last
      // before the release.
      std::lock_guard lock(FMutex);
      res.status = FStatus;
      res.set_content(FReply, "text/plain");
    });
    FServer.Get("/ready", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    Port = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // stop() before the accept loop runs would be lost; one answered request proves the loop runs.
    httplib::SSLClient Probe("127.0.0.1", Port);
    // The probe does not know the test authority, and it only has to show that the loop answers.
    Probe.enable_server_certificate_verification(false);
    Probe.Get("/ready");
  }
  ~TTestServer() {
    // Stopping comes first because the thread sits in listen_after_bind until then; a join before
    // it would not return.
    FServer.stop();
    FThread.join();
  }
  QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(Port); }
  // Returns a copy made under the lock, so the caller can go through it while further requests
  // arrive.
  std::vector<std::string> RequestTargets() {
    std::lock_guard lock(FMutex);
    return Targets;
  }
  // The answer to the requests from now on.
  void Answer(std::string AReply, int AStatus = 200) {
    std::lock_guard lock(FMutex);
    FReply = std::move(AReply);
    FStatus = AStatus;
  }
  // Requests wait for AHold before they are answered.
  void HoldAnswers(const std::shared_future<void>* AHold) {
    std::lock_guard lock(FMutex);
    FHold = AHold;
  }

  int Port = 0;
  std::vector<std::string> Targets;
  // Filled together with Targets under one lock, so the same index in both lists belongs to the
  // same request.
  std::vector<std::string> UserAgents;

private:
  httplib::SSLServer FServer;
  std::thread FThread;
  std::mutex FMutex;
  std::string FReply = "2022 (Build 1.5)";
  int FStatus = 200;
  // Not owned. The future belongs to the test and has to outlive the requests that wait on it;
  // null means answer at once.
  const std::shared_future<void>* FHold = nullptr;
};

// A failed ASSERT leaves only this helper. The test is marked as failed but runs on with the old
// value.
void WriteServerValue(const QString& AName, const QString& AValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(ServerKey, true));
  ASSERT_TRUE(reg.WriteString(AName, AValue));
}

// Reads the record back from the registry and not from the global Settings, so a test sees what
// was really stored. A missing record or one of another size gives all-zero settings.
TKSettings StoredSettings() {
  TKSettings s{};
  TRegistry reg;
  QByteArray image;
  if (reg.OpenKeyReadOnly(SettingsKey) && reg.ReadBinaryData(SettingsValue, image) && image.size() == SettingsImageSize)
    std::memcpy(&s, image.constData(), sizeof s);
  return s;
}

// The baseline for the query tests: at 96 pixels per inch with one monitor, the os value is just
// 10_1920x1080, with no suffix.
const TKMachineInfo PlainMachine{10, 0, 10, 19045, false, 1920, 1080, 96, 1};

class ServerTest : public TFoundationTest {
protected:
  void SetUp() override {
    TFoundationTest::SetUp();
    SetDefaultSettings(Settings);
    // An empty last step adds nothing to the report's status, so each test starts from the bare
    // status text.
    Settings.LastStep.Clear();
    // The folder count in the report comes from here, so a root inside the private home keeps
    // folders of other runs out of it.
    TempRootFolder = Home->File(QStringLiteral("ORQTemp/"));
    QDir().mkpath(TempRootFolder);
    SetMachineInfoForTests(&PlainMachine);
  }
  void TearDown() override {
    // A background report may still be running. It has to end before the machine data, the
    // transport options and the settings it works with are reset below.
    WaitForPoolJobs(*QThreadPool::globalInstance());
    SetMachineInfoForTests(nullptr);
    SetHttpOptionsForTests(nullptr);
    FirstInstance = true;
    TFoundationTest::TearDown();
  }
  // Trusts the test authority only. The time-outs only guard against a hang: a busy machine may
  // take seconds for a handshake.
  void UseTestTransport(const TTestCertificate& ACert, int ATotalMs = 120000) {
    THttpOptions options;
    options.CAFile = ACert.CAFile;
    options.ConnectTimeoutMs = 60000;
    options.TotalTimeoutMs = ATotalMs;
    SetHttpOptionsForTests(&options);
  }
  // The expected start of each query, taken from the running program's own version so that the
  // tests survive a version change.
  QString Version() const { return QStringLiteral("version=") + GetVersionNumber() + QStringLiteral(".2"); }
};

}  // namespace

TEST_F(ServerTest, SaveLastStepWritesAtOnceInTheFirstInstanceOnly) {
  TKObject* const project = reinterpret_cast<TKObject*>(this);  // only compared with nil
  SaveLastStep(Settings, project, QStringLiteral("Start_Run"));
  TKSettings stored = StoredSettings();
  EXPECT_EQ(stored.LastStep.Get(), QStringLiteral("Start_Run"));
  EXPECT_TRUE(stored.LastStepProjectOpen);

  // A step of 300 characters is cut to the 255 the field can hold, and the null project clears the
  // project flag set by the first call.
  SaveLastStep(Settings, nullptr, QString(300, QLatin1Char('x')));
  stored = StoredSettings();
  EXPECT_EQ(stored.LastStep.Get(), QString(255, QLatin1Char('x')));
  EXPECT_FALSE(stored.LastStepProjectOpen);

  // In a further instance the call does nothing at all: neither the stored record nor the step in
  // memory changes.
  FirstInstance = false;
  SaveLastStep(Settings, project, QStringLiteral("Close"));
  stored = StoredSettings();
  EXPECT_EQ(stored.LastStep.Get(), QString(255, QLatin1Char('x')));
  EXPECT_EQ(Settings.LastStep.Get(), QString(255, QLatin1Char('x')));
}

TEST_F(ServerTest, AMarkerIsOneSmallWriteThatACrashLeavesReadable) {
  const QString store = TRegistry::StorageFile(HKEY_CURRENT_USER);
  Settings.CloseCount = 3;
  SaveLastStep(Settings, nullptr, QStringLiteral("Start"));  // no record stored yet: written whole
  // The store's exact bytes serve as the reference. Comparing against them later shows that a
  // marker goes somewhere other than this file, although StoredSettings does see it.
  const QByteArray whole = ReadBytes(store);
  ASSERT_FALSE(whole.isEmpty());

  // Later markers leave the store as it is; only the marker changes. Other fields changed in
  // memory wait for the next whole save.
  Settings.CloseCount = 4;
  SaveLastStep(Settings, reinterpret_cast<TKObject*>(this), QStringLiteral("Save_Start"));
  EXPECT_EQ(ReadBytes(store), whole);
  TKSettings stored = StoredSettings();
  EXPECT_EQ(stored.LastStep.Get(), QStringLiteral("Save_Start"));
  EXPECT_TRUE(stored.LastStepProjectOpen);
  // CloseCount is 4 in memory but still 3 in the store, since a marker carries only the step and
  // the project flag.
  EXPECT_EQ(stored.CloseCount, 3u);

  // A run that crashes right after its marker: the next start reads that marker.
  const pid_t child = fork();
  // The child dies by SIGKILL straight after the call, so no destructor or exit handler can write
  // anything late. Only what SaveLastStep itself has already written can be found afterwards.
  if (child == 0) {
    SaveLastStep(Settings, nullptr, QStringLiteral("Extract_m1_5_..png"));
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Confirms that the child was killed by a signal and did not leave in the ordinary way, which
  // would make the crash check meaningless.
  ASSERT_TRUE(WIFSIGNALED(status));
  // Clearing the memory first means the step checked below can only come from storage. Loading
  // also leaves the store file byte for byte as it was.
  Settings = TKSettings{};
  LoadSettings();
  EXPECT_EQ(Settings.LastStep.Get(), QStringLiteral("Extract_m1_5_..png"));
  EXPECT_FALSE(Settings.LastStepProjectOpen);
  EXPECT_EQ(ReadBytes(store), whole);

  // A whole save takes the marker in.
  Settings.CloseCount = 5;
  ASSERT_TRUE(SaveSettings());
  // After the save, nothing remains in the .part file beside the store.
  EXPECT_EQ(ReadBytes(store + QStringLiteral(".part")), QByteArray());
  stored = StoredSettings();
  EXPECT_EQ(stored.LastStep.Get(), QStringLiteral("Extract_m1_5_..png"));
  EXPECT_EQ(stored.CloseCount, 5u);
  // A marker written after a whole save wins over the step inside that record, so the newest step
  // is the one read back.
  SaveLastStep(Settings, nullptr, QStringLiteral("Close"));
  EXPECT_EQ(StoredSettings().LastStep.Get(), QStringLiteral("Close"));
}

TEST_F(ServerTest, QueryDescribesTheMachineAndTheLastStep) {
  struct TCase {
    TKMachineInfo Machine;
    bool First;
    const char* LastStep;
    bool ProjectOpen;
    int Folders;
    const char* Status;
    const char* Expected;  // after the version
  };
  // The cases pin down the edges. Build 22000 reports as 11 and 21999 as 10. An empty step or
  // Close, even with blanks around it, adds nothing. Otherwise the parts are appended in order:
  // status _ with two folders, step Saving and an open project gives _ + _F2 + _Saving + _1, which
  // is __F2_Saving_1.
  const TCase cases[] = {
      {PlainMachine, true, "", false, 0, "_", "&os=10_1920x1080&status=_"},
      {PlainMachine, true, "Close", true, 0, "3_4", "&os=10_1920x1080&status=3_4"},
      {PlainMachine, true, " Close ", true, 0, "3_4", "&os=10_1920x1080&status=3_4"},
      {PlainMachine, true, "Start_Run", false, 0, "3_4", "&os=10_1920x1080&status=3_4_Start_Run_0"},
      {PlainMachine, true, "Saving", true, 2, "_", "&os=10_1920x1080&status=__F2_Saving_1"},
      {PlainMachine, false, "", false, 0, "_", "&os=10_1920x1080_SI&status=_"},
      {{10, 0, 10, 22000, false, 2560, 1440, 96, 1}, true, "", false, 0, "_", "&os=11_2560x1440&status=_"},
      {{10, 0, 10, 21999, false, 800, 600, 96, 1}, true, "", false, 0, "_", "&os=10_800x600&status=_"},
      {{6, 1, 6, 7601, false, 1366, 768, 96, 1}, true, "", false, 0, "_", "&os=6_1_1366x768&status=_"},
      {{10, 0, 10, 20348, true, 1024, 768, 120, 2}, true, "", false, 0, "_", "&os=10_S_1024x768_120_2&status=_"},
      // Every value is percent-encoded: blanks, separators and non-ASCII text change nothing else.
      {PlainMachine, true, "Start_Run_/tmp/a b&c=d.orq", false, 0, "_err_Bad thing: 50% ü",
       "&os=10_1920x1080&status=_err_Bad%20thing%3A%2050%25%20%C3%BC_Start_Run_%2Ftmp%2Fa%20b%26c%3Dd.orq_0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    FirstInstance = c.First;
    Settings.LastStep.Set(QString::fromUtf8(c.LastStep));
    Settings.LastStepProjectOpen = c.ProjectOpen;
    // Emptied for each case, or the folders of an earlier case would be counted again.
    QDir(TempRootFolder).removeRecursively();
    QDir().mkpath(TempRootFolder);
    for (int i = 1; i <= c.Folders; ++i) QDir().mkpath(TempRootFolder + QString::number(i));
    EXPECT_EQ(BuildServerQuery(c.Machine, QString::fromUtf8(c.Status)),
              QLatin1Char('?') + Version() + QString::fromUtf8(c.Expected));
  }
}

TEST_F(ServerTest, VersionTexts) {
  // The last two numbers form the build, and a second number of 0 is dropped, so 2021.0.3.12
  // becomes 2021 (Build 3.12). Going back therefore gives 2021.3.12 with three numbers. Empty or
  // non-numeric input falls back to 2021.
  EXPECT_EQ(VersionTextOf(QStringLiteral("2021.0.3.12")), QStringLiteral("2021 (Build 3.12)"));
  EXPECT_EQ(VersionTextOf(QStringLiteral("2022.1.0.7")), QStringLiteral("2022.1 (Build 0.7)"));
  EXPECT_EQ(VersionTextOf(QString()), QStringLiteral("2021"));
  EXPECT_EQ(VersionTextOf(QStringLiteral("2021.x.1.2")), QStringLiteral("2021"));
  EXPECT_EQ(VersionNumberOf(QStringLiteral("2021 (Build 3.12)")), QStringLiteral("2021.3.12"));
  EXPECT_EQ(VersionNumberOf(QStringLiteral("2022.1 (Build 0.7)")), QStringLiteral("2022.1.0.7"));
  EXPECT_EQ(VersionNumberOf(QStringLiteral("2021")), QStringLiteral("2021"));
  EXPECT_EQ(GetVersionNumber(), VersionNumberOf(GetVersionText()));
  EXPECT_FALSE(IsWindowsServer());
}

TEST_F(ServerTest, HostIsASettingAndOnlyAPlainHostIsUsed) {
  EXPECT_EQ(ServerHost(), QString());  // nothing configured
  // Blanks around the host are trimmed, and a port has to lie between 1 and 65535. Anything that
  // carries a user, path, query, scheme or inner blank is turned down whole and reads as an empty
  // host, the same as no setting.
  const std::pair<const char*, const char*> cases[] = {
      {"updates.example.org", "updates.example.org"},
      {" updates.example.org:8443 ", "updates.example.org:8443"},
      {"127.0.0.1:1", "127.0.0.1:1"},
      {"[::1]:443", "[::1]:443"},
      {"", ""},
      {"host:0", ""},
      {"host:65536", ""},
      {"user@host", ""},
      {"host/path", ""},
      {"host?x=1", ""},
      {"https://host", ""},
      {"host name", ""},
      {"-host", ""},
  };
  for (const auto& [stored, expected] : cases) {
    WriteServerValue(ServerHostValue, QString::fromUtf8(stored));
    EXPECT_EQ(ServerHost(), QString::fromUtf8(expected)) << stored;
  }
}

TEST_F(ServerTest, NothingIsSentWithoutAHostOrWhenNotAsked) {
  TTestCertificate cert(Home->Path());
  TTestServer server(cert);
  UseTestTransport(cert);
  EXPECT_EQ(SendServerMessage(true, true, QStringLiteral("_")), QString());
  // A reachable server with a path added to the host: the setting is refused, so the report is not
  // sent even though a server listens there.
  WriteServerValue(ServerHostValue,
                   QStringLiteral("127.0.0.1:") + QString::number(server.Port) + QStringLiteral("/cfu"));
  EXPECT_EQ(SendServerMessage(true, true, QStringLiteral("_")), QString());
  WriteServerValue(ServerHostValue, server.Host());
  EXPECT_EQ(SendServerMessage(false, true, QStringLiteral("_")), QString());
  EXPECT_EQ(SendServerMessage(false, false, QStringLiteral("_")), QString());
  // A background report would arrive late, so the pool has to be idle before the empty request
  // list proves anything.
  WaitForPoolJobs(*QThreadPool::globalInstance());
  EXPECT_TRUE(server.RequestTargets().empty());
}

TEST_F(ServerTest, WaitedReportSendsTheExactQueryAndReturnsTheReply) {
  TTestCertificate cert(Home->Path());
  TTestServer server(cert);
  UseTestTransport(cert);
  WriteServerValue(ServerHostValue, server.Host());
  // Differs from the plain machine in each reported part: build 22621 gives 11, then come the
  // size, 120 pixels per inch, two monitors and, with FirstInstance false, the SI suffix.
  const TKMachineInfo machine{10, 0, 10, 22621, false, 2560, 1440, 120, 2};
  SetMachineInfoForTests(&machine);
  FirstInstance = false;
  Settings.LastStep.Set(QStringLiteral("Start_Run"));
  // One folder under the temporary root gives the F1 in the expected status.
  QDir().mkpath(TempRootFolder + QStringLiteral("1"));

  EXPECT_EQ(SendServerMessage(true, true, QStringLiteral("_err_no device")), QStringLiteral("2022 (Build 1.5)"));
  const auto targets = server.RequestTargets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(QString::fromStdString(targets[0]),
            QStringLiteral("/cfu/cfu.php?") + Version() +
                QStringLiteral("&os=11_2560x1440_120_2_SI&status=_err_no%20device_F1_Start_Run_0"));
  EXPECT_EQ(server.UserAgents[0], "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101");
  // A waited report stores nothing.
  EXPECT_EQ(ReadServerVersion(), QString());
}

TEST_F(ServerTest, BackgroundReportReturnsAtOnceAndStoresABuildReply) {
  TTestCertificate cert(Home->Path());
  TTestServer server(cert);
  UseTestTransport(cert);
  WriteServerValue(ServerHostValue, server.Host());
  std::promise<void> release;
  const std::shared_future<void> held = release.get_future().share();
  // Set before the report is sent, so the request cannot be answered early. The future stays valid
  // until the test ends, after the pool wait below.
  server.HoldAnswers(&held);
  server.Answer("2023.1 (Build 4.2)");

  // The server answers only once released, so a call that waited could not return.
  EXPECT_EQ(SendServerMessage(true, false, QStringLiteral("_")), QString());
  // The answer is still held back here, so nothing can have been stored yet.
  EXPECT_EQ(ReadServerVersion(), QString());
  release.set_value();
  // The job stores the version after the reply arrives, so the test waits for the job and not just
  // for the release.
  WaitForPoolJobs(*QThreadPool::globalInstance());
  EXPECT_EQ(ReadServerVersion(), QStringLiteral("2023.1 (Build 4.2)"));
  EXPECT_EQ(server.RequestTargets().size(), 1u);
}

TEST_F(ServerTest, RepliesWithoutABuildOrFailedRequestsLeaveTheStoredVersion) {
  TTestCertificate cert(Home->Path());
  TTestServer server(cert);
  UseTestTransport(cert);
  // A known earlier version, so that a wrong overwrite shows up as a change.
  WriteServerValue(ServerVersionValue, QStringLiteral("2022 (Build 1.0)"));
  struct TCase {
    const char* Reply;
    int Status;
    bool Reachable;
  };
  // The 502 page contains the word Build, so only its status keeps it from being stored. The last
  // reply would be a valid version, but the request goes to a closed port and never gets it.
  const TCase cases[] = {
      {"error", 200, true},
      {"   ", 200, true},
      {"<html>proxy says no</html>", 200, true},
      {"<html>Build failed</html>", 502, true},  // an error page is not a reply
      {"2024 (Build 9.9)", 200, false},          // nothing listens
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Reply);
    server.Answer(c.Reply, c.Status);
    WriteServerValue(ServerHostValue,
                     c.Reachable ? server.Host() : QStringLiteral("127.0.0.1:") + QString::number(ClosedPort()));
    SendServerMessage(true, false, QStringLiteral("_"));
    WaitForPoolJobs(*QThreadPool::globalInstance());
    EXPECT_EQ(ReadServerVersion(), QStringLiteral("2022 (Build 1.0)"));
  }
  // The same filter applies to direct calls: texts without a build are dropped, while an accepted
  // text is stored with its blank and line break.
  StoreServerVersion(QStringLiteral("error"));
  StoreServerVersion(QString());
  EXPECT_EQ(ReadServerVersion(), QStringLiteral("2022 (Build 1.0)"));
  StoreServerVersion(QStringLiteral(" 2025 (Build 1.1)\n"));
  EXPECT_EQ(ReadServerVersion(), QStringLiteral(" 2025 (Build 1.1)\n"));  // kept as received
}

TEST_F(ServerTest, HttpGetTextChecksCertificatesAndLimits) {
  TTestCertificate cert(Home->Path());
  TTestServer server(cert);
  const QString url = QStringLiteral("https://") + server.Host() + QStringLiteral("/cfu/cfu.php?x=1");

  // The system's store does not know the test authority: the certificate is refused.
  THttpOptions systemStore;
  systemStore.ConnectTimeoutMs = 2000;
  systemStore.TotalTimeoutMs = 5000;
  SetHttpOptionsForTests(&systemStore);
  EXPECT_EQ(HttpGetText(url), QStringLiteral("error"));
  // The refusal comes during the handshake, before any request is sent, so the script records
  // nothing.
  EXPECT_TRUE(server.RequestTargets().empty());

  UseTestTransport(cert);
  // Each 1,024-byte chunk counts up to its first zero byte.
  server.Answer(std::string("2022 (Build 1.2)\0junk", 21) + std::string(1024 - 21, 'j') + "tail");
  // The first chunk is 16 characters of version, a zero byte and filler up to 1,024 bytes, so it
  // adds only the version. The second chunk is tail, which is appended to it.
  EXPECT_EQ(HttpGetText(url), QStringLiteral("2022 (Build 1.2)tail"));
  // A reply of 1,048,576 bytes is over the size limit and gives the error text, not a shortened
  // reply.
  server.Answer(std::string(1 << 20, 'a'));
  EXPECT_EQ(HttpGetText(url), QStringLiteral("error"));
  // Plain HTTP is not spoken, even to the same server.
  EXPECT_EQ(HttpGetText(QStringLiteral("http://") + server.Host() + QStringLiteral("/cfu/cfu.php")),
            QStringLiteral("error"));
  EXPECT_EQ(HttpGetText(QStringLiteral("https://127.0.0.1:") + QString::number(ClosedPort()) +
                        QStringLiteral("/cfu/cfu.php")),
            QStringLiteral("error"));
}

TEST_F(ServerTest, ASilentServerTimesOut) {
  // Accepts connections (the kernel does) but never answers the handshake.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the kernel choose a free one, which getsockname reads back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  TTestCertificate cert(Home->Path());
  // The connection limit stays at 60 seconds, so it is the total of 300 ms that has to end the
  // wait.
  UseTestTransport(cert, 300);
  WriteServerValue(ServerHostValue, QStringLiteral("127.0.0.1:") + QString::number(ntohs(a.sin_port)));
  EXPECT_EQ(SendServerMessage(true, true, QStringLiteral("_")), QStringLiteral("error"));
  // Closed only after the report has returned; closing earlier would make the connection fail at
  // once and no time-out would be tested.
  close(s);
}

TEST_F(ServerTest, TheMachineCountsAsWindows10WithTheSessionsScreens) {
  // Null removes the fixed test machine, so GetMachineInfo reads the real session.
  SetMachineInfoForTests(nullptr);
  const TKMachineInfo m = GetMachineInfo();
  EXPECT_EQ(m.OSMajor, 10);
  EXPECT_EQ(m.OSMinor, 0);
  // A build of 0 is below 22000, so the query reports os 10 and not 11.
  EXPECT_EQ(m.SystemLibraryBuild, 0);
  EXPECT_FALSE(m.Server);
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  EXPECT_EQ(m.MonitorCount, int(QGuiApplication::screens().size()));
  EXPECT_GT(m.ScreenWidth, 0);
  EXPECT_GT(m.ScreenHeight, 0);
  EXPECT_GT(m.PixelsPerInch, 0);
  // Checks only a part of the query, because resolution and monitor count may add a suffix that
  // depends on the machine running the test.
  EXPECT_TRUE(BuildServerQuery(m, QStringLiteral("_"))
                  .contains(QStringLiteral("&os=10_") + QString::number(m.ScreenWidth) + QLatin1Char('x') +
                            QString::number(m.ScreenHeight)));
}

// The stored credentials through a real Secret Service: a keyring daemon for each test on a private
// session bus, both started by the test and stopped by their process ids.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libsecret/secret.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/secrets/SecretStore.h"
#include "speech/UKCloudBase.h"

extern char** environ;

namespace {

// Starts AArgs with AEnvironment; AStdin and AStdout replace the child's (or /dev/null when -1).
pid_t Spawn(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnvironment, int AStdin, int AStdout) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (AStdin >= 0)
    posix_spawn_file_actions_adddup2(&actions, AStdin, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (AStdout >= 0)
    posix_spawn_file_actions_adddup2(&actions, AStdout, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : AEnvironment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t& APid) {
  if (APid <= 0) return;
  kill(APid, SIGTERM);
  waitpid(APid, nullptr, 0);
  APid = -1;
}

// Whether AName has an owner on the bus, asked on a connection of the test's own, so that nothing
// starts a daemon by activation.
bool NameHasOwner(GDBusConnection* ABus, const char* AName) {
  GVariant* reply = g_dbus_connection_call_sync(ABus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "NameHasOwner", g_variant_new("(s)", AName), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  gboolean has = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &has);
    g_variant_unref(reply);
  }
  return has;
}

// One private session bus for the whole test program: the process keeps its connection to the bus
// it first used, so the bus outlives the tests and the keyring daemons change under it. Stopped by
// its process id when the program ends.
class TPrivateBus {
public:
  TPrivateBus() {
    Folder.setAutoRemove(true);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;  // the child must not hold the other end
    Pid = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                {"HOME=" + Folder.path().toStdString(), "PATH=/usr/bin:/bin"}, -1, out[1]);
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') Address += c;
    close(out[0]);
    if (!Address.empty())
      Probe = g_dbus_connection_new_for_address_sync(
          Address.c_str(),
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
  }
  ~TPrivateBus() {
    if (Probe) {
      g_dbus_connection_set_exit_on_close(Probe, FALSE);
      g_object_unref(Probe);
    }
    Stop(Pid);
  }
  QTemporaryDir Folder;
  pid_t Pid = -1;
  std::string Address;
  GDBusConnection* Probe = nullptr;
};

TPrivateBus& PrivateBus() {
  static TPrivateBus bus;
  return bus;
}

class SecretServiceTest : public TTempHomeTest {
protected:
  void SetUp() override {
    TTempHomeTest::SetUp();
    TPrivateBus& bus = PrivateBus();
    ASSERT_NE(bus.Probe, nullptr);
    ASSERT_TRUE(KeyringHome.isValid());
    const std::string home = KeyringHome.path().toStdString();
    QDir().mkpath(KeyringHome.filePath(QStringLiteral("run")));
    QFile::setPermissions(KeyringHome.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);  // the child must not hold the write end
    Keyring = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                    {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
                     "XDG_RUNTIME_DIR=" + home + "/run", "PATH=/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=" + bus.Address},
                    in[0], -1);
    close(in[0]);
    ASSERT_EQ(write(in[1], "test-password", 13), 13);
    close(in[1]);
    ASSERT_GT(Keyring, 0);
    ASSERT_TRUE(WaitFor([&] { return NameHasOwner(bus.Probe, "org.freedesktop.secrets") || waitpid(Keyring, nullptr, WNOHANG) != 0; }));
    ASSERT_TRUE(NameHasOwner(bus.Probe, "org.freedesktop.secrets"));

    SavedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.Address));
    Service = OpenSecretService();
    ASSERT_NE(Service, nullptr);
    // The process's own connection to the bus outlives it: its end at exit must not end the program.
    if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(shared, FALSE);
      g_object_unref(shared);
    }
  }

  void TearDown() override {
    Service.reset();
    // The next test's daemon gets a proxy and a session of its own.
    secret_service_disconnect();
    Stop(Keyring);
    EXPECT_TRUE(WaitFor([] { return !NameHasOwner(PrivateBus().Probe, "org.freedesktop.secrets"); }));
    if (SavedAddress.isNull())
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
      qputenv("DBUS_SESSION_BUS_ADDRESS", SavedAddress);
    TTempHomeTest::TearDown();
  }

  std::unique_ptr<TKCloudBase> Connector(std::shared_ptr<TSecretStore> AStore) {
    auto c = std::make_unique<TKCloudBase>();
    c->SetSecretStore(std::move(AStore));
    c->SetPersistTokens({plRegistry, QStringLiteral("GoogleTTS"), QStringLiteral("Software\\Orlendra")});
    return c;
  }
  bool AnyHomeFileHolds(const QByteArray& ANeedle) {
    QDirIterator it(Home->Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (ReadBytes(it.next()).contains(ANeedle)) return true;
    return false;
  }

  QTemporaryDir KeyringHome;
  pid_t Keyring = -1;
  QByteArray SavedAddress;
  std::unique_ptr<TSecretStore> Service;
};

}  // namespace

TEST_F(SecretServiceTest, NineValuesEmptyOnesTooRoundTripThroughTheKeyring) {
  const QString group = QStringLiteral("Software\\Orlendra\\GoogleTTS");
  {
    auto c = Connector(OpenSecretStore());  // the service answers: it is chosen over the file
    c->SaveTokens();
  }
  for (const char* name : {"ACCESS_TOKEN", "AUTH_TOKEN", "ACCESS_TOKEN_SECRET", "AUTH_TOKEN_SECRET", "REFRESH_TOKEN",
                           "AUTH_MODE", "CLIENT_ID", "CLIENT_SECRET", "KEY"}) {
    QByteArray v = "x";
    EXPECT_TRUE(Service->Read(group, QLatin1String(name), v)) << name;
    EXPECT_EQ(v, QByteArray()) << name;
  }
  {
    auto c = Connector(OpenSecretStore());
    c->SetAccessToken(QStringLiteral("ya29.access"));
    c->SetRefreshToken(QStringLiteral("1//refresh"));
    c->App() = {QStringLiteral("k"), QStringLiteral("id.apps"), QStringLiteral("GOCSPX-secret"), QStringLiteral("AIza key é"), QString()};
    c->SaveTokens();
    c->LogOut();
  }
  auto d = Connector(OpenSecretStore());
  d->LoadTokens();
  EXPECT_EQ(d->AccessToken(), QString());
  EXPECT_EQ(d->RefreshToken(), QString());
  EXPECT_EQ(d->App().AuthMode, QStringLiteral("k"));
  EXPECT_EQ(d->App().ClientId, QStringLiteral("id.apps"));
  EXPECT_EQ(d->App().Secret, QStringLiteral("GOCSPX-secret"));
  EXPECT_EQ(d->App().Key, QStringLiteral("AIza key é"));
  EXPECT_FALSE(QFile::exists(SecretFileName()));
  for (const char* secret : {"ya29.access", "1//refresh", "GOCSPX-secret", "AIza key"}) EXPECT_FALSE(AnyHomeFileHolds(secret)) << secret;
}

TEST_F(SecretServiceTest, ALockedKeyringCountsAsEmptyAndNeverPrompts) {
  auto c = Connector(OpenSecretStore());
  c->App().Key = QStringLiteral("AIza-key");
  c->SaveTokens();

  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  EXPECT_GT(secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr), 0);
  g_list_free(objects);

  // Neither a read nor a write waits for anyone: a prompt would never be answered here.
  auto d = Connector(OpenSecretStore());
  d->LoadTokens();
  EXPECT_EQ(d->App().Key, QString());
  QByteArray v;
  EXPECT_FALSE(Service->Read(QStringLiteral("Software\\Orlendra\\GoogleTTS"), QStringLiteral("KEY"), v));
  EXPECT_FALSE(Service->Write(QStringLiteral("Software\\Orlendra\\GoogleTTS"), QStringLiteral("KEY"), "other"));
  d->App().Key = QStringLiteral("typed-key");
  d->SaveTokens();
  // Nothing went to the file instead.
  EXPECT_FALSE(QFile::exists(SecretFileName()));
  EXPECT_FALSE(AnyHomeFileHolds("typed-key"));
  g_object_unref(collection);
  g_object_unref(service);
}

// The OAuth 2.0 login against a fake provider, with a test playing the browser: the login address,
// the one redirect that counts, the code exchange with its verifier, the time-out, refresh and
// the token check.

#include <sys/resource.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "CloudFixture.h"
#include "platform/Registry.h"
#include "speech/UKCloudGoogleTTS.h"

namespace {

// Splits a form body into decoded fields, so s%26cret comes back as s&cret. If a name occurs
// twice, the later value wins.
std::map<std::string, std::string> Form(const std::string& ABody) {
  std::map<std::string, std::string> form;
  const QUrlQuery q(QString::fromStdString(ABody));
  for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded)) form[k.toStdString()] = v.toStdString();
  return form;
}

class LoginTest : public TCloudTest {
protected:
  // The callbacks may run on the client's loopback thread while the test thread reads their
  // results. Received and Errors are therefore written under Mutex, and CommandGets, which is
  // counted without it, is atomic.
  void SetUp() override {
    TCloudTest::SetUp();
    UseFakeHosts();
    Client.App().ClientId = QStringLiteral("client.apps");
    Client.App().Secret = QStringLiteral("s&cret");
    Client.OnReceivedAccessToken = [this](TKCloudBase*) {
      // notified under the lock: the waiting test cannot end and take the condition away before
      // the loopback thread is done with it
      std::lock_guard lock(Mutex);
      ++Received;
      Changed.notify_all();
    };
    Client.OnCommandGet = [this](TKCloudBase*) { ++CommandGets; };
    Client.OnConnectionError = [this](TKCloudBase*, const QString& AText) {
      std::lock_guard lock(Mutex);
      Errors << AText;
    };
  }
  // The browser: one GET to the loopback server; the page's text.
  std::string Browse(const std::string& ATarget) {
    // A failed connection gives a text instead of an error, so a test may also browse to a login
    // that has already ended.
    httplib::Client browser("127.0.0.1", RedirectPort());
    const auto res = browser.Get(ATarget.c_str());
    return res ? res->body : std::string("(no answer)");
  }
  // The port is read from the redirect address because it need not be LoopbackPort. It is -1 when
  // the address names none.
  int RedirectPort() const { return QUrl(Client.CallbackURL()).port(); }
  // The query stays encoded until it is split, so an escaped ampersand or equals sign inside a
  // value cannot break it apart.
  QUrlQuery AuthQuery() const { return QUrlQuery(QUrl(Client.AuthURL()).query(QUrl::FullyEncoded)); }
  bool WaitForReceived(int ACount) {
    std::unique_lock lock(Mutex);
    // ACount is a total since the start of the test, so a test with several logins has to add to
    // the count it read before.
    return Changed.wait_for(lock, std::chrono::seconds(120), [&] { return Received >= ACount; });
  }
  int ReceivedCount() {
    std::lock_guard lock(Mutex);
    return Received;
  }
  size_t TokenRequests() {
    size_t n = 0;
    for (const TSeenRequest& r : Service->Seen()) n += r.Path == "/o/oauth2/token";
    return n;
  }

  TKGoogleTTS Client;
  std::mutex Mutex;
  std::condition_variable Changed;
  int Received = 0;
  std::atomic<int> CommandGets{0};
  QStringList Errors;
};

}  // namespace

TEST_F(LoginTest, OnlyTheRedirectOfThisLoginExchangesItsCodeOnce) {
  // Something else holds the preferred port: the redirect follows the port taken instead.
  const int squatter = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, and getsockname below tells which one it was.
  ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(squatter, 1), 0);
  socklen_t len = sizeof a;
  getsockname(squatter, reinterpret_cast<sockaddr*>(&a), &len);
  const int taken = ntohs(a.sin_port);
  Client.LoopbackPort = taken;
  // Has to be in place before the redirect, which sets off the exchange.
  Service->Answer("/o/oauth2/token", {200, R"({"access_token":"ya29.A","refresh_token":"1//R","expires_in":3599})"});

  // Returns while the login is still open; from here on the addresses can be read and the loopback
  // server answers.
  Client.DoAuth();
  EXPECT_FALSE(Client.Authorized());
  ASSERT_GT(RedirectPort(), 0);
  EXPECT_NE(RedirectPort(), taken);
  EXPECT_EQ(Client.CallbackURL(), QStringLiteral("http://127.0.0.1:%1/").arg(RedirectPort()));

  const QUrl auth(Client.AuthURL());
  EXPECT_EQ(auth.scheme(), QStringLiteral("https"));
  EXPECT_EQ(QStringLiteral("%1:%2").arg(auth.host()).arg(auth.port()), Service->Host());
  EXPECT_EQ(auth.path(), QStringLiteral("/o/oauth2/auth"));
  const QUrlQuery q = AuthQuery();
  // Compared in encoded form to check the escapes themselves, while the redirect address below is
  // compared by its decoded value.
  EXPECT_EQ(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyEncoded),
            QStringLiteral("https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcloud-platform"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), Client.CallbackURL());
  EXPECT_EQ(q.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client.apps"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("approval_prompt")), QStringLiteral("force"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
  const std::string state = q.queryItemValue(QStringLiteral("state")).toStdString();
  const QString challenge = q.queryItemValue(QStringLiteral("code_challenge"));
  EXPECT_GE(state.size(), 40u);
  // A SHA-256 hash has 32 bytes, which make 44 characters of base64, or 43 without the closing
  // equals sign.
  EXPECT_EQ(challenge.size(), 43);

  // Requests that are not this login's redirect change nothing.
  for (const std::string& target : std::vector<std::string>{"/favicon.ico", "/?state=wrong&code=c1", "/?code=c1",
                                                             "/other?state=" + state + "&code=c1"}) {
    SCOPED_TRACE(target);
    Browse(target);
    EXPECT_EQ(ReceivedCount(), 0);
    EXPECT_EQ(TokenRequests(), 0u);
  }

  // The code arrives escaped and is kept decoded as 4/0Ab; the exchange has to escape it again.
  // The scope parameter is ignored.
  const std::string page = Browse("/?state=" + state + "&code=4%2F0Ab&scope=x");
  // The test waits for the callback, as the page alone does not tell that the tokens are stored.
  EXPECT_TRUE(WaitForReceived(1));
  EXPECT_TRUE(Client.Authorized());
  EXPECT_EQ(Client.AccessToken(), QStringLiteral("ya29.A"));
  EXPECT_EQ(Client.RefreshToken(), QStringLiteral("1//R"));
  EXPECT_EQ(Client.AuthToken(), QStringLiteral("4/0Ab"));
  EXPECT_NE(page.find("You may close this window"), std::string::npos);
  EXPECT_EQ(page.find('<'), std::string::npos);  // plain text

  ASSERT_EQ(TokenRequests(), 1u);
  TSeenRequest exchange;
  for (const TSeenRequest& r : Service->Seen())
    if (r.Path == "/o/oauth2/token") exchange = r;
  EXPECT_EQ(exchange.Method, "POST");
  EXPECT_EQ(exchange.Target, "/o/oauth2/token");
  EXPECT_EQ(exchange.Headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
  auto form = Form(exchange.Body);
  EXPECT_EQ(form["code"], "4/0Ab");
  EXPECT_EQ(form["client_id"], "client.apps");
  EXPECT_EQ(form["client_secret"], "s&cret");
  // OAuth wants the same redirect address here as in the login address, so it too has to carry the
  // port actually taken.
  EXPECT_EQ(form["redirect_uri"], Client.CallbackURL().toStdString());
  EXPECT_EQ(form["grant_type"], "authorization_code");
  // The provider saw only the hash at the start. The verifier sent now has to hash to that
  // challenge, which ties the exchange to the client that began the login.
  const QByteArray verifier = QByteArray::fromStdString(form["code_verifier"]);
  EXPECT_EQ(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
            challenge.toLatin1());

  // The same redirect again is not a second login.
  Browse("/?state=" + state + "&code=again");
  EXPECT_EQ(ReceivedCount(), 1);
  EXPECT_EQ(TokenRequests(), 1u);
  // Four stray requests, the redirect and its repetition: the callback counts each GET, whether or
  // not it changes the login.
  EXPECT_EQ(CommandGets, 6);
  EXPECT_TRUE(Errors.isEmpty());
  close(squatter);
}

TEST_F(LoginTest, ARefusalOrAProviderErrorEndsTheLoginUnauthorized) {
  struct TCase {
    const char* Name;
    std::string Query;  // after the state
    std::string TokenReply;
    size_t Exchanges;
  };
  // A refusal brings no code, so the token address is never asked. The others ask once and get a
  // reply from which no login can be made.
  const TCase cases[] = {
      {"refused", "&error=access_denied", "", 0},
      {"invalid code", "&code=bad", R"({"error":"invalid_grant"})", 1},
      {"no refresh token", "&code=c", R"({"access_token":"a"})", 1},
      {"not JSON", "&code=c", "<html>", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Service->Answer("/o/oauth2/token", {400, c.TokenReply});
    const size_t before = TokenRequests();
    const int received = ReceivedCount();
    Client.DoAuth();
    // The state is read anew for each login, from the address that DoAuth has just built.
    Browse("/?state=" + AuthQuery().queryItemValue(QStringLiteral("state")).toStdString() + c.Query);
    // OnReceivedAccessToken marks the end of a login, failed ones included; only Authorized tells
    // whether it succeeded.
    EXPECT_TRUE(WaitForReceived(received + 1));
    EXPECT_FALSE(Client.Authorized());
    EXPECT_EQ(TokenRequests() - before, c.Exchanges);
  }
}

TEST_F(LoginTest, ALoginWithoutARedirectEndsAtItsTimeOut) {
  Client.LoginTimeoutMs = 200;
  Client.DoAuth();
  // Taken while the login is open, so the late redirect carries the right state and can be turned
  // away only because the time is over.
  const std::string state = AuthQuery().queryItemValue(QStringLiteral("state")).toStdString();
  EXPECT_TRUE(WaitForReceived(1));
  EXPECT_FALSE(Client.Authorized());
  // A redirect after the end is not taken.
  Browse("/?state=" + state + "&code=late");
  EXPECT_EQ(ReceivedCount(), 1);
  EXPECT_EQ(TokenRequests(), 0u);
}

TEST_F(LoginTest, ALoginThatCannotStartReportsAnError) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(CloudHostsKey, true));
  // A host with a path is not accepted, so no login address can be built. The error is there as
  // soon as DoAuth returns.
  ASSERT_TRUE(reg.WriteString(AccountsHostValue, QStringLiteral("accounts.example/x")));
  Client.DoAuth();
  EXPECT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Client.AuthURL().isEmpty());
  EXPECT_FALSE(Client.Authorized());
}

// Neither the preferred port nor any other can be had (here: the one taken by another program, and
// no socket at all for the fallback): the login ends at once with its message, and nothing waits.
TEST_F(LoginTest, ALoginThatCannotListenAnywhereReportsAnError) {
  const int squatter = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(squatter, 1), 0);
  socklen_t len = sizeof a;
  getsockname(squatter, reinterpret_cast<sockaddr*>(&a), &len);
  Client.LoopbackPort = ntohs(a.sin_port);
  // Short, so that the second login below ends by itself, and so that a failed login left waiting
  // would show up as an extra callback.
  Client.LoginTimeoutMs = 200;

  // No descriptor below the limit is free: every new socket is refused.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // dup returns the lowest free descriptor. The limit is one above the highest number allowed, so
  // with 12 as the lowest free one, a limit of 12 permits 0 to 11, which are all in use.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = before;
  // Only the soft limit is lowered; with the hard limit untouched the process may raise it again.
  none.rlim_cur = rlim_t(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  Client.DoAuth();
  // Restored right after the call, before any check, because whatever else opens a file or socket
  // would fail as well.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);

  EXPECT_EQ(Errors, QStringList{QStringLiteral("The login could not listen on 127.0.0.1")});
  EXPECT_TRUE(Client.AuthURL().isEmpty());
  EXPECT_FALSE(Client.Authorized());
  // Once a port can be had again, a login listens on one; the failed one never ends later.
  Client.DoAuth();
  EXPECT_FALSE(Client.AuthURL().isEmpty());
  // The first socket still holds the preferred port, so the fallback is used again, this time with
  // success.
  EXPECT_NE(RedirectPort(), int(ntohs(a.sin_port)));
  EXPECT_TRUE(WaitForReceived(1));
  // One callback belongs to the second login's time-out; the login that could not listen adds
  // none.
  EXPECT_EQ(ReceivedCount(), 1);
  EXPECT_EQ(Errors.size(), 1);
  close(squatter);
}

TEST_F(LoginTest, RefreshReplacesOnlyAGoodAccessToken) {
  EXPECT_FALSE(Client.RefreshAccess());  // no refresh token: nothing is sent
  EXPECT_TRUE(Service->Seen().empty());

  Client.SetAccessToken(QStringLiteral("old"));
  Client.SetRefreshToken(QStringLiteral("1//r+t"));
  // The good reply comes last because it replaces the old token, which the failing cases need to
  // find unchanged. All are sent with status 200, so the content decides: an error, an empty reply
  // and an empty token are each refused.
  const std::pair<std::string, bool> cases[] = {
      {R"({"error":"invalid_grant"})", false}, {"", false}, {R"({"access_token":""})", false}, {R"({"access_token":"new"})", true}};
  for (const auto& [reply, ok] : cases) {
    SCOPED_TRACE(reply);
    Service->Answer("/o/oauth2/token", {200, reply});
    EXPECT_EQ(Client.RefreshAccess(), ok);
    EXPECT_EQ(Client.AccessToken(), ok ? QStringLiteral("new") : QStringLiteral("old"));
    // None of the replies brings a refresh token, so the stored one has to survive a success as
    // well.
    EXPECT_EQ(Client.RefreshToken(), QStringLiteral("1//r+t"));
  }
  const TSeenRequest last = Service->Seen().back();
  EXPECT_EQ(last.Target, "/o/oauth2/token");
  // The slashes and the plus sign must be escaped: a bare plus in a form body would be read as a
  // space.
  EXPECT_EQ(last.Body, "client_id=client.apps&client_secret=s%26cret&refresh_token=1%2F%2Fr%2Bt&grant_type=refresh_token");
}

TEST_F(LoginTest, TheTokenCheckPostsTheTokenAndWantsAnExpiry) {
  Client.SetAccessToken(QStringLiteral("ya29.a/b"));
  // An expiry counts as a number or as a string of digits. An empty string, a missing field and a
  // reply that is not an object all fail the check.
  const std::pair<std::string, bool> cases[] = {
      {R"({"expires_in":3599,"scope":"x"})", true}, {R"({"expires_in":"120"})", true}, {R"({"expires_in":""})", false},
      {R"({"error":"invalid_token"})", false},      {"[]", false}};
  for (const auto& [reply, ok] : cases) {
    SCOPED_TRACE(reply);
    Service->Answer("/oauth2/v1/tokeninfo", {200, reply});
    EXPECT_EQ(Client.TestTokens(), ok);
  }
  // Goes over the requests of all the cases, since the form sent must not depend on the reply.
  for (const TSeenRequest& r : Service->Seen()) {
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Target, "/oauth2/v1/tokeninfo");  // the token is never in the address
    EXPECT_EQ(r.Body, "access_token=ya29.a%2Fb");
  }
}

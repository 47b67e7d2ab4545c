// The HTTPS layer against real servers on the loopback interface: certificate checks, refused and
// stalled connections, the reply cap and cancelling.

#include <atomic>
#include <future>

#include "CloudFixture.h"

namespace {

class HttpTransferTest : public TCloudTest {
protected:
  // Sets only the address and leaves every limit at its default, so that a test changes just the
  // one it is about.
  THttpRequest Get(const char* APath) const {
    THttpRequest r;
    r.Url = QStringLiteral("https://") + Service->Host() + QLatin1String(APath);
    return r;
  }
};

}  // namespace

TEST_F(HttpTransferTest, AWholeReplyComesBackWithItsStatus) {
  std::string body;
  // The bytes run through all 256 values again and again, zeros included, so a reply handled as a
  // C string would come back cut or empty.
  for (int i = 0; i < 3000; ++i) body += char(i % 256);
  Service->Answer("/x", {400, body, "application/octet-stream"});
  const THttpReply reply = HttpPerform(Get("/x?a=1"));
  // Ok speaks of the transfer, not of the HTTP status: a complete reply with status 400 still
  // counts as Ok.
  EXPECT_TRUE(reply.Ok()) << reply.ErrorText.toStdString();
  EXPECT_EQ(reply.Status, 400);
  EXPECT_EQ(reply.Body, QByteArray::fromStdString(body));
}

TEST_F(HttpTransferTest, AForeignCertificateIsRefused) {
  // Another authority of the same name: only the test's own is trusted.
  QDir().mkpath(Home->File(QStringLiteral("other")));
  TTestCertificate other(Home->File(QStringLiteral("other")));
  // Copies the options in force and changes just the authority, so nothing else can cause the
  // failure. TearDown resets them.
  THttpOptions options = HttpOptions();
  options.CAFile = other.CAFile;
  SetHttpOptionsForTests(&options);
  Service->Answer("/x", {200, "{}"});
  const THttpReply reply = HttpPerform(Get("/x"));
  EXPECT_EQ(reply.Code, 60);  // CURLE_PEER_FAILED_VERIFICATION
  EXPECT_EQ(reply.Status, 0);
  // The check fails during the handshake, before any request is sent, so the server has nothing to
  // record.
  EXPECT_TRUE(Service->Seen().empty());
}

TEST_F(HttpTransferTest, ARefusedPortAndPlainHttpFailWithoutAStatus) {
  THttpRequest r;
  r.Url = QStringLiteral("https://127.0.0.1:") + QString::number(ClosedPort()) + QStringLiteral("/x");
  THttpReply reply = HttpPerform(r);
  EXPECT_EQ(reply.Code, HttpCodeCouldNotConnect);
  EXPECT_EQ(reply.ErrorText, QStringLiteral("Couldn't connect to server"));
  EXPECT_EQ(reply.Status, 0);

  // The same server is listening on this port, so the failure comes from the scheme and not from a
  // refused connection.
  r.Url = QStringLiteral("http://") + Service->Host() + QStringLiteral("/x");
  reply = HttpPerform(r);
  EXPECT_FALSE(reply.Ok());
  EXPECT_TRUE(Service->Seen().empty());
}

TEST_F(HttpTransferTest, AStalledReplyEndsAtTheLowSpeedLimit) {
  // One second instead of the fixture's 120, so that the stall is noticed soon.
  UseTestTransport(1);
  Service->Answer("/stall", TFakeAnswer::Stalling());
  const THttpReply reply = HttpPerform(Get("/stall"));
  EXPECT_EQ(reply.Code, HttpCodeTimedOut);
  EXPECT_TRUE(reply.Body.isEmpty());
  // The request did arrive, so the time ran out while reading the reply; a single entry also shows
  // that it was not sent again.
  EXPECT_EQ(Service->Seen().size(), 1u);
}

TEST_F(HttpTransferTest, AReplyThatTricklesInEndsAtItsTotalLimit) {
  // twenty bytes a second: far above the low-speed limit, so only the total limit can end it
  struct TCase {
    const char* Name;
    int TotalTimeoutMs;
  };
  // Zero leaves the request without a limit of its own, and then LongestTransferMs ends it. At one
  // byte every 50 ms about 30 bytes have arrived by 1500 ms, and they are dropped.
  const TCase cases[] = {{"a request that names no limit", 0}, {"a request with its own", 1500}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // This rebuilds the options from scratch, so it has to come before they are copied and
    // changed.
    UseTestTransport(1);
    THttpOptions options = HttpOptions();
    options.LongestTransferMs = 1500;
    SetHttpOptionsForTests(&options);
    Service->Answer("/trickle", TFakeAnswer::Trickling(50));
    THttpRequest r = Get("/trickle");
    r.TotalTimeoutMs = c.TotalTimeoutMs;
    const THttpReply reply = HttpPerform(r);
    EXPECT_EQ(reply.Code, HttpCodeTimedOut);
    EXPECT_TRUE(reply.Body.isEmpty());
  }
}

TEST_F(HttpTransferTest, AnErrorReplyIsReadOnlyAsFarAsItsStartIsNeeded) {
  struct TCase {
    int Status;
    qint64 Bytes;
    qint64 Kept;
    bool Truncated;
  };
  const qint64 cap = HttpMaxErrorReplyBytes;
  // A reply of exactly the cap is whole and not marked; one byte more is cut and marked. The 200
  // of 1 MiB shows that this limit holds for error replies only.
  const TCase cases[] = {{400, 40 << 20, cap, true},  {503, cap + 1, cap, true}, {400, cap, cap, false},
                         {404, 300, 300, false},      {200, 1 << 20, 1 << 20, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Status << " with " << c.Bytes << " bytes");
    TFakeAnswer answer = TFakeAnswer::Large(c.Bytes, true);
    answer.Status = c.Status;
    Service->Answer("/reply", answer);
    const THttpReply reply = HttpPerform(Get("/reply"));
    // Stopping early at the cap is no failure: the code stays 0 and Truncated alone tells of the
    // cut.
    EXPECT_EQ(reply.Code, 0) << reply.ErrorText.toStdString();
    EXPECT_EQ(reply.Status, c.Status);
    EXPECT_EQ(reply.Body.size(), c.Kept);
    EXPECT_EQ(reply.Truncated, c.Truncated);
    EXPECT_EQ(reply.Body, QByteArray(c.Kept, 'a'));
  }
}

TEST_F(HttpTransferTest, AReplyOverTheCapIsNotHandedOn) {
  struct TCase {
    qint64 Bytes;
    bool Chunked;
    int Code;
  };
  const qint64 cap = qint64(1) << 20;
  // The cap itself is still allowed and one byte more is not. Both forms are tried because an
  // announced length can be judged from the headers, while a chunked reply has to be counted as it
  // arrives.
  const TCase cases[] = {{cap, false, 0}, {cap, true, 0}, {cap + 1, false, HttpCodeTooLarge}, {cap + 1, true, HttpCodeTooLarge}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bytes << (c.Chunked ? " chunked" : " with a length"));
    Service->Answer("/big", TFakeAnswer::Large(c.Bytes, c.Chunked));
    THttpRequest r = Get("/big");
    r.MaxReplyBytes = cap;
    const THttpReply reply = HttpPerform(r);
    EXPECT_EQ(reply.Code, c.Code);
    // Over the cap the body is empty, not the part read so far.
    EXPECT_EQ(reply.Body.size(), c.Code == 0 ? c.Bytes : 0);
  }
}

TEST_F(HttpTransferTest, TheDefaultCapIs64MiB) {
  Service->Answer("/big", TFakeAnswer::Large(HttpMaxReplyBytes + 1, true));
  // The request sets no MaxReplyBytes, so the default applies, and one byte over it is enough to
  // fail.
  const THttpReply reply = HttpPerform(Get("/big"));
  EXPECT_EQ(reply.Code, HttpCodeTooLarge);
  EXPECT_TRUE(reply.Body.isEmpty());
}

TEST_F(HttpTransferTest, CancellingEndsAStalledTransferAtOnce) {
  // Only the flag can end it: the low-speed limit is far away.
  Service->Answer("/stall", TFakeAnswer::Stalling());
  // The flag and the request are declared before the future, whose destructor waits for the
  // transfer, so both outlive the thread that reads them even if the test returns early.
  std::atomic<bool> cancel{false};
  THttpRequest r = Get("/stall");
  r.Cancel = &cancel;
  auto result = std::async(std::launch::async, [&r] { return HttpPerform(r); });
  // Cancelling sooner could stop the transfer before it was under way, and the stalled state would
  // go untested.
  ASSERT_TRUE(Service->WaitForRequests(1));
  cancel = true;
  const THttpReply reply = result.get();
  EXPECT_EQ(reply.Code, HttpCodeCancelled);
  EXPECT_TRUE(reply.Body.isEmpty());
}

TEST_F(HttpTransferTest, HeaderLinesThatCouldSplitAreRefused) {
  Service->Answer("/x", {200, "{}"});
  // Besides CR LF, a lone line feed and a lone carriage return are refused, as are a line without
  // a colon, an empty name and a name with a space.
  for (const char* line : {"X-A: a\r\nX-B: b", "X-A: a\nb", "X-A: \r", "no name", ": value", "X A: b"}) {
    SCOPED_TRACE(line);
    THttpRequest r = Get("/x");
    r.Headers = {QByteArray(line)};
    EXPECT_EQ(HttpPerform(r).Code, HttpCodeBadRequest);
  }
  // All of them are refused before anything is sent.
  EXPECT_TRUE(Service->Seen().empty());
}

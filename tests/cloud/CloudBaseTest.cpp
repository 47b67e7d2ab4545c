// The cloud connector: its encoders, its POST with the header block, error reports and the reply,
// and the storage base's item list.

#include <QJsonDocument>
#include <future>

#include "CloudFixture.h"
#include "platform/http/JsonText.h"
#include "speech/UKCloudStorage.h"

namespace {

// Shared base for the tests that talk to the fake service. Errors gathers reports across
// connectors, so a test that loops over cases must clear it between them. A connector reports here
// only once Listen was called on it.
class CloudBaseTest : public TCloudTest {
protected:
  // Every error report, in order.
  QStringList Errors;
  // Must run before the request whose failures matter. The callback keeps a pointer to the
  // fixture, so the connector must not outlive the test; the tests here use local connectors.
  void Listen(TKCloudBase& AConnector) {
    AConnector.OnConnectionError = [this](TKCloudBase*, const QString& AText) { Errors << AText; };
  }
};

QJsonObject Object(const char* AText) { return QJsonDocument::fromJson(AText).object(); }

}  // namespace

// Only letters, digits, "-", "." and "_" pass unchanged in these cases. A space becomes "%20"
// rather than "+", "~" is escaped too, and a letter beyond ASCII is escaped per UTF-8 byte with
// upper-case hex digits.
TEST(CloudEncoders, URLEncode) {
  const std::pair<const char*, const char*> cases[] = {
      {"AZaz09-._", "AZaz09-._"},
      {"a b", "a%20b"},
      {"~", "%7E"},
      {"é", "%C3%A9"},
      {"a&b=c+d/e?", "a%26b%3Dc%2Bd%2Fe%3F"},
      {"http://127.0.0.1:8889/", "http%3A%2F%2F127.0.0.1%3A8889%2F"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TKCloudBase::URLEncode(QString::fromUtf8(in)), QLatin1String(out)) << in;
}

// The decoder works in groups of four characters and never reports an error. In "QU\nJD" the first
// group is Q, U, line feed, J, with the values 16, 20, 0 and 9, which give the bytes 0x41 0x40
// 0x09; the D left over is dropped.
TEST(CloudEncoders, Base64DecodeText) {
  const std::pair<const char*, QByteArray> cases[] = {
      {"", QByteArray()},
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QUJ", QByteArray()},            // no complete group
      {"QUJDRA", "ABC"},                // the rest after the last group is ignored
      {"gIGfnw==", "\x80\x81\x9F\x9F"}, // 0x80 to 0x9F come back as they are
      {"/w==", "\xFF"},
      {"QU\nJD", "A@\x09"},  // outside the alphabet counts as "A"; no failure
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TKCloudBase::Base64DecodeText(QString::fromUtf8(in)), out) << in;
}

// The first argument is put between the scopes as it stands, and the flag escapes each scope but
// not the separator. So "s/2" turns into "s%2F2" while the "+" signs stay plain. With no scopes
// the result is empty.
TEST(CloudEncoders, ScopeParamText) {
  TKCloudBase c;
  EXPECT_EQ(c.ScopeParamText(QStringLiteral("+"), true), QString());
  c.SetScopes({QStringLiteral("https://a.example/x y")});
  EXPECT_EQ(c.ScopeParamText(QStringLiteral("+"), true), QStringLiteral("https%3A%2F%2Fa.example%2Fx%20y"));
  c.SetScopes({QStringLiteral("s1"), QStringLiteral("s/2"), QStringLiteral("s3")});
  EXPECT_EQ(c.ScopeParamText(QStringLiteral("+"), true), QStringLiteral("s1+s%2F2+s3"));
  EXPECT_EQ(c.ScopeParamText(QStringLiteral(" "), false), QStringLiteral("s1 s/2 s3"));
}

// Numbers and booleans come back as their JSON text. Null, an object, an array and a missing name
// all give an empty string, so a caller can't tell them from a value that is really empty.
TEST(CloudEncoders, GetJSONPropTakesTextOnlyFromValues) {
  const QJsonObject o = Object(R"({"s":"a\"b","n":3600,"f":1.5,"t":true,"z":null,"o":{"s":"x"},"a":["x"],"e":""})");
  const std::pair<const char*, const char*> cases[] = {{"s", "a\"b"}, {"n", "3600"}, {"f", "1.5"}, {"t", "true"},
                                                       {"z", ""},     {"o", ""},     {"a", ""},    {"e", ""},
                                                       {"missing", ""}};
  for (const auto& [id, text] : cases) EXPECT_EQ(TKCloudBase::GetJSONProp(o, QLatin1String(id)), QString::fromUtf8(text)) << id;
}

TEST_F(CloudBaseTest, TheHeaderBlockIsThePlainConcatenationOfThePairs) {
  // In Sent, an empty value means that the server must not have seen the header, or saw it empty:
  // the check below treats a missing header as empty text.
  struct TCase {
    const char* Name;
    TCoreCloudHeaders Headers;
    std::vector<std::pair<std::string, std::string>> Sent;  // the headers of interest the server saw
  };
  // The connector adds no line ends between pairs; a caller puts them into the value. Without one,
  // "X-A: a" and "X-B: b" join to the single line "X-A: aX-B: b", so the server sees one header
  // X-A with the value "aX-B: b" and no X-B.
  const TCase cases[] = {
      {"none", {}, {{"Content-Type", ""}, {"X-A", ""}}},
      {"one form type",
       {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}},
       {{"Content-Type", "application/x-www-form-urlencoded"}}},
      {"two running together",
       {{QStringLiteral("X-A"), QStringLiteral("a")}, {QStringLiteral("X-B"), QStringLiteral("b")}},
       {{"X-A", "aX-B: b"}, {"X-B", ""}}},
      {"two lines",
       {{QStringLiteral("X-A"), QStringLiteral("a\r\n")}, {QStringLiteral("X-B"), QStringLiteral("b")}},
       {{"X-A", "a"}, {"X-B", "b"}}},
  };
  Service->Answer("/post", {200, "ok"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKCloudBase connector;
    QByteArray reply;
    // The service keeps the requests of earlier cases, so the count taken before the call is the
    // index of this case's request.
    const size_t before = Service->Seen().size();
    EXPECT_EQ(connector.HttpsPost(Service->Host(), QStringLiteral("/post?q=1"), c.Headers, "body", reply), 200);
    EXPECT_EQ(reply, "ok");
    const TSeenRequest seen = Service->Seen().at(before);
    EXPECT_EQ(seen.Method, "POST");
    EXPECT_EQ(seen.Target, "/post?q=1");
    EXPECT_EQ(seen.Body, "body");
    EXPECT_EQ(seen.Headers.find("User-Agent")->second, "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101");
    for (const auto& [name, value] : c.Sent) {
      const auto it = seen.Headers.find(name);
      EXPECT_EQ(it == seen.Headers.end() ? std::string() : it->second, value) << name;
    }
  }
  // A line of the block that is no header is not sent.
  TKCloudBase connector;
  Listen(connector);
  QByteArray reply;
  const size_t before = Service->Seen().size();
  // The second line, "GET / HTTP/1.1", has no colon and so is no header. The whole request is
  // refused before anything goes out, not just that line: the result is 0 and the service's count
  // stays the same.
  EXPECT_EQ(connector.HttpsPost(Service->Host(), QStringLiteral("/post"),
                                {{QStringLiteral("X-A"), QStringLiteral("a\r\nGET / HTTP/1.1")}}, "body", reply),
            0);
  EXPECT_EQ(Errors, QStringList{QStringLiteral("HttpOpenRequest Error 3 Description URL using bad/illegal format or missing URL")});
  EXPECT_EQ(Service->Seen().size(), before);
}

TEST_F(CloudBaseTest, AnyStatusDeliversItsWholeBody) {
  std::string body;
  // As 7 and 256 share no factor, i * 7 runs through all 256 byte values before it repeats. The
  // first byte is zero, so code that treated the reply as zero-terminated text would lose the
  // whole body.
  for (int i = 0; i < 3000; ++i) body += char((i * 7) % 256);
  Service->Answer("/r", {400, body, "application/octet-stream"});
  TKCloudBase connector;
  Listen(connector);
  // The old content shows that the reply is replaced and not appended to. A status of 400 is still
  // a delivered answer: it is returned with its body and raises no connection error.
  QByteArray reply = "old";
  EXPECT_EQ(connector.HttpsPost(Service->Host(), QStringLiteral("/r"), {}, QByteArray(), reply), 400);
  EXPECT_EQ(reply, QByteArray::fromStdString(body));
  EXPECT_TRUE(Errors.isEmpty());
  EXPECT_EQ(Service->Seen().at(0).Body, "");
}

TEST_F(CloudBaseTest, FailuresAreReportedWithTheirStepAndReturnNothing) {
  Service->Answer("/r", {200, "{}"});
  const QString closed = QStringLiteral("127.0.0.1:") + QString::number(ClosedPort());
  struct TCase {
    QString Host;
    QString Resource;
    QStringList Errors;
  };
  // The text of a report names the step that failed. A closed port fails at sending and again when
  // the status is queried, hence two reports; a bad host stops at the connect step and a bad
  // resource at the open step, with one each. In URL syntax, "@evil/r" straight after a host would
  // turn that host into user information and make "evil" the host.
  const TCase cases[] = {
      {closed, QStringLiteral("/r"),
       {QStringLiteral("HttpSendRequest Error 7 Description Couldn't connect to server"),
        QStringLiteral("HttpQueryInfo Error 7 Description Couldn't connect to server")}},
      {QStringLiteral("host/evil"), QStringLiteral("/r"),
       {QStringLiteral("InternetConnect Error 3 Description URL using bad/illegal format or missing URL")}},
      {QString(), QStringLiteral("/r"),
       {QStringLiteral("InternetConnect Error 3 Description URL using bad/illegal format or missing URL")}},
      {Service->Host(), QStringLiteral("/r x"),
       {QStringLiteral("HttpOpenRequest Error 3 Description URL using bad/illegal format or missing URL")}},
      {Service->Host(), QStringLiteral("@evil/r"),
       {QStringLiteral("HttpOpenRequest Error 3 Description URL using bad/illegal format or missing URL")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host.toStdString() + c.Resource.toStdString());
    TKCloudBase connector;
    Listen(connector);
    Errors.clear();
    QByteArray reply = "old";
    EXPECT_EQ(connector.HttpsPost(c.Host, c.Resource, {}, "x", reply), 0);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(Errors, c.Errors);
  }
  // The cases with a bad resource use the running service's own host, so an empty list proves that
  // they were refused before sending.
  EXPECT_TRUE(Service->Seen().empty());
}

TEST_F(CloudBaseTest, AnOversizeReplyIsAConnectionErrorWithNothingReturned) {
  // One byte above the cap is the smallest size that must fail. The result is 0 although the
  // server answered, and no part of the body is handed over.
  Service->Answer("/big", TFakeAnswer::Large(HttpMaxReplyBytes + 1, true));
  TKCloudBase connector;
  Listen(connector);
  QByteArray reply;
  EXPECT_EQ(connector.HttpsPost(Service->Host(), QStringLiteral("/big"), {}, "x", reply), 0);
  EXPECT_TRUE(reply.isEmpty());
  // Compare the closed port above, where no status arrived and the status query added a second
  // report.
  ASSERT_EQ(Errors.size(), 1);  // a status was received
  EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("HttpSendRequest Error 63 Description "))) << Errors[0].toStdString();
}

TEST_F(CloudBaseTest, GetJSONObjectGivesOnlyObjects) {
  // Every body arrives with status 200, so only its content decides. A leading UTF-8 byte-order
  // mark is accepted; an array, broken JSON, HTML and an empty body give no object.
  const std::pair<const char*, bool> cases[] = {
      {R"({"a":"b"})", true}, {"\xEF\xBB\xBF{\"a\":\"b\"}", true}, {R"(["a"])", false},
      {R"({"a":)", false},     {"<html></html>", false},             {"", false}};
  TKCloudBase connector;
  for (const auto& [body, object] : cases) {
    SCOPED_TRACE(body);
    Service->Answer("/j", {200, body});
    const auto got = connector.GetJSONObject(QStringLiteral("https://") + Service->Host() + QStringLiteral("/j"));
    EXPECT_EQ(got.has_value(), object);
    if (object) {
      EXPECT_EQ(TKCloudBase::GetJSONProp(*got, QStringLiteral("a")), QStringLiteral("b"));
    }
  }
}

// Query parameters can carry an access token, so the report must stop before the "?". Comparing
// the whole list also proves that there is just one report.
TEST_F(CloudBaseTest, AFailedGetNamesTheAddressWithoutItsQuery) {
  TKCloudBase connector;
  Listen(connector);
  const QString url = QStringLiteral("https://127.0.0.1:") + QString::number(ClosedPort()) + QStringLiteral("/t");
  EXPECT_FALSE(connector.GetJSONObject(url + QStringLiteral("?access_token=SECRET")).has_value());
  EXPECT_EQ(Errors, QStringList{QStringLiteral("Cannot open URL ") + url});
}

TEST_F(CloudBaseTest, CancelRequestsEndsTheRunningRequest) {
  Service->Answer("/stall", TFakeAnswer::Stalling());
  TKCloudBase connector;
  Listen(connector);
  QByteArray reply;
  // HttpsPost blocks until the request ends, so it needs a thread of its own. The explicit launch
  // policy matters: a deferred call would not start before result.get(), and the wait for the
  // request would be in vain.
  auto result = std::async(std::launch::async, [&] {
    return connector.HttpsPost(Service->Host(), QStringLiteral("/stall"), {}, "x", reply);
  });
  // Cancelling must wait until the service has seen the request, so that there is a running one to
  // end.
  ASSERT_TRUE(Service->WaitForRequests(1));
  connector.CancelRequests();
  // Waiting for the result also ends the other thread's work, so reply and Errors may be read only
  // after this line.
  EXPECT_EQ(result.get(), 0);
  EXPECT_TRUE(reply.isEmpty());
  ASSERT_FALSE(Errors.isEmpty());
  EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("HttpSendRequest Error 42 "))) << Errors[0].toStdString();
}

TEST(CloudStorage, GetDriveInfoEmptiesTheDriveAndFreesFolders) {
  TKCloudStorage storage;
  TKCloudItem* folder = storage.Drive()->Add();
  folder->ItemType = ciFolder;
  folder->SetFolder(std::make_unique<TKCloudItems>());
  folder->Folder()->Add()->FileName = QStringLiteral("inner");
  storage.Drive()->Add()->FileName = QStringLiteral("file");
  // The count is two, not three, because "inner" belongs to the folder's own list.
  ASSERT_EQ(storage.Drive()->Count(), 2);
  storage.GetDriveInfo();
  EXPECT_EQ(storage.Drive()->Count(), 0);
}

TEST(CloudStorage, AssignCopiesEverythingButFolder) {
  TKCloudItems list;
  TKCloudItem* source = list.Add();
  source->FileName = QStringLiteral("a.wav");
  source->Path = QStringLiteral("/x/a.wav");
  source->Size = 1234;
  source->ItemType = ciFolder;
  source->Tag = 7;
  source->ModifiedDate = QDateTime::fromSecsSinceEpoch(1000);
  source->CreationDate = QDateTime::fromSecsSinceEpoch(500);
  source->SetFolder(std::make_unique<TKCloudItems>());
  // Inserting at 0 moves source to index 1, but the pointer to it stays usable.
  TKCloudItem* target = list.Insert(0);
  auto own = std::make_unique<TKCloudItems>();
  TKCloudItems* kept = own.get();
  target->SetFolder(std::move(own));
  // The values are copied into the item already at index 0, so target remains the same object.
  // Each item owns its folder alone, so target keeps its own list, recognised by the raw pointer
  // taken before the move.
  list.SetItems(0, *source);
  EXPECT_EQ(list.GetItems(0), target);
  EXPECT_EQ(target->FileName, source->FileName);
  EXPECT_EQ(target->Path, source->Path);
  EXPECT_EQ(target->Size, 1234);
  EXPECT_EQ(target->ItemType, ciFolder);
  EXPECT_EQ(target->Tag, 7);
  EXPECT_EQ(target->ModifiedDate, source->ModifiedDate);
  EXPECT_EQ(target->CreationDate, source->CreationDate);
  EXPECT_EQ(target->Folder(), kept);
}

TEST(CloudJson, RepliesAreParsedWithinCaps) {
  // The outer object counts as one level, so ADepth - 1 arrays go inside it: nested(3) gives
  // {"a":[[]]}.
  auto nested = [](int ADepth) -> QByteArray {
    QByteArray text("{\"a\":");
    text += QByteArray(ADepth - 1, '[');
    text += QByteArray(ADepth - 1, ']');
    text += "}";
    return text;
  };
  // A hundred brackets exceed the depth cap if they are counted wrongly. The escaped quote
  // followed by one more bracket checks that a depth count does not take \" for the end of the
  // string.
  QByteArray brackets("{\"a\":\"");
  brackets += QByteArray(100, '[');
  brackets += "\\\"[\"}";
  // The string alone fills the size cap, and the eight bytes around it push the text over.
  QByteArray large("{\"a\":\"");
  large += QByteArray(JsonMaxTextBytes, 'a');
  large += "\"}";
  struct TCase {
    std::string Name;
    QByteArray Text;
    bool Object;
  };
  const TCase cases[] = {
      {"64 deep", nested(JsonMaxDepth), true},
      {"65 deep", nested(JsonMaxDepth + 1), false},
      {"brackets in strings do not count", brackets, true},
      {"byte-order mark", "\xEF\xBB\xBF{}", true},
      {"over the size cap", large, false},
      {"two values", "{}{}", false},
      {"a string", "\"x\"", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QJsonObject o;
    EXPECT_EQ(ParseJsonObject(c.Text, o), c.Object);
  }
}

// Convert against a fake speech service: the request byte for byte, the key's place, and what each
// kind of reply makes of the result, the error text and the file.

#include <QDir>
#include <QFile>

#include "CloudFixture.h"
#include "platform/Registry.h"
#include "speech/UKCloudGoogleTTS.h"

namespace {

// A small PCM wave file whose samples hold the bytes 0x80 to 0x9F.
QByteArray PcmWave() {
  // The 32 bytes make 16 mono samples of 16 bits. Bytes from 0x80 to 0x9F on their own are not
  // valid UTF-8, so audio that passed through a text conversion on its way to the file would no
  // longer compare equal.
  QByteArray samples;
  for (int b = 0x80; b <= 0x9F; ++b) samples += char(b);
  QByteArray w("RIFF");
  // Writes the low n bytes of v, lowest first, as wave files need: 44100 is 0xAC44 and becomes 44
  // AC 00 00.
  auto le = [&w](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w += char((v >> (8 * i)) & 0xFF);
  };
  // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data chunk's header, together 36, plus 32 sample bytes, which gives 68.
  le(36 + uint32_t(samples.size()), 4);
  w += "WAVEfmt ";
  le(16, 4);
  le(1, 2);  // PCM
  le(1, 2);
  le(44100, 4);
  // Bytes per second: 44100 samples of one channel with 2 bytes each. The next two values, 2 bytes
  // per frame and 16 bits per sample, have to agree with it.
  le(88200, 4);
  le(2, 2);
  le(16, 2);
  w += "data";
  le(uint32_t(samples.size()), 4);
  return w + samples;
}

std::string AudioReply(const QByteArray& AAudio) {
  return "{\n  \"audioContent\": \"" + AAudio.toBase64().toStdString() + "\"\n}\n";
}

class GoogleTTSTest : public TCloudTest {
protected:
  // The base class goes first, because UseFakeHosts writes the address of the service it starts.
  // Connection errors are collected in Errors, apart from Client.ErrorMessage, so that a test can
  // tell the two ways of reporting from each other.
  void SetUp() override {
    TCloudTest::SetUp();
    UseFakeHosts();
    Client.OnConnectionError = [this](TKCloudBase*, const QString& AText) { Errors << AText; };
    Client.App().Key = QStringLiteral("AIza-test-key");
    Target = Home->File(QStringLiteral("tts.wav"));
  }
  bool Convert(const QString& AText = QStringLiteral("Hello")) {
    return Client.Convert(Target, AText, QStringLiteral("en-US"), QStringLiteral("en-US-Standard-A"),
                          QStringLiteral("1.5"), QStringLiteral("-6"));
  }
  TKGoogleTTS Client;
  QStringList Errors;
  QString Target;
};

}  // namespace

// The text goes out as ssml only if it holds both the opening and the closing tag in lower case;
// their order and place do not matter. One tag alone, or upper case, leaves it plain text. The
// last case covers JSON escaping: quote, backslash and control characters are escaped, while é and
// the emoji stay as UTF-8.
TEST_F(GoogleTTSTest, TheRequestBodyIsExact) {
  const std::pair<const char*, const char*> cases[] = {
      {"Hello", R"({"input":{"text":"Hello"})"},
      {"<speak>Hi</speak>", R"({"input":{"ssml":"<speak>Hi</speak>"})"},
      {"a </speak> b <speak>", R"({"input":{"ssml":"a </speak> b <speak>"})"},
      {"<speak>only the opening", R"({"input":{"text":"<speak>only the opening"})"},
      {"<SPEAK>Hi</SPEAK>", R"({"input":{"text":"<SPEAK>Hi</SPEAK>"})"},
      {"\"q\" \\ \n\t\x01 é 😀", "{\"input\":{\"text\":\"\\\"q\\\" \\\\ \\n\\t\\u0001 é 😀\"}"},
  };
  Service->Answer("/v1/text:synthesize", {200, AudioReply(PcmWave())});
  for (const auto& [text, input] : cases) {
    SCOPED_TRACE(text);
    // The record grows over the whole test, so the size before the call is the index of the
    // request this case sends. If nothing was sent, at() throws and the test fails there.
    const size_t before = Service->Seen().size();
    EXPECT_TRUE(Convert(QString::fromUtf8(text)));
    const TSeenRequest seen = Service->Seen().at(before);
    EXPECT_EQ(seen.Method, "POST");
    EXPECT_EQ(seen.Target, "/v1/text:synthesize");
    // The body is compared as one string, so the order of the fields counts too, and rate, speed
    // and volume are quoted strings rather than JSON numbers.
    EXPECT_EQ(seen.Body, std::string(input) +
                             R"(,"voice":{"languageCode":"en-US","name":"en-US-Standard-A"},)"
                             R"("audioConfig":{"audioEncoding":"LINEAR16","sampleRateHertz":"44100",)"
                             R"("speakingRate":"1.5","volumeGainDb":"-6"}})");
    EXPECT_EQ(seen.Headers.find("Content-Type")->second, "application/json; charset=utf-8");
  }
}

TEST_F(GoogleTTSTest, TheKeyTravelsInAHeaderOnly) {
  // A null second value means that the header must be absent: an empty key sends no header at all,
  // not an empty one. The other keys arrive unescaped, since a header, unlike an address, needs no
  // percent encoding.
  const std::pair<const char*, const char*> cases[] = {
      {"AIza-test-key", "AIza-test-key"}, {"a&b c", "a&b c"}, {"kéy", "kéy"}, {"", nullptr}};
  Service->Answer("/v1/text:synthesize", {400, R"({"error":{"code":403,"message":"no key"}})"});
  for (const auto& [key, header] : cases) {
    SCOPED_TRACE(key);
    Client.App().Key = QString::fromUtf8(key);
    const size_t before = Service->Seen().size();
    EXPECT_FALSE(Convert());
    const TSeenRequest seen = Service->Seen().at(before);
    EXPECT_EQ(seen.Target, "/v1/text:synthesize");
    const auto it = seen.Headers.find("X-Goog-Api-Key");
    if (header)
      EXPECT_EQ(it->second, header);
    else
      EXPECT_EQ(it, seen.Headers.end());
    // The service's error shows, whatever the key.
    EXPECT_EQ(Client.ErrorMessage, QStringLiteral(R"({"error":{"code":403,"message":"no key"}})"));
  }
  // A line break would start a header of its own: nothing is sent.
  Client.App().Key = QStringLiteral("key\r\nX-Other: 1");
  const size_t before = Service->Seen().size();
  // The refusal shows only in the result: no request arrives and OnConnectionError is not called.
  EXPECT_FALSE(Convert());
  EXPECT_EQ(Service->Seen().size(), before);
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(GoogleTTSTest, EachKindOfReplyHasItsResult) {
  const QByteArray wave = PcmWave();
  const std::string notWave = QByteArray("ID3\x03 not a wave file at all").toBase64().toStdString();
  QByteArray floatWave = wave;
  // Offset 20 is the low byte of the format tag, after 12 bytes of RIFF header and 8 of chunk
  // header. The rest still equals the good wave, so the tag alone decides.
  floatWave[20] = 3;  // IEEE float, not PCM
  struct TCase {
    const char* Name;
    std::string Reply;
    bool Result;
    std::string Message;
  };
  // Where a reply has no usable audio, its own text becomes the message: line feeds are dropped,
  // carriage returns stay, and other control characters, 0x7F included, turn into spaces. Fixed
  // sentences appear only when there is no text to show or when the audio decodes but is not PCM.
  const TCase cases[] = {
      {"audio", AudioReply(wave), true, ""},
      {"audio after a byte-order mark, lines in CR LF", "\xEF\xBB\xBF{\r\n\"audioContent\":\"" + wave.toBase64().toStdString() + "\"\r\n}", true, ""},
      {"pretty error", "{\n  \"error\": {\r\n    \"code\": 400,\n    \"message\": \"bad\"\n  }\n}\n", false,
       "{  \"error\": {\r    \"code\": 400,    \"message\": \"bad\"  }}"},
      {"empty audio", R"({"audioContent":""})", false, R"({"audioContent":""})"},
      {"audio of the wrong type", R"({"audioContent":12})", false, R"({"audioContent":12})"},
      {"html", "<html><body>Service Unavailable</body></html>", false, "<html><body>Service Unavailable</body></html>"},
      {"cut off", R"({"audioContent":"UklGR)", false, R"({"audioContent":"UklGR)"},
      {"array", R"([{"audioContent":"UklGRg=="}])", false, R"([{"audioContent":"UklGRg=="}])"},
      {"control characters", std::string("bad\x01\x02gateway\r\x7f", 14), false, "bad  gateway\r "},
      {"empty", "", false, "The service sent an empty reply."},
      {"not a wave", "{\"audioContent\":\"" + notWave + "\"}", false, "The service sent audio that is not a PCM wave file."},
      {"not PCM", AudioReply(floatWave), false, "The service sent audio that is not a PCM wave file."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without this, the file of an earlier good case would make the existence check below
    // meaningless.
    QFile::remove(Target);
    // Every case answers 200, so the body alone decides between success and failure.
    Service->Answer("/v1/text:synthesize", {200, c.Reply});
    EXPECT_EQ(Convert(), c.Result);
    EXPECT_EQ(Client.ErrorMessage, QString::fromStdString(c.Message));
    EXPECT_EQ(QFile::exists(Target), c.Result);
    if (c.Result) {
      EXPECT_EQ(ReadBytes(Target), wave);
    }
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(Home->Path()).entryList({QStringLiteral("tts.wav*")}, QDir::Files).size(), c.Result ? 1 : 0);
  }
  EXPECT_TRUE(Errors.isEmpty());
}

// A reply of megabytes without audio gives a message of a few hundred characters; an error reply
// is read only as far as its start, so forty megabytes of it take neither the memory nor the time.
TEST_F(GoogleTTSTest, ALongReplyWithoutAudioGivesOnlyTheStartOfItsText) {
  const std::string message(2 << 20, 'x');
  Service->Answer("/v1/text:synthesize", {200, "{\"error\": {\"message\": \"" + message + "\"}}"});
  EXPECT_FALSE(Convert());
  const QString shown = Client.ErrorMessage;
  // The extra character is the ellipsis that marks the cut.
  EXPECT_EQ(shown.size(), CloudReplyShownChars + 1);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("{\"error\": {\"message\": \"xxx")));
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));

  TFakeAnswer huge = TFakeAnswer::Large(qint64(40) << 20, true);
  huge.Status = 400;
  Service->Answer("/v1/text:synthesize", huge);
  // The fake server runs in this same process, but it sends one 64 KiB block over and over, so a
  // growth near 40 MB could only come from keeping the reply.
  const long grownKB = PeakGrowthKB([&] { EXPECT_FALSE(Convert()); });
  EXPECT_LT(grownKB, 8 * 1024);
  // the start read is no JSON, and still what there is to tell
  EXPECT_EQ(Client.ErrorMessage, QString(CloudReplyShownChars, QLatin1Char('a')) + QChar(0x2026));
  EXPECT_TRUE(Errors.isEmpty());
  EXPECT_FALSE(QFile::exists(Target));
}

// The start that a message shows: whole when short, else cut at a character and marked.
TEST(CloudReplyText, TheReadableStartKeepsWholeCharacters) {
  const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xA4");  // one character of two code units
  struct TCase {
    const char* Name;
    QString Text;
    QString Shown;
  };
  // The limit of 10 counts UTF-16 units. In the last case nine letters and the pair make 11 units,
  // and a cut at 10 would split the pair, so it is left out whole and nine letters remain before
  // the ellipsis.
  const TCase cases[] = {
      {"short", QStringLiteral("Bad key."), QStringLiteral("Bad key.")},
      {"exactly the limit", QString(10, QLatin1Char('a')), QString(10, QLatin1Char('a'))},
      {"one more", QString(11, QLatin1Char('a')), QString(10, QLatin1Char('a')) + QChar(0x2026)},
      {"a pair across the cut", QString(9, QLatin1Char('a')) + pair + QStringLiteral("b"),
       QString(9, QLatin1Char('a')) + QChar(0x2026)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadableStart(c.Text, 10), c.Shown);
    // The overload for bytes has to count in the same units: the last case is 14 bytes of UTF-8
    // and still gives nine letters.
    EXPECT_EQ(ReadableStart(c.Text.toUtf8(), 10), c.Shown);
  }
  // of megabytes only the start is decoded
  EXPECT_EQ(ReadableStart(QByteArray(50 << 20, 'z'), 10), QString(10, QLatin1Char('z')) + QChar(0x2026));
}

TEST_F(GoogleTTSTest, AFileThatCannotBeWrittenFailsWithoutAMessage) {
  Service->Answer("/v1/text:synthesize", {200, AudioReply(PcmWave())});
  // The folder "missing" is never created, so the reply is good and only the writing can fail.
  Target = Home->File(QStringLiteral("missing/tts.wav"));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(Client.ErrorMessage, QString());
}

TEST_F(GoogleTTSTest, AConnectionFailureIsReportedAndLeavesTheMessageEmpty) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(CloudHostsKey, true));
  // Replaces the host that SetUp stored; the client picks up the new value at its next Convert.
  ASSERT_TRUE(reg.WriteString(SpeechHostValue, QStringLiteral("127.0.0.1:") + QString::number(ClosedPort())));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(Client.ErrorMessage, QString());
  // Stops the test here if the list is empty, since the next line reads its first entry.
  ASSERT_FALSE(Errors.isEmpty());
  EXPECT_EQ(Errors[0], QStringLiteral("HttpSendRequest Error 7 Description Couldn't connect to server"));
  EXPECT_FALSE(QFile::exists(Target));
}

TEST(GoogleTTSHosts, HostsAreSettingsWithDefaults) {
  // A fresh home holds no stored hosts, so the first three checks see the defaults.
  TTempHome home;
  EXPECT_EQ(CloudHost(SpeechHostValue), QStringLiteral("texttospeech.googleapis.com"));
  EXPECT_EQ(CloudHost(AccountsHostValue), QStringLiteral("accounts.google.com"));
  EXPECT_EQ(CloudHost(ApiHostValue), QStringLiteral("www.googleapis.com"));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(CloudHostsKey, true));
  // Blanks around the value are trimmed and the port is kept. The value after it has a path and a
  // query, which no host may have, and gives an empty string.
  ASSERT_TRUE(reg.WriteString(SpeechHostValue, QStringLiteral(" speech.example:8443 ")));
  ASSERT_TRUE(reg.WriteString(AccountsHostValue, QStringLiteral("evil.example/path?")));
  EXPECT_EQ(CloudHost(SpeechHostValue), QStringLiteral("speech.example:8443"));
  EXPECT_EQ(CloudHost(AccountsHostValue), QString());  // refused, not replaced
}

TEST(GoogleTTSLocale, LocaleParam) {
  TKGoogleTTS c;
  const std::pair<TCloudLocale, const char*> cases[] = {{lcDefault, ""}, {lcEnglish, "&hl=en"}, {lcGreek, "&hl=el"},
                                                        {lcJapanese, "&hl=ja"}};
  // One client serves all cases, so the parameter has to follow Locale at each call. It starts
  // with an ampersand, ready to be appended to a query that already has a parameter.
  for (const auto& [locale, param] : cases) {
    c.Locale = locale;
    EXPECT_EQ(c.LocaleParam(), QLatin1String(param));
  }
}

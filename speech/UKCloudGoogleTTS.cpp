/*
 * Sends text to a speech service over HTTPS and stores the wave file that comes back, with an
 * OAuth login beside it. Convert posts the JSON from SynthesisBody, lets ReadSynthesisReply judge
 * the answer and writes a file only for audio that passed. DoAuth opens a login and starts the
 * loopback server; either LoopbackCommandGet takes the redirect and trades its code for tokens, or
 * EndLogin closes the login on time-out. FLoginOpen, changed under FLoginMutex, decides which of
 * the two reports the outcome. Each request looks its host up again through CloudHost.
 */
#include "speech/UKCloudGoogleTTS.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>

#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/JsonText.h"
#include "speech/UKLoopbackServer.h"

const QString CloudHostsKey = QStringLiteral("\\Software\\Orlendra\\Cloud\\");
const QString SpeechHostValue = QStringLiteral("SpeechHost");
const QString AccountsHostValue = QStringLiteral("AccountsHost");
const QString ApiHostValue = QStringLiteral("ApiHost");

namespace {

const QString SynthesisResource = QStringLiteral("/v1/text:synthesize");
const QString TokenResource = QStringLiteral("/o/oauth2/token");
const QString TokenInfoResource = QStringLiteral("/oauth2/v1/tokeninfo");
const QString CloudPlatformScope = QStringLiteral("https://www.googleapis.com/auth/cloud-platform");

// A value name other than these three has no default and gives an empty host, which CloudHost
// hands on as it is.
QString DefaultHost(const QString& AValueName) {
  if (AValueName == SpeechHostValue) return QStringLiteral("texttospeech.googleapis.com");
  if (AValueName == AccountsHostValue) return QStringLiteral("accounts.google.com");
  if (AValueName == ApiHostValue) return QStringLiteral("www.googleapis.com");
  return QString();
}

QByteArray SynthesisBody(const QString& AText, const QString& ALang, const QString& AVoice, const QString& ARate,
                         const QString& AVolume) {
  // Both tags must occur exactly as written here; with only one of them the text goes out as plain
  // text.
  const bool ssml = AText.contains(QLatin1String("<speak>")) && AText.contains(QLatin1String("</speak>"));
  TJsonWriter w;
  w.BeginObject();
  w.BeginObject(QStringLiteral("input"));
  w.AddString(ssml ? QStringLiteral("ssml") : QStringLiteral("text"), AText);
  w.EndObject();
  w.BeginObject(QStringLiteral("voice"));
  w.AddString(QStringLiteral("languageCode"), ALang);
  w.AddString(QStringLiteral("name"), AVoice);
  w.EndObject();
  w.BeginObject(QStringLiteral("audioConfig"));
  // IsPcmWave accepts nothing but PCM, so a change of the encoding asked for here needs a change
  // of that check too.
  w.AddString(QStringLiteral("audioEncoding"), QStringLiteral("LINEAR16"));
  // The numbers go out as JSON strings, which the protobuf JSON mapping accepts for numeric
  // fields; rate and volume are passed on just as the caller wrote them.
  w.AddString(QStringLiteral("sampleRateHertz"), QStringLiteral("44100"));
  w.AddString(QStringLiteral("speakingRate"), ARate);
  w.AddString(QStringLiteral("volumeGainDb"), AVolume);
  w.EndObject();
  w.EndObject();
  return w.Text();
}

// Reads four bytes, lowest first, and the caller must make sure they exist. The bytes 44 AC 00 00
// (hex) give 0xAC44, that is 44100; without the uint8_t casts a signed AC would fill the upper
// bits with ones.
uint32_t LE32(const QByteArray& A, qsizetype AAt) {
  return uint32_t(uint8_t(A[AAt])) | uint32_t(uint8_t(A[AAt + 1])) << 8 | uint32_t(uint8_t(A[AAt + 2])) << 16 |
         uint32_t(uint8_t(A[AAt + 3])) << 24;
}

// A RIFF/WAVE file whose format chunk says PCM and that has a data chunk, every chunk inside the bytes.
bool IsPcmWave(const QByteArray& A) {
  if (A.size() < 12 || !A.startsWith("RIFF") || A.mid(8, 4) != "WAVE") return false;
  bool pcm = false;
  qsizetype at = 12;
  // Chunks start after the 12 header bytes. The condition keeps the 8 bytes of id and size
  // readable, and each pass moves on by at least 8, so the loop ends.
  while (at + 8 <= A.size()) {
    const QByteArray id = A.mid(at, 4);
    // The size can be as large as 4294967295; in 64 bits the sums with it below cannot wrap round.
    const qint64 size = LE32(A, at + 4);
    if (id == "data") return pcm;
    if (at + 8 + size > A.size()) return false;
    // Format tag 1, stored as 01 00, means PCM. The size test comes first, so the two bytes are
    // read only when the chunk holds them. The format chunk has to precede the data chunk, or pcm
    // is still false when data is met.
    if (id == "fmt ") pcm = size >= 16 && uint8_t(A[at + 8]) == 1 && uint8_t(A[at + 9]) == 0;
    // RIFF pads chunks of odd length to an even one: a size of 17 moves on by 8 + 17 + 1 = 26
    // bytes.
    at += 8 + size + (size & 1);
  }
  return false;
}

// ABytes must be a multiple of 4, because the generator fills whole 32-bit words and any rest
// would stay uninitialized. 32 bytes give 43 characters once the padding is left off, the shortest
// verifier PKCE permits.
QString RandomUrlText(int ABytes) {
  QByteArray bytes(ABytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data()) + ABytes / 4);
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString CloudHost(const QString& AValueName) {
  TRegistry reg(HKEY_CURRENT_USER);
  QString host;
  if (!reg.OpenKeyReadOnly(CloudHostsKey) || !reg.ReadString(AValueName, host)) return DefaultHost(AValueName);
  host = host.trimmed();
  if (host.isEmpty()) return DefaultHost(AValueName);
  // A malformed stored host does not fall back to the default; DoAuth turns the empty result into
  // a connection error.
  return IsPlainHost(host) ? host : QString();
}

TKSynthesisReply ReadSynthesisReply(QByteArray AReply) {
  TKSynthesisReply result;
  // A UTF-8 byte order mark is not part of JSON, so it goes before the parser sees the text.
  if (AReply.startsWith("\xEF\xBB\xBF")) AReply.remove(0, 3);
  // Valid JSON has raw line feeds only between tokens, so dropping them leaves its values
  // unchanged. The error texts below are taken from this shortened reply.
  AReply.replace('\n', QByteArray());
  QJsonObject object;
  if (!ParseJsonObject(AReply, object)) {
    // A page of the service or a proxy, or the start of an error reply too long to read whole: what
    // it starts with is all the user can be told, and an empty message would tell nothing.
    result.ErrorMessage = AReply.trimmed().isEmpty() ? QStringLiteral("The service sent an empty reply.")
                                                     : ReadableStart(AReply);
    // Each control character is replaced one for one, tabs included; carriage returns stay.
    for (QChar& c : result.ErrorMessage)
      if ((c.unicode() < 32 && c != QLatin1Char('\r')) || c.unicode() == 127) c = QLatin1Char(' ');
    return result;
  }
  const QJsonValue content = object.value(QStringLiteral("audioContent"));
  // A missing audioContent, one that is not a string and one that decodes to nothing all end as
  // empty audio. A JSON error object takes this path, and its own text becomes the message.
  const QByteArray audio = content.isString() ? TKCloudBase::Base64DecodeText(content.toString()) : QByteArray();
  if (audio.isEmpty()) {
    result.ErrorMessage = ReadableStart(AReply);
  } else if (!IsPcmWave(audio)) {
    result.ErrorMessage = QStringLiteral("The service sent audio that is not a PCM wave file.");
  } else {
    result.Audio = true;
    result.Wave = audio;
  }
  return result;
}

// ---- items ----

void TKGoogleTTSItem::Assign(const TKCloudItem& ASource) {
  TKCloudItem::Assign(ASource);
  // A source of another item class still passes on the common fields; those of this class then
  // keep their values.
  if (const auto* g = dynamic_cast<const TKGoogleTTSItem*>(&ASource)) {
    ID = g->ID;
    MimeType = g->MimeType;
    Description = g->Description;
    Link = g->Link;
    LastUser = g->LastUser;
    Owners = g->Owners;
    CommentsEnabled = g->CommentsEnabled;
    DownloadURL = g->DownloadURL;
  }
}

// For a drive holding folder A with a1 and a2, followed by file B, repeated calls go A, a1, a2, B
// and then null.
TKGoogleTTSItem* TKGoogleTTSItem::GetNext() const {
  if (Folder() && Folder()->Count() > 0) return static_cast<TKGoogleTTSItem*>(Folder()->GetItems(0));
  const TKGoogleTTSItem* item = this;
  while (item) {
    const TKCloudItems* list = item->Collection();
    if (!list) return nullptr;
    // For the last item the index equals Count, GetItems returns null and the walk climbs to the
    // owning folder.
    if (TKCloudItem* next = list->GetItems(list->IndexOf(item) + 1)) return static_cast<TKGoogleTTSItem*>(next);
    const auto* owned = dynamic_cast<const TKGoogleTTSItems*>(list);
    // The drive's own list has no owner, which ends the walk. A folder's list must have been built
    // with its folder item, or the walk stops at the end of that list.
    item = owned ? owned->Owner() : nullptr;
  }
  return nullptr;
}

// ---- the client ----

TKGoogleTTS::TKGoogleTTS() {
  FLogFileName = QStringLiteral("TKGoogleTTS.LOG");
  // Replaces the plain list made by the base constructor, so that the cast in GDrive meets the
  // right type.
  InitDrive();
  FAPIBase = QStringLiteral("https://www.googleapis.com/youtube/v3");
  // Only a starting value: DoAuth puts in the port the server really got.
  FCallBackURL = QStringLiteral("http://127.0.0.1:8889/");
  FScopes = QStringList{CloudPlatformScope};
}

TKGoogleTTS::~TKGoogleTTS() {
  // The redirect handler uses this object: it stops before anything of it goes.
  FHttpServer.reset();
}

QString TKGoogleTTS::LocaleParam() const {
  // Indexed by the Locale value, so the order has to follow that enumeration: value 3 gives
  // "&hl=de". The range test below keeps the index inside the table.
  static const char* const Codes[] = {"", "en", "nl", "de", "fr", "es", "it", "pt", "el", "da", "ru", "ro", "sv", "fi", "tr", "ja"};
  if (Locale <= lcDefault || Locale > lcJapanese) return QString();
  return QStringLiteral("&hl=") + QLatin1String(Codes[Locale]);
}

bool TKGoogleTTS::Convert(const QString& gfilename, const QString& text, const QString& lang, const QString& voice,
                          const QString& rate, const QString& volume) {
  // Cleared first, so a text found here after a failure belongs to this call.
  ErrorMessage.clear();
  try {
    // A line break in the key would start a header of its own.
    for (const QChar c : FApp.Key)
      if (c.unicode() < 32 || c.unicode() == 127) {
        ErrorMessage = QStringLiteral("The API key holds a control character.");
        return false;
      }
    TCoreCloudHeaders headers;
    AddCloudHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8\r\n"));
    // The key goes in a header, never in the address; without a key none is sent and the service says why.
    if (!FApp.Key.isEmpty()) AddCloudHeader(headers, QStringLiteral("X-Goog-Api-Key"), FApp.Key);
    QByteArray reply;
    // no reply at all: the connection error has been reported
    if (HttpsPost(CloudHost(SpeechHostValue), SynthesisResource, headers,
                  SynthesisBody(text, lang, voice, rate, volume), reply) == 0)
      return false;

    const TKSynthesisReply read = ReadSynthesisReply(reply);
    if (!read.Audio) {
      ErrorMessage = read.ErrorMessage;
      return false;
    }
    // Reached only with a checked wave, so a refused reply leaves gfilename alone. Commit runs
    // only if opening and writing both succeeded.
    TSafeFileWriter file;
    return file.Open(gfilename) && file.Write(read.Wave) && file.Commit();
  } catch (...) {
    // TKCloudThread calls this on its worker thread, where an escaping exception would end the
    // whole process.
    return false;
  }
}

// ---- login ----

std::optional<QJsonObject> TKGoogleTTS::PostForm(const QString& AHost, const QString& AResource,
                                                 const QByteArray& AForm) {
  TCoreCloudHeaders headers;
  AddCloudHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  QByteArray reply;
  // The status is not looked at. An OAuth refusal is a JSON object too, such as one with an
  // "error" field, so a returned object does not mean success and callers must test for the field
  // they need.
  HttpsPost(AHost, AResource, headers, AForm, reply);
  QJsonObject object;
  if (!ParseJsonObject(reply, object)) return std::nullopt;
  return object;
}

void TKGoogleTTS::DoAuth() {
  TKCloudBase::DoAuth();
  const QString accounts = CloudHost(AccountsHostValue);
  // The earlier login's server and its time-out end before this login opens.
  if (FHttpServer) FHttpServer->Stop();
  // An empty address tells TKCloudThread that there is no login page to show, so it must not keep
  // the one of an earlier login.
  FAuthURL.clear();
  if (accounts.isEmpty()) {
    DoConnectionError(QStringLiteral("InternetConnect Error %1 Description %2")
                          .arg(HttpCodeBadRequest)
                          .arg(HttpErrorText(HttpCodeBadRequest)));
    return;
  }
  // The state travels through the browser and comes back in the redirect; the verifier stays here
  // until the code is exchanged, and only its hash is in the address.
  const QString state = RandomUrlText(32);
  const QString verifier = RandomUrlText(32);
  {
    // Set before the server starts, because a redirect can arrive on its thread as soon as it
    // listens.
    QMutexLocker lock(&FLoginMutex);
    FState = state;
    FVerifier = verifier;
    FLoginOpen = true;
  }
  if (!FHttpServer) FHttpServer = std::make_unique<TKLoopbackServer>();
  const bool listening = FHttpServer->Start(
      LoopbackPort,
      [this](const TKLoopbackServer::TRequest& ARequest) { return LoopbackCommandGet(ARequest.Path, ARequest.Query); },
      LoginTimeoutMs, [this] { EndLogin(); });
  if (!listening) {
    // Nothing would ever answer: the login ends with an error instead of waiting.
    {
      QMutexLocker lock(&FLoginMutex);
      FLoginOpen = false;
    }
    DoConnectionError(QStringLiteral("The login could not listen on 127.0.0.1"));
    return;
  }
  // Needs the port from Start and must precede the address below. LoopbackCommandGet sends the
  // same text again, as OAuth demands equal redirect addresses in both requests.
  FCallBackURL = QStringLiteral("http://127.0.0.1:%1/").arg(FHttpServer->Port());
  const QString challenge = QString::fromLatin1(
      QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  // State and challenge go in unescaped, since base64url text consists of letters, digits, "-" and
  // "_".
  FAuthURL = QStringLiteral("https://") + accounts + QStringLiteral("/o/oauth2/auth?scope=") +
             ScopeParamText(QStringLiteral("+"), true) + QStringLiteral("&redirect_uri=") + URLEncode(FCallBackURL) +
             QStringLiteral("&response_type=code&client_id=") + URLEncode(FApp.ClientId) +
             QStringLiteral("&approval_prompt=force") + LocaleParam() + QStringLiteral("&state=") + state +
             QStringLiteral("&code_challenge=") + challenge + QStringLiteral("&code_challenge_method=S256");
}

QString TKGoogleTTS::LoopbackCommandGet(const QString& APath, const QMap<QString, QString>& AQuery) {
  // Fires for every request the server hands over, also for those turned away below.
  if (OnCommandGet) OnCommandGet(this);
  QString verifier;
  {
    // Only the one redirect of this login counts: the right path and state, once.
    QMutexLocker lock(&FLoginMutex);
    // A request without a state yields an empty value, which would equal an empty FState; the
    // isEmpty test rules that match out.
    if (!FLoginOpen || APath != QLatin1String("/") || FState.isEmpty() || AQuery.value(QStringLiteral("state")) != FState)
      return QStringLiteral("Orlendra: nothing to do here.");
    // Closing the login here makes a repeated redirect, or a time-out that fires during the
    // exchange, find nothing to do. The verifier is copied so that the exchange runs without the
    // lock.
    FLoginOpen = false;
    verifier = FVerifier;
  }
  const QString code = AQuery.value(QStringLiteral("code"));
  FToken_Auth = code;
  FAuthorized = false;
  // A redirect that carries an error instead of a code skips the exchange and is reported as not
  // authorized.
  if (!code.isEmpty()) {
    const QByteArray form = (QStringLiteral("code=") + URLEncode(code) + QStringLiteral("&client_id=") +
                             URLEncode(FApp.ClientId) + QStringLiteral("&client_secret=") + URLEncode(FApp.Secret) +
                             QStringLiteral("&redirect_uri=") + URLEncode(FCallBackURL) +
                             QStringLiteral("&grant_type=authorization_code&code_verifier=") + URLEncode(verifier))
                                .toUtf8();
    if (const auto reply = PostForm(CloudHost(AccountsHostValue), TokenResource, form)) {
      FToken_Access = GetJSONProp(*reply, QStringLiteral("access_token"));
      FToken_Refresh = GetJSONProp(*reply, QStringLiteral("refresh_token"));
      // Both tokens are required, as RefreshAccess can do nothing without the refresh token.
      FAuthorized = !FToken_Access.isEmpty() && !FToken_Refresh.isEmpty();
    }
  }
  CloseAuthForm();
  DoReceivedAccessToken();
  return FAuthorized ? QStringLiteral("Orlendra: you are signed in. You may close this window.")
                     : QStringLiteral("Orlendra: the sign-in did not complete. You may close this window.");
}

void TKGoogleTTS::EndLogin() {
  {
    QMutexLocker lock(&FLoginMutex);
    // The redirect came first and LoopbackCommandGet reports the outcome, so a second report is
    // avoided.
    if (!FLoginOpen) return;
    FLoginOpen = false;
  }
  FAuthorized = false;
  DoReceivedAccessToken();
}

// The old access token is replaced only when a new one has arrived; every failure leaves the
// stored tokens as they were.
bool TKGoogleTTS::RefreshAccess() {
  if (FToken_Refresh.isEmpty()) return false;
  const QByteArray form = (QStringLiteral("client_id=") + URLEncode(FApp.ClientId) + QStringLiteral("&client_secret=") +
                           URLEncode(FApp.Secret) + QStringLiteral("&refresh_token=") + URLEncode(FToken_Refresh) +
                           QStringLiteral("&grant_type=refresh_token"))
                              .toUtf8();
  const auto reply = PostForm(CloudHost(AccountsHostValue), TokenResource, form);
  if (!reply) return false;
  const QString access = GetJSONProp(*reply, QStringLiteral("access_token"));
  if (access.isEmpty()) return false;
  FToken_Access = access;
  return true;
}

bool TKGoogleTTS::TestTokens() {
  // The token goes in the body, never in the address.
  const QByteArray form = (QStringLiteral("access_token=") + URLEncode(FToken_Access)).toUtf8();
  const auto reply = PostForm(CloudHost(ApiHostValue), TokenInfoResource, form);
  // A refused token is answered with an object that lacks expires_in. No usable reply gives false
  // as well, so false does not prove that the token is bad.
  return reply && !GetJSONProp(*reply, QStringLiteral("expires_in")).isEmpty();
}

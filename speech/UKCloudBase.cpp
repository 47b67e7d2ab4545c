/*
 * Turns a service's POST and GET calls into single blocking transfers through HttpPerform, and
 * moves tokens between the object's fields, a secret store and one text for transfer. Both kinds
 * of request pass the same cancel flag, so CancelRequests on another thread reaches whichever is
 * running. Failures go to OnConnectionError as text, and the caller just sees a zero status or an
 * empty body. Loading and saving pair the fields with TokenValueNames by position, so the name
 * list and both field lists must stay in step.
 */
#include "speech/UKCloudBase.h"

#include <QCoreApplication>
#include <algorithm>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include "platform/http/HttpTransfer.h"
#include "platform/http/JsonText.h"
#include "platform/secrets/SecretStore.h"
#include "speech/UKLoopbackServer.h"
#include "speech/UKTokenScrambler.h"

namespace {

// The stored values, in the order they are read and written; the first five are the tokens.
const char* const TokenValueNames[] = {"ACCESS_TOKEN",  "AUTH_TOKEN", "ACCESS_TOKEN_SECRET",
                                       "AUTH_TOKEN_SECRET", "REFRESH_TOKEN", "AUTH_MODE",
                                       "CLIENT_ID",     "CLIENT_SECRET", "KEY"};

QString ErrorText(const char* AStep, int ACode) {
  return QStringLiteral("%1 Error %2 Description %3").arg(QLatin1String(AStep)).arg(ACode).arg(HttpErrorText(ACode));
}

// A path and query that can go into a request line as it is.
bool PlainResource(const QString& AResource) {
  // The leading slash ends the host name once the address is joined. Spaces, control characters
  // and non-ASCII are refused, so a caller has to percent-encode them first.
  if (!AResource.startsWith(QLatin1Char('/'))) return false;
  for (const QChar c : AResource)
    if (c.unicode() <= 32 || c.unicode() >= 127) return false;
  return true;
}

}  // namespace

TKCloudBase::TKCloudBase()
    : FLogFileName(QStringLiteral("TKCloudBase.LOG")),
      FAgent(QStringLiteral("Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101")) {}

TKCloudBase::~TKCloudBase() {
  // A handler still running on the server's thread finishes before the fields go.
  FHttpServer.reset();
}

QString ReadableStart(const QString& AText, int AMaxChars) {
  if (AText.size() <= AMaxChars) return AText;
  // The limit counts UTF-16 units, and the mark is added on top: a limit of 500 can give 501. A
  // negative limit counts as 0 and leaves the mark alone.
  qsizetype cut = std::max(AMaxChars, 0);
  // a character of two code units stays whole or goes whole
  if (cut > 0 && AText.at(cut - 1).isHighSurrogate()) --cut;
  return AText.left(cut) + QChar(0x2026);
}

QString ReadableStart(const QByteArray& AUtf8, int AMaxChars) {
  // no character takes more than four bytes: the shown start lies within this much
  const qsizetype bytes = qsizetype(std::max(AMaxChars, 0)) * 4 + 4;
  // longer than that, the decoded start holds more than AMaxChars characters: it is cut and marked
  return ReadableStart(QString::fromUtf8(AUtf8.left(bytes)), AMaxChars);
}

void TKCloudBase::DoConnectionError(const QString& AMessage) {
  // With no handler set, the message is dropped and the caller has just the return value to go by.
  if (OnConnectionError) OnConnectionError(this, AMessage);
}

void TKCloudBase::CancelRequests() { FCancel = true; }

int TKCloudBase::HttpsPost(const QString& AServerName, const QString& AResource, const TCoreCloudHeaders& AHeaders,
                           const QByteArray& APostData, QByteArray& AResponse) {
  // Emptied before any check, so each early return below leaves no body from a previous request.
  AResponse.clear();
  // The header block is the plain concatenation of the pairs; its lines are what it holds between
  // line breaks, so a caller that wants two headers ends the first with CR LF.
  QString block;
  // For example, the pairs A, "1" CR LF and B, "2" give the two lines "A: 1" and "B: 2". Without
  // the CR LF they would run together as the single header "A: 1B: 2".
  for (const TCoreCloudHeader& h : AHeaders) block += h.header + QStringLiteral(": ") + h.value;
  THttpRequest request;
  request.Method = "POST";
  for (const QString& line : block.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
    request.Headers.append(line.toUtf8());
  if (!IsPlainHost(AServerName)) {
    DoConnectionError(ErrorText("InternetConnect", HttpCodeBadRequest));
    return 0;
  }
  if (!PlainResource(AResource)) {
    DoConnectionError(ErrorText("HttpOpenRequest", HttpCodeBadRequest));
    return 0;
  }
  request.Url = QStringLiteral("https://") + AServerName + AResource;
  request.Body = APostData;
  request.UserAgent = FAgent.toUtf8();
  request.Cancel = &FCancel;
  const THttpReply reply = HttpPerform(request);
  // These two codes are tested before the general failure, so that the message names the step that
  // failed.
  if (reply.Code == HttpCodeInitFailed) {
    DoConnectionError(ErrorText("InternetOpen", reply.Code));
    return 0;
  }
  if (reply.Code == HttpCodeBadRequest) {  // a header line that would split
    DoConnectionError(ErrorText("HttpOpenRequest", reply.Code));
    return 0;
  }
  if (!reply.Ok()) {
    DoConnectionError(ErrorText("HttpSendRequest", reply.Code));
    // With no status received, the handler is called a second time for the same request, so it
    // must not take one call as one failed request.
    if (reply.Status == 0) DoConnectionError(ErrorText("HttpQueryInfo", reply.Code));
    return 0;
  }
  AResponse = reply.Body;
  return int(reply.Status);
}

QByteArray TKCloudBase::HttpsGet(const QString& AUrl) {
  THttpRequest request;
  request.Url = AUrl;
  request.UserAgent = FAgent.toUtf8();
  request.Cancel = &FCancel;
  // The address is captured by reference, which holds because HttpPerform returns before AUrl goes
  // out of scope. The flag starts false at each call, so without a progress handler the transfer
  // goes on; the result is negated because true means continue.
  request.OnProgress = [this, &AUrl](qint64 AReceived, qint64 AExpected) {
    bool cancel = false;
    DoDownloadProgress(AUrl, AReceived, AExpected, cancel);
    return !cancel;
  };
  const THttpReply reply = HttpPerform(request);
  if (!reply.Ok()) {
    // The address without its query, which may hold a value that is not to be shown.
    const QString shown = QUrl(AUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                              .toString(QUrl::FullyEncoded);
    DoConnectionError(QStringLiteral("Cannot open URL %1").arg(shown));
    return {};
  }
  return reply.Body;
}

std::optional<QJsonObject> TKCloudBase::GetJSONObject(const QString& AUrl) {
  QJsonObject object;
  // A failed GET has already been reported by HttpsGet; a body that does not parse gives nullopt
  // with no report of its own.
  if (!ParseJsonObject(HttpsGet(AUrl), object)) return std::nullopt;
  return object;
}

void TKCloudBase::AddCloudHeader(TCoreCloudHeaders& AHeaders, const QString& AHeader, const QString& AValue) {
  AHeaders.push_back({AHeader, AValue});
}

QString TKCloudBase::URLEncode(const QString& AUrl) {
  static const char Hex[] = "0123456789ABCDEF";
  QString out;
  for (const char ch : AUrl.toUtf8()) {
    // Unsigned, because the byte indexes Hex below: a negative char would shift to a negative
    // index. "é" is the bytes C3 A9 and becomes "%C3%A9"; "/" becomes "%2F", so encode single
    // values, not a whole address.
    const auto b = uint8_t(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_') {
      out += QLatin1Char(char(b));
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(Hex[b >> 4]);
      out += QLatin1Char(Hex[b & 15]);
    }
  }
  return out;
}

QString TKCloudBase::ScopeParamText(const QString& ADelimiter, bool AEncode) const {
  QString result;
  for (const QString& scope : FScopes) {
    // The delimiter goes in as given even when the scopes are encoded, so it must already suit the
    // place the text is used.
    if (!result.isEmpty()) result += ADelimiter;
    result += AEncode ? URLEncode(scope) : scope;
  }
  return result;
}

QString TKCloudBase::GetJSONProp(const QJsonObject& AObject, const QString& AID) { return JsonMemberText(AObject, AID); }

QByteArray TKCloudBase::Base64DecodeText(const QString& AText) {
  auto index = [](char16_t c) -> uint32_t {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return 0;
  };
  QByteArray out;
  out.reserve(AText.size() / 4 * 3);
  for (qsizetype at = 0; at + 4 <= AText.size(); at += 4) {
    const char16_t* g = reinterpret_cast<const char16_t*>(AText.constData()) + at;
    // Four 6-bit values make 24 bits: "TWFu" is 19, 22, 5, 46, which gives 0x4D616E, the bytes
    // "Man".
    const uint32_t v = index(g[0]) << 18 | index(g[1]) << 12 | index(g[2]) << 6 | index(g[3]);
    // Padding counts as 0 in the value and shortens the output here: "TQ==" gives 0x4D0000 and one
    // byte, "M".
    const int bytes = g[3] != u'=' ? 3 : g[2] != u'=' ? 2 : 1;
    out += char(v >> 16);
    if (bytes > 1) out += char((v >> 8) & 0xFF);
    if (bytes > 2) out += char(v & 0xFF);
  }
  return out;
}

QString TKCloudBase::HttpError(uint32_t AErrorCode) { return HttpErrorText(int(AErrorCode)); }

void TKCloudBase::DoReceivedAccessToken() {
  if (OnReceivedAccessToken) OnReceivedAccessToken(this);
}

void TKCloudBase::DoDownloadProgress(const QString& AFileName, int64_t APosition, int64_t ATotal, bool& AUserCancel) {
  if (OnDownloadProgress) OnDownloadProgress(this, AFileName, APosition, ATotal, AUserCancel);
  // A transfer on the main thread would freeze the windows, so pending events are handled at each
  // progress step. Other handlers can therefore run in the middle of a request. Worker threads
  // skip this.
  if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
    QCoreApplication::processEvents();
}

void TKCloudBase::DoUploadProgress(const QString& AFileName, int64_t APosition, int64_t ATotal, bool& AUserCancel) {
  if (OnUploadProgress) OnUploadProgress(this, AFileName, APosition, ATotal, AUserCancel);
  if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
    QCoreApplication::processEvents();
}

// ---- tokens ----

QString TKCloudBase::TokenGroup() const {
  // Both parts are needed; an empty group makes LoadTokens and SaveTokens return without touching
  // the store.
  if (FPersistTokens.Key.isEmpty() || FPersistTokens.Section.isEmpty()) return QString();
  QString key = FPersistTokens.Key;
  // Different spellings of a key lead to one group: "a/b/" with section "S" gives "a\b\S".
  key.replace(QLatin1Char('/'), QLatin1Char('\\'));
  while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
  return key + QLatin1Char('\\') + FPersistTokens.Section;
}

TSecretStore& TKCloudBase::Secrets() {
  // Opened at first use, so a store set with SetSecretStore beforehand is taken instead.
  if (!FSecrets) FSecrets = OpenSecretStore();
  return *FSecrets;
}

void TKCloudBase::LoadTokens() {
  const QString group = TokenGroup();
  if (group.isEmpty()) return;
  QString* const fields[] = {&FToken_Access, &FToken_Auth,  &FToken_Access_Secret, &FToken_Auth_Secret, &FToken_Refresh,
                             &FApp.AuthMode, &FApp.ClientId, &FApp.Secret,          &FApp.Key};
  // With plIniFile just the five tokens are read, and the credentials in FApp keep their values.
  // With plRegistry all nine fields are overwritten, also by empty ones.
  const int count = FPersistTokens.Location == plRegistry ? 9 : 5;
  TSecretStore& store = Secrets();
  for (int i = 0; i < count; ++i) {
    QByteArray stored;
    store.Read(group, QLatin1String(TokenValueNames[i]), stored);  // absent: empty
    *fields[i] = QString::fromUtf8(UnscrambleToken(stored, TokenStorageKey));
  }
}

void TKCloudBase::SaveTokens() {
  const QString group = TokenGroup();
  if (group.isEmpty()) return;
  // Same order as in LoadTokens; a swap in one of them would load a value into the wrong field.
  const QString* const fields[] = {&FToken_Access, &FToken_Auth,   &FToken_Access_Secret, &FToken_Auth_Secret,
                                   &FToken_Refresh, &FApp.AuthMode, &FApp.ClientId,        &FApp.Secret, &FApp.Key};
  const int count = FPersistTokens.Location == plRegistry ? 9 : 5;
  TSecretStore& store = Secrets();
  for (int i = 0; i < count; ++i)
    store.Write(group, QLatin1String(TokenValueNames[i]), ScrambleToken(fields[i]->toUtf8(), TokenStorageKey));
}

void TKCloudBase::ClearTokens() {
  FToken_Access.clear();
  FToken_Auth.clear();
  FToken_Access_Secret.clear();
  FToken_Auth_Secret.clear();
  FToken_Refresh.clear();
  // Writes the emptied tokens over the stored ones, so the next load does not bring them back. The
  // FApp credentials are kept.
  SaveTokens();
}

void TKCloudBase::LogOut() {
  ClearTokens();
  SaveTokens();
}

QString TKCloudBase::TokensAsString() const {
  const QString joined = FToken_Access + QLatin1Char('&') + FToken_Auth + QLatin1Char('&') + FToken_Access_Secret +
                         QLatin1Char('&') + FToken_Auth_Secret + QLatin1Char('&') + FToken_Refresh;
  // Latin-1 maps each byte to one character, and SetTokensAsString reverses it, so the scrambled
  // bytes survive the trip through QString.
  return QString::fromLatin1(ScrambleToken(joined.toUtf8(), TokenTransferKey));
}

void TKCloudBase::SetTokensAsString(const QString& AText) {
  const QString joined = QString::fromUtf8(UnscrambleToken(AText.toLatin1(), TokenTransferKey));
  QString* const fields[] = {&FToken_Access, &FToken_Auth, &FToken_Access_Secret, &FToken_Auth_Secret};
  qsizetype from = 0;
  // "a&b&&&r" gives "a", "b", two empty secrets and the refresh token "r". When the text runs out
  // early, the remaining fields become empty.
  for (QString* field : fields) {
    const qsizetype amp = joined.indexOf(QLatin1Char('&'), from);
    *field = joined.mid(from, amp < 0 ? -1 : amp - from);
    from = amp < 0 ? joined.size() : amp + 1;
  }
  // The last field takes all that is left, so a refresh token may itself contain "&". The store is
  // unchanged until SaveTokens is called.
  FToken_Refresh = joined.mid(from);
}

#pragma once
// The cloud connector: one service's application credentials, tokens and login settings, and its
// blocking HTTPS requests on the calling thread. Failures are reported through OnConnectionError and
// never raised; a failed request returns the status 0 and an empty reply. Keys and tokens travel only
// in request headers and bodies, never in an address or an error text, and are kept in the secret
// store between runs.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TKCloudBase;
class TKCloudItem;
class TKLoopbackServer;
class TSecretStore;

// What a message shows of a service's reply text: its start, at most AMaxChars characters, with
// "…" where it was cut. A reply may be megabytes long; a label that wraps it all freezes the window.
constexpr int CloudReplyShownChars = 500;
QString ReadableStart(const QString& AText, int AMaxChars = CloudReplyShownChars);
// The same from UTF-8 bytes, of which only the start is decoded.
QString ReadableStart(const QByteArray& AUtf8, int AMaxChars = CloudReplyShownChars);

struct TCoreCloudHeader {
  QString header;
  QString value;
};
using TCoreCloudHeaders = std::vector<TCoreCloudHeader>;

// The application credentials; "k" as AuthMode means API-key mode. Copying assigns all five.
struct TKCloudApp {
  QString AuthMode;
  QString ClientId;
  QString Secret;
  QString Key;
  QString Name;
};

enum TPersistLocation { plIniFile, plRegistry };
// Where the tokens are kept: the group Key + "\" + Section of the secret store.
struct TPersistTokens {
  TPersistLocation Location = plIniFile;
  QString Section;
  QString Key;
};

// Carried only: the login page is shown by the cloud form, never by a window of the connector.
struct TAuthFormSettings {
  QString Caption = QStringLiteral("Authorize");
  int Width = 900;
  int Height = 600;
};

enum TCloudLocale {
  lcDefault, lcEnglish, lcDutch, lcGerman, lcFrench, lcSpanish, lcItalian, lcPortuguese,
  lcGreek, lcDanish, lcRussian, lcRomanian, lcSwedish, lcFinnish, lcTurkish, lcJapanese
};

using TProgressEvent =
    std::function<void(TKCloudBase* Sender, const QString& FileName, int64_t Position, int64_t Total, bool& UserCancel)>;
using TConnectionError = std::function<void(TKCloudBase* Sender, const QString& ErrorMessage)>;
using TCloudNotifyEvent = std::function<void(TKCloudBase* Sender)>;

class TKCloudBase {
public:
  TKCloudBase();
  virtual ~TKCloudBase();
  TKCloudBase(const TKCloudBase&) = delete;
  TKCloudBase& operator=(const TKCloudBase&) = delete;

  // ---- requests ----
  // One POST to https://AServerName (a host with an optional port) + AResource (path and query as
  // given). The status, or 0 when none was received; AResponse gets the whole body, empty on failure.
  int HttpsPost(const QString& AServerName, const QString& AResource, const TCoreCloudHeaders& AHeaders,
                const QByteArray& APostData, QByteArray& AResponse);
  // One GET of an https address; the body, empty on failure. Progress goes to DoDownloadProgress.
  QByteArray HttpsGet(const QString& AUrl);
  // The reply of AUrl when it is a JSON object.
  std::optional<QJsonObject> GetJSONObject(const QString& AUrl);
  // Ends the running request at once, and every later one of this connector.
  void CancelRequests();

  static void AddCloudHeader(TCoreCloudHeaders& AHeaders, const QString& AHeader, const QString& AValue);
  // UTF-8 bytes, "A"-"Z", "a"-"z", "0"-"9", "-", "." and "_" kept, every other byte "%XX".
  static QString URLEncode(const QString& AUrl);
  // The lines of Scopes, each encoded when AEncode, joined by ADelimiter.
  QString ScopeParamText(const QString& ADelimiter, bool AEncode) const;
  static QString GetJSONProp(const QJsonObject& AObject, const QString& AID);
  // Base64 in groups of four characters; a shorter rest is ignored; characters outside the alphabet
  // count as "A".
  static QByteArray Base64DecodeText(const QString& AText);
  // libcurl's text of a transfer's result code.
  static QString HttpError(uint32_t AErrorCode);
  void CloseAuthForm() {}

  // ---- tokens ----
  void LoadTokens();
  void SaveTokens();
  void ClearTokens();
  virtual void LogOut();
  QString TokensAsString() const;
  void SetTokensAsString(const QString& AText);
  // The store the tokens go to; the Secret Service or the owner-only file when none was set.
  void SetSecretStore(std::shared_ptr<TSecretStore> AStore) { FSecrets = std::move(AStore); }

  // ---- operations of a service ----
  virtual void DoReceivedAccessToken();
  virtual void DoDownloadProgress(const QString& AFileName, int64_t APosition, int64_t ATotal, bool& AUserCancel);
  virtual void DoUploadProgress(const QString& AFileName, int64_t APosition, int64_t ATotal, bool& AUserCancel);
  virtual bool TestTokens() { return false; }
  virtual bool RefreshAccess() { return false; }
  virtual void DoAuth() { FAuthorized = false; }
  virtual TKCloudItem* UploadEx(const QString&, const QString&, const QString&, const QString&) { return nullptr; }
  virtual TKCloudItem* UploadExY(const QString&, const QString&, const QString&, const QString&, const QString&,
                                 const QString&) {
    return nullptr;
  }
  virtual bool Convert(const QString&, const QString&, const QString&, const QString&, const QString&,
                       const QString&) {
    return false;
  }
  virtual void GetLinks(TKCloudItem*, QString&, QString&, QString&) {}

  // ---- properties ----
  TKCloudApp& App() { return FApp; }
  void SetApp(const TKCloudApp& AApp) { FApp = AApp; }
  TPersistTokens& PersistTokens() { return FPersistTokens; }
  void SetPersistTokens(const TPersistTokens& A) { FPersistTokens = A; }
  TAuthFormSettings& AuthFormSettings() { return FAuthFormSettings; }
  void SetAuthFormSettings(const TAuthFormSettings& A) { FAuthFormSettings = A; }
  const QStringList& Scopes() const { return FScopes; }
  void SetScopes(const QStringList& AScopes) { FScopes = AScopes; }
  QString Agent() const { return FAgent; }
  void SetAgent(const QString& A) { FAgent = A; }
  QString CallbackURL() const { return FCallBackURL; }
  void SetCallbackURL(const QString& A) { FCallBackURL = A; }
  bool Authorized() const { return FAuthorized; }
  QString AuthURL() const { return FAuthURL; }
  QString LogFileName() const { return FLogFileName; }
  bool Logging = false;  // nothing is logged whatever its value
  TCloudLocale Locale = lcDefault;
  QString Folder = QStringLiteral("My Drive");
  QString AccessToken() const { return FToken_Access; }
  QString AuthToken() const { return FToken_Auth; }
  QString RefreshToken() const { return FToken_Refresh; }
  void SetAccessToken(const QString& A) { FToken_Access = A; }
  void SetRefreshToken(const QString& A) { FToken_Refresh = A; }

  // Events, called on the thread that runs the operation.
  TConnectionError OnConnectionError;
  TCloudNotifyEvent OnReceivedAccessToken;
  TCloudNotifyEvent OnCommandGet;
  TProgressEvent OnDownloadProgress;
  TProgressEvent OnUploadProgress;

protected:
  void DoConnectionError(const QString& AMessage);
  // The store's group of the tokens, or "" when PersistTokens names none.
  QString TokenGroup() const;
  TSecretStore& Secrets();

  TKCloudApp FApp;
  TPersistTokens FPersistTokens;
  QString FToken_Access;
  QString FToken_Auth;
  QString FToken_Auth_Secret;    // always empty here
  QString FToken_Access_Secret;  // always empty here
  QString FToken_Refresh;
  QString FLogFileName;
  QString FAgent;
  QString FCallBackURL;
  bool FAuthorized = false;
  std::unique_ptr<TKLoopbackServer> FHttpServer;
  TAuthFormSettings FAuthFormSettings;
  QStringList FScopes;
  QString FAuthURL;

private:
  std::shared_ptr<TSecretStore> FSecrets;
  std::atomic<bool> FCancel{false};
};

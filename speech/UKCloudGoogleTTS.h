#pragma once
// The client of the cloud speech service: Convert sends a text with its language, voice, speaking
// rate and volume gain to the synthesis method and writes the wave file it returns. It also carries
// the provider's OAuth 2.0 login (authorisation code with state and PKCE, loopback redirect), the
// token refresh and the token check, and answers the storage operations with stubs.
//
// The three hosts are settings (registry key CloudHostsKey, "host[:port]"); keys and tokens go in
// headers and bodies only.

#include <QMutex>
#include <QString>

#include "speech/UKCloudStorage.h"

extern const QString CloudHostsKey;
extern const QString SpeechHostValue;    // the speech service
extern const QString AccountsHostValue;  // login and token endpoint
extern const QString ApiHostValue;       // token information

// The configured host of AValueName, the default when none is stored, "" when the stored one is
// not a plain host with an optional port.
QString CloudHost(const QString& AValueName);

// What a synthesis reply gives: the wave file to write, or the text to show: the readable start of
// the reply less its line feeds (control characters as spaces when it is no JSON object), or a short
// reason.
struct TKSynthesisReply {
  bool Audio = false;
  QByteArray Wave;
  QString ErrorMessage;
};
TKSynthesisReply ReadSynthesisReply(QByteArray AReply);

class TKGoogleTTSItems;

class TKGoogleTTSItem : public TKCloudItem {
public:
  using TKCloudItem::TKCloudItem;
  void Assign(const TKCloudItem& ASource) override;
  // Depth first: the first child, else the next sibling, else the item after the owning folder.
  TKGoogleTTSItem* GetNext() const;

  QString ID, Description, Link, LastUser, AccessValue, MimeType, Owners, ParentID, DownloadURL;
  bool CommentsEnabled = false;
  bool ParentRoot = false;
  bool InTree = false;
};

class TKGoogleTTSItems : public TKCloudItems {
public:
  explicit TKGoogleTTSItems(TKGoogleTTSItem* AFolder = nullptr) : FFolder(AFolder) {}
  TKGoogleTTSItem* Add() { return static_cast<TKGoogleTTSItem*>(TKCloudItems::Add()); }
  TKGoogleTTSItem* Insert(int AIndex) { return static_cast<TKGoogleTTSItem*>(TKCloudItems::Insert(AIndex)); }
  TKGoogleTTSItem* GetItems(int AIndex) const { return static_cast<TKGoogleTTSItem*>(TKCloudItems::GetItems(AIndex)); }
  TKGoogleTTSItem* Owner() const { return FFolder; }

protected:
  std::unique_ptr<TKCloudItem> CreateItem() override { return std::make_unique<TKGoogleTTSItem>(this); }

private:
  TKGoogleTTSItem* FFolder;
};

class TKGoogleTTS : public TKCloudStorage {
public:
  TKGoogleTTS();
  ~TKGoogleTTS() override;

  bool Convert(const QString& gfilename, const QString& text, const QString& lang, const QString& voice,
               const QString& rate, const QString& volume) override;
  QString LocaleParam() const;

  // Login: builds AuthURL and listens for the redirect; the outcome comes through
  // OnReceivedAccessToken (Authorized tells which), or OnConnectionError when nothing can listen.
  void DoAuth() override;
  bool RefreshAccess() override;
  bool TestTokens() override;
  // The loopback server's handler; the text of the page the browser gets.
  QString LoopbackCommandGet(const QString& APath, const QMap<QString, QString>& AQuery);

  TKCloudItem* UploadExY(const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&) override {
    return nullptr;
  }
  TKCloudItem* UploadEx(const QString&, const QString&, const QString&, const QString&) override { return nullptr; }
  TKCloudItem* Upload(TKCloudItem*, const QString&, const QString&, const QString&, const QString&) { return nullptr; }
  void GetList() {}
  void GetLinks(TKCloudItem*, QString&, QString&, QString&) override {}
  std::unique_ptr<TKCloudItems> CreateDriveItems() override { return std::make_unique<TKGoogleTTSItems>(); }
  void GetAccountInfo() override {}
  void GetDriveInfo() override { Drive()->Clear(); }
  TKCloudItem* CreateFolder(TKCloudItem*, const QString&) override { return nullptr; }
  bool Delete(TKCloudItem*) override { return true; }
  using TKCloudStorage::Delete;
  bool Download(TKCloudItem* ci, const QString& ATargetFile) override {
    TKCloudStorage::Download(ci, ATargetFile);
    return false;
  }
  using TKCloudStorage::Download;
  TKGoogleTTSItems* GDrive() const { return static_cast<TKGoogleTTSItems*>(Drive()); }

  // The port the redirect prefers; a free one is taken when it is in use.
  int LoopbackPort = 8889;
  // How long a login waits for the browser's redirect.
  int LoginTimeoutMs = 5 * 60 * 1000;

private:
  // Sends the form AForm to the token endpoint; the reply when it is a JSON object.
  std::optional<QJsonObject> PostForm(const QString& AHost, const QString& AResource, const QByteArray& AForm);
  // The time-out: a login still open ends unauthorized.
  void EndLogin();

  // The login in progress, guarded: its redirect arrives on the server's thread.
  QMutex FLoginMutex;
  QString FState;
  QString FVerifier;
  bool FLoginOpen = false;
};

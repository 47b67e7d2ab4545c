#pragma once
// The cloud worker: one thread per conversion of the cloud form, owning the speech client and
// running its blocking requests. Requests go into a locked queue that exists before the thread
// starts; replies reach the owner's object as queued calls on that object's thread. Every request
// and reply carries the call id of the conversion it belongs to, so the owner can drop the replies
// of a call it has given up. Cancel and the connection-error flag are atomics, read by the thread
// and by the login's server thread alike.
//
// The owner object must outlive the thread: the destructor cancels, ends and joins it.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;
class TKCloudStorage;
class TKGoogleTTS;
class TSecretStore;

// Requests (1025 is the first user message number, 1124 the hundredth).
constexpr int WM_CLOUD_QUIT = 0x0012;
constexpr int WM_CLOUD_CHECK_TOKENS = 1025;
constexpr int WM_CLOUD_LOGIN = 1027;
constexpr int WM_CLOUD_ACCOUNT = 1029;
constexpr int WM_CLOUD_UPLOAD = 1030;
constexpr int WM_CLOUD_LOGOUT = 1031;
constexpr int WM_CLOUD_DRIVE = 1032;
constexpr int WM_CLOUD_CONVERT = 1124;

// Replies.
constexpr int WM_CLOUD_TOKENS_VALID = 1025;
constexpr int WM_CLOUD_TOKENS_INVALID = 1026;
constexpr int WM_CLOUD_LOGIN_PAGE = 1027;
constexpr int WM_CLOUD_LOOPBACK_REQUEST = 1028;
constexpr int WM_CLOUD_AUTHORIZED = 1029;
constexpr int WM_CLOUD_NOT_AUTHORIZED = 1030;
constexpr int WM_CLOUD_ACCOUNT_DONE = 1031;
constexpr int WM_CLOUD_PROGRESS = 1032;
constexpr int WM_CLOUD_UPLOAD_DONE = 1033;
constexpr int WM_CLOUD_UPLOAD_CANCELLED = 1034;
constexpr int WM_CLOUD_UPLOAD_FAILED = 1035;
constexpr int WM_CLOUD_UPLOADED = 1036;
constexpr int WM_CLOUD_CONNECTION_ERROR = 1037;
constexpr int WM_CLOUD_LOGGED_OUT = 1038;
constexpr int WM_CLOUD_DRIVE_DONE = 1039;
constexpr int WM_CLOUD_THREAD_END = 1040;
constexpr int WM_CLOUD_CONVERTED = 1125;
constexpr int WM_CLOUD_CONVERT_FAILED = 1126;

// The storage type that selects the speech client.
constexpr int CloudStorageGoogleTTS = 4;

struct TCloudReply {
  int Msg = 0;
  uint64_t CallId = 0;
  int WParam = 0;
  int LParam = 0;
  QString Text;  // the error text of a failed conversion, the address of a login page
};

// What a conversion sends: the wave file to write and the five values of the request.
struct TCloudConversion {
  QString FileName, Text, Language, Voice, Rate, Volume;
};

// Where the speech client keeps its key and tokens: the secret store's "Software\Orlendra\GoogleTTS".
void ConfigureGoogleTTSClient(TKGoogleTTS& AClient);
// Tests keep the stored key in a store of their own; nullptr goes back to the user's store.
void SetCloudSecretStore(std::shared_ptr<TSecretStore> AStore);
// Empties the stored API key, so that the next conversion asks for one.
void ResetGoogleAPIKey();

class TKCloudThread {
public:
  using TReplyHandler = std::function<void(const TCloudReply&)>;

  // Starts at once. AOnReply runs on AParent's thread for each reply, while AParent lives.
  TKCloudThread(QObject* AParent, uint64_t ACallId, TReplyHandler AOnReply);
  ~TKCloudThread();
  TKCloudThread(const TKCloudThread&) = delete;
  TKCloudThread& operator=(const TKCloudThread&) = delete;

  // Queues a request of this thread's call; false once the thread was told to quit.
  bool Post(int AMsg, int AWParam = 0);
  // Sets UserCancel and ends the running transfer at once.
  void Cancel();
  // Queues the end of the loop (once); the thread then posts WM_CLOUD_THREAD_END.
  void Quit();
  // Waits for the thread to end. Quick once WM_CLOUD_THREAD_END has arrived.
  void Join();

  // The client. The owner touches it only while no request of its own is in hand (before the first
  // post, or between a reply and the next post); the queue's lock orders those touches.
  TKGoogleTTS& Client() { return *FGoogleTTS; }
  TKCloudStorage* Storage() const;
  int StorageType() const { return FStorageType; }
  void SetStorageType(int AValue) { FStorageType = AValue; }
  uint64_t CallId() const { return FCallId; }
  bool UserCancel() const { return FUserCancel; }
  bool ConnectionError() const { return FConnectionError; }
  // Requests taken from the queue so far, handled or ignored.
  int RequestsTaken() const { return FTaken; }
  // Written by the owner before it posts WM_CLOUD_CONVERT.
  void SetConversion(const TCloudConversion& AConversion);
  // Empties the client's and the thread's upload folder (after the account was read).
  void ClearFolders();

  // Arguments and results of an upload request.
  QString FileName, Folder, ResourceName, ResourceDescription, Tags, Category;
  QString DownloadLink, ShareLink, MediaLink;

private:
  struct TRequest {
    int Msg;
    uint64_t CallId;
    int WParam;
  };
  void Execute();
  void Handle(const TRequest& ARequest);
  void Upload();
  // Posts a reply unless a connection error was reported.
  void PostToParent(int AMsg, int AWParam = 0, int ALParam = 0, const QString& AText = QString());
  // Posts a reply whatever happened before.
  void PostAlways(const TCloudReply& AReply);
  void AccessTokenReceived();
  void UploadProgress(int64_t APosition, int64_t ATotal, bool& AUserCancel);
  void ConnectionErrorReported();

  QObject* const FParent;
  const uint64_t FCallId;
  TReplyHandler FOnReply;
  std::unique_ptr<TKGoogleTTS> FGoogleTTS;
  std::atomic<int> FStorageType{0};
  std::atomic<bool> FUserCancel{false};
  std::atomic<bool> FConnectionError{false};
  std::atomic<int> FTaken{0};
  uint32_t FTimestamp = 0;  // ms of the steady clock when the current transfer started

  std::mutex FMutex;
  std::condition_variable FQueued;
  std::deque<TRequest> FQueue;
  bool FQuitPosted = false;
  TCloudConversion FConversion;

  std::thread FThread;  // last: it starts once everything above is there
};

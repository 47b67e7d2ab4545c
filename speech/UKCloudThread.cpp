/*
 * Runs one speech client on a worker thread for an owner that gets its answers as posted replies.
 * Post queues requests, Execute takes them in order and Handle turns each into client calls, whose
 * results go back through PostToParent. The client's callbacks feed the same path, some of them
 * from the login server's thread. After the first connection error ordinary replies are held back,
 * while the final thread-end reply still goes out.
 */
#include "speech/UKCloudThread.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <cmath>

#include "platform/HandOff.h"
#include "platform/secrets/SecretStore.h"
#include "speech/UKCloudGoogleTTS.h"

namespace {

std::mutex StoreMutex;
std::shared_ptr<TSecretStore> CloudStore;

// The 32-bit count wraps after about 49.7 days; unsigned subtraction still gives the right
// distance across one wrap.
uint32_t TickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void ConfigureGoogleTTSClient(TKGoogleTTS& AClient) {
  AClient.SetApp(TKCloudApp{});
  AClient.SetPersistTokens({plRegistry, QStringLiteral("GoogleTTS"), QStringLiteral("Software\\Orlendra")});
  AClient.Logging = false;
  std::lock_guard lock(StoreMutex);
  // Only clients configured after SetCloudSecretStore get the shared store; a client that exists
  // already keeps what it has.
  if (CloudStore) AClient.SetSecretStore(CloudStore);
}

void SetCloudSecretStore(std::shared_ptr<TSecretStore> AStore) {
  std::lock_guard lock(StoreMutex);
  CloudStore = std::move(AStore);
}

void ResetGoogleAPIKey() {
  TKGoogleTTS client;
  ConfigureGoogleTTSClient(client);
  // the other stored values stay as they are
  client.LoadTokens();
  client.App().Key.clear();
  client.SaveTokens();
}

TKCloudThread::TKCloudThread(QObject* AParent, uint64_t ACallId, TReplyHandler AOnReply)
    : FParent(AParent), FCallId(ACallId), FOnReply(std::move(AOnReply)), FGoogleTTS(std::make_unique<TKGoogleTTS>()) {
  ConfigureGoogleTTSClient(*FGoogleTTS);
  FGoogleTTS->OnReceivedAccessToken = [this](TKCloudBase*) { AccessTokenReceived(); };
  FGoogleTTS->OnUploadProgress = [this](TKCloudBase*, const QString&, int64_t APosition, int64_t ATotal,
                                        bool& AUserCancel) { UploadProgress(APosition, ATotal, AUserCancel); };
  FGoogleTTS->OnConnectionError = [this](TKCloudBase*, const QString&) { ConnectionErrorReported(); };
  FGoogleTTS->OnCommandGet = [this](TKCloudBase*) { PostToParent(WM_CLOUD_LOOPBACK_REQUEST); };
  // Started last, so the worker finds the client configured and its callbacks in place.
  FThread = std::thread([this] { Execute(); });
}

TKCloudThread::~TKCloudThread() {
  // Cancel comes before Join so that a running request can be cut short instead of being waited
  // for, and Quit gives the worker the message that ends its loop.
  Cancel();
  Quit();
  Join();
  // the client's login server stops here, letting a handler that still runs finish first
  FGoogleTTS.reset();
}

TKCloudStorage* TKCloudThread::Storage() const {
  return FStorageType == CloudStorageGoogleTTS ? FGoogleTTS.get() : nullptr;
}

bool TKCloudThread::Post(int AMsg, int AWParam) {
  {
    std::lock_guard lock(FMutex);
    // Nothing may follow the quit message: the worker would never take it, so the caller is told
    // by false.
    if (FQuitPosted) return false;
    FQueue.push_back({AMsg, FCallId, AWParam});
  }
  FQueued.notify_one();
  return true;
}

void TKCloudThread::Cancel() {
  FUserCancel = true;
  FGoogleTTS->CancelRequests();
}

void TKCloudThread::Quit() {
  {
    std::lock_guard lock(FMutex);
    if (FQuitPosted) return;
    FQuitPosted = true;
    // Quit goes to the end of the queue, so requests posted earlier are still taken first.
    FQueue.push_back({WM_CLOUD_QUIT, FCallId, 0});
  }
  FQueued.notify_one();
}

void TKCloudThread::Join() {
  if (FThread.joinable()) FThread.join();
}

// There is one slot, not a queue: a second call before the worker has taken the first conversion
// replaces it. Set it before posting WM_CLOUD_CONVERT.
void TKCloudThread::SetConversion(const TCloudConversion& AConversion) {
  std::lock_guard lock(FMutex);
  FConversion = AConversion;
}

void TKCloudThread::ClearFolders() {
  FGoogleTTS->Folder.clear();
  Folder.clear();
}

void TKCloudThread::Execute() {
  for (;;) {
    TRequest request;
    {
      std::unique_lock lock(FMutex);
      // The predicate covers a request queued before the wait began as well as spurious wake-ups.
      FQueued.wait(lock, [this] { return !FQueue.empty(); });
      request = FQueue.front();
      FQueue.pop_front();
    }
    if (request.Msg == WM_CLOUD_QUIT) break;
    // a request of another call, or one before a client was chosen, is not this thread's to answer
    if (request.CallId == FCallId && Storage()) Handle(request);
    // Counts skipped requests too, but not the quit message.
    ++FTaken;
  }
  // The owner joins the thread when this arrives, so it goes even after a connection error; the
  // owner drops it for anything else when its call is over.
  PostAlways({WM_CLOUD_THREAD_END, FCallId, 0, 0, QString()});
}

void TKCloudThread::Handle(const TRequest& ARequest) {
  TKGoogleTTS& client = *FGoogleTTS;
  switch (ARequest.Msg) {
    case WM_CLOUD_CHECK_TOKENS: {
      client.LoadTokens();
      // A refresh is tried only when the stored access token fails the check.
      const bool valid = client.TestTokens() || client.RefreshAccess();
      PostToParent(valid ? WM_CLOUD_TOKENS_VALID : WM_CLOUD_TOKENS_INVALID);
      break;
    }
    case WM_CLOUD_LOGIN:
      client.DoAuth();
      // Without an address DoAuth has already reported a connection error, so no page is
      // announced.
      if (!client.AuthURL().isEmpty()) PostToParent(WM_CLOUD_LOGIN_PAGE, 0, 0, client.AuthURL());
      break;
    case WM_CLOUD_ACCOUNT:
      client.GetAccountInfo();
      client.GetDriveInfo();
      PostToParent(WM_CLOUD_ACCOUNT_DONE);
      break;
    case WM_CLOUD_UPLOAD:
      Upload();
      break;
    case WM_CLOUD_LOGOUT:
      client.LogOut();
      PostToParent(WM_CLOUD_LOGGED_OUT);
      break;
    case WM_CLOUD_DRIVE:
      // the owner is the only window here
      client.GetDriveInfo();
      PostToParent(WM_CLOUD_DRIVE_DONE, ARequest.WParam);
      break;
    case WM_CLOUD_CONVERT: {
      TCloudConversion c;
      {
        std::lock_guard lock(FMutex);
        // Copied under the lock and used outside it, so Post and SetConversion do not wait for the
        // network.
        c = FConversion;
      }
      FTimestamp = TickCount();
      if (client.Convert(c.FileName, c.Text, c.Language, c.Voice, c.Rate, c.Volume))
        PostToParent(WM_CLOUD_CONVERTED);
      else
        PostToParent(WM_CLOUD_CONVERT_FAILED, 0, 0, client.ErrorMessage);
      break;
    }
    default:
      break;
  }
}

void TKCloudThread::Upload() {
  FTimestamp = TickCount();
  TKCloudItem* item = FGoogleTTS->UploadExY(Folder, FileName, ResourceName, ResourceDescription, Tags, Category);
  if (FConnectionError) return;
  // Tested before the item, so a cancelled upload is reported as cancelled even if an item came
  // back.
  if (FUserCancel) {
    PostToParent(WM_CLOUD_UPLOAD_CANCELLED);
  } else if (item) {
    PostToParent(WM_CLOUD_UPLOADED);
    QString download, share, media;
    FGoogleTTS->GetLinks(item, download, share, media);
    // The links are stored only after GetLinks ran without a connection error, and before the
    // owner is told they are ready.
    if (FConnectionError) return;
    DownloadLink = download;
    ShareLink = share;
    MediaLink = media;
    PostToParent(WM_CLOUD_UPLOAD_DONE);
  } else {
    PostToParent(WM_CLOUD_UPLOAD_FAILED);
  }
}

void TKCloudThread::PostToParent(int AMsg, int AWParam, int ALParam, const QString& AText) {
  if (FConnectionError) return;
  PostAlways({AMsg, FCallId, AWParam, ALParam, AText});
}

void TKCloudThread::PostAlways(const TCloudReply& AReply) {
  // The posted call carries its own copies of the handler and the reply and does not refer to this
  // object.
  PostCall(FParent, [handler = FOnReply, AReply] { handler(AReply); });
}

void TKCloudThread::AccessTokenReceived() {
  // runs on the login server's thread
  if (FConnectionError) return;
  if (FGoogleTTS->Authorized()) {
    // Saved before the owner hears of it, so tokens loaded in response are the new ones.
    FGoogleTTS->SaveTokens();
    PostToParent(WM_CLOUD_AUTHORIZED);
  } else {
    PostToParent(WM_CLOUD_NOT_AUTHORIZED);
  }
}

void TKCloudThread::UploadProgress(int64_t APosition, int64_t ATotal, bool& AUserCancel) {
  AUserCancel = FUserCancel;
  // 50 of 200 bytes give 25; an unknown total of 0 gives 0 instead of a division by zero.
  const int percent = ATotal > 0 ? int(APosition * 100 / ATotal) : 0;
  const uint32_t elapsed = TickCount() - FTimestamp;
  // Seconds left, assuming a steady speed: 25 of 100 bytes after 5000 ms means 20000 ms in all, so
  // 15 remain. During the first 4 seconds it stays 0.
  int left = 0;
  // nothing to estimate from before anything was sent
  if (elapsed > 4000 && APosition > 0)
    left = int(std::lround((double(ATotal) * elapsed / double(APosition) - elapsed) / 1000.0));
  PostToParent(WM_CLOUD_PROGRESS, percent, left);
}

void TKCloudThread::ConnectionErrorReported() {
  // one failed request may report more than one step: the owner hears of it once
  if (FConnectionError.exchange(true)) return;
  // PostToParent would drop this message, because the flag it tests has just been set.
  PostAlways({WM_CLOUD_CONNECTION_ERROR, FCallId, 0, 0, QString()});
}

#pragma once
// The cloud form: runs one cloud conversion at a time in an event loop of its own. With a stored
// API key it converts without showing itself; without one it asks for the key first. It shows
// itself only when a page must be seen (the key, a login, an error), and returns whether the wave
// file was written. Each call has a worker thread of its own (UKCloudThread); replies of a call
// that has ended are dropped, and its thread is joined once it reports its end.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TKCloudThread;
class TKPageViewer;
class TKPageViewerPage;
struct TCloudReply;

// The two links of the key page, by the names their labels carry.
extern const QString CloudHelpLink;     // the maker's help page on text to speech
extern const QString CloudPricingLink;  // the service's pricing page
// The address behind a link of the key page, "" when none is known.
QString CloudLinkAddress(const QString& ALink);

class TKCloud : public QDialog {
  Q_OBJECT
public:
  explicit TKCloud(QWidget* AParent = nullptr);
  ~TKCloud() override;

  // Converts AText into the wave file AFilename with the language code, voice name, rate text and
  // gain text given. True when the audio was written; false when it failed or the user gave up.
  bool ExecuteGoogleTTS(const QString& AFilename, const QString& AText, const QString& ALanguage,
                        const QString& AVoice, const QString& ARate, const QString& AVolume);
  // Posts a request to the running call's worker; false when no call runs.
  bool PostRequest(int AMsg);

  void FormCreate();
  void btnContinueKeyClick();
  void btnCreateClick();
  void btnCloseClick();

  bool Running() const { return FLoop != nullptr; }
  // The user gave up the running call (the dialog's Cancel): it returns false at once, and its
  // transfer is cut off.
  void CancelCall();
  // Worker threads not yet joined (the running call's and those still ending).
  int WorkerCount() const { return int(FWorkers.size()); }
  // The running call's worker, nullptr between calls.
  TKCloudThread* CloudThread() const { return FCloudThread; }

  TKPageViewer* pageViewer;
  TKPageViewerPage* pageKey;
  TKPageViewerPage* pageMessage;
  TKPageViewerPage* pageClientID;
  TKPageViewerPage* pageError;
  QLabel* lbpl;
  QLabel* lbinfo2;
  QLabel* lbinfo3;
  QLabel* lbkey;
  QLineEdit* edKey;
  QPushButton* btnContinueKey;
  QProgressBar* activityBar;
  QLabel* lbDescription;
  QLabel* lbclientid;
  QLineEdit* edClientID;
  QLabel* lbsecret;
  QLineEdit* edSecret;
  QPushButton* btnCreate;
  QLabel* imgError;
  QLabel* lberror;
  QPushButton* btnClose;

  // Escape, and giving up an unseen call: ends the call at once.
  void reject() override;

protected:
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void Reply(const TCloudReply& AReply);
  void ShowPage(TKPageViewerPage* APage);
  void ShowMessage(const QString& ADescription);
  void ShowError(const QString& AText);
  void SetActivity(bool ARunning);
  // Ends the running call's loop; the call itself cleans up.
  void EndCall();
  // Joins and frees the worker of ACallId, which has left its loop.
  void Reap(uint64_t ACallId);

  std::vector<std::unique_ptr<TKCloudThread>> FWorkers;
  TKCloudThread* FCloudThread = nullptr;
  QEventLoop* FLoop = nullptr;
  uint64_t FLastCall = 0;
  uint64_t FCall = 0;  // the running call's id, 0 between calls
  bool FThreadWorking = false;
  bool FResult = false;
};

// Created once at start, kept for the whole run.
extern TKCloud* KCloud;

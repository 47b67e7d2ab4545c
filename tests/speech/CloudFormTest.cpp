// The cloud form and its worker against a loopback HTTPS fake of the speech service and of the
// login provider: the unseen conversion with a stored key, the key page, errors, closing and
// abandoning a call, the login once, and the dialog's cloud engine.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QScopeGuard>
#include <QComboBox>
#include <QtEndian>
#include <cmath>

#include "CloudFixture.h"
#include "SpeechFixture.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "platform/Registry.h"
#include "platform/secrets/SecretStore.h"
#include "speech/UKCloud.h"
#include "speech/UKCloudGoogleTTS.h"
#include "speech/UKCloudThread.h"
#include "speech/UKNewTTS.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKPageViewer.h"

namespace {

// One constant serves for filing the fake service's answers and for the last path the login test
// expects, so the two can't drift apart.
const std::string Synthesis = "/v1/text:synthesize";

// A spoken-like wave: a fifth of a second of a 440 Hz tone, mono, 16 bits, 44,100 Hz, whose
// header states AByteRate at offset 28.
QByteArray Wave(uint32_t AByteRate) {
  QByteArray samples;
  // 44,100 / 5 gives 8,820 samples of two bytes, so the data chunk holds 17,640 bytes.
  for (int i = 0; i < 44100 / 5; ++i) {
    const auto s = int16_t(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    // WAVE stores its numbers lowest byte first, so the low half of each sample goes in before the
    // high half, whatever the byte order of the machine.
    samples += char(s & 0xFF);
    samples += char((s >> 8) & 0xFF);
  }
  QByteArray w("RIFF");
  // Writes the n low bytes of v, lowest first: 44,100 is 0xAC44 and comes out in four bytes as 44
  // AC 00 00.
  auto le = [&w](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w += char((v >> (8 * i)) & 0xFF);
  };
  // The RIFF size leaves out the first eight bytes of the file: 36 bytes of header still to come
  // plus 17,640 of samples make 17,676.
  le(36 + uint32_t(samples.size()), 4);
  w += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(1, 2);
  le(44100, 4);
  // The one field that varies. The value matching this format is 44,100 samples of 2 bytes,
  // 88,200; another value makes a header that contradicts its own samples, which the dialog test
  // uses to see the field corrected.
  le(AByteRate, 4);
  le(2, 2);
  le(16, 2);
  w += "data";
  le(uint32_t(samples.size()), 4);
  return w + samples;
}

// Wraps the audio as the service does, as base64 text in a JSON reply with status 200, so the form
// has to parse and decode it before anything reaches the target file.
TFakeAnswer AudioAnswer(const QByteArray& AAudio) {
  return {200, "{\n  \"audioContent\": \"" + AAudio.toBase64().toStdString() + "\"\n}\n"};
}

// Holds line breaks and indentation on purpose: the error page shows the reply with the breaks
// taken out and the spaces left in, and the tests build their expected text from this one in the
// same way.
const std::string RejectedKey =
    "{\n  \"error\": {\n    \"code\": 400,\n    \"message\": \"API key not valid.\",\n    \"status\": \"INVALID_ARGUMENT\"\n  }\n}\n";

// Counts how often the watched widget is shown. A form that appears and vanishes within a call
// would escape a look at isVisible() afterwards, but it still raises the count.
class TShowCounter : public QObject {
public:
  bool eventFilter(QObject*, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Show) ++Count;
    // False passes the event on; true would swallow it and change the behaviour being watched.
    return false;
  }
  int Count = 0;
};

// Runs AStep once, as soon as ACondition holds while an event loop runs.
void When(QObject* AContext, std::function<bool()> ACondition, std::function<void()> AStep) {
  auto* timer = new QTimer(AContext);
  QObject::connect(timer, &QTimer::timeout, AContext, [timer, ACondition, AStep] {
    if (!ACondition()) return;
    // The timer stops before AStep runs because a step may spin an event loop of its own, by
    // waiting or by starting a conversion. A timer still running would then enter the same step a
    // second time; deleteLater alone does not prevent that, since it takes effect later.
    timer->stop();
    timer->deleteLater();
    AStep();
  });
  timer->start(5);
}

// The pictures are there to be looked at. The result of save is not examined, so a picture that
// can't be written fails no test.
void SaveShot(QWidget* AWidget, const char* AName) {
  AWidget->grab().save(TestOutputFolder() + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".png"));
}

// A missing header gives "(none)" rather than an empty text, so a header that was not sent can be
// told from one sent with an empty value.
std::string Header(const TSeenRequest& ARequest, const char* AName) {
  const auto it = ARequest.Headers.find(AName);
  return it == ARequest.Headers.end() ? std::string("(none)") : it->second;
}

// Runs a real TKCloud form against the fake hosts, with the secrets kept in a file under the
// temporary home. A test first arms its steps with When and then calls Execute, which blocks; the
// steps run inside that call. The dialog tests never hand the form over, as it is reached through
// the global KCloud.
class CloudFormTest : public TCloudTest {
protected:
  void SetUp() override {
    TCloudTest::SetUp();
    UseFakeHosts();
    SetCloudSecretStore(std::shared_ptr<TSecretStore>(OpenSecretFile(Home->File(QStringLiteral("secrets")))));
    Saved = KCloud;
    Form = std::make_unique<TKCloud>();
    KCloud = Form.get();
    // Installed before any call is made, so that Shows counts from the form's first appearance.
    Form->installEventFilter(&Shows);
    Target = Home->File(QStringLiteral("tts.wav"));
    // The default answer is a good wave. A test that needs a refusal or a stall replaces it under
    // the same path.
    Service->Answer(Synthesis, AudioAnswer(Wave(88200)));
  }
  void TearDown() override {
    Form.reset();  // cancels and joins every worker
    // The form is already gone here, so no worker is still running when the secret store is taken
    // away and the base class tears down its own part.
    KCloud = Saved;
    SetCloudSecretStore(nullptr);
    TCloudTest::TearDown();
  }
  // Stores the key through the program's own client, so the form finds it as it would after a real
  // session. Loading comes first, so that the save starts from what is stored and changes the key
  // alone. An empty AKey makes the next call ask for one.
  static void StoreKey(const QString& AKey) {
    TKGoogleTTS client;
    ConfigureGoogleTTSClient(client);
    client.LoadTokens();
    client.App().Key = AKey;
    client.SaveTokens();
  }
  // Returns the very client it was given, for use in one expression; the caller owns it and must
  // keep it alive.
  static TKGoogleTTS& Loaded(TKGoogleTTS& AClient) {
    ConfigureGoogleTTSClient(AClient);
    AClient.LoadTokens();
    return AClient;
  }
  // Reads through a fresh client each time, so the answer comes from the store and not from what
  // an earlier client still holds in memory.
  static QString StoredKey() {
    TKGoogleTTS client;
    return Loaded(client).App().Key;
  }
  bool Execute() {
    // a guard against a fault, never a timing: a call that no step ends would wait for ever
    QTimer guard;
    // A failure is recorded and the form rejected, so the blocked call returns and the test can go
    // on to its other checks. The guard is local and dies with the return, so it can't reach into
    // a later call.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, Form.get(), [this] {
      ADD_FAILURE() << "the call did not end";
      Form->reject();
    });
    guard.start(120000);
    return Form->ExecuteGoogleTTS(Target, QStringLiteral("Hello"), QStringLiteral("en-US"),
                                  QStringLiteral("en-US-Standard-A"), QStringLiteral("1.5"), QStringLiteral("-6"));
  }
  // Both halves are needed: a page can be the active one while the form itself is hidden, as it is
  // during a conversion with a stored key.
  bool Showing(TKPageViewerPage* APage) const { return Form->isVisible() && Form->pageViewer->ActivePage() == APage; }
  bool WorkersEnd() { return WaitFor([this] { return Form->WorkerCount() == 0; }); }

  TKCloud* Saved = nullptr;
  std::unique_ptr<TKCloud> Form;
  TShowCounter Shows;
  QString Target;
};

}  // namespace

TEST_F(CloudFormTest, AStoredKeyConvertsUnseenEachCallReadsItAgainAndTheResetAsksForIt) {
  // Both keys go through the same form. A key remembered from the first call would show up in the
  // second request's header.
  for (const char* key : {"AIza-first", "AIza-second"}) {
    SCOPED_TRACE(key);
    StoreKey(QLatin1String(key));
    // The service's list of requests grows through the whole test, so a round is judged by the
    // difference from this count and not by the total.
    const size_t before = Service->Seen().size();
    EXPECT_TRUE(Execute());
    EXPECT_EQ(Shows.Count, 0) << "the form never shows on success";
    EXPECT_EQ(ReadBytes(Target), Wave(88200));
    ASSERT_EQ(Service->Seen().size(), before + 1);
    EXPECT_EQ(Header(Service->Seen().back(), "X-Goog-Api-Key"), key);
    EXPECT_TRUE(WorkersEnd());
  }

  TnewTTS dialog;
  // Triggering a disabled action does nothing in Qt, so without this check a disabled entry would
  // show up only as a key that was not cleared.
  ASSERT_TRUE(dialog.ResettheAPIkey1->isEnabled());
  dialog.ResettheAPIkey1->trigger();
  EXPECT_EQ(StoredKey(), QString());
  bool asked = false;
  // With the key gone, the next call has to stop at its key page. Closing the form there is what
  // ends the call with false.
  When(Form.get(), [this] { return Showing(Form->pageKey); }, [&] {
    asked = true;
    Form->close();
  });
  EXPECT_FALSE(Execute());
  EXPECT_TRUE(asked);
}

TEST_F(CloudFormTest, TheKeyPageStoresTheTrimmedKeyAndTheServicesRefusalShowsItsReply) {
  const std::string flatRejection = QString::fromStdString(RejectedKey).remove(QLatin1Char('\n')).toStdString();
  const struct {
    const char* Name;
    const char* Stored;
    const char* Typed;  // nullptr: the key page never shows
    TFakeAnswer Answer;
    bool Result;
    const char* SentKey;
    std::string Error;
  } cases[] = {
      {"a typed key with blanks", "", "  AIza-typed \t", AudioAnswer(Wave(88200)), true, "AIza-typed", ""},
      {"an empty key", "", "", {403, RejectedKey}, false, "(none)", "Error:\r" + flatRejection},
      {"a stored key the service rejects", "AIza-wrong", nullptr, {400, RejectedKey}, false, "AIza-wrong",
       "Error:\r" + flatRejection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Also clears the key typed in the case before; otherwise the "an empty key" case would find
    // "AIza-typed" stored and skip the page.
    StoreKey(QLatin1String(c.Stored));
    Service->Answer(Synthesis, c.Answer);
    // The file of a successful case would otherwise satisfy or spoil the existence check of the
    // next one.
    QFile::remove(Target);
    const size_t before = Service->Seen().size();
    bool keyShown = false;
    QString error;
    if (c.Typed) {
      When(Form.get(), [this] { return Showing(Form->pageKey); }, [&] {
        keyShown = true;
        SaveShot(Form.get(), "cloud-key-page");
        // the page keeps its layout: the key beside its caption, Continue a small button at the right
        EXPECT_GT(Form->edKey->x(), Form->lbkey->x() + Form->lbkey->width() / 2);
        EXPECT_LT(Form->btnContinueKey->width(), Form->width() / 2);
        EXPECT_GT(Form->btnContinueKey->mapTo(Form.get(), QPoint(0, 0)).x(), Form->width() / 2);
        Form->edKey->setText(QString::fromUtf8(c.Typed));
        Form->btnContinueKey->click();
        // Checked straight after click(), with no event loop in between: the change of page has to
        // happen within the click itself.
        EXPECT_TRUE(Showing(Form->pageMessage)) << "the form stays in sight after Continue";
        EXPECT_EQ(Form->lbDescription->text(), QStringLiteral("Converting..."));
        SaveShot(Form.get(), "cloud-message-page");
      });
    }
    When(Form.get(), [this] { return Showing(Form->pageError); }, [&] {
      error = Form->lberror->text();
      SaveShot(Form.get(), "cloud-error-page");
      Form->btnClose->click();
    });
    EXPECT_EQ(Execute(), c.Result);
    EXPECT_EQ(keyShown, c.Typed != nullptr);
    EXPECT_EQ(error.toStdString(), c.Error);
    EXPECT_EQ(QFileInfo::exists(Target), c.Result);
    ASSERT_EQ(Service->Seen().size(), before + 1);
    // With an empty key the request still goes out, but without the header, hence "(none)" in that
    // case.
    EXPECT_EQ(Header(Service->Seen().back(), "X-Goog-Api-Key"), c.SentKey);
    if (c.Typed) {
      // "  AIza-typed \t" has to come back as "AIza-typed". The key is stored whether or not the
      // service accepts it, as the refused empty key is checked here too.
      EXPECT_EQ(StoredKey(), QString::fromUtf8(c.Typed).trimmed());
    }
    EXPECT_TRUE(WorkersEnd());
  }
}

TEST_F(CloudFormTest, ANetworkFailureShowsOnlyNoInternetConnection) {
  StoreKey(QStringLiteral("AIza-key"));
  {
    TRegistry reg;
    // Replaces the speech host for this test alone. The block closes the registry object before
    // the form is run.
    ASSERT_TRUE(reg.OpenKey(CloudHostsKey, true));
    // nothing listens on port 1
    ASSERT_TRUE(reg.WriteString(SpeechHostValue, QStringLiteral("127.0.0.1:1")));
  }
  QString shown, afterwards;
  When(Form.get(), [this] { return Showing(Form->pageError); }, [&] {
    shown = Form->lberror->text();
    // the failed conversion's own reply comes after: it must not replace the text
    EXPECT_TRUE(WaitFor([this] { return Form->CloudThread()->RequestsTaken() == 1; }));
    // RequestsTaken tells that the worker is through with the request, but its reply may still be
    // queued for this thread. Delivering the queue now makes sure the second reading of the label
    // comes after that reply.
    QCoreApplication::sendPostedEvents();
    afterwards = Form->lberror->text();
    Form->btnClose->click();
  });
  EXPECT_FALSE(Execute());
  EXPECT_EQ(shown, QStringLiteral("No Internet Connection."));
  EXPECT_EQ(afterwards, shown);
  EXPECT_FALSE(QFileInfo::exists(Target));
  EXPECT_TRUE(WorkersEnd());
}

TEST_F(CloudFormTest, ClosingEndsTheCallAbortsTheTransferAndEndsTheWorker) {
  const struct {
    const char* Name;
    const char* Stored;
    bool Stall;
  } cases[] = {{"the key page's close box", "", false}, {"while the service stalls", "AIza-key", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StoreKey(QLatin1String(c.Stored));
    Service->Answer(Synthesis, c.Stall ? TFakeAnswer::Stalling() : AudioAnswer(Wave(88200)));
    const size_t before = Service->Seen().size();
    // The key page's case shows the form once, so the count starts again for each case; the
    // stalled one has to end at 0.
    Shows.Count = 0;
    // With a stored key no page appears, so there is nothing visible to wait for. The request's
    // arrival at the service is the sign that the transfer is under way.
    if (c.Stall)
      // unseen, the form is given up as by Escape
      When(Form.get(), [&] { return Service->Seen().size() > before; }, [this] { Form->reject(); });
    else
      When(Form.get(), [this] { return Showing(Form->pageKey); }, [this] { Form->close(); });
    EXPECT_FALSE(Execute());
    EXPECT_EQ(Shows.Count, c.Stall ? 0 : 1);
    // the stalled reply never comes: only the aborted transfer lets the worker end
    EXPECT_TRUE(WorkersEnd());
    EXPECT_FALSE(QFileInfo::exists(Target));
  }
}

TEST_F(CloudFormTest, TheLateRepliesOfAnAbandonedCallNeverTouchTheNextOne) {
  StoreKey(QStringLiteral("AIza-key"));
  Service->Answer(Synthesis, TFakeAnswer::Stalling());
  // The call is given up only once the service has the request, so there is a transfer to abort
  // and a late reply to come.
  When(Form.get(), [this] { return Service->Seen().size() == 1; }, [this] { Form->reject(); });
  EXPECT_FALSE(Execute());

  // The second call waits on its key page until the first worker's replies (the aborted transfer,
  // the end) have all come in and it has been joined; only then does it go on.
  StoreKey(QString());
  Service->Answer(Synthesis, AudioAnswer(Wave(88200)));
  bool continued = false;
  When(Form.get(), [this] { return Form->WorkerCount() == 1 && Showing(Form->pageKey); }, [&] {
    continued = true;
    Form->edKey->setText(QStringLiteral("AIza-key"));
    Form->btnContinueKey->click();
  });
  EXPECT_TRUE(Execute());
  EXPECT_TRUE(continued);
  // An aborted transfer reported under the first call's number would have turned the form to its
  // error page.
  EXPECT_NE(Form->pageViewer->ActivePage(), Form->pageError);
  EXPECT_EQ(ReadBytes(Target), Wave(88200));
  EXPECT_TRUE(WorkersEnd());
}

TEST_F(CloudFormTest, AWorkerIgnoresRequestsUntilItsClientIsChosen) {
  // The receiver and the list are declared before the worker, so they are destroyed after it and
  // its replies never find them gone.
  QObject receiver;
  std::vector<int> replies;
  TKCloudThread worker(&receiver, 7, [&replies](const TCloudReply& AReply) {
    EXPECT_EQ(AReply.CallId, 7u);
    replies.push_back(AReply.Msg);
  });
  // The key is set on the worker's own client, so this test needs neither the secret store nor the
  // form.
  worker.Client().App().Key = QStringLiteral("AIza-key");
  worker.SetConversion({Target, QStringLiteral("Hello"), QStringLiteral("en-US"), QStringLiteral("en-US-Standard-A"),
                        QStringLiteral("1"), QStringLiteral("0")});
  worker.Post(WM_CLOUD_CONVERT);
  ASSERT_TRUE(WaitFor([&] { return worker.RequestsTaken() == 1; }));
  // The request has been taken, yet a reply could still be waiting in the queue; it has to be
  // delivered before an empty list proves anything.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(Service->Seen().empty());

  worker.SetStorageType(CloudStorageGoogleTTS);
  worker.Post(WM_CLOUD_CONVERT);
  ASSERT_TRUE(WaitFor([&] { return !replies.empty(); }));
  // Exactly one reply is expected, for the second request. The ignored one must not be caught up
  // on once the client is chosen.
  EXPECT_EQ(replies, std::vector<int>{WM_CLOUD_CONVERTED});
  EXPECT_EQ(Service->Seen().size(), 1u);
}

// Nothing in the program posts a log-out; the test does, and plays the user and the browser.
TEST_F(CloudFormTest, TheLoginRunsThroughTheUsersBrowserToTheConversion) {
  // The token check is refused inside a reply of status 200, so the client must read the body. The
  // login then goes through the browser, and the code it brings back is exchanged for the tokens
  // of the second answer.
  Service->Answer("/oauth2/v1/tokeninfo", {200, R"({"error":"invalid_token"})"});
  Service->Answer("/o/oauth2/token", {200, R"({"access_token":"acc-1","refresh_token":"ref-1","expires_in":3599})"});
  When(Form.get(), [this] { return Showing(Form->pageKey); }, [this] { EXPECT_TRUE(Form->PostRequest(WM_CLOUD_LOGOUT)); });
  // This watch is armed beforehand but waits for the client ID page, which comes up only after the
  // log-out posted from the key page.
  When(Form.get(), [this] { return Showing(Form->pageClientID); }, [this] {
    Form->edClientID->setText(QStringLiteral(" client.apps "));
    Form->edSecret->setText(QStringLiteral("s3cret"));
    Form->btnCreate->click();
  });
  std::string page;
  When(Form.get(), [] { return !RecordingOpener().URLs.isEmpty(); }, [&] {
    EXPECT_TRUE(Showing(Form->pageMessage));
    EXPECT_EQ(Form->lbDescription->text(), QStringLiteral("Logging in..."));
    const QUrl auth(RecordingOpener().URLs.first());
    EXPECT_EQ(auth.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(auth.path(), QStringLiteral("/o/oauth2/auth"));
    const QUrlQuery query(auth);
    // The redirect address is itself a URL inside a query, so it needs full decoding before its
    // port can be read.
    const QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client.apps"));
    // the provider sends the browser back to the loopback server
    httplib::Client browser("127.0.0.1", redirect.port());
    // The state goes back still encoded because it is pasted into a new query as it is; decoded, a
    // reserved character in it would break the request.
    const std::string target =
        "/?code=code-1&state=" + query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded).toStdString();
    // Get blocks this thread until the page arrives, so the login's loopback server has to answer
    // from another one.
    const auto res = browser.Get(target.c_str());
    page = res ? res->body : "(no answer)";
  });
  EXPECT_TRUE(Execute());
  EXPECT_NE(page.find("signed in"), std::string::npos) << page;
  EXPECT_EQ(RecordingOpener().URLs.size(), 1);
  std::vector<std::string> paths;
  for (const TSeenRequest& r : Service->Seen()) paths.push_back(r.Path);
  // The order is the proof: the check fails first, the code is exchanged next, and the speech
  // request comes last, once there is a token.
  EXPECT_EQ(paths, (std::vector<std::string>{"/oauth2/v1/tokeninfo", "/o/oauth2/token", Synthesis}));
  EXPECT_EQ(ReadBytes(Target), Wave(88200));
  TKGoogleTTS stored;
  EXPECT_EQ(Loaded(stored).AccessToken(), QStringLiteral("acc-1"));
  EXPECT_EQ(stored.RefreshToken(), QStringLiteral("ref-1"));
  EXPECT_TRUE(WorkersEnd());
}

// With a stored key the cloud form stays unseen: the dialog's own Cancel, Escape and close box end a
// conversion whose reply trickles in and would never end, and the dialog stays open for another try.
TEST_F(CloudFormTest, TheDialogsCancelEndsAConversionThatWouldNeverEnd) {
  const TKSettings savedSettings = Settings;
  SetDefaultSettings(Settings);
  Settings.TTS.API = TTS_GOOGLE;
  StoreKey(QStringLiteral("AIza-key"));
  Service->Answer(Synthesis, TFakeAnswer::Trickling(50));
  TnewTTS dialog;
  When(&dialog, [&] { return dialog.isVisible(); }, [&] {
    TnewTTS& D = dialog;
    const struct {
      const char* Name;
      std::function<void()> GiveUp;
    } cases[] = {{"Cancel", [&D] { D.btnCancel->click(); }},
                 {"Escape", [&D] { QTest::keyClick(&D, Qt::Key_Escape); }},
                 {"the close box", [&D] { D.close(); }}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      const size_t before = Service->Seen().size();
      // Armed before btnConvertClick, which doesn't return until the conversion ends. Waiting for
      // the request as well as for Converting() makes sure a transfer is really running when the
      // user gives up.
      When(&D, [&] { return Service->Seen().size() > before && D.Converting(); }, c.GiveUp);
      D.btnConvertClick();
      EXPECT_TRUE(D.isVisible());
      EXPECT_FALSE(D.Converting());
      EXPECT_TRUE(D.btnConvert->isEnabled());
      EXPECT_FALSE(D.btnCreate->isEnabled());
      EXPECT_FALSE(QFileInfo::exists(Target));
      // the trickle never ends: only the cut-off transfer lets the worker go
      EXPECT_TRUE(WorkersEnd());
    }
    EXPECT_EQ(Shows.Count, 0);
    // The same Cancel that merely ended the conversions above closes the dialog now that none is
    // running.
    D.btnCancelClick();
  });
  EXPECT_FALSE(dialog.ExecuteNew(Target));
  EXPECT_FALSE(dialog.isVisible());
  Settings = savedSettings;
}

// The dialog's cloud engine under a German locale: the request's numbers, the byte rate fix, a
// result that plays, and Create keeping the cloud fields.
TEST_F(CloudFormTest, TheDialogConvertsThroughTheCloudAndKeepsItsChoices) {
  const TKSettings savedSettings = Settings;
  SetDefaultSettings(Settings);
  Settings.TTS.API = TTS_GOOGLE;
  const QLocale savedLocale;
  // German writes 1,5 where the service needs 1.5, so a number formatted with the user's locale
  // would show in the request body.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  StoreKey(QStringLiteral("AIza-key"));
  int german = -1;
  for (int i = GoogleLanguages.First; i <= GoogleLanguages.Last; ++i)
    if (GoogleLanguages[i].Code == QLatin1String("de-DE")) german = i;
  ASSERT_GE(german, 0);
  int voiceRow = 0;

  TnewTTS dialog;
  When(&dialog, [&] { return dialog.isVisible(); }, [&] {
    TnewTTS& D = dialog;
    // A failed ASSERT leaves only this lambda, not the dialog's modal loop. The guard then cancels
    // the dialog, so ExecuteNew returns instead of waiting for ever.
    const auto cancel = qScopeGuard([&D] {
      if (D.isVisible()) D.btnCancelClick();
    });
    EXPECT_TRUE(D.btnConvert->isEnabled());
    D.cbGoogleLanguages->setCurrentIndex(german);
    // The second voice is taken because the first could also be there by default and would prove
    // nothing about the choice being kept.
    D.cbGoogleVoices->setCurrentIndex(1);
    voiceRow = D.cbGoogleVoices->currentData().toInt();
    D.edGoogleRate->SetValue(150);
    D.edGoogleVolume->SetValue(-6);
    const struct {
      uint32_t Sent;
      const char* Name;
    } rates[] = {{88200, "a right byte rate stays"}, {22050, "another becomes 88,200"}};
    for (const auto& r : rates) {
      SCOPED_TRACE(r.Name);
      Service->Answer(Synthesis, AudioAnswer(Wave(r.Sent)));
      D.btnConvertClick();
      // Both rounds compare with the same bytes: 22,050 is replaced by 44,100 x 2 = 88,200 in the
      // header, and the samples must come through unchanged.
      EXPECT_EQ(ReadBytes(Target), Wave(88200));
      EXPECT_TRUE(D.btnPlay->isEnabled() && D.btnCreate->isEnabled() && D.btnExport->isEnabled());
      EXPECT_TRUE(D.lconvert->isHidden());
    }
    EXPECT_EQ(Shows.Count, 0);
    // a refused conversion leaves no file behind and nothing to play, create or export
    Service->Answer(Synthesis, {400, RejectedKey});
    When(Form.get(), [this] { return Showing(Form->pageError); }, [this] { Form->btnClose->click(); });
    D.btnConvertClick();
    EXPECT_FALSE(QFileInfo::exists(Target));
    EXPECT_FALSE(D.btnPlay->isEnabled() || D.btnCreate->isEnabled() || D.btnExport->isEnabled());
    Service->Answer(Synthesis, AudioAnswer(Wave(88200)));
    D.btnConvertClick();
    ASSERT_EQ(ReadBytes(Target), Wave(88200));
    const std::string body = Service->Seen().back().Body;
    EXPECT_NE(body.find(R"("voice":{"languageCode":"de-DE","name":")" +
                        QString(GoogleVoices[voiceRow].VoiceName).toStdString() + "\"}"),
              std::string::npos)
        << body;
    // The dialog's 150 percent goes out as "1.5" and the gain as "-6", both as JSON strings.
    EXPECT_NE(body.find(R"("speakingRate":"1.5","volumeGainDb":"-6")"), std::string::npos) << body;

    D.btnPlayClick();
    ASSERT_NE(D.audioplayer, nullptr);
    ASSERT_TRUE(WaitFor([&] { return D.progress->isHidden(); }));
    EXPECT_EQ(D.audioplayer, nullptr) << "played to its end";
    D.btnCreateClick();
  });
  EXPECT_TRUE(dialog.ExecuteNew(Target));
  EXPECT_EQ(Settings.TTS.API, TTS_GOOGLE);
  EXPECT_EQ(Settings.TTS.Google_Lang, german);
  EXPECT_EQ(Settings.TTS.Google_Voice, voiceRow);
  EXPECT_EQ(Settings.TTS.Google_Rate, 150);
  EXPECT_EQ(Settings.TTS.Google_Volume, -6);
  QLocale::setDefault(savedLocale);
  Settings = savedSettings;
}

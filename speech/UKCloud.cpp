#include "speech/UKCloud.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "editor/UEditor.h"
#include "foundation/UKScreen.h"
#include "foundation/UKStartUp.h"
#include "platform/Opener.h"
#include "speech/UKCloudGoogleTTS.h"
#include "speech/UKCloudThread.h"
#include "uikit/UKPageViewer.h"
#include "uikit/UKWidgets.h"

TKCloud* KCloud = nullptr;

const QString CloudHelpLink = QStringLiteral("help");
const QString CloudPricingLink = QStringLiteral("pricing");

QString CloudLinkAddress(const QString& ALink) {
  if (ALink == CloudHelpLink) return WebSitePageAddress(QStringLiteral("/help/text-to-speech.html"));
  if (ALink == CloudPricingLink) return QStringLiteral("https://cloud.google.com/text-to-speech/pricing");
  return QString();
}

namespace {

const int FormWidth = 600;
const int PageHeight = 200;

}  // namespace

TKCloud::TKCloud(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KCloud"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // shown over the dialog that asked for the conversion, which waits for it
  setWindowModality(Qt::ApplicationModal);
  const int W = ScalePPI(FormWidth), H = ScalePPI(PageHeight), left = ScalePPI(16);
  setFixedSize(W, H);

  pageViewer = new TKPageViewer(this);
  pageViewer->setObjectName(QStringLiteral("pageViewer"));
  pageViewer->setGeometry(0, 0, W, H);
  auto page = [this](const char* AName) {
    TKPageViewerPage* p = pageViewer->AddPage();
    p->setObjectName(QLatin1String(AName));
    p->SetAutoScroll(false);
    return p;
  };
  // A page stacks its children as one column; the controls keep their places on one panel of the
  // page's full size.
  auto panel = [H](TKPageViewerPage* APage) {
    auto* w = new QWidget(APage->Content());
    w->resize(w->width(), H);
    return w;
  };
  auto label = [](QWidget* AParent, const char* AName, int AX, int AY, int AW, int AH) {
    auto* l = new QLabel(AParent);
    l->setObjectName(QLatin1String(AName));
    l->setGeometry(AX, AY, AW, AH);
    return l;
  };
  auto edit = [](QWidget* AParent, const char* AName, int AX, int AY, int AW, int AH) {
    auto* e = new QLineEdit(AParent);
    e->setObjectName(QLatin1String(AName));
    e->setGeometry(AX, AY, AW, AH);
    return e;
  };
  auto button = [](QWidget* AParent, const char* AName, const char* ACaption, int AX, int AY, int AW, int AH) {
    auto* b = new QPushButton(QLatin1String(ACaption), AParent);
    b->setObjectName(QLatin1String(AName));
    b->setGeometry(AX, AY, AW, AH);
    return b;
  };
  const int inner = W - 2 * left, rowH = ScalePPI(24), buttonW = ScalePPI(100);

  pageKey = page("pageKey");
  QWidget* k = panel(pageKey);
  lbpl = label(k, "lbpl", left, ScalePPI(14), inner, rowH);
  lbinfo2 = label(k, "lbinfo2", left, ScalePPI(40), inner, rowH);
  lbinfo3 = label(k, "lbinfo3", left, ScalePPI(62), inner, rowH);
  for (QLabel* l : {lbinfo2, lbinfo3}) {
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // the user's browser opens the page; the label never follows a link by itself
    l->setOpenExternalLinks(false);
    connect(l, &QLabel::linkActivated, this, [](const QString& ALink) {
      const QString address = CloudLinkAddress(ALink);
      if (!address.isEmpty()) Opener().OpenURL(address);
    });
  }
  lbkey = label(k, "lbkey", left, ScalePPI(104), ScalePPI(70), rowH);
  edKey = edit(k, "edKey", left + ScalePPI(76), ScalePPI(104), inner - ScalePPI(76), rowH);
  btnContinueKey = button(k, "btnContinueKey", "Continue", W - left - buttonW, H - ScalePPI(44), buttonW, ScalePPI(28));

  pageMessage = page("pageMessage");
  QWidget* m = panel(pageMessage);
  lbDescription = label(m, "lbDescription", left, ScalePPI(70), inner, rowH);
  lbDescription->setAlignment(Qt::AlignCenter);
  activityBar = new QProgressBar(m);
  activityBar->setObjectName(QStringLiteral("activityBar"));
  activityBar->setTextVisible(false);
  activityBar->setGeometry(left, ScalePPI(100), inner, ScalePPI(6));

  pageClientID = page("pageClientID");
  QWidget* c = panel(pageClientID);
  lbclientid = label(c, "lbclientid", left, ScalePPI(30), ScalePPI(100), rowH);
  edClientID = edit(c, "edClientID", left + ScalePPI(106), ScalePPI(30), inner - ScalePPI(106), rowH);
  lbsecret = label(c, "lbsecret", left, ScalePPI(66), ScalePPI(100), rowH);
  edSecret = edit(c, "edSecret", left + ScalePPI(106), ScalePPI(66), inner - ScalePPI(106), rowH);
  btnCreate = button(c, "btnCreate", "Continue", W - left - buttonW, H - ScalePPI(44), buttonW, ScalePPI(28));

  pageError = page("pageError");
  QWidget* e = panel(pageError);
  const int symbol = ScalePPI(32);
  imgError = label(e, "imgError", left, ScalePPI(30), symbol, symbol);
  imgError->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(symbol, symbol));
  lberror = label(e, "lberror", left + symbol + ScalePPI(12), ScalePPI(24), inner - symbol - ScalePPI(12),
                  H - ScalePPI(80));
  lberror->setTextFormat(Qt::PlainText);
  lberror->setWordWrap(true);
  lberror->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lberror->setTextInteractionFlags(Qt::TextSelectableByMouse);
  btnClose = button(e, "btnClose", "Close", W - left - buttonW, H - ScalePPI(44), buttonW, ScalePPI(28));

  connect(btnContinueKey, &QPushButton::clicked, this, [this] { btnContinueKeyClick(); });
  connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  FormCreate();
}

TKCloud::~TKCloud() {
  // The program ends: every worker's transfer is cut off, and each thread is joined before the
  // object its replies go to is gone.
  if (FLoop) FLoop->exit();
  for (auto& worker : FWorkers) {
    worker->Cancel();
    worker->Quit();
  }
  FWorkers.clear();
}

void TKCloud::FormCreate() {
  setWindowTitle(QStringLiteral("Orlendra"));
  lbpl->setText(QStringLiteral("Enrich your video with custom Text-to-Speech from Google:"));
  lbinfo2->setText(QStringLiteral("Follow the instructions on the support page [<a href=\"%1\">%1</a>]").arg(CloudHelpLink));
  lbinfo3->setText(
      QStringLiteral("to activate your free 5 million characters/month [<a href=\"%1\">%1</a>].").arg(CloudPricingLink));
  lbkey->setText(QStringLiteral("API key"));
  lbclientid->setText(QStringLiteral("Client ID"));
  lbsecret->setText(QStringLiteral("Client secret"));
  SetActivity(false);
  pageViewer->SetActivePage(pageMessage);
}

void TKCloud::SetActivity(bool ARunning) {
  // a bar without a range runs its busy animation
  activityBar->setRange(0, ARunning ? 0 : 1);
  activityBar->setValue(0);
}

void TKCloud::ShowPage(TKPageViewerPage* APage) {
  pageViewer->SetActivePage(APage);
  if (isVisible()) return;
  CenterOnForm(this, Editor);
  show();
}

void TKCloud::ShowMessage(const QString& ADescription) {
  lbDescription->setText(ADescription);
  SetActivity(true);
  pageViewer->SetActivePage(pageMessage);
}

void TKCloud::ShowError(const QString& AText) {
  SetActivity(false);
  // the label wraps what it holds at every layout: only a readable start goes in
  lberror->setText(ReadableStart(AText, CloudReplyShownChars + 20));
  ShowPage(pageError);
}

bool TKCloud::ExecuteGoogleTTS(const QString& AFilename, const QString& AText, const QString& ALanguage,
                               const QString& AVoice, const QString& ARate, const QString& AVolume) {
  // one conversion at a time
  if (FLoop) return false;
  FResult = false;
  FThreadWorking = true;
  FCall = ++FLastCall;
  auto worker = std::make_unique<TKCloudThread>(this, FCall, [this](const TCloudReply& AReply) { Reply(AReply); });
  FCloudThread = worker.get();
  FWorkers.push_back(std::move(worker));
  FCloudThread->SetStorageType(CloudStorageGoogleTTS);
  TKGoogleTTS& client = FCloudThread->Client();
  // nothing is queued yet: the client is the form's to set up
  client.LoadTokens();
  client.App().AuthMode = QStringLiteral("k");
  FCloudThread->SetConversion({AFilename, AText, ALanguage, AVoice, ARate, AVolume});
  edKey->clear();

  if (!client.App().Key.trimmed().isEmpty()) {
    // converts unseen: the form shows only when a page must be read
    ShowMessage(QStringLiteral("Converting..."));
    FCloudThread->Post(WM_CLOUD_CONVERT);
  } else {
    SetActivity(false);
    ShowPage(pageKey);
    edKey->setFocus();
  }

  const QPointer<TKCloud> self(this);
  QEventLoop loop;
  FLoop = &loop;
  loop.exec();
  if (!self) return false;  // the program ended under the call
  FLoop = nullptr;
  hide();
  SetActivity(false);

  // The call is over: later replies of its worker are dropped, a transfer still running is cut off,
  // and the worker is joined once it reports its end.
  FCall = 0;
  if (FThreadWorking) {
    FCloudThread->Cancel();
    FCloudThread->Quit();
  }
  FCloudThread = nullptr;
  return FResult;
}

bool TKCloud::PostRequest(int AMsg) { return FLoop && FCloudThread && FCloudThread->Post(AMsg); }

void TKCloud::CancelCall() {
  if (!FLoop) return;
  FResult = false;
  EndCall();
}

void TKCloud::EndCall() {
  if (FLoop) FLoop->exit();
}

void TKCloud::Reap(uint64_t ACallId) {
  for (auto it = FWorkers.begin(); it != FWorkers.end(); ++it)
    if ((*it)->CallId() == ACallId) {
      // it has left its loop: the join waits only for its last return
      FWorkers.erase(it);
      return;
    }
}

void TKCloud::Reply(const TCloudReply& AReply) {
  if (AReply.Msg == WM_CLOUD_THREAD_END) {
    if (AReply.CallId == FCall) {
      FThreadWorking = false;
      FCloudThread = nullptr;
      EndCall();
    }
    Reap(AReply.CallId);
    return;
  }
  // a late reply of a call that has ended belongs to nobody
  if (AReply.CallId != FCall || !FLoop) return;
  switch (AReply.Msg) {
    case WM_CLOUD_TOKENS_VALID:
      FCloudThread->Post(WM_CLOUD_ACCOUNT);
      break;
    case WM_CLOUD_TOKENS_INVALID:
      SetActivity(false);
      ShowPage(pageClientID);
      break;
    case WM_CLOUD_LOGIN_PAGE:
      // the login page opens in the user's own browser; this form waits for the redirect
      ShowMessage(QStringLiteral("Logging in..."));
      ShowPage(pageMessage);
      Opener().OpenURL(AReply.Text);
      break;
    case WM_CLOUD_LOOPBACK_REQUEST:
      update();
      break;
    case WM_CLOUD_AUTHORIZED:
      ShowMessage(QStringLiteral("Converting..."));
      ShowPage(pageMessage);
      // back from the browser
      raise();
      activateWindow();
      FCloudThread->Post(WM_CLOUD_ACCOUNT);
      break;
    case WM_CLOUD_NOT_AUTHORIZED:
      ShowError(QStringLiteral("Authorization error."));
      break;
    case WM_CLOUD_ACCOUNT_DONE:
      ShowMessage(QStringLiteral("Converting..."));
      ShowPage(pageMessage);
      FCloudThread->ClearFolders();
      FCloudThread->Post(WM_CLOUD_CONVERT);
      break;
    case WM_CLOUD_CONNECTION_ERROR:
      FResult = false;
      ShowError(QStringLiteral("No Internet Connection."));
      break;
    case WM_CLOUD_LOGGED_OUT:
      FCloudThread->Post(WM_CLOUD_CHECK_TOKENS);
      break;
    case WM_CLOUD_CONVERTED:
      FResult = true;
      EndCall();
      break;
    case WM_CLOUD_CONVERT_FAILED:
      ShowError(QStringLiteral("Error:\r") + AReply.Text);
      break;
    default:
      break;
  }
}

void TKCloud::btnContinueKeyClick() {
  if (!FLoop || !FCloudThread) return;
  ShowMessage(QStringLiteral("Converting..."));
  TKGoogleTTS& client = FCloudThread->Client();
  client.App().Key = edKey->text().trimmed();
  // kept for the next conversions
  client.SaveTokens();
  FCloudThread->Post(WM_CLOUD_CONVERT);
}

void TKCloud::btnCreateClick() {
  if (!FLoop || !FCloudThread) return;
  ShowMessage(QStringLiteral("Logging in..."));
  ShowPage(pageMessage);
  TKGoogleTTS& client = FCloudThread->Client();
  client.App().ClientId = edClientID->text().trimmed();
  client.App().Secret = edSecret->text().trimmed();
  FCloudThread->Post(WM_CLOUD_LOGIN);
}

void TKCloud::btnCloseClick() { close(); }

void TKCloud::closeEvent(QCloseEvent* AEvent) {
  // closing ends the call whatever page shows; the call returns at once
  EndCall();
  QDialog::closeEvent(AEvent);
}

void TKCloud::reject() {
  EndCall();
  hide();
}

#include "foundation/UKStartUp.h"

#include "foundation/UKCustomEffect.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKServer.h"
#include "foundation/UKStyle.h"
#include "foundation/UKUtils.h"
#include "foundation/USplashScreen.h"
#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "platform/Opener.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QFileInfo>
#include <exception>

QString CurrentStartStep;
QString StartMessage;
std::unique_ptr<TNamedMutex> InstanceMutex;

const QString CantRunText = QStringLiteral("Orlendra can't run on your PC.\r");

namespace {

// A start check that finds the machine unfit ends the start: the entry returns exit code 0.
struct TStartStopped {};

void ShowStartMessage(const QString& AText) {
  StartMessage = AText;
  ShowMessageBox(nullptr, QStringLiteral("Orlendra"), AText, miError, mbOK);
}

void OpenTroubleshootingPage() {
  const QString url = TroubleshootingPageAddress();
  if (!url.isEmpty()) Opener().OpenURL(url);
}

void CheckInstance(const QStringList& AArgs) {
  try {
    InstanceMutex = std::make_unique<TNamedMutex>(QStringLiteral("Orlendra_Mutex"));
    if (InstanceMutex->Create()) return;
    FirstInstance = false;
    if (AArgs.size() == 1 && AArgs[0].toLower() == QLatin1String("-newinstance")) return;
    QString text = QStringLiteral("This program is already running on this computer.\r"
                                  "Running two simultaneous instances is not possible.\r");
    if (!ProjectFileArgument(AArgs).isEmpty())
      text += QStringLiteral("Please close the current project or create a new tab.\r");
    ShowStartMessage(text);
    InstanceMutex.reset();
  } catch (const std::exception&) {
    return;  // the start goes on
  }
  throw TStartStopped{};
}

void CheckSSSE3(TKStartUpHooks& H) {
  if (H.HasSSSE3()) return;
  H.SendServerMessage(true, true, QStringLiteral("_ssse3"));
  ShowStartMessage(CantRunText +
                   QStringLiteral("The processor doesn't support 'Supplemental Streaming SIMD Extensions 3'.\r"));
  throw TStartStopped{};
}

void CheckDirect2D(TKStartUpHooks& H) {
  H.InitializeGraphics();
  if (GraphicsReady) return;
  QString text = CantRunText + QStringLiteral("System requirements:\r"
                                              "Windows 7 SP1 with platform update installed\r\r");
  // The system counts as a current one, so neither the service-pack nor the update hint applies.
  H.SendServerMessage(true, true, QStringLiteral("_err_") + QString::number(GraphicsInitStage));
  ShowStartMessage(text);
  OpenTroubleshootingPage();
  throw TStartStopped{};
}

void CheckEffects(TKStartUpHooks& H) {
  QString code;
  bool ok = false;
  try {
    ok = H.RegisterCustomEffects(code);
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) return;
  H.SendServerMessage(true, true, code);
  ShowStartMessage(CantRunText);
  throw TStartStopped{};
}

void CheckMediaFoundation(TKStartUpHooks& H) {
  if (H.LoadMediaFoundation()) return;
  QString text = CantRunText + QStringLiteral("System requirements:\rMedia Foundation feature\r\r");
  text += IsWindowsServer() ? QStringLiteral("Please install Desktop Experience and Media Foundation on Windows Server.")
                            : QStringLiteral("Please install Media Feature Pack.");
  H.SendServerMessage(true, true, QStringLiteral("_mf"));
  ShowStartMessage(text);
  OpenTroubleshootingPage();
  throw TStartStopped{};
}

void CheckStyle(TKStartUpHooks& H) {
  if (H.ApplyStyle()) return;
  H.SendServerMessage(true, true, QStringLiteral("_style"));
  ShowStartMessage(CantRunText);
  throw TStartStopped{};
}

void Step(const char* AName) { CurrentStartStep = QString::fromLatin1(AName); }

void SendStartReport(TKStartUpHooks& H) {
  const TKSettings& S = Settings;
  if (S.CloseCount == 0 && S.MinutesOfUse == 0) {
    H.SendServerMessage(true, false, QStringLiteral("_"));
    return;
  }
  const QString status = QString::number(S.CloseCount) + QLatin1Char('_') + QString::number(S.MinutesOfUse) +
                         QLatin1Char('_') + QString::number(S.SecondsRecordedApp / 60) + QLatin1Char('_') +
                         QString::number(S.SecondsRecordedVideo / 60) + QLatin1Char('_') +
                         QString::number(S.SecondsRecordedDirect / 60);
  const QString last = S.LastStep.Get().trimmed();
  const bool crashed = !last.isEmpty() && last != QLatin1String("Close");
  H.SendServerMessage(crashed || S.CheckForUpdates, false, status);
}

}  // namespace

QString ProjectFileArgument(const QStringList& AArgs) {
  if (AArgs.size() != 1) return {};
  const QFileInfo info(AArgs[0]);
  if (!info.isFile() || info.suffix().toLower() != QLatin1String("orq")) return {};
  return AArgs[0];
}

QString TroubleshootingPageAddress() {
  TRegistry reg(HKEY_CURRENT_USER);
  QString site;
  if (!reg.OpenKeyReadOnly(SettingsKey) || !reg.ReadString(QStringLiteral("WebSite"), site)) return {};
  site = site.trimmed();
  if (site.isEmpty()) return {};
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site + QStringLiteral("/troubleshooting/");
}

TKStartUpHooks TKStartUpHooks::Defaults() {
  TKStartUpHooks h;
  h.HasSSSE3 = [] { return CpuHasSSSE3(); };
  h.InitializeGraphics = [] { ::InitializeGraphics(); };
  h.RegisterCustomEffects = [](QString& code) { return ::RegisterCustomEffects(code); };
  h.LoadMediaFoundation = [] { return true; };
  h.ApplyStyle = [] { return ApplyApplicationStyle(); };
  h.SendServerMessage = [](bool s, bool w, const QString& t) { return ::SendServerMessage(s, w, t); };
  h.TestEncodersASync = [] {};
  h.CreateMainForm = [] {};
  h.CreateRecorderForms = [] {};
  h.CreateOtherForms = [] {};
  h.EnableOpenProjectTimer = [] {};
  h.RunMessageLoop = [] { return QApplication::exec(); };
  return h;
}

int RunStartUp(const QStringList& AArgs, TKStartUpHooks& H) {
  try {
    try {
      Step("SetProcessShutdownParameters");  // no meaning here: the session closes the main window
      Step("InitializeUKUtils");
      InitializeUKUtils();
      Step("CheckInstance");
      CheckInstance(AArgs);
      Step("CheckSSSE3");
      CheckSSSE3(H);
      Step("CheckDirect2D");
      CheckDirect2D(H);
      Step("CheckEffects");
      CheckEffects(H);
      Step("CheckMediaFoundation");
      CheckMediaFoundation(H);
      Step("CheckStyle");
      CheckStyle(H);
    } catch (const std::exception& e) {
      const QString message = QString::fromLocal8Bit(e.what());
      H.SendServerMessage(true, false, QLatin1Char('_') + CurrentStartStep + QLatin1Char('_') + message);
      ShowStartMessage(CantRunText + message);
      return 0;
    }
  } catch (const TStartStopped&) {
    return 0;
  }

  QApplication::setApplicationName(QStringLiteral("Orlendra"));
  SendStartReport(H);
  SaveLastStep(Settings, nullptr, QStringLiteral("Start"));
  H.TestEncodersASync();
  SaveLastStep(Settings, nullptr, QStringLiteral("Start_Splash"));
  TsplashScreen::Execute();
  splashScreen->SetProgress(QString(), 5);
  H.CreateMainForm();
  splashScreen->SetProgress(QStringLiteral("Creating the screen recorder"), 70);
  H.CreateRecorderForms();
  splashScreen->SetProgress(QStringLiteral("Creating the video encoder"), 85);
  H.CreateOtherForms();
  splashScreen->Tag = 0;
  splashScreen->close();
  delete splashScreen;
  splashScreen = nullptr;

  if (!ProjectFileArgument(AArgs).isEmpty()) H.EnableOpenProjectTimer();
  if (!FindLeftoverTempProject().isEmpty()) H.EnableOpenProjectTimer();
  SaveLastStep(Settings, nullptr,
               AArgs.isEmpty() ? QStringLiteral("Start_Run") : QStringLiteral("Start_Run_") + AArgs[0]);
  const int code = H.RunMessageLoop();
  InstanceMutex.reset();
  return code;
}

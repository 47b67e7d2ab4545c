/*
 * Takes the program from launch to its exit code. RunStartUp calls RunStartSteps, which runs the
 * checks in a fixed order, sends the start report, shows the splash while the forms are created
 * and then enters the message loop. A check that fails throws TStartStopped, and an end of the
 * session throws TSessionEnded; neither derives from std::exception, so the handlers for ordinary
 * errors let them pass. Work that depends on the machine or on higher subsystems goes through the
 * hooks. The order matters, because step markers may be stored only after the instance check.
 */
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
#include <QUrl>
#include <exception>

// Written only by Step, so it still names the check in progress when an exception is reported.
QString CurrentStartStep;
QString StartMessage;
// Held while the message loop runs. It is released when the loop returns, when the session ends
// the start, and when a second instance is refused.
std::unique_ptr<TNamedMutex> InstanceMutex;

const QString CantRunText = QStringLiteral("Orlendra can't run on your PC.\r");

namespace {

// A start check that finds the machine unfit ends the start: the entry returns exit code 0.
struct TStartStopped {};
// The session ended while the program started.
struct TSessionEnded {};

// Set once the instance check has run: from then on the settings are loaded and a step marker
// may be stored.
bool InstanceKnown = false;

void ShowStartMessage(const QString& AText) {
  StartMessage = AText;
  ShowMessageBox(nullptr, QStringLiteral("Orlendra"), AText, miError, mbOK);
}

void OpenTroubleshootingPage() {
  const QString url = TroubleshootingPageAddress();
  if (!url.isEmpty()) Opener().OpenURL(url);
}

// Returning lets the start go on; throwing TStartStopped ends it.
void CheckInstance(const QStringList& AArgs) {
  try {
    InstanceMutex = std::make_unique<TNamedMutex>(QStringLiteral("Orlendra_Mutex"));
    if (InstanceMutex->Create()) return;
    FirstInstance = false;
    // The switch counts only as the sole argument, in any letter case. This instance then runs
    // with FirstInstance false and so stores no step markers.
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
  // Reached only after the refusal message, since the other paths have returned by now.
  throw TStartStopped{};
}

void CheckSSSE3(TKStartUpHooks& H) {
  if (H.HasSSSE3()) return;
  // The second true waits for the reply on this thread, so the attempt is over before the process
  // ends. The other failing checks do the same.
  H.SendServerMessage(true, true, QStringLiteral("_ssse3"));
  ShowStartMessage(CantRunText +
                   QStringLiteral("The processor doesn't support 'Supplemental Streaming SIMD Extensions 3'.\r"));
  throw TStartStopped{};
}

// The hook returns nothing; its outcome is read from GraphicsReady. Failing at stage 3, for
// example, reports "_err_3".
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
    // An exception counts as a plain failure, so the report carries the code as far as it was
    // filled in, not the step name and exception text that RunStartSteps would send.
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

// A step of the start is reached: an end of the session that has arrived ends the start here.
void Reached(TKStartUpHooks& H, const QString& AStep) {
  // OnStep hears of the step before the session is asked, so it also sees the step at which a
  // start is ended.
  if (H.OnStep) H.OnStep(AStep);
  if (InstanceKnown && H.SessionEnded && H.SessionEnded()) throw TSessionEnded{};
}

// The name is set before Reached runs. Unlike Marker, this stores nothing.
void Step(TKStartUpHooks& H, const char* AName) {
  CurrentStartStep = QString::fromLatin1(AName);
  Reached(H, CurrentStartStep);
}

// Reaches a step of the start and stores its marker, so that an end of the session that comes
// after the marker of the last step is seen by the message loop.
void Marker(TKStartUpHooks& H, const QString& AText) {
  // Reached may throw, and then this marker isn't stored; EndStartForSession stores "Close"
  // instead.
  Reached(H, AText);
  SaveLastStep(Settings, nullptr, AText);
}

// Ends a start that the session ended: what exists of the start is released, "Close" stored.
int EndStartForSession() {
  // The session can end before the splash exists or after it has been deleted, so the pointer may
  // be null here.
  if (splashScreen) {
    splashScreen->Tag = 0;
    splashScreen->close();
    delete splashScreen;
    splashScreen = nullptr;
  }
  // "Close" is the text SendStartReport looks for, so the next start doesn't take this one for a
  // crash. It is stored before the mutex is released.
  SaveLastStep(Settings, nullptr, QStringLiteral("Close"));
  InstanceMutex.reset();
  return 0;
}

// Reads the LastStep left by the previous run, so it has to run before the first Marker overwrites
// it.
void SendStartReport(TKStartUpHooks& H) {
  const TKSettings& S = Settings;
  // With no closes and no minutes counted there are no figures to send, and "_" goes out whatever
  // CheckForUpdates says.
  if (S.CloseCount == 0 && S.MinutesOfUse == 0) {
    H.SendServerMessage(true, false, QStringLiteral("_"));
    return;
  }
  // Recorded seconds are cut to whole minutes: 4 closes, 130 minutes of use and 150, 59 and 600
  // seconds give "4_130_2_0_10".
  const QString status = QString::number(S.CloseCount) + QLatin1Char('_') + QString::number(S.MinutesOfUse) +
                         QLatin1Char('_') + QString::number(S.SecondsRecordedApp / 60) + QLatin1Char('_') +
                         QString::number(S.SecondsRecordedVideo / 60) + QLatin1Char('_') +
                         QString::number(S.SecondsRecordedDirect / 60);
  const QString last = S.LastStep.Get().trimmed();
  // A marker such as "Start_Run" means the last run didn't reach its end; the first argument below
  // is then true even with CheckForUpdates off.
  const bool crashed = !last.isEmpty() && last != QLatin1String("Close");
  H.SendServerMessage(crashed || S.CheckForUpdates, false, status);
}

}  // namespace

// The extension is compared in lower case and is the part after the last dot: "Demo.ORQ" passes if
// the file exists, "demo.orq.bak" doesn't. The path is returned as it was given.
QString ProjectFileArgument(const QStringList& AArgs) {
  if (AArgs.size() != 1) return {};
  const QFileInfo info(AArgs[0]);
  if (!info.isFile() || info.suffix().toLower() != QLatin1String("orq")) return {};
  return AArgs[0];
}

QString WebSitePageAddress(const QString& APath) {
  TRegistry reg(HKEY_CURRENT_USER);
  QString site;
  // "WebSite" is a value of its own beside the settings image, so it is no part of TKSettings.
  if (!reg.OpenKeyReadOnly(SettingsKey) || !reg.ReadString(QStringLiteral("WebSite"), site)) return {};
  site = site.trimmed();
  // only web addresses are opened; any other scheme in the setting is not
  const QUrl url(site);
  if (site.isEmpty() || !url.isValid() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
    return {};
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  // Trailing slashes have been cut, so a path that begins with a slash joins with exactly one.
  return site + APath;
}

QString TroubleshootingPageAddress() { return WebSitePageAddress(QStringLiteral("/troubleshooting/")); }

// RunStartSteps calls most hooks without testing them, so each gets a body here, if only an empty
// one; calling an empty std::function would throw.
TKStartUpHooks TKStartUpHooks::Defaults() {
  TKStartUpHooks h;
  h.HasSSSE3 = [] { return CpuHasSSSE3(); };
  // The leading :: selects the free function; the bare name would find the hook member of the same
  // name.
  h.InitializeGraphics = [] { ::InitializeGraphics(); };
  h.RegisterCustomEffects = [](QString& code) { return ::RegisterCustomEffects(code); };
  // Succeeds without doing anything, so CheckMediaFoundation passes unless the hook is replaced.
  h.LoadMediaFoundation = [] { return true; };
  h.ApplyStyle = [] { return ApplyApplicationStyle(); };
  h.SendServerMessage = [](bool s, bool w, const QString& t) { return ::SendServerMessage(s, w, t); };
  h.TestEncodersASync = [] {};
  h.CreateMainForm = [] {};
  h.CreateRecorderForms = [] {};
  h.CreateOtherForms = [] {};
  h.EnableOpenProjectTimer = [] {};
  h.RunMessageLoop = [] { return QApplication::exec(); };
  h.SessionEnded = [] { return false; };
  h.OnStep = [](const QString&) {};
  return h;
}

namespace {

int RunStartSteps(const QStringList& AArgs, TKStartUpHooks& H) {
  try {
    try {
      Step(H, "SetProcessShutdownParameters");  // no meaning here: the session closes the main window
      Step(H, "InitializeUKUtils");
      InitializeUKUtils();
      Step(H, "CheckInstance");
      CheckInstance(AArgs);
      // Set only when CheckInstance has returned; until then Reached ignores an end of the
      // session.
      InstanceKnown = true;
      Step(H, "CheckSSSE3");
      CheckSSSE3(H);
      Step(H, "CheckDirect2D");
      CheckDirect2D(H);
      Step(H, "CheckEffects");
      CheckEffects(H);
      Step(H, "CheckMediaFoundation");
      CheckMediaFoundation(H);
      Step(H, "CheckStyle");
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
  Marker(H, QStringLiteral("Start"));
  H.TestEncodersASync();
  Marker(H, QStringLiteral("Start_Splash"));
  TsplashScreen::Execute();
  splashScreen->SetProgress(QString(), 5);
  // Reached stores no marker, so unless a hook stores one, "Start_Splash" remains the last step
  // while the forms are created.
  Reached(H, QStringLiteral("Splash_Show"));
  H.CreateMainForm();
  splashScreen->SetProgress(QStringLiteral("Creating the screen recorder"), 70);
  Reached(H, QStringLiteral("Creating the screen recorder"));
  H.CreateRecorderForms();
  splashScreen->SetProgress(QStringLiteral("Creating the video encoder"), 85);
  Reached(H, QStringLiteral("Creating the video encoder"));
  H.CreateOtherForms();
  splashScreen->Tag = 0;
  splashScreen->close();
  delete splashScreen;
  // The Marker call below can still end the start, and EndStartForSession would delete the splash
  // again if the pointer weren't null.
  splashScreen = nullptr;

  if (!ProjectFileArgument(AArgs).isEmpty()) H.EnableOpenProjectTimer();
  // With both a project argument and a leftover project the hook is called twice, so it must bear
  // a second call.
  if (!FindLeftoverTempProject().isEmpty()) H.EnableOpenProjectTimer();
  // Only the first argument enters the marker: "Demo.orq" gives "Start_Run_Demo.orq".
  Marker(H, AArgs.isEmpty() ? QStringLiteral("Start_Run") : QStringLiteral("Start_Run_") + AArgs[0]);
  const int code = H.RunMessageLoop();
  InstanceMutex.reset();
  return code;
}

}  // namespace

// InstanceKnown is reset first, so that a second call in the same process doesn't store markers
// before its own instance check. A start ended by the session returns 0.
int RunStartUp(const QStringList& AArgs, TKStartUpHooks& H) {
  InstanceKnown = false;
  try {
    return RunStartSteps(AArgs, H);
  } catch (const TSessionEnded&) {
    return EndStartForSession();
  }
}

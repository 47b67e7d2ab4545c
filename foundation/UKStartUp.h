#pragma once
// The program's start: named start steps and checks, the start report, the splash while the
// forms are created, the hand-off of a project to open, the message loop, and the end.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TNamedMutex;
class TsplashScreen;

// What the start-up asks of the machine and of the subsystems above the foundation. The program's
// entry fills in the real ones; tests replace any of them.
struct TKStartUpHooks {
  std::function<bool()> HasSSSE3;
  std::function<void()> InitializeGraphics;          // then GraphicsReady and GraphicsInitStage tell
  std::function<bool(QString&)> RegisterCustomEffects;
  std::function<bool()> LoadMediaFoundation;         // the media libraries are usable
  std::function<bool()> ApplyStyle;
  std::function<QString(bool, bool, const QString&)> SendServerMessage;
  std::function<void()> TestEncodersASync;
  std::function<void()> CreateMainForm;
  std::function<void()> CreateRecorderForms;  // progress, message and waiting forms, then the recorder's
  std::function<void()> CreateOtherForms;     // export, colour picker, cloud and the editor's dialogs
  std::function<void()> EnableOpenProjectTimer;
  std::function<int()> RunMessageLoop;
  // The session has asked the program to end (SIGTERM, SIGHUP). Asked at every step of the start
  // once the instance is known; a start that it ends stores "Close" and returns 0.
  std::function<bool()> SessionEnded;
  // Called as each step of the start is reached, with the step's name.
  std::function<void(const QString&)> OnStep;

  // The real implementations of the foundation; the subsystems above fill in the rest.
  static TKStartUpHooks Defaults();
};

extern QString CurrentStartStep;
extern QString StartMessage;
extern std::unique_ptr<TNamedMutex> InstanceMutex;

// The common texts of a start that fails.
extern const QString CantRunText;  // "Orlendra can't run on your PC." + CR

// Runs the whole start, the message loop and the release of the instance mutex; returns the
// process exit code. AArgs are the command-line arguments without the program name.
int RunStartUp(const QStringList& AArgs, TKStartUpHooks& AHooks);

// The single argument that names an existing ".orq" file, or empty.
QString ProjectFileArgument(const QStringList& AArgs);

// A page of the maker's web site: the "WebSite" setting (http or https only) followed by APath;
// empty when no site is set.
QString WebSitePageAddress(const QString& APath);
// Where the maker's troubleshooting page is, from the configuration; empty when none is set.
QString TroubleshootingPageAddress();

// The program's entry: the start-up sequence with the real subsystems, then the message loop.

#include "editor/UEditor.h"
#include "editor/UKColorPicker.h"
#include "editor/UKCopyProperties.h"
#include "editor/UKMessageBox.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKPasteProperties.h"
#include "editor/UKPreferences.h"
#include "editor/UKProgress.h"
#include "editor/UKTiming.h"
#include "editor/UKWaiting.h"
#include "export/UKEncoderTest.h"
#include "export/UKExport.h"
#include "export/UKExportSummary.h"
#include "foundation/UKStartUp.h"
#include "foundation/UKUtils.h"
#include "media/UMFApi.h"
#include "objects/UKObjectFactory.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderSettings.h"
#include "recorder/UKRecordingTime.h"
#include "recorder/UKVideoRecorderSettings.h"
#include "speech/UKCloud.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The application owns the forms; they are freed in reverse order of creation.
std::vector<std::unique_ptr<QWidget>> Forms;

template <class T>
void Make(T*& AVariable) {
  auto form = std::make_unique<T>();
  AVariable = form.get();
  Forms.push_back(std::move(form));
}

// The end of the session (SIGTERM, SIGHUP) closes the main window as the user would, so the run
// ends normally with its settings written.
int SignalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &c, 1);
}

void CloseOnSessionEnd(QApplication& AApp) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &AApp);
  QObject::connect(notifier, &QSocketNotifier::activated, &AApp, [] {
    char c;
    [[maybe_unused]] const ssize_t n = read(SignalPipe[0], &c, 1);
    if (Editor)
      Editor->close();
    else
      QApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  RegisterObjectKinds();
  QApplication::setApplicationName(QStringLiteral("Orlendra"));
  QApplication::setQuitOnLastWindowClosed(false);
  CloseOnSessionEnd(app);
  const QStringList args = QApplication::arguments().mid(1);

  TKStartUpHooks hooks = TKStartUpHooks::Defaults();
  hooks.LoadMediaFoundation = [] {
    LoadMediaFoundation();
    return MFAvailable;
  };
  hooks.TestEncodersASync = [] { TestEncodersASync(); };
  hooks.CreateMainForm = [&] {
    Make(Editor);
    Editor->CommandLine = args;
    QObject::connect(Editor, &TEditor::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
  };
  hooks.CreateRecorderForms = [] {
    Make(kProgressForm);
    Make(KMessageBox);
    Make(KWaiting);
    Make(KRecorder);
    Make(recordEffect);
    Make(recordWindow);
    Make(previewCamera);
    Make(drawerbuttons);
    Make(KRecorderSettings);
    Make(KVideoRecorderSettings);
    Make(KRecordingTime);
  };
  hooks.CreateOtherForms = [] {
    Make(kexport);
    Make(KExportSummary);
    Make(KColorPicker);
    Make(KCloud);
    Make(newblankproject);
    Make(preferences);
    Make(KTiming);
    Make(KCopyProperties);
    Make(KPasteProperties);
  };
  hooks.EnableOpenProjectTimer = [] { Editor->TimerOpenProject->start(); };
  hooks.RunMessageLoop = [&] {
    Editor->show();
    return QApplication::exec();
  };

  const int code = RunStartUp(args, hooks);
  while (!Forms.empty()) Forms.pop_back();
  FinalizeUKUtils();
  return code;
}

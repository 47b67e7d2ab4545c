// The application's events as the main window handles them: the step marker before every
// command, the report of an exception that reached the application, the recorder's windows when
// the program loses the focus; and the Help and Preferences commands.
#include <QAction>
#include <QApplication>
#include <memory>

#include "editor/UEditor.h"
#include "editor/UKAbout.h"
#include "editor/UKEditorServices.h"
#include "editor/UKLiveChat.h"
#include "editor/UKPreferences.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStartUp.h"
#include "model/UKProject.h"
#include "platform/GuardedApplication.h"
#include "platform/Opener.h"

void TEditor::InstallApplicationEvents() {
  if (!SendStatus) SendStatus = [](const QString& AStatus) { SendServerMessage(true, false, AStatus); };
  SetApplicationExceptionHandler([this](const QString& AMessage) { ApplicationEventsException(AMessage); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AState) {
    if (AState == Qt::ApplicationInactive) ApplicationEventsDeactivate();
  });
}

void TEditor::ApplicationEventsActionExecute(QAction* AAction) {
  if (!AAction) return;
  try {
    // the caption as the action holds it ("Split && Freeze")
    SaveLastStep(Settings, ActiveProject, AAction->text());
  } catch (...) {
    // a marker that cannot be stored never stops the command
  }
}

void TEditor::ApplicationEventsException(const QString& AMessage) {
  // the same message again is neither reported nor followed by an autosave
  if (AMessage != LastError) {
    try {
      QString status = AMessage + QLatin1Char(':');
      if (ActiveProject) status += ActiveProject->History_GetLastOperations();
      if (SendStatus) SendStatus(status);
      if (ActiveProject) ActiveProject->AutoSave();
    } catch (...) {
      // the report of an exception never raises one itself
    }
  }
  LastError = AMessage;
}

void TEditor::ApplicationEventsDeactivate() {
  if (RecorderWorking()) RecorderPanel()->KeepWindowsTopMost();
}

void TEditor::actPreferencesExecute() {
  Stop();
  if (!preferences) return;
  ShowClientInActiveEffect();
  // the dimming goes whatever the dialog does
  const std::unique_ptr<TEditor, void (*)(TEditor*)> undim(this, [](TEditor* E) { E->HideClientInActiveEffect(); });
  preferences->Execute();
}

namespace {

// A page of the maker's web site in the user's browser; nothing while no site is set.
void OpenSitePage(const QString& APath) {
  const QString address = WebSitePageAddress(APath);
  if (!address.isEmpty()) Opener().OpenURL(address);
}

}  // namespace

void TEditor::actOnlineHelpExecute() { OpenSitePage(QStringLiteral("/help/index.html")); }

void TEditor::acthowtoExecute() { OpenSitePage(QStringLiteral("/how-to/")); }

void TEditor::actAboutExecute() {
  Stop();
  ShowClientInActiveEffect();
  const std::unique_ptr<TEditor, void (*)(TEditor*)> undim(this, [](TEditor* E) { E->HideClientInActiveEffect(); });
  Tabout about(this);
  about.Execute();
}

void TEditor::actLiveChatExecute() { LiveChatWindow(this)->StartChat(); }

// The voice-over: the microphone records into the project's working folder while the project
// plays; when playback stops the recording becomes an audio object at the playhead where it began.
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "editor/UEditor.h"
#include "editor/UKMessageBox.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKProject.h"
#include "recording/UKRecordingFailure.h"
#include "recording/UMFAudioRecorder.h"
#include "uikit/UKWidgets.h"

namespace {

// A name in AFolder that no voice-over writes: "mic 1.m4a", "mic 2.m4a", …
QString KeptRecordingName(const QString& AFolder) {
  for (int n = 1;; ++n) {
    const QString name = JoinPath(AFolder, QStringLiteral("mic %1.m4a").arg(n));
    if (!QFileInfo::exists(name)) return name;
  }
}

// How long the voice-over waits for the microphone to open.
constexpr int kMicOpenMs = 5000;

}  // namespace

void TEditor::StartMic() {
  if (!ActiveProject || FAudioRecorderMic) return;
  auto recorder = std::make_unique<TMFAudioRecorder>();
  recorder->SetParams(1, 44100, 24000, 1000, JoinPath(ActiveProject->TempFolder, QStringLiteral("mic")), true,
                      Settings.MicName.Get());
  // the play glyph shows the microphone's level while the voice-over records
  recorder->OnLevel = [this](TMFAudioRecorder*, int ALevel) {
    if (!FAudioRecorderMic) return;
    FAudioMicLevel = ALevel;
    TKGlyphButton* play = panelPlayer->btnPlay;
    panelPlayer->SetPlayGlyph(play->GlyphIndex(), TKPlayerBar::MicLevelColor(ALevel), panelPlayer->PlayGlyphAlpha());
  };
  // A file that cannot grow (a full disk) ends the voice-over: playback stops, the recording is
  // added with what it holds, and the user is told why. The recorder's own window calls this, so
  // the recorder is ended after the call returns.
  recorder->OnFailure = [this](TMFAudioRecorder* ASender, HRESULT ACode) {
    QTimer::singleShot(0, this, [this, ASender, ACode] {
      if (FAudioRecorderMic.get() != ASender) return;
      Stop();
      if (FAudioRecorderMic) StopMic();
      if (KMessageBox) KMessageBox->Execute(RecordingFailureText(ACode), MB_OK, MB_ICONEXCLAMATION);
    });
  };
  recorder->Start(false);
  recorder->SetRecording(true);
  // Playback starts after this: the voice lines up with the picture only when the microphone
  // already records (opening it takes a moment). A microphone that does not open records nothing.
  recorder->WaitCapturing(kMicOpenMs);
  FAudioRecorderMic = std::move(recorder);
}

void TEditor::StopMic() {
  if (FAudioRecorderMic) {
    FAudioRecorderMic->SetRecording(false);
    FAudioRecorderMic->Terminate();
    FAudioRecorderMic->Stop();
    FAudioRecorderMic.reset();
    if (panelObjects->btnMicRecord->isCheckable()) panelObjects->btnMicRecord->setChecked(false);
    if (ActiveProject) {
      TKObject* added = nullptr;
      QString error;
      try {
        SetPlayHead(FStartRecordPlayHead);
        added = ActiveProject->AddAudioMic();
        if (added) SetSelectedObject(added, true);
      } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
      } catch (...) {
        error = QStringLiteral("Unknown error");
      }
      if (!added) {
        // The recording stays, under a name the next voice-over leaves alone, and the user is told.
        const QString recorded = JoinPath(ActiveProject->TempFolder, QStringLiteral("mic.m4a"));
        QString text = QStringLiteral("The voice-over cannot be added to the project.");
        if (QFileInfo::exists(recorded)) {
          const QString kept = KeptRecordingName(ActiveProject->TempFolder);
          if (QFile::rename(recorded, kept))
            text += QStringLiteral("\rThe recording is kept as:\r") + kept;
          else
            text += QStringLiteral("\rThe recording is kept as:\r") + recorded;
        }
        if (!error.isEmpty()) text += QStringLiteral("\r") + error;
        if (KMessageBox) KMessageBox->Execute(text, MB_OK, MB_ICONEXCLAMATION);
      }
      RepaintScene();
      RepaintTimeline();
    }
  }
  FAudioMicLevel = 0;
  panelPlayer->SetPlayGlyph(panelPlayer->btnPlay->GlyphIndex(), clBtnText, panelPlayer->PlayGlyphAlpha());
}

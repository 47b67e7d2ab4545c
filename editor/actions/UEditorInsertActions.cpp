// The Insert commands: each adds its object to the active project at the playhead and selects
// it. A media file that cannot be opened adds nothing; the object tells why.
#include <QFileInfo>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKFileDialogs.h"
#include "foundation/UKFolders.h"
#include "model/UKProject.h"
#include "objects/UKImage.h"

void TEditor::InsertObject(const std::function<TKObject*()>& AAdd, bool ARepaint) {
  if (!ActiveProject) return;
  Stop();
  try {
    if (TKObject* added = AAdd()) SetSelectedObject(added, true);
  } catch (...) {
    // the project keeps what it had done
  }
  if (ARepaint) RepaintScene();
  // the new object's bar shows at once
  RepaintTimeline();
}

void TEditor::actAddShapeExecute() {
  InsertObject([this] { return ActiveProject->AddShape(); }, false);
}

void TEditor::actAddTextExecute() {
  InsertObject([this] { return ActiveProject->AddText(); }, false);
}

void TEditor::actAddSketchExecute() {
  InsertObject([this] { return ActiveProject->AddSketch(); }, false);
}

void TEditor::actaddKeystrokeExecute() {
  InsertObject([this] { return ActiveProject->AddKeystroke(); }, false);
}

void TEditor::actaddBlurExecute() {
  InsertObject([this] { return ActiveProject->AddBlur(); }, false);
}

void TEditor::actAddZoomAreaExecute() {
  InsertObject([this] { return ActiveProject->AddZoomArea(); }, false);
}

void TEditor::actaddTransitionExecute() {
  InsertObject([this] { return ActiveProject->AddVideoTransition(); }, false);
}

void TEditor::actAddVideoActionExecute() {
  InsertObject([this] { return ActiveProject->AddVideoAction(); }, false);
}

void TEditor::actAddClosedCaptionExecute() {
  InsertObject([this] { return ActiveProject->AddCaption(); }, false);
}

QString TEditor::OpenMediaFile(const QString& AFilter) {
  const QString file = FileDialogs().GetOpenFileName(this, FMediaFolder, FileDialogFilter(AFilter));
  if (!file.isEmpty()) FMediaFolder = QFileInfo(file).absolutePath();
  return file;
}

// Audio and video ask for their file in their own open dialog (OpenMediaFile); a file that cannot
// be opened is told there.
void TEditor::actAddAudioExecute() {
  InsertObject([this] { return ActiveProject->AddAudio(QString()); }, true);
}

void TEditor::actAddVideoExecute() {
  InsertObject(
      [this] {
        int w = 0, h = 0;
        return ActiveProject->AddVideo(QString(), w, h);
      },
      true);
}

void TEditor::actAddImageExecute() {
  if (!ActiveProject) return;
  Stop();
  const QString file = OpenMediaFile(ImageOpenFilter());
  // the taskbar's recent items are the system's here: nothing to clear
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  InsertObject(
      [this, &file] {
        int w = 0, h = 0;
        // an animated GIF or WebP plays as a video
        return GetImageFrameCount(file) == 1 ? ActiveProject->AddImage(file, w, h)
                                             : ActiveProject->AddVideo(file, w, h);
      },
      true);
}

void TEditor::actAddTTSExecute() {
  if (!ActiveProject) return;
  Stop();
  IKSpokenTextDialog* dialog = SpokenTextDialog();
  if (!dialog) return;
  try {
    if (!dialog->ExecuteNew(JoinPath(ActiveProject->TempFolder, QStringLiteral("tts.wav")))) return;
  } catch (...) {
    return;
  }
  InsertObject(
      [this, dialog] {
        TKObject* added = ActiveProject->AddAudioTTS();
        if (added) dialog->SetTextData(added);
        return added;
      },
      false);
}

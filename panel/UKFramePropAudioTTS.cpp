/*
 * Lets the user edit a spoken text through the shared dialog. ShowProperties only remembers the
 * object and property, as there are no values to show. The button's handler hands the dialog
 * copies of the text and voice record plus a work file in the project's temp folder, and puts the
 * results into the object only after the dialog is confirmed and the project and object are still
 * there.
 */
#include "panel/UKFramePropAudioTTS.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "editor/UKTimeline.h"
#include "foundation/UKFolders.h"
#include "model/UKProject.h"
#include "objects/UKAudioTTS.h"
#include "objects/UKMediaFiles.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropAudioTTS.h"
#include "uikit/UKWidgets.h"

TFramePropAudioTTS::TFramePropAudioTTS(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropAudioTTS"));
  resize(Scaled(300), Scaled(40));
  panelTTS = new TKPanel(this);
  panelTTS->setObjectName(QStringLiteral("panelTTS"));
  panelTTS->FrameSides = 0;
  panelTTS->setGeometry(0, 0, width(), Scaled(40));
  MakeFrameLabel(panelTTS, "lbText", "Text")->setGeometry(Scaled(30), Scaled(8), Scaled(70), Scaled(24));
  btnEdit = new QPushButton(QStringLiteral("Edit"), panelTTS);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnEdit->setGeometry(Scaled(190), Scaled(8), Scaled(76), Scaled(24));
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
}

void TFramePropAudioTTS::Init() { setFixedHeight(panelTTS->height()); }

void TFramePropAudioTTS::resizeEvent(QResizeEvent* AEvent) {
  TFrameProp::resizeEvent(AEvent);
  // This panel is not handed to SetPanel, so the base class does not widen it.
  panelTTS->resize(width(), panelTTS->height());
}

void TFramePropAudioTTS::ShowProperties(TKObject* AObject, TKPropBase* AProperty) {
  if (!AObject || !AProperty) return;
  FObject = AObject;
  FProperty = AProperty;
}

void TFramePropAudioTTS::btnEditClick() {
  if (!CanWrite()) return;
  auto* tts = dynamic_cast<TKPropAudioTTS*>(FProperty);
  auto* object = dynamic_cast<TKAudioTTS*>(FObject);
  IKSpokenTextDialog* dialog = SpokenTextDialog();
  // Everything needed is checked before the work file is touched.
  if (!tts || !object || !dialog) return;
  TKProject* project = Editor->ActiveProject;
  const QString target = JoinPath(project->TempFolder, QStringLiteral("tts.wav"));
  // The dialog starts from the current audio; without it (a failed copy) it simply has none to
  // play until it speaks anew.
  QFile::remove(target);
  // QFile::copy does not overwrite an existing file, so the old work file has to be removed first.
  if (IsPlainName(object->MediaName())) QFile::copy(JoinPath(project->TempFolder, object->MediaName()), target);
  // The dialog works on local copies, so cancelling leaves the property as it was.
  QString text = tts->Text();
  TKTTSRecord record = tts->TTSRecord();
  const bool confirmed = dialog->ExecuteEdit(target, text, record);
  // the dialog may have closed the project or removed the object meanwhile
  if (!confirmed || !QFileInfo::exists(target) || Editor->ActiveProject != project || !project->IsLiveObject(object))
    return;
  tts->SetText(text);
  tts->SetTTSRecord(record);
  // The old work file was removed at the start, so the one found here is either the copied current
  // audio or what the dialog produced.
  object->UpdateMedia(target);
  // The base writer is not used here, so the project is marked as modified and the timeline
  // repainted by hand.
  project->SetModified(true);
  Editor->Timeline->update();
}

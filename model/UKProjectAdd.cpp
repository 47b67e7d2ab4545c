// Adding objects to a project: each lands at the playhead, is appended on top of the paint order
// and is one undo step.

#include <QFileInfo>
#include <algorithm>

#include "foundation/UKFolders.h"
#include "model/UKCameraLoader.h"
#include "model/UKProject.h"

namespace {

TKCameraLoader CameraLoader = nullptr;

const QString sMic = QStringLiteral("mic.m4a");
const QString sSound = QStringLiteral("sound.m4a");

}  // namespace

void SetCameraLoader(TKCameraLoader ALoader) { CameraLoader = ALoader; }

bool TKProject::IsLiveObject(const TKObject* AObject) const {
  if (!AObject) return false;
  if (AObject == this) return true;
  return std::any_of(Objects.begin(), Objects.end(), [&](const auto& o) { return o.get() == AObject; });
}

namespace {

// Appends a new object of a kind without media and records it as a new undo group.
TKObject* AddSimple(TKProject& AProject, TKObjectType AType) {
  std::unique_ptr<TKObject> object = CreateObjectOfType(&AProject, AType);
  if (!object) return nullptr;
  TKObject* added = object.get();
  AProject.Objects.push_back(std::move(object));
  AProject.SetModified(true);
  AProject.History_AddInsertDelete(added, undoInsert, undoIncrement);
  AProject.UpdateTimeEnd();
  return added;
}

// A media kind first loads its file; a failure leaves the project as it was.
TKObject* AddWithMedia(TKProject& AProject, TKObjectType AType, const QString& AFileName, int& AWidth, int& AHeight) {
  std::unique_ptr<TKObject> object = CreateObjectOfType(&AProject, AType);
  if (!object || !object->LoadMedia(AFileName, AWidth, AHeight, QString())) return nullptr;
  TKObject* added = object.get();
  AProject.Objects.push_back(std::move(object));
  AProject.History_AddInsertDelete(added, undoInsert, undoIncrement);
  AProject.SetModified(true);
  AProject.UpdateTimeEnd();
  return added;
}

}  // namespace

TKObject* TKProject::AddShape() { return AddSimple(*this, otShape); }
TKObject* TKProject::AddText() { return AddSimple(*this, otText); }
TKObject* TKProject::AddSketch() { return AddSimple(*this, otSketch); }
TKObject* TKProject::AddBlur() { return AddSimple(*this, otBlur); }
TKObject* TKProject::AddZoomArea() { return AddSimple(*this, otZoomArea); }
TKObject* TKProject::AddKeystroke() { return AddSimple(*this, otKeystroke); }
TKObject* TKProject::AddVideoAction() { return AddSimple(*this, otVideoAction); }
TKObject* TKProject::AddVideoTransition() { return AddSimple(*this, otTransition); }

TKObject* TKProject::AddCaption() {
  TKObject* added = AddSimple(*this, otCaption);
  if (added)
    if (TKPropBase* captions = GetProperty(ptClosedCaptioning, true)) captions->SetChecked(true);
  return added;
}

TKObject* TKProject::AddAudio(const QString& AFileName) {
  int w = 0, h = 0;
  return AddWithMedia(*this, otAudio, AFileName, w, h);
}

TKObject* TKProject::AddAudioMic() {
  int w = 0, h = 0;
  return AddWithMedia(*this, otAudio, JoinPath(TempFolder, sMic), w, h);
}

TKObject* TKProject::AddAudioTTS() {
  int w = 0, h = 0;
  return AddWithMedia(*this, otAudioTTS, JoinPath(TempFolder, QStringLiteral("tts.wav")), w, h);
}

TKObject* TKProject::AddImage(const QString& AFileName, int& AWidth, int& AHeight) {
  return AddWithMedia(*this, otImage, AFileName, AWidth, AHeight);
}

TKObject* TKProject::AddVideo(const QString& AFileName, int& AWidth, int& AHeight) {
  return AddWithMedia(*this, otVideo, AFileName, AWidth, AHeight);
}

bool TKProject::AddScreenRecorder(bool AScreen, bool ACamera, bool AMic, bool ASound, int& AWidth, int& AHeight,
                                  TKObject*& SelObject) {
  AWidth = 0;
  AHeight = 0;
  SelObject = nullptr;
  bool result = false;
  History_Increment();
  // Audio files a clip took as its sound track; each recorded file ends up in one object only,
  // whether or not the clip moved it away.
  QStringList taken;

  auto append = [&](std::unique_ptr<TKObject> AObject) {
    TKObject* added = AObject.get();
    Objects.push_back(std::move(AObject));
    if (!SelObject) SelObject = added;
    History_AddInsertDelete(added, undoInsert, undoCurrent);
    result = true;
    return added;
  };

  if (AScreen) {
    const QString audio =
        ASound ? JoinPath(TempFolder, sSound) : (AMic && !ACamera ? JoinPath(TempFolder, sMic) : QString());
    std::unique_ptr<TKObject> clip = CreateObjectOfType(this, otScreenRecorder);
    int w = 0, h = 0;
    if (clip && clip->LoadMedia(QString(), w, h, audio)) {
      AWidth = w;
      AHeight = h;
      if (!audio.isEmpty()) taken << audio;
      append(std::move(clip));
    }
  }
  if (ACamera) {
    const QString audio =
        AMic ? JoinPath(TempFolder, sMic) : (ASound && !AScreen ? JoinPath(TempFolder, sSound) : QString());
    std::unique_ptr<TKObject> clip = CreateObjectOfType(this, otVideo);
    // The camera goes into the corner of the screen recording made with it.
    int w = AWidth, h = AHeight;
    if (clip && CameraLoader && CameraLoader(clip.get(), w, h, AWidth, AHeight, audio)) {
      if (AWidth == 0) {
        AWidth = w;
        AHeight = h;
      }
      clip->SetObjectName(QStringLiteral("Camera ") + QString::number(clip->ObjectId()));
      if (!audio.isEmpty()) taken << audio;
      append(std::move(clip));
    }
  }
  // A recorded sound that no clip took becomes an audio object of its own.
  auto addAudio = [&](const QString& AFile, const QString& ACaption) {
    if (taken.contains(JoinPath(TempFolder, AFile)) || !QFileInfo::exists(JoinPath(TempFolder, AFile))) return;
    std::unique_ptr<TKObject> audio = CreateObjectOfType(this, otAudio);
    int w = 0, h = 0;
    if (audio && audio->LoadMedia(JoinPath(TempFolder, AFile), w, h, QString())) {
      audio->SetObjectName(ACaption + QString::number(audio->ObjectId()));
      append(std::move(audio));
    }
  };
  if (AMic) addAudio(sMic, QStringLiteral("Voice "));
  if (ASound) addAudio(sSound, QStringLiteral("Sound "));

  if (result) {
    SetModified(true);
    UpdateTimeEnd();
  }
  return result;
}

// Adding objects to a project: each lands at the playhead, is appended on top of the paint order
// and is one undo step.

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "foundation/UKFolders.h"
#include "model/UKCameraLoader.h"
#include "model/UKProject.h"
#include "model/UKRecordingRecovery.h"
#include "model/UPackFiles.h"
#include "platform/MessageBox.h"

namespace {

TKCameraLoader CameraLoader = nullptr;

const QString sMic = QStringLiteral("mic.m4a");
const QString sSound = QStringLiteral("sound.m4a");

// Moves AFrom to ATo unless ATo is taken.
bool MoveTo(const QString& AFrom, const QString& ATo) {
  return !QFileInfo::exists(ATo) && QFile::rename(AFrom, ATo);
}

// After a clip could not open its recording (AOriginals: the names the recorder gave its files):
// the sound it took goes back under its own name, for an object of its own, and the recording (with
// its pointer track ACursorFile) stays in the working folder under a name that says what it is.
// Returns that name's path, empty when there was no file to keep.
QString KeepUnopened(const QString& AFolder, const TKObject& AClip, const QStringList& AOriginals,
                     const QString& AAudioFile, const QString& ACursorFile, const QString& AWhat) {
  if (!AClip.AudioName().isEmpty() && !AAudioFile.isEmpty() && IsBareFileName(AClip.AudioName()))
    MoveTo(JoinPath(AFolder, AClip.AudioName()), AAudioFile);
  QString media;
  if (!AClip.MediaName().isEmpty() && IsBareFileName(AClip.MediaName()) &&
      QFileInfo(JoinPath(AFolder, AClip.MediaName())).isFile())
    media = JoinPath(AFolder, AClip.MediaName());
  for (const QString& original : AOriginals)
    if (media.isEmpty() && QFileInfo(JoinPath(AFolder, original)).isFile()) media = JoinPath(AFolder, original);
  if (media.isEmpty()) return {};
  const QString base = AWhat + QStringLiteral(" that could not be opened");
  const QString ext = QLatin1Char('.') + QFileInfo(media).suffix();
  QString kept = JoinPath(AFolder, base + ext), cursor = JoinPath(AFolder, base + QStringLiteral(".qcf"));
  for (int n = 2; (QFileInfo::exists(kept) || QFileInfo::exists(cursor)) && n < 1000; ++n) {
    const QString numbered = base + QStringLiteral(" (%1)").arg(n);
    kept = JoinPath(AFolder, numbered + ext);
    cursor = JoinPath(AFolder, numbered + QStringLiteral(".qcf"));
  }
  if (!MoveTo(media, kept)) return media;
  // the pointer track of a screen recording stays beside it
  QString track = ACursorFile;
  if (IsBareFileName(AClip.CursorName()) && QFileInfo(JoinPath(AFolder, AClip.CursorName())).isFile())
    track = JoinPath(AFolder, AClip.CursorName());
  if (!track.isEmpty() && QFileInfo(track).isFile()) MoveTo(track, cursor);
  return kept;
}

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

  // Recording files that no object could open, kept under names the user is told.
  QStringList unopened;
  // A stop that could not finish a file (a full disk) left it in fragments, which the readers do
  // not take: it is finished now, where there is room by then.
  FinishRecordings(TempFolder);

  // A screen or camera clip that lies over an object of its track moves to a free one; a sound
  // object keeps the track it was given.
  auto append = [&](std::unique_ptr<TKObject> AObject, bool AResolveOverlap) {
    TKObject* added = AObject.get();
    Objects.push_back(std::move(AObject));
    if (!SelObject) SelObject = added;
    if (AResolveOverlap) CheckAndResolveOverlap();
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
      append(std::move(clip), true);
    } else if (clip) {
      const QString kept = KeepUnopened(TempFolder, *clip, {QStringLiteral("screen.qvf"), QStringLiteral("screen.mp4")},
                                        audio, JoinPath(TempFolder, QStringLiteral("screen.qcf")),
                                        QStringLiteral("Screen recording"));
      if (!kept.isEmpty()) unopened << kept;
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
      append(std::move(clip), true);
    } else if (clip) {
      const QString kept = KeepUnopened(TempFolder, *clip, {QStringLiteral("camera.mp4"), QStringLiteral("camera.qvf")},
                                        audio, QString(), QStringLiteral("Camera recording"));
      if (!kept.isEmpty()) unopened << kept;
    }
  }
  // A recorded sound that no clip took becomes an audio object of its own.
  auto addAudio = [&](const QString& AFile, const QString& ACaption) {
    if (taken.contains(JoinPath(TempFolder, AFile)) || !QFileInfo::exists(JoinPath(TempFolder, AFile))) return;
    std::unique_ptr<TKObject> audio = CreateObjectOfType(this, otAudio);
    int w = 0, h = 0;
    if (audio && audio->LoadMedia(JoinPath(TempFolder, AFile), w, h, QString())) {
      audio->SetObjectName(ACaption + QString::number(audio->ObjectId()));
      append(std::move(audio), false);
    }
  };
  if (AMic) addAudio(sMic, QStringLiteral("Voice "));
  if (ASound) addAudio(sSound, QStringLiteral("Sound "));

  if (result) {
    SetModified(true);
    UpdateTimeEnd();
  }
  if (!unopened.isEmpty())
    ShowMessageBox(nullptr, QStringLiteral("Orlendra"),
                   QStringLiteral("A recording file could not be opened. It is kept in the project's folder:\r") +
                       unopened.join(QLatin1Char('\r')),
                   miError, mbOK);
  return result;
}

/*
 * Keeps one sound of the timeline: a media file in the project's working folder, the open FSound
 * on it, and the time span and media range taken from its length. Loading runs in a fixed order:
 * FMediaName is set, OpenMedia opens that name in the working folder, and TakeDuration reads the
 * length from the reader that is then open. FSoundStamp holds the state of the file FSound was
 * opened on, which lets OpenMedia decide whether to open it again. Waveform, preview and export
 * all draw on the same FSound, the clip's Span and the levels of its ptAudio property.
 */
#include "objects/UKAudio.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "foundation/UKFolders.h"
#include "media/UAudioPlayer.h"
#include "media/UAudioReader.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKMediaFiles.h"
#include "platform/MessageBox.h"

namespace {

// Pairs of label and pattern divided by bars. The first entry repeats the patterns of all later
// groups, so a new extension goes into its own group and also into both the label and the pattern
// of the first.
const QString sFilter = QStringLiteral(
    "All (*.wav;*.mp3;*.avi;*.asf;*.wma;*.wmv;*.m4a;*.m4v;*.mov;*.mp4;*.3g2;*.3gp;*.3gp2;*.3gpp;*.mkv)|*.wav;*.mp3;"
    "*.avi;*.asf;*.wma;*.wmv;*.m4a;*.m4v;*.mov;*.mp4;*.3g2;*.3gp;*.3gp2;*.3gpp;*.mkv|Wave File (*.wav)|*.wav|MP3 File "
    "(*.mp3)|*.mp3|AVI File (*.avi)|*.avi|Advanced Streaming Format (*.asf;*.wma;*.wmv)|*.asf;*.wma;*.wmv|MPEG-4 "
    "(*.m4a;*.m4v;*.mov;*.mp4)|*.m4a;*.m4v;*.mov;*.mp4|3GP (*.3g2;*.3gp;*.3gp2;*.3gpp)|*.3g2;*.3gp;*.3gp2;*.3gpp|"
    "Matroska Media Container (*.mkv)|*.mkv");

}  // namespace

QString AudioOpenFilter() { return sFilter; }

TKAudio::TKAudio(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Audio ") + QString::number(FObjectId);
  FMediaName.clear();
  if (FTrIn) FTrIn->SetChecked(false);
  if (FTrOut) FTrOut->SetChecked(false);
  FHasPlacement = false;
  FCanResizeTimeline = true;
  FCanAddAnimation = false;
}

TKAudio::~TKAudio() { CloseAndFreeMedia(); }

void TKAudio::CloseAndFreeMedia() {
  FSound.Close();
  // The stamp goes with the sound, so that a later OpenMedia does not take a closed file for the
  // open one.
  FSoundStamp = TKFileStamp();
}

void TKAudio::TakeDuration() {
  if (!FSound.Reader()) return;
  const int64_t d = FSound.Reader()->Duration();
  // The sum is made in 64 bits and then capped: a start of 2000000000 with a length of 500000000
  // gives an end of 2147483647 instead of wrapping to a negative time.
  SetTimeEnd(int32_t(std::min<int64_t>(int64_t(FTimeStart) + d, INT32_MAX)));
  FMediaStart = 0;
  FMediaEnd = int32_t(std::min<int64_t>(d, INT32_MAX));
}

bool TKAudio::LoadMedia(const QString& AFileName, int&, int&, const QString&) {
  if (!FProject) return false;
  const QString folder = FProject->TempFolder;
  if (!AFileName.isEmpty()) {
    try {
      FMediaName = MediaPrefix(*this) + CleanFileName(QFileInfo(AFileName).fileName());
      const QString target = JoinPath(folder, FMediaName);
      // A recorded or spoken sound already lies in the working folder and becomes the object's own.
      const bool inFolder = LiesInFolder(AFileName, folder);
      if (!(inFolder ? MoveReplacing(AFileName, target) : CopyWhole(AFileName, target))) return false;
      if (!OpenMedia()) {
        // A sound that cannot be read stays where it was: the caller reports it and keeps the file.
        CloseAndFreeMedia();
        if (inFolder)
          MoveReplacing(target, AFileName);
        else
          QFile::remove(target);
        return false;
      }
      TakeDuration();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  const QString source = EditorView.OpenPictureDialog ? EditorView.OpenPictureDialog(sFilter) : QString();
  if (source.isEmpty()) return false;
  bool result = false;
  try {
    FMediaName = MediaPrefix(*this) + CleanFileName(QFileInfo(source).fileName());
    // The file is opened only after a complete copy, and the length is taken only after a
    // successful open. A failure at either step, or an exception, leaves result false and leads to
    // the message below.
    if (CopyWhole(source, JoinPath(folder, FMediaName)) && OpenMedia()) {
      if (EditorView.EnsurePropertyFrames) EditorView.EnsurePropertyFrames(FObjectType);
      TakeDuration();
      result = true;
    }
  } catch (const std::exception&) {
    result = false;
  }
  if (!result)
    ShowMessageBox(nullptr, QStringLiteral("Orlendra"),
                   QStringLiteral("Cannot open ") + QFileInfo(source).fileName() + QStringLiteral(" file."), miError,
                   mbOK);
  return result;
}

bool TKAudio::LoadMediaEx(const QString& AFileName) {
  if (AFileName.isEmpty()) return false;
  try {
    // Only the name is kept and the directory part is dropped, because OpenMedia looks in the
    // working folder.
    FMediaName = QFileInfo(AFileName).fileName();
    if (!OpenMedia()) return false;
    TakeDuration();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TKAudio::OpenMedia() {
  if (!FProject || !IsPlainName(FMediaName)) {
    CloseAndFreeMedia();
    return false;
  }
  const QString path = JoinPath(FProject->TempFolder, FMediaName);
  const TKFileStamp stamp = FileStampOf(path);
  // An undo or redo reads the object back: the same sound, unchanged, stays open.
  if (FSound.Reader() && SameFile(stamp, FSoundStamp)) return true;
  CloseAndFreeMedia();
  // A negative size counts as no usable file; by then the earlier sound is already closed.
  if (stamp.Size < 0) return false;
  // Stored after CloseAndFreeMedia, which would have cleared it. If the open fails, the stamp
  // alone does not count as open, since the test above also asks for a reader.
  FSoundStamp = stamp;
  return FSound.Open(path);
}

void TKAudio::UpdateBitmap() { FBitmap.reset(); }

bool TKAudio::HasAudio() { return FSound.Reader() != nullptr; }

void TKAudio::PaintWaveForm() {
  TKSoundLevels store;
  FAudioWFGeometry = PaintClipWaveForm(FSound.WaveForm(), rectTimeline, Span(),
                                       SoundLevels(GetProperty(ptAudio, false), store), true, false);
}

void TKAudio::PlayAudio() {
  if (!FSound.Reader()) return;
  const TKClipSpan span = Span();
  const int32_t p = TimelinePlayHead(FTimePosition);
  const int64_t mediaEnd = span.MediaEndOnTimeline();
  // MadePlayer gives only a player that exists already, so asking for the running state does not
  // create one.
  TAudioPlayer* player = FSound.MadePlayer();
  const bool running = player && player->Running();
  // A clip can be longer than its media, so both ends are tested: with a clip from 1000 to 5000
  // whose media ends at 4000, the sound may start at 4000 but not at 4001.
  const bool start = !running && FTimeStart <= p && p <= FTimeEnd && p <= mediaEnd;
  // The player is made when the sound first plays.
  if (start) player = FSound.Player();
  if (!player) return;
  TKSoundLevels store;
  // The volume is set on each call that has a player, and before Play, so a sound starting in
  // mid-clip begins at the level for that position.
  if (const TKSoundLevels* levels = SoundLevels(GetProperty(ptAudio, false), store))
    player->SetVolume(PreviewVolume(*levels, span, FTimePosition, FTimeEnd));
  if (running) {
    if (mediaEnd < p || p >= FTimeEnd) player->Stop();
  } else if (start) {
    player->Play();
  }
}

void TKAudio::StopAudio() {
  if (TAudioPlayer* player = FSound.MadePlayer()) player->Stop();
}

void TKAudio::PrepareAudioToPlay(int Value) { PrepareClipPlayer(FSound, Span(), Value, FTimeEnd); }

void TKAudio::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  TKSoundLevels store;
  AddClipSound(AExporter, FSound.Reader(), Span(), SoundLevels(GetProperty(ptAudio, false), store));
}

/*
 * Adds to the audio object the text and voice settings of its speech, kept in the ptAudioTTS
 * property, and lets the speech file be exchanged under the object. SetTextData and UpdateMedia do
 * not call each other: storing a new text leaves the sound as it was.
 */
#include "objects/UKAudioTTS.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "foundation/UKFolders.h"
#include "model/UKProject.h"
#include "objects/UKMediaFiles.h"
#include "properties/UKPropAudioTTS.h"

TKAudioTTS::TKAudioTTS(TKProject* AProject, TKObjectType AObjectType) : TKAudio(AProject, AObjectType) {
  FObjectName = QStringLiteral("Text-to-Speech ") + QString::number(FObjectId);
  // The base constructor has just allowed resizing, so this has to come after it.
  FCanResizeTimeline = false;
  FCanSplit = false;
}

QString TKAudioTTS::GetText() {
  const auto* tts = dynamic_cast<const TKPropAudioTTS*>(GetProperty(ptAudioTTS, true));
  return tts ? tts->Text() : QString();
}

void TKAudioTTS::SetTextData(const QString& AText, const TKTTSRecord& ATTSRecord) {
  auto* tts = dynamic_cast<TKPropAudioTTS*>(GetProperty(ptAudioTTS, true));
  if (!tts) return;
  tts->SetText(AText.trimmed());
  tts->SetTTSRecord(ATTSRecord);
}

void TKAudioTTS::UpdateMedia(const QString& AFileName) {
  if (AFileName.trimmed().isEmpty() || FMediaName.trimmed().isEmpty() || !FProject) return;
  try {
    const QString folder = FProject->TempFolder;
    const QString old = FMediaName;
    const QString media = MediaPrefix(*this) + QFileInfo(AFileName).fileName();
    if (!IsPlainName(media) || !MoveReplacing(AFileName, JoinPath(folder, media))) return;
    // The name changes only once the move has succeeded. If both names are equal, the move has
    // already replaced the old file, and the test below keeps the new speech from being deleted.
    FMediaName = media;
    // Pasted and split copies share their media file: it goes only with its last user.
    if (old != media && IsPlainName(old) && !SharedByAnotherObject(*this, old)) QFile::remove(JoinPath(folder, old));
    if (OpenMedia()) TakeDuration();
  } catch (const std::exception&) {
  }
}

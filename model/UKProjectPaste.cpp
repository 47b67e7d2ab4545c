// Pasting the objects of the in-application clipboard at the playhead, into the project they came
// from or into another open project, whose media files then come along.

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cstdint>

#include "foundation/UKClipboard.h"
#include "foundation/UKFolders.h"
#include "model/UKProject.h"
#include "model/UPackFiles.h"
#include "platform/SystemInfo.h"
#include "platform/Xml.h"

namespace {

const QString sObjects = QStringLiteral("Objects");
const QString sObject = QStringLiteral("Object");

// Copies the media file ASourceName of the source project's working folder into AProject's under
// "m" + id + "_" + tick + the source's extension and returns that name. Names are never reused: a
// second file that would get the same name in the same millisecond gets a counter. A name that is
// not a bare file name, or a copy that fails, leaves the new name without a file.
QString CopyMediaFile(const TKProject& ASource, const TKProject& AProject, const QString& ASourceName,
                      int32_t AObjectId, uint32_t ATick) {
  const QString old = ASourceName.trimmed();
  const QString suffix = QFileInfo(old).suffix();
  const QString extension = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
  const QString stem = QStringLiteral("m") + QString::number(AObjectId) + QStringLiteral("_") + QString::number(ATick);
  QString name = stem + extension;
  for (int n = 2; QFileInfo::exists(JoinPath(AProject.TempFolder, name)); ++n)
    name = stem + QStringLiteral("_") + QString::number(n) + extension;
  if (IsBareFileName(old) && !ASource.TempFolder.isEmpty() && !AProject.TempFolder.isEmpty())
    QFile::copy(JoinPath(ASource.TempFolder, old), JoinPath(AProject.TempFolder, name));
  return name;
}

}  // namespace

TKObject* TKProject::PasteObjectsFromClipboard() {
  const QList<TKObject*> entries = AppClipboard.Objects;
  if (entries.isEmpty()) return nullptr;
  TKProject* source = AppClipboard.Project;
  TKObject* result = nullptr;
  History_Increment();
  for (TKObject* copied : entries) {
    // Only objects that still live in the project they were copied from.
    if (!source || !source->IsLiveObject(copied) || copied == source) continue;
    try {
      TXmlDocument written;
      copied->SaveToXML(written.CreateRoot(sObjects));
      TXmlDocument snapshot;
      if (!snapshot.LoadFromXML(written.SaveToXML())) continue;
      const TXmlNode node = snapshot.DocumentElement().ChildNode(sObject);
      int32_t type = 0;
      node.ReadAttribute(QStringLiteral("Type"), type);
      if (node.IsNull() || !IsObjectType(type)) continue;
      std::unique_ptr<TKObject> fresh = CreateObjectOfType(this, TKObjectType(type));
      if (!fresh) continue;
      const int32_t track = fresh->Track();
      const int32_t start = fresh->TimeStart();
      const int32_t id = fresh->ObjectId();
      const QString name = fresh->ObjectName();
      fresh->OpenFromXML(node);
      TKObject* object = fresh.get();
      Objects.push_back(std::move(fresh));
      object->SetObjectId(id);
      object->SetTrack(track);
      object->SetObjectName(name);

      const int64_t length = int64_t(copied->TimeEnd()) - copied->TimeStart();
      const int64_t offset = int64_t(copied->TimeStart()) - AppClipboard.StartTime;
      const int32_t newStart = int32_t(std::clamp<int64_t>(start + offset, INT32_MIN, INT32_MAX));
      object->SetTimeStartField(newStart);
      object->SetTimeEnd(int32_t(std::clamp<int64_t>(newStart + length, INT32_MIN, INT32_MAX)));

      if (!object->MediaName().trimmed().isEmpty() && source != this) {
        try {
          const uint32_t tick = GetTickCount32();
          object->SetMediaName(CopyMediaFile(*source, *this, object->MediaName(), id, tick));
          if (!object->CursorName().isEmpty())
            object->SetCursorName(CopyMediaFile(*source, *this, object->CursorName(), id, tick));
          if (!object->AudioName().isEmpty())
            object->SetAudioName(CopyMediaFile(*source, *this, object->AudioName(), id, tick));
          object->OpenMedia();
        } catch (const std::exception&) {
          // The object stays, without picture or sound.
        }
      }
      if (!result) result = object;
      History_AddInsertDelete(object, undoPaste, undoCurrent);
    } catch (const std::exception&) {
      // This entry is skipped; the others are pasted.
    }
  }

  if (AppClipboard.IsCut && source) {
    if (source != this) source->History_Increment();
    for (qsizetype k = entries.size(); k-- > 0;) {
      TKObject* cut = entries[k];
      if (!source->IsLiveObject(cut) || cut == source) continue;
      try {
        source->History_AddInsertDelete(cut, undoDelete, undoCurrent);
        source->DeleteObject(cut);
      } catch (const std::exception&) {
        break;
      }
    }
  }
  UpdateTimeEnd();
  return result;
}

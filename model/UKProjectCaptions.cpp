// The project's captions and SubRip files: importing a file as caption objects from the playhead on,
// exporting all captions, deleting all of them.

#include "model/UKProjectCaptions.h"

#include <algorithm>

#include "foundation/UKClipboard.h"
#include "foundation/UKLimits.h"
#include "model/UKProject.h"
#include "model/UKProjectLimits.h"
#include "model/UKSubRip.h"
#include "platform/CappedRead.h"
#include "platform/SafeFile.h"

TKCaptionHooks CaptionHooks;

namespace {

// The latest time a caption may take: a whole second, so snapping it to a frame cannot pass the
// range of a time.
constexpr int64_t LatestCaptionTime = 2147483000;

int32_t CaptionTime(int32_t ABase, int32_t AOffset) {
  return int32_t(std::clamp<int64_t>(int64_t(ABase) + AOffset, 0, LatestCaptionTime));
}

}  // namespace

int TKProject::ImportCaptions(const QString& AFileName, QString* AError) {
  if (AError) AError->clear();
  if (CaptionHooks.StopPlayback) CaptionHooks.StopPlayback();
  const int32_t base = TimePosition();
  // The cap is the read's own: a link to a device has no size and would never end.
  QByteArray data;
  const TCappedRead read = ReadCappedFile(AFileName, limits::kMaxCaptionFileBytes, data);
  if (read == TCappedRead::TooLarge) {
    if (AError)
      *AError = QStringLiteral("The file is larger than %1 MB, more than any caption file holds.")
                    .arg(LimitNumber(limits::kMaxCaptionFileBytes >> 20));
    return 1;
  }
  if (read != TCappedRead::Read) return 1;

  TKCaptionRecords records;
  TSubRipLimit limit = TSubRipLimit::None;
  const int result = ParseSubRip(data, records, &limit);
  data.clear();
  // Past a limit nothing is imported: a file that large is no caption file anybody made.
  if (limit == TSubRipLimit::Blocks) {
    if (AError)
      *AError = QStringLiteral("The file holds more than %1 captions.").arg(LimitNumber(limits::kMaxCaptionBlocks));
    return result;
  }
  if (limit == TSubRipLimit::CaptionLength) {
    if (AError)
      *AError = QStringLiteral("The caption at line %1 is longer than %2 characters.")
                    .arg(LimitNumber(result), LimitNumber(limits::kMaxTextLength));
    return result;
  }
  if (Objects.size() + records.size() > size_t(limits::kMaxObjects)) {
    if (AError)
      *AError = QStringLiteral("With its %1 captions the project would hold more than %2 objects.")
                    .arg(LimitNumber(int64_t(records.size())), LimitNumber(limits::kMaxObjects));
    return 1;
  }
  if (records.empty()) return result;

  History_Increment();
  TBulkAdd bulk(*this);
  for (const TKCaptionRecord& record : records) {
    const int32_t start = CaptionTime(base, record.TimeStart);
    // The new caption starts at the position; the objects follow the position once, at the end.
    FTimePosition = start;
    std::unique_ptr<TKObject> object = CreateObjectOfType(this, otCaption);
    if (!object) continue;
    TKObject* caption = object.get();
    Objects.push_back(std::move(object));
    caption->SetTimeStartField(start);
    caption->SetTimeEnd(CaptionTime(base, record.TimeEnd));
    // The end snaps to a frame and the start does not: a very short caption must still not end
    // before it starts.
    if (caption->TimeEnd() < start) caption->SetTimeEnd(start + 16);
    if (auto* text = dynamic_cast<IKCaptionModel*>(caption->GetProperty(ptCaption, true)))
      text->SetCaptionText(record.Caption);
    bulk.Added(*caption);
    History_AddInsertDelete(caption, undoInsert, undoCurrent);
  }
  SetModified(true);
  UpdateTimeEnd();
  SetTimePosition(base);
  if (CaptionHooks.Repaint) CaptionHooks.Repaint();
  return result;
}

bool TKProject::ExportCaptions(const QString& AFileName) {
  if (CaptionHooks.StopPlayback) CaptionHooks.StopPlayback();
  try {
    TKCaptionRecords records;
    for (const auto& object : Objects) {
      if (!object || object->ObjectType() != otCaption) continue;
      const auto* text = dynamic_cast<const IKTextModel*>(object->GetProperty(ptCaption, true));
      if (!text) continue;
      records.push_back({object->TimeStart(), object->TimeEnd(), text->GetText()});
    }
    // Equal starts keep their list order.
    std::stable_sort(records.begin(), records.end(),
                     [](const TKCaptionRecord& a, const TKCaptionRecord& b) { return a.TimeStart < b.TimeStart; });
    // Written through a temporary file: a target that cannot be written keeps what it held.
    if (!WriteFileSafely(AFileName, WriteSubRip(records))) return false;
    if (CaptionHooks.ShowExportSummary) CaptionHooks.ShowExportSummary(AFileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TKProject::DeleteCaptions() {
  History_Increment();
  // From the last to the first, so that an undo brings them back in their order.
  for (size_t k = Objects.size(); k-- > 0;) {
    TKObject* object = Objects[k].get();
    if (!object || object->ObjectType() != otCaption) continue;
    History_AddInsertDelete(object, undoDelete, undoCurrent);
    AppClipboard.Objects.removeAll(object);
    // Also lets go of the object as the selection or the hovered one.
    DeleteObject(object);
  }
}

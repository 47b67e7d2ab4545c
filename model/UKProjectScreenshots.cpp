// TKProject: the screenshots taken during a recording become image objects on the timeline.
#include <algorithm>
#include <limits>

#include "foundation/UKTimeTexts.h"
#include "model/UKProject.h"

void TKProject::ImportScreenshots(const TKScreenShotsArray& AList) {
  if (AList.isEmpty()) return;
  History_Increment();
  const int32_t playhead = FTimePosition;
  int32_t next = playhead;
  for (const TKScreenShotRecord& shot : AList) {
    SetTimePosition(next);
    std::unique_ptr<TKObject> image = CreateObjectOfType(this, otImage);
    int w = 0, h = 0;
    // A file that does not load leaves no gap: the next picture takes its place.
    if (!image || !image->LoadMedia(shot.FileName, w, h, QString())) continue;
    TKObject* added = image.get();
    Objects.push_back(std::move(image));
    History_AddInsertDelete(added, undoInsert, undoCurrent);
    SetModified(true);
    const int64_t after = int64_t(added->TimeEnd()) + 33;
    next = SnapToFrame(int(std::min<int64_t>(after, std::numeric_limits<int32_t>::max())));
  }
  SetModified(true);
  UpdateTimeEnd();
  SetTimePosition(playhead);
}

#include "model/UKProject.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {
TKObjectFactory ObjectFactory = nullptr;
}

void SetObjectFactory(TKObjectFactory AFactory) { ObjectFactory = AFactory; }

std::unique_ptr<TKObject> CreateObjectOfType(TKProject* AProject, TKObjectType AObjectType) {
  if (!ObjectFactory || AObjectType == otBase || AObjectType == otProject || AObjectType >= otEnd) return nullptr;
  return ObjectFactory(AProject, AObjectType);
}

TKProject::TKProject() : TKObject(this, otProject) {}

// The objects go first: they may still refer to the project while they are freed.
TKProject::~TKProject() { Objects.clear(); }

int32_t TKProject::GetNextId(TKObjectType AObjectType) const {
  int32_t largest = 0;
  for (const auto& object : Objects)
    if (object && object->ObjectType() == AObjectType) largest = std::max(largest, object->ObjectId());
  return largest == std::numeric_limits<int32_t>::max() ? largest : largest + 1;
}

int32_t TKProject::GetNextTrack(int32_t AStartTime, int32_t AEndTime) const {
  constexpr int TrackCount = 101;
  std::array<bool, TrackCount> taken{};
  for (const auto& object : Objects) {
    if (!object) continue;
    const int32_t s = object->TimeStart();
    const int32_t e = object->TimeEnd();
    const bool covers = s <= AStartTime && e >= AEndTime;
    const bool startInside = s >= AStartTime && s <= AEndTime;
    const bool endInside = e >= AStartTime && e <= AEndTime;
    if (!covers && !startInside && !endInside) continue;
    const int32_t track = object->Track();
    taken[track >= 0 && track < TrackCount ? size_t(track) : 0] = true;
  }
  for (int track = 0; track < TrackCount; ++track)
    if (!taken[size_t(track)]) return track;
  return 0;
}

void TKProject::SetTimePosition(int32_t Value) {
  FTimePosition = Value;
  FProgress = FTimeEnd != 0 ? float(double(Value) / double(FTimeEnd)) : 0.0f;
  for (const auto& object : Objects)
    if (object) object->SetTimePosition(Value);
}

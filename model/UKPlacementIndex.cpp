#include "model/UKPlacementIndex.h"

#include <limits>

#include "model/UKObject.h"

TKPlacementIndex::TKPlacementIndex(const std::vector<std::unique_ptr<TKObject>>& AObjects) {
  for (const auto& object : AObjects)
    if (object) Add(*object);
}

void TKPlacementIndex::Add(const TKObject& AObject) {
  const int kind = AObject.ObjectType();
  if (kind >= 0 && kind < ObjectTypeCount)
    FLargestId[size_t(kind)] = std::max(FLargestId[size_t(kind)], AObject.ObjectId());
  // An object on a track outside the timeline holds track 0, as in the plain search.
  const int32_t track = AObject.Track() >= 0 && AObject.Track() < TrackCount ? AObject.Track() : 0;
  const int32_t s = AObject.TimeStart(), e = AObject.TimeEnd();
  if (s <= e) {
    Insert(FTracks[size_t(track)], s, e);
  } else {
    // A span that ends before it starts only holds the times of its two ends.
    Insert(FTracks[size_t(track)], s, s);
    Insert(FTracks[size_t(track)], e, e);
  }
}

int32_t TKPlacementIndex::NextId(TKObjectType AObjectType) const {
  const int32_t largest = size_t(AObjectType) < FLargestId.size() ? FLargestId[AObjectType] : 0;
  return largest == std::numeric_limits<int32_t>::max() ? largest : largest + 1;
}

int32_t TKPlacementIndex::NextTrack(int32_t AStartTime, int32_t AEndTime) const {
  if (AStartTime > AEndTime) return -1;
  for (int track = 0; track < TrackCount; ++track)
    if (!Overlaps(FTracks[size_t(track)], AStartTime, AEndTime)) return track;
  return 0;
}

void TKPlacementIndex::Insert(TSteps& ASteps, int32_t AStart, int32_t AEnd) {
  auto after = ASteps.upper_bound(AStart);
  // A span that starts no later and ends no earlier already covers what this one adds.
  if (after != ASteps.begin() && std::prev(after)->second >= AEnd) return;
  // Steps from this start on that end no later than this span are covered by it.
  auto it = ASteps.lower_bound(AStart);
  while (it != ASteps.end() && it->second <= AEnd) it = ASteps.erase(it);
  ASteps[AStart] = AEnd;
}

bool TKPlacementIndex::Overlaps(const TSteps& ASteps, int32_t AStart, int32_t AEnd) {
  // A span [s, e] meets [AStart, AEnd] (ends included) when s <= AEnd and e >= AStart.
  const auto after = ASteps.upper_bound(AEnd);
  return after != ASteps.begin() && std::prev(after)->second >= AStart;
}

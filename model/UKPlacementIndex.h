#pragma once
// Where the next object goes while many objects are added in one go (a project being read, a
// caption file imported): the largest id of each kind and the time spans taken on each track, kept
// up to date as the objects are added. Each new object then finds its id and its first free track
// without going through every object before it, so adding n objects costs n log n, not n².

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "model/UKPropBase.h"

class TKObject;

class TKPlacementIndex {
public:
  static constexpr int TrackCount = 101;

  explicit TKPlacementIndex(const std::vector<std::unique_ptr<TKObject>>& AObjects);

  // An object that joined the list (with its final kind, id, times and track).
  void Add(const TKObject& AObject);
  // 1 + the largest id among the objects of that kind, 1 when there is none.
  int32_t NextId(TKObjectType AObjectType) const;
  // The first track whose objects leave AStartTime to AEndTime free, 0 when none does; -1 when the
  // index cannot tell (a span that ends before it starts), and the caller looks at every object.
  int32_t NextTrack(int32_t AStartTime, int32_t AEndTime) const;

private:
  // The spans of one track as a staircase: start → the latest end of all spans starting there or
  // before, kept only where that end grows. The latest end of the spans that start by a time is
  // then one look-up.
  using TSteps = std::map<int32_t, int32_t>;
  static void Insert(TSteps& ASteps, int32_t AStart, int32_t AEnd);
  static bool Overlaps(const TSteps& ASteps, int32_t AStart, int32_t AEnd);

  std::array<int32_t, ObjectTypeCount> FLargestId{};
  std::array<TSteps, TrackCount> FTracks;
};

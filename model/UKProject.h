#pragma once
// The project: the object of kind otProject that owns the timeline objects. Only what the object
// base needs of it so far: the object list, ids and free tracks for new objects, and the time
// position handed on to every object.

#include "model/UKObject.h"

#include <memory>
#include <vector>

class TKProject : public TKObject {
public:
  TKProject();
  ~TKProject() override;

  // The timeline objects in paint order; the project owns them.
  std::vector<std::unique_ptr<TKObject>> Objects;

  // Position / TimeEnd of the last position set.
  float Progress() const { return FProgress; }

  // 1 + the largest ObjectId among the objects of that kind, 1 when there is none.
  int32_t GetNextId(TKObjectType AObjectType) const;
  // The lowest track (0 to 100) that no object covering or touching the span takes; 0 when all are
  // taken. A track outside 0 to 100 counts as track 0.
  int32_t GetNextTrack(int32_t AStartTime, int32_t AEndTime) const;

  // Stores the position and hands it to every object.
  void SetTimePosition(int32_t Value) override;

private:
  float FProgress = 0;
};

// Makes the object class of a kind. The object kinds live above this folder and install it.
using TKObjectFactory = std::unique_ptr<TKObject> (*)(TKProject* AProject, TKObjectType AObjectType);
void SetObjectFactory(TKObjectFactory AFactory);
// A new object of the class of AObjectType belonging to AProject; nullptr for a kind without a
// class (otBase, otProject, otEnd).
std::unique_ptr<TKObject> CreateObjectOfType(TKProject* AProject, TKObjectType AObjectType);

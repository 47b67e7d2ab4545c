/*
 * Strips a timeline object down to a bare marker without placement, transitions, resizing or
 * splitting, and reads its action from a property, 0 when that property is missing.
 */
#include "objects/UKVideoAction.h"

#include "properties/UKPropVideoAction.h"

TKVideoAction::TKVideoAction(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video Action ") + QString::number(FObjectId);
  SetTimeEnd(FTimeStart + 400);
  FMarker = true;
  FMediaName.clear();
  if (FTrIn) FTrIn->SetChecked(false);
  if (FTrOut) FTrOut->SetChecked(false);
  FHasPlacement = false;
  FCanResizeTimeline = false;
  FCanAddAnimation = false;
  FCanSplit = false;
}

// Only releases the bitmap, as nothing is painted here.
void TKVideoAction::UpdateBitmap() { FBitmap.reset(); }

int TKVideoAction::GetVideoAction() {
  auto* action = GetPropertyAs<TKPropVideoAction>(ptVideoAction, false);
  return action ? action->Action() : 0;
}

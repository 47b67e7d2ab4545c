#pragma once
// A transition between scenes: during its span it replaces the canvas by two pictures of the
// whole project (taken at its start, its end or the current time) animated by its transition
// property. The project paints it after every ordinary object and leaves it out when it renders
// itself for one, so a transition sees everything below it and never itself.

#include "model/UKObject.h"
#include "platform/d2d/D2DEffect.h"

// How far a transition from AStart to AEnd has come at APosition: 0 to 1; a span of no length
// stands at its end.
double TransitionProgress(int32_t APosition, int32_t AStart, int32_t AEnd);

class TKTransition : public TKObject {
public:
  TKTransition(TKProject* AProject, TKObjectType AObjectType);
  ~TKTransition() override;

  void PaintOnScene(bool AMouseOver, bool APaintAll) override;

  // The pictures of the last paint (nil before the first paint during playback or export).
  const ID2D1Bitmap1& FirstImage() const { return firstImage; }
  const ID2D1Bitmap1& LastImage() const { return lastImage; }
  const ID2D1Bitmap1& CurrentImage() const { return currentImage; }

private:
  // (Re)makes ABitmap at AWidth × AHeight when it is missing or of another size.
  static void EnsureTransitionBitmap(ID2D1Bitmap1& ABitmap, int64_t AWidth, int64_t AHeight);
  // Paints the ordinary objects of the project at APosition into ABitmap, the canvas scaled to it.
  void RenderProjectAt(const ID2D1Bitmap1& ABitmap, int AWidth, int AHeight, int32_t APosition, bool ADrawBackground);

  // What a kept picture of another time shows: it is painted again only when this differs.
  struct TPictureKey {
    bool Valid = false;
    int64_t Width = 0, Height = 0;
    int32_t ProjectWidth = 0, ProjectHeight = 0;
    int32_t Position = 0;
    bool IncludeBack = false;
    bool Exporting = false;
    bool Modified = false;
    size_t Timeline = 0;
    bool operator==(const TPictureKey&) const = default;
  };
  TPictureKey PictureKey(int64_t AWidth, int64_t AHeight, int32_t APosition, bool AIncludeBack) const;
  // Paints the project at APosition into ABitmap unless AKept says it already shows AKey.
  void KeepProjectAt(ID2D1Bitmap1& ABitmap, TPictureKey& AKept, const TPictureKey& AKey);

  ID2D1Bitmap1 firstImage;
  ID2D1Bitmap1 lastImage;
  TPictureKey firstKept;
  TPictureKey lastKept;
  ID2D1Bitmap1 currentImage;
  ID2D1Effect opacityeffect;
};

#pragma once
// A picture on the timeline: a raster image or an SVG drawing copied into the working folder,
// rendered with its fill, mask, adjustments and text into the object's bitmap, and composed on the
// scene with its effect, border, transition, rotations, shadow and opacity. The base of the video
// and screen-recording kinds, which feed it their current frame.

#include <QString>
#include <memory>

#include "model/UKObject.h"
#include "objects/UKMediaFiles.h"

class TD2DSVG;
class TD2DEffect;
struct TCursorRecord;
struct TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX;

class TKImage : public TKObject {
public:
  TKImage(TKProject* AProject, TKObjectType AObjectType);
  ~TKImage() override;

  // Imports a picture file (asking for one when AFileName names no file) into the working folder
  // and sizes the first keyframe's placement to it; AAudioFileName is not used. False when the
  // user cancelled (silently) or the picture cannot be opened (after telling the user).
  bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight, const QString& AAudioFileName) override;
  // (Re)opens MediaName from the working folder: the SVG drawing at once; a raster picture whose
  // head tells a size it may have is decoded into the media bitmap when it is first painted (the
  // project budgets it by that head), any other at once. A picture whose file did not change (an
  // undo or redo reads the object back) keeps what it has.
  bool OpenMedia() override;
  // Decodes a picture whose decode was put off, once.
  void FetchMediaFrame() override;
  // The bar's thumbnail is the picture: decoded once the bar comes into the timeline's view.
  void PaintOnTimeline(bool AMouseOver) override;
  void UpdateBitmap() override;
  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
  // A still picture's bitmap is kept like a shape's; the video kinds make theirs for every frame.
  TKBitmapReuse BitmapReuse() override;

  // The SVG drawing, when the media is one.
  const TD2DSVG* SVG() const { return FSVG.get(); }

protected:
  std::unique_ptr<TD2DSVG> FSVG;
  std::shared_ptr<TD2DEffect> m_scaleEffect;
  std::shared_ptr<TD2DEffect> affineTransform;

private:
  // The file of the picture, decoded or put off.
  TKFileStamp FPictureStamp;
  bool FPicturePending = false;

  // Renders the drawing into the media bitmap at the object's pixel size when that changed.
  void UpdateSvgBitmap(TKPropBase* AFlipOpacity, float AWidth, float AHeight);
  // The recorded pointer at the mapped cursor position, k the cursor scale, (sx, sy) the fit.
  void DrawPointer(const TDXGI_OUTDUPL_POINTER_SHAPE_INFO_EX& AShape, const TCursorRecord& ACursor, float k, float sx,
                   float sy);
};

// The frames of a ".gif" or ".webp" file (1 when it cannot be read); 1 for every other name,
// without opening the file.
int GetImageFrameCount(const QString& AFileName);

// The picture open dialog's filter.
QString ImageOpenFilter();

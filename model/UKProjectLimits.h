#pragma once
// What a project description may hold before it is read: the counts of its objects and keyframes
// and the size of its canvas, against foundation/UKLimits.h. Past a limit the open is refused with
// an ELimitError whose text tells the user why.

#include <QSet>
#include <QString>
#include <cstdint>

#include "platform/Xml.h"

class TKObject;
class TKProject;
class TKMediaNames;
struct TKDescriptionSurvey;

// A count as the limits' messages show it ("100,000").
QString LimitNumber(int64_t AValue);
// The open of a project that has run out of memory.
extern const QString sNotEnoughMemory;

// The objects of "Objects" and the keyframes of every "Object" element (the project's own
// included; an element without keyframes gets one) of a "Project" root element, counted before
// anything is made of them.
void CheckDescriptionCounts(const TXmlNode& ARoot);
// The canvas size of every keyframe of the project's own object: each side 1 to
// limits::kMaxCanvasSide pixels, what the export encoders take.
void CheckCanvasSizes(const TKObject& AProject);
// Empty when a canvas of AWidth × AHeight pixels can be exported, else why not.
QString CanvasSizeError(int64_t AWidth, int64_t AHeight);

// What a project takes of limits::kMaxProjectBytes as it opens, part by part. Each check throws an
// ELimitError whose text names what is too large; nothing is made before the first.
class TKProjectBudget {
public:
  // Before anything is made: the counts of the description (objects, keyframes, the objects shown
  // at one time, the longest text) against their limits, then its keyframes, its texts and the
  // pictures whose size their files' heads tell (found in ANames' folder), against the budget.
  void CheckDescription(const TKDescriptionSurvey& ASurvey, const TKMediaNames& ANames);
  // After each object is read: its picture (a picture file's, a clip's frame), once per bitmap,
  // in place of the estimate the file's head gave; a clip's frame not made yet by the size saved
  // with the clip (TKObject::PictureToCome).
  void AddPicture(const TKObject& AObject);
  // Once every object is read: the bitmaps of the objects shown at the busiest moment.
  void CheckShown(TKProject& AProject);

private:
  void Check(int64_t AShownBytes, int32_t AShownAt) const;
  int64_t FKeyframes = 0;
  int64_t FTextBytes = 0;
  int64_t FPictureBytes = 0;   // decoded so far
  int64_t FPictureHeads = 0;   // told by the files' heads, before any is decoded
  QSet<const void*> FPictures;
};

// The bytes of the bitmaps AObject needs while it is shown: its own and its border's, at the
// largest size its keyframes give it; 0 for kinds without a placement.
int64_t ShownBitmapBytes(TKObject& AObject);

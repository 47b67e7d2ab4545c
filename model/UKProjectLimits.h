#pragma once
// What a project description may hold before it is read: the counts of its objects and keyframes
// and the size of its canvas, against foundation/UKLimits.h. Past a limit the open is refused with
// an ELimitError whose text tells the user why.

#include <QString>
#include <cstdint>

#include "platform/Xml.h"

class TKObject;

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

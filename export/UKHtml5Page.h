#pragma once
// The HTML5 page of an MP4 export: the template "html.html" of the program's data folder with the
// video's size, its file name and the player settings filled in, written beside the video in the
// project's working folder.

#include <QString>
#include <cstdint>

#include "platform/d2d/D2DTypes.h"

class TKProject;
struct TKProjectExportOptions;

// Writes AProject's page AName + ".html" for the video AName + ".mp4" of AWidth × AHeight that shows
// ATimeStart..ATimeEnd (project ms) drawn through ATransform. False when the page could not be
// written. A template that cannot be read throws std::runtime_error: without it there is no page, and
// the export must fail with that text instead of ending without one.
bool WriteHtml5Page(TKProject* AProject, int AWidth, int AHeight, int32_t ATimeStart, int32_t ATimeEnd,
                    const D2D1_MATRIX_3X2_F& ATransform, const QString& AName);

// The player settings: "controls", "atstart", "atend" (with "url" for action 3, empty unless the page
// may follow it) and then the interactivity members AInteractivity, every value in JSON that can
// stand inside a script element.
QString Html5PlayerSettings(const TKProjectExportOptions& AOptions, const QString& AInteractivity);

// ATemplate with "OQ_VIDEO_WIDTH", "OQ_VIDEO_HEIGHT", "OQ_VIDEO_SOURCE" and "OQ_VIDEO_DATA-SETUP"
// replaced in any letter case, in one pass, so that no filled-in value is searched again. The video
// name becomes a relative URL (percent-encoded); ASettings is taken as it is.
QString FillHtml5Template(const QString& ATemplate, int AWidth, int AHeight, const QString& AVideoName,
                          const QString& ASettings);

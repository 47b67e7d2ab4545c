#pragma once
// What the project's editing operations ask of the main window, its scene and its timeline, which
// live above this folder. The editor installs the hooks; where one is missing (or the editor
// declines because the project is not the one it shows) the project does the plain part itself.

#include <cstdint>
#include <functional>

class TKObject;
class TKProject;

struct TKEditorHooks {
  // The main window's SetSelectedObject for AProject: true when the window did it. Without it the
  // project unselects (when asked) and stores the object (itself for nil) as its selected object.
  std::function<bool(TKProject* AProject, TKObject* AObject, bool AUnSelect)> SetSelectedObject;
  // The main window's SetPlayHead for AProject: true when the window did it. Without it the
  // project only sets its time position.
  std::function<bool(TKProject* AProject, int32_t ATime)> SetPlayHead;
  // The project end changed: the window refreshes its timeline scroll range, caption and time label.
  std::function<void(TKProject* AProject)> TimeEndChanged;
  // The timeline's selected range of AProject in ms (-1 when none): false when there is no timeline
  // for the project.
  std::function<bool(TKProject* AProject, int32_t& ASelectionStart, int32_t& ASelectionEnd)> TimelineSelection;
  // A guide on the scene: a line from A to B with the snap distances; only Selected ones are drawn.
  std::function<void(float AX, float AY, float BX, float BY, float ASnapX, float ASnapY, bool ASelected)>
      AddSceneHelperLine;
  // A guide on the timeline at ATime (the timeline ignores a time it already holds).
  std::function<void(int32_t ATime)> AddTimelineHelperLine;
};
extern TKEditorHooks EditorHooks;

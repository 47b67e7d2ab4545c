#pragma once
// What the project's caption operations (import and export of SubRip files, deleting all captions)
// need from the layers above the document model.

#include <QString>
#include <functional>

// The main window installs these. Nothing installed: playback counts as stopped, nothing is
// repainted and no export summary is shown.
struct TKCaptionHooks {
  std::function<void()> StopPlayback;  // stops preview playback and stores the playhead in the project
  std::function<void()> Repaint;       // the scene and the timeline
  std::function<void(const QString& AFileName)> ShowExportSummary;
};
extern TKCaptionHooks CaptionHooks;

// The caption property lives above this folder; the import writes an object's text through this.
class IKCaptionModel {
public:
  virtual ~IKCaptionModel() = default;
  virtual void SetCaptionText(const QString& AText) = 0;
};

#pragma once
// The timeline control under the scene: the view values the main window keeps per project and
// sets from its scroll bars and zoom bars (scroll position, pixels per frame, playhead, time range),
// over the track area it paints.

#include <vector>

#include "foundation/UKCustomControl.h"

class TKProject;

class TKTimeline : public TKCustomControl {
  Q_OBJECT
public:
  explicit TKTimeline(QWidget* AOwner);

  TKProject* Project() const { return FProject; }
  // Stores the project and clears the time range.
  void SetProject(TKProject* AValue);
  void ClearSelection();
  // The guides at the times an object being dragged meets; a time already held is not added again.
  void AddNewHelperLine(int ATime);
  bool ClearHelperLines();

  int FramePS = 30;
  int PixelPF = 4;    // pixels per frame; 0 is the coarse mode
  int PixelPS = 120;  // pixels per second; 1 in the coarse mode
  int NrTracks = 20;
  int TrackHeight;     // 28 at 96 DPI
  int TrackSpace = 2;  // not scaled
  int TopSpace;        // 30 at 96 DPI
  int LeftSpace;       // 17 at 96 DPI
  int StartTime = 0;   // ms at the left edge of the track area
  float StartX = 0;
  float StartY = 0;
  int PlayHead = 0;  // ms
  int SelectionStart = -1;
  int SelectionEnd = -1;
  std::vector<int> HelperLines;  // ms

protected:
  void Paint() override;

private:
  TKProject* FProject = nullptr;
};

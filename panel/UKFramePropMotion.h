#pragma once
// What the transition and text animation frames share besides their rows: the easing menu's
// handler, and play, which previews the motion on the timeline.

#include "panel/UKFrameProp.h"

class QAction;
class QMenu;

class TFramePropMotion : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropMotion(QWidget* AParent = nullptr) : TFrameProp(AParent) {}

  QMenu* pmEase = nullptr;

  // An easing item: stored in the property's Ease without an undo step or repaint, but the project
  // is marked modified so that closing it asks to keep the choice.
  void Linear1Click(QAction* ASender);
  void SetCheckMenuItem(int AValue);
  // Stops the player when it runs; else plays the motion's time range.
  void btnPlayClick();

protected:
  // Stores the easing in the shown property; false when there is none.
  virtual bool StoreEase(int AEase) = 0;
  // The time range of the timeline that play previews; false when there is none.
  virtual bool PlayRange(int& AStart, int& AEnd) const = 0;
};

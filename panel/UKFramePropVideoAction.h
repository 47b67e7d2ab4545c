#pragma once
// The frame of a video action object: what the HTML5 player does when it reaches the object
// (nothing, stop, jump to a marker or open a URL). A plain panel, always open; the timeline shows
// the action, so it is repainted, and each change is an undo step.

#include "panel/UKFrameProp.h"

class QComboBox;
class QLineEdit;
class TKPropVideoAction;

class TFramePropVideoAction : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropVideoAction(QWidget* AParent = nullptr);

  TKPanel* panelVideoAction;
  QComboBox* cbaction;
  TKPanel* purl;
  QLineEdit* edurl;
  QComboBox* cbwindow;
  TKPanel* pmarker;
  QComboBox* cbmarker;

  void Init();
  void cbactionChange();
  void edurlChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoVideoAction; }
  bool RepaintsScene() const override { return false; }
  bool RepaintsTimeline() const override { return true; }
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  TKPropVideoAction* VideoAction() const;
};

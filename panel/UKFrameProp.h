#pragma once
// What every property frame shares: the frame is made once per object kind by the properties
// page, filled with the shown object's property (the widgets raise their change events meanwhile,
// and Tag = 1 makes every handler ignore them), and writes each change of the user straight back
// into that property, repaints what shows it and records one undo step for a run of changes.

#include <QWidget>

#include "model/UKPropBase.h"
#include "model/UKUndo.h"

class TKGPPanelEx;
class TKObject;
class TKPanel;

class TFrameProp : public QWidget {
  Q_OBJECT
public:
  explicit TFrameProp(QWidget* AParent = nullptr);

  // 1 while the widgets are filled by code (and, while the host makes the frame, its category).
  int Tag = 0;
  // The layout code: category × 100000000 + top in its category × 10000 + top in the column.
  int HelpContext = 0;

  // The property kind the host made the frame for.
  TKPropertyType PropertyType() const { return FPropertyType; }
  void SetPropertyType(TKPropertyType AValue) { FPropertyType = AValue; }

  // Fills the widgets from the property; nothing for a nil object or property (the frame keeps
  // what it showed).
  virtual void ShowProperties(TKObject* AObject, TKPropBase* AProperty);
  // Refreshes only what a drag on the scene changes.
  virtual void UpdateProperties(TKObject* AObject, TKPropBase* AProperty);
  // Enables the frame's widgets with the text of its object.
  virtual void UpdateEnabled(bool AEnabled);
  // A key and its shift state for the frame's key box.
  virtual void ForwardKey(int AKey, Qt::KeyboardModifiers AShift);

  TKPropBase* Property() const { return FProperty; }
  TKObject* Object() const { return FObject; }
  TKGPPanelEx* Panel() const { return FPanel; }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

  // Step 4 of a fill: every widget from its field.
  virtual void FillWidgets() {}
  // Step 3 of the writer: every widget into its field.
  virtual void StoreWidgets() {}
  // The undo kind of the writer's step; undoInit records none.
  virtual TUndoType UndoType() const { return undoInit; }
  // What shows the frame's property: the scene for most, the timeline for some, both for a few.
  virtual bool RepaintsScene() const { return true; }
  virtual bool RepaintsTimeline() const { return false; }
  // Owner-drawn buttons are repainted at the end of a fill.
  virtual void RepaintOwnerDrawn() {}
  // Whether the panel's expanded state is shown from and stored into the property.
  virtual bool KeepsExpanded() const { return true; }

  // The writer: nothing while filling, without an active project, or without a live object and its
  // property; else the panel's state and the widgets go into the property, what shows it is
  // repainted and the change is recorded (a run of changes of one object and kind is one step).
  void WriteProperties();
  // The writer's guards.
  bool CanWrite() const;

  // The outer panel and the container of the widgets: the panel's changes run the writer, and its
  // resize keeps the container at the panel's bottom and the frame as high as the panel.
  void SetPanel(TKGPPanelEx* APanel, TKPanel* AContainer, int AContainerBottomMargin = 0);
  void PanelResize();
  // A frame laid out for 96 DPI at the screen's density.
  int Scaled(int AValue) const;

  TKPropBase* FProperty = nullptr;
  TKObject* FObject = nullptr;
  TKGPPanelEx* FPanel = nullptr;
  TKPanel* container = nullptr;
  int FContainerBottomMargin = 0;

private:
  // The property is still one the object holds (not one of a keyframe deleted since the fill).
  bool PropertyAlive() const;

  TKPropertyType FPropertyType = ptBase;
};

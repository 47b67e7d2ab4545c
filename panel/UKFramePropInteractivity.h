#pragma once
// The click-area frame of the HTML5 page: the mouse event, the pointer over the area and what a
// click does (stop, continue, jump to a marker or open a URL). The URL row shows only for "Go To
// URL", the marker row only for "Go To Marker". Nothing on the scene shows it, so nothing is
// repainted; each change is an undo step.

#include "panel/UKFrameProp.h"

class QComboBox;
class QLineEdit;
class TKLabel;
class TKPropInteractivity;

class TFramePropInteractivity : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropInteractivity(QWidget* AParent = nullptr);

  TKGPPanelEx* panelInteractivity;
  QComboBox* cbevent;
  QComboBox* cbhover;
  QComboBox* cbaction;
  TKPanel* purl;
  QLineEdit* edurl;
  QComboBox* cbwindow;
  TKPanel* pmarker;
  QComboBox* cbmarker;

  void Init();
  void cbactionChange();
  void panelInteractivityChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoInteractivity; }
  bool RepaintsScene() const override { return false; }

private:
  TKPropInteractivity* Interactivity() const;
};

// Shows the rows an action needs: the marker row for 2, the URL row for 3, neither for 0 and 1;
// no action (-1) leaves them as they are.
void ShowActionRows(int AAction, QWidget* AUrlRow, QWidget* AMarkerRow);

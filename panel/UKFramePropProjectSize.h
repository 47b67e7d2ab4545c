#pragma once
// The canvas size of the project: a preset (the size the project was made with, or a shared video
// size) or a custom width and height, applied with a button. Choosing fills the fields only;
// Apply writes them, marks the project modified and repaints the scene, without an undo step.

#include "panel/UKFrameProp.h"

class QComboBox;
class QPushButton;
class TKPropProjectSize;
class TKSpinEdit;

class TFramePropProjectSize : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropProjectSize(QWidget* AParent = nullptr);

  TKGPPanelEx* panelProjectsize;
  QComboBox* cbpresets;  // 0 custom, 1 original, 2.. the shared presets
  TKSpinEdit* edProjWidth;
  TKSpinEdit* edProjHeight;
  QPushButton* btnAplly;

  void Init();
  void cbpresetsChange();
  void btnApllyClick();
  void panelProjectsizeChange();

protected:
  void FillWidgets() override;

private:
  TKPropProjectSize* ProjectSize() const;
};

#pragma once
// The text of a caption object, bold or italic. A plain panel, always open; each change repaints
// the scene, and a run of typing is one undo step.

#include "panel/UKFrameProp.h"

class QPlainTextEdit;
class TKGlyphButton;
class TKPropCaption;

class TFramePropCaption : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropCaption(QWidget* AParent = nullptr);

  TKPanel* panelCaption;
  QPlainTextEdit* edCaption;
  TKGlyphButton* btnBold;
  TKGlyphButton* btnItalic;

  void Init();
  void edCaptionChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoCaption; }
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  TKPropCaption* CaptionProperty() const;
};

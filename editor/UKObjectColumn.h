#pragma once
// The narrow column at the main window's left: one glyph button per insert command, the record
// button, the text-to-speech button and the live-chat button (hidden at start). Each button runs
// its action and is enabled exactly when the action is.

#include <QList>

#include "uikit/UKWidgets.h"

class TKGlyphButton;

class TKObjectColumn : public TKPanel {
  Q_OBJECT
public:
  explicit TKObjectColumn(QWidget* AParent = nullptr);

  TKGlyphButton* btnShape;
  TKGlyphButton* btnImage;
  TKGlyphButton* btnVideo;
  TKGlyphButton* btnText;
  TKGlyphButton* btnAudio;
  TKGlyphButton* btnBlur;
  TKGlyphButton* btnSketch;
  TKGlyphButton* btnZoomArea;
  TKGlyphButton* btnMicRecord;
  TKGlyphButton* btnTransition;
  TKGlyphButton* bntAction;
  TKGlyphButton* btnKeystroke;
  TKGlyphButton* btnClosedCaption;
  TKGlyphButton* btnRecord;
  TKGlyphButton* btnTTS;
  TKGlyphButton* btnChat;  // placed by the window's layout rule

  // The buttons from the top, in their order (the chat button not among them).
  const QList<TKGlyphButton*>& Buttons() const { return FButtons; }
  void Resize() override;

private:
  QList<TKGlyphButton*> FButtons;
};

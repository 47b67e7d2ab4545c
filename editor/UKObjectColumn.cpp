/*
 * Builds a column of glyph buttons and fits them to its height. The constructor creates the
 * buttons and keeps the insert, record and speech buttons in FButtons, whose order is the order on
 * screen. Resize walks that list and gives each button the same size, so a new button in the list
 * needs no layout code of its own. The chat button stays outside the list and gets only a size
 * here.
 */
#include "editor/UKObjectColumn.h"

#include "foundation/UKScreen.h"
#include "uikit/UKIcons.h"

TKObjectColumn::TKObjectColumn(QWidget* AParent) : TKPanel(AParent) {
  setObjectName(QStringLiteral("panelObjects"));
  FrameSides = 0;
  FillColor = clBtnFace;
  auto button = [this](const char* AName, int AGlyph, const char* AHint = "") {
    auto* b = new TKGlyphButton(this);
    b->setObjectName(QLatin1String(AName));
    b->SetGlyphIndex(AGlyph);
    b->setToolTip(QLatin1String(AHint));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
  };
  // Each entry sets its named member and joins the list in one step; moving an entry moves the
  // button on screen.
  FButtons = {btnShape = button("btnShape", giShape),
              btnImage = button("btnImage", giImage),
              btnVideo = button("btnVideo", giVideo),
              btnText = button("btnText", giText),
              btnAudio = button("btnAudio", giAudio),
              btnBlur = button("btnBlur", giBlur),
              btnSketch = button("btnSketch", giSketch),
              btnZoomArea = button("btnZoomArea", giZoomArea),
              btnMicRecord = button("btnMicRecord", giVoiceOver, "Voice Over"),
              btnTransition = button("btnTransition", giTransition),
              bntAction = button("bntAction", giVideoAction, "Video Action"),
              btnKeystroke = button("btnKeystroke", giKeystroke, "Keystroke"),
              btnClosedCaption = button("btnClosedCaption", giClosedCaption, "Closed Caption"),
              btnRecord = button("btnRecord", giRecord),
              btnTTS = button("btnTTS", giTextToSpeech)};
  btnChat = button("btnChat", giChat, "Start chat");
  btnChat->hide();
  resize(ScalePPI(44), 400);
}

void TKObjectColumn::Resize() {
  // The buttons keep their size while the column is tall enough and share its height when not;
  // the record and speech buttons sit a little apart from the insert buttons.
  const int n = int(FButtons.size());
  const int gap = ScalePPI(2), group = ScalePPI(10), side = ScalePPI(2);
  // Before scaling, 15 buttons in a height of 400 leave 400 - 4 - 10 - 28 = 358, so each is 23
  // high with an icon of 17. The full 34 is reached from a height of 552; below 162 the minimum of
  // 8 holds and the last buttons run past the bottom.
  const int available = height() - 2 * side - group - (n - 1) * gap;
  const int h = std::max(8, std::min(ScalePPI(34), n > 0 ? available / n : 0));
  const int w = std::max(8, width() - 2 * side);
  const int icon = std::max(8, std::min(ScalePPI(22), h - ScalePPI(6)));
  int y = side;
  for (int i = 0; i < n; ++i) {
    // The gap is added once and also shifts the buttons after this one, matching the single group
    // subtracted from the available height.
    if (FButtons[i] == btnRecord) y += group;
    FButtons[i]->setGeometry(side, y, w, h);
    FButtons[i]->setIconSize(QSize(icon, icon));
    y += h + gap;
  }
  btnChat->resize(w, h);
  btnChat->setIconSize(QSize(icon, icon));
}

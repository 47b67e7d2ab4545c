/*
 * Builds the palette's controls and keeps them in step with the settings. Init loads them from
 * there, and a user's choice of tool, colour or size is written back. Tool changes, undo, redo and
 * clear are also passed to the capture window. Tag keeps the two directions apart: while it is 1
 * the handlers store nothing, since setting a control in code can raise the same signal as a
 * click. The tool's number indexes the buttons, colours and sizes alike. Closing the palette
 * cancels drawing mode.
 */
#include "recorder/UKRecordDrawer.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "platform/screen/XCompositor.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorderLayout.h"
#include "recorder/UKRecorder.h"
#include "uikit/IKAnimation.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKIconSet.h"
#include "recorder/UKWindowDrag.h"

Tdrawerbuttons* drawerbuttons = nullptr;

// Each table needs ten entries, one for each item of SizeItems, and no value above 255, because
// DrawSizes takes them through a uint8_t cast.
const std::array<int, 10> DrawLineWidths = {1, 2, 3, 5, 7, 10, 15, 20, 30, 50};
const std::array<int, 10> DrawFontSizes = {10, 12, 16, 20, 30, 40, 50, 60, 70, 80};

namespace {

// The outline is scaled by 20, so a path within 0 … 1 fills the pixmap; an empty path gives a
// blank icon. The colour is read once, so an existing icon keeps it when the application's colours
// change.
QIcon GlyphIcon(const QString& AName) {
  const QPainterPath path = IconOutline(AName);
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  if (!path.isEmpty()) {
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(20, 20);
    p.fillPath(path, QApplication::palette().color(QPalette::ButtonText));
  }
  return QIcon(pixmap);
}

// The colour button's face: the current tool's colour, or a faint white while it is off.
class TSwatchButton final : public QToolButton {
public:
  using QToolButton::QToolButton;
  // Not owned. While it is null the swatch is painted as for a disabled button.
  TKColorButton* Source = nullptr;

protected:
  void paintEvent(QPaintEvent* AEvent) override {
    QToolButton::paintEvent(AEvent);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect content = rect().adjusted(ScalePPI(6), ScalePPI(6), -ScalePPI(6), -ScalePPI(6));
    const QRectF r(content.left(), content.top(), content.width() - 1, content.height() - 1);
    if (isEnabled() && Source)
      p.fillRect(r, TKColorButton::SwatchColor(Source->ColorValue()));
    else
      p.fillRect(r, QColor(255, 255, 255, 20));
  }
};

// A number outside the tools falls back to the line, so the result can be used as an index.
TKDrawTool ValidTool(int AValue) { return AValue > int(dtErase) || AValue < 0 ? dtLine : TKDrawTool(AValue); }

bool IsFontTool(TKDrawTool ATool) { return ATool == dtNumbering || ATool == dtText; }

// Tops below the title strip, in the gaps between groups: btnNone ends at 2 + 30 = 32 and btnLine
// starts at 38, so 34 lies between; 310 lies between 308 and 312, 374 between 372 and 376.
constexpr int kDividers[3] = {34, 310, 374};

// The palette's own title strip above the tools: a grip to move it by and its close button. A
// window manager's frame with its title bar would be wider than the palette itself.
constexpr int kStrip = 20;

}  // namespace

Tdrawerbuttons::Tdrawerbuttons(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("drawerbuttons"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Drawing"));
  // Showing the palette does not take activation from the window in use.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  // The last button, btnClear, ends at 436 + 30 = 466 below the strip, which leaves 2 at the
  // bottom.
  setFixedSize(ScalePPI(32), ScalePPI(kStrip + 468));
  move(0, ScalePPI(100));

  auto* grip = new QLabel(this);
  QColor faint = QApplication::palette().color(QPalette::ButtonText);
  faint.setAlpha(150);
  grip->setPixmap(OutlineIcon(QStringLiteral("drag"), faint, ScalePPI(14)).pixmap(ScalePPI(14), ScalePPI(14)));
  grip->setAlignment(Qt::AlignCenter);
  pGrip = grip;
  pGrip->setObjectName(QStringLiteral("pGrip"));
  pGrip->setToolTip(QStringLiteral("Drag to move"));
  pGrip->setCursor(Qt::SizeAllCursor);
  pGrip->setGeometry(0, 0, ScalePPI(15), ScalePPI(kStrip));
  new TKWindowDrag(pGrip, {});
  btnClose = new QToolButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setToolTip(QStringLiteral("Close"));
  btnClose->setAutoRaise(true);
  btnClose->setFocusPolicy(Qt::NoFocus);
  btnClose->setIcon(GlyphIcon(QStringLiteral("close")));
  btnClose->setIconSize(QSize(ScalePPI(12), ScalePPI(12)));
  btnClose->setGeometry(ScalePPI(15), ScalePPI(2), ScalePPI(16), ScalePPI(16));
  connect(btnClose, &QToolButton::clicked, this, [this] { close(); });

  // ATop counts from below the title strip. A null glyph leaves the button without an icon, as for
  // btnSize, which shows its number as text.
  const auto button = [this](const char* AName, const char* AHint, const char* AGlyph, int ATop) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(AName));
    b->setToolTip(QLatin1String(AHint));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (AGlyph) {
      b->setIcon(GlyphIcon(QLatin1String(AGlyph)));
      b->setIconSize(QSize(ScalePPI(20), ScalePPI(20)));
    }
    b->setGeometry(ScalePPI(1), ScalePPI(kStrip + ATop), ScalePPI(30), ScalePPI(30));
    return b;
  };
  btnNone = button("btnNone", "No Drawing", "cursor-default", 2);
  btnLine = button("btnLine", "Line", "vector-line", 38);
  btnArrow = button("btnArrow", "Arrow", "arrow-top-right", 68);
  btnRectangle = button("btnRectangle", "Rectangle", "checkbox-blank-outline", 98);
  btnEllipse = button("btnEllipse", "Ellipse", "checkbox-blank-circle-outline", 128);
  btnPen = button("btnPen", "Pen", "pen", 158);
  btnHighlighter = button("btnHighlighter", "Highlighter", "marker", 188);
  btnNumbering = button("btnNumbering", "Numbering", "numeric-1-box", 218);
  btnText = button("btnText", "Text", "format-text", 248);
  btnEraser = button("btnEraser", "Eraser", "eraser", 278);
  // The index here becomes the button's Tag, which btnNoneClick casts to TKDrawTool, and Init
  // looks buttons up by tool: the order has to be that of the enumeration.
  FTools = {btnNone, btnLine, btnArrow, btnRectangle, btnEllipse, btnPen, btnHighlighter, btnNumbering, btnText, btnEraser};
  FToolGroup = new QButtonGroup(this);
  // Checking one button unchecks the former, which also emits toggled; the handler below acts only
  // on the button going down.
  FToolGroup->setExclusive(true);
  for (int i = 0; i < 10; ++i) {
    QToolButton* b = FTools[size_t(i)];
    b->setCheckable(true);
    b->setProperty("Tag", i);
    FToolGroup->addButton(b, i);
    // a button put down, by the mouse or by a hot key, runs the tool's handler
    connect(b, &QToolButton::toggled, this, [this, b](bool AOn) {
      if (AOn) btnNoneClick(b);
    });
  }

  edColor = new TKColorButton(this);
  edColor->setObjectName(QStringLiteral("edColor"));
  // Stays hidden: it holds the colour value and the gallery, while the swatch button is what the
  // user sees.
  edColor->hide();
  edColor->Gallery()->SetShowAutomatic(false);
  connect(edColor, &TKColorButton::ChangeColor, this, [this] { edColorChangeColor(); });
  auto* swatch = new TSwatchButton(this);
  swatch->Source = edColor;
  swatch->setObjectName(QStringLiteral("btnColor"));
  swatch->setToolTip(QStringLiteral("Color"));
  swatch->setAutoRaise(true);
  swatch->setFocusPolicy(Qt::NoFocus);
  swatch->setGeometry(ScalePPI(1), ScalePPI(kStrip + 312), ScalePPI(30), ScalePPI(30));
  swatch->setPopupMode(QToolButton::InstantPopup);
  swatch->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  // the gallery opens under the button
  swatch->setMenu(edColor->Gallery());
  edColor->setGeometry(swatch->x(), swatch->geometry().bottom() + 1, swatch->width(), swatch->height());
  btnColor = swatch;

  btnSize = button("btnSize", "Line Width", nullptr, 342);
  pmSize = new QMenu(btnSize);
  pmSize->setObjectName(QStringLiteral("pmSize"));
  // Object names only; the digits do not give the size, as the second item, N3px1, stands for 2 px
  // or 12 px. RebuildSizeMenu sets text and data.
  const char* const names[10] = {"N1px1", "N3px1", "N5px1", "N4px1", "N5px2", "N6px1", "N10px1", "N15px1", "N20px1", "N20px2"};
  for (int i = 0; i < 10; ++i) {
    QAction* item = pmSize->addAction(QString());
    item->setObjectName(QLatin1String(names[i]));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] { N1px1Click(item); });
    SizeItems[size_t(i)] = item;
  }
  btnSize->setMenu(pmSize);
  btnSize->setPopupMode(QToolButton::InstantPopup);
  btnSize->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));

  btnUndo = button("btnUndo", "Undo", "undo", 376);
  btnRedo = button("btnRedo", "Redo", "redo", 406);
  btnClear = button("btnClear", "Clear", "delete", 436);
  // These numbers are what btnClearClick hands to UpdateDrawerTool; 0 is taken, since btnNoneClick
  // sends it for a change of tool.
  for (auto [b, tag] : {std::pair{btnUndo, 1}, std::pair{btnRedo, 2}, std::pair{btnClear, 3}}) {
    b->setProperty("Tag", tag);
    connect(b, &QToolButton::clicked, this, [this, b = b] { btnClearClick(b); });
  }
}

void Tdrawerbuttons::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor line = palette().color(QPalette::ButtonText);
  line.setAlpha(20);
  for (int top : kDividers) p.fillRect(QRect(ScalePPI(1), ScalePPI(kStrip + top), ScalePPI(30), 1), line);
  // without a window manager's frame, a faint edge of its own
  line.setAlpha(60);
  p.setPen(line);
  // A one-pixel pen draws its right and bottom lines at x + width and y + height, so a full-size
  // rectangle would lose them outside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Tdrawerbuttons::RebuildSizeMenu() {
  if (Settings.DrawTool > dtErase) Settings.DrawTool = dtLine;
  const TKDrawTool tool = Settings.DrawTool;
  const std::array<int, 10>& table = IsFontTool(tool) ? DrawFontSizes : DrawLineWidths;
  btnSize->setToolTip(IsFontTool(tool) ? QStringLiteral("Font Size") : QStringLiteral("Line Width"));
  QAction* chosen = nullptr;
  for (size_t i = 0; i < 10; ++i) {
    SizeItems[i]->setData(table[i]);
    SizeItems[i]->setText(QString::number(table[i]) + QStringLiteral(" px"));
    const bool match = !chosen && table[i] == Settings.DrawSizes[tool];
    // setChecked does not emit triggered, so N1px1Click is not run from here.
    SizeItems[i]->setChecked(match);
    if (match) chosen = SizeItems[i];
  }
  // A stored size that is not in the table is replaced in the settings too: for a line of 4 the
  // first entry, 1, is checked and saved.
  if (!chosen) {
    chosen = SizeItems[0];
    chosen->setChecked(true);
    Settings.DrawSizes[tool] = uint8_t(table[0]);
  }
  btnSize->setText(QString::number(chosen->data().toInt()));
}

void Tdrawerbuttons::Init(uint8_t) {
  // Checking the tool's button runs btnNoneClick, which returns at once while Tag is 1, so the
  // capture window is not called.
  Tag = 1;
  if (Settings.DrawTool > dtErase) Settings.DrawTool = dtLine;
  const TKDrawTool tool = Settings.DrawTool;
  FTools[tool]->setChecked(true);
  edColor->SetColorValue(Settings.DrawColors[tool]);
  RebuildSizeMenu();
  const bool styled = tool != dtNone && tool != dtErase;
  btnColor->setEnabled(styled);
  btnSize->setEnabled(styled);
  btnColor->update();
  btnSize->update();
  Tag = 0;
}

void Tdrawerbuttons::btnNoneClick(QObject* Sender) {
  auto* b = qobject_cast<QToolButton*>(Sender);
  if (Tag == 1 || !b) return;
  const TKDrawTool tool = ValidTool(b->property("Tag").toInt());
  Settings.DrawTool = tool;
  Tag = 1;
  const bool styled = tool != dtNone && tool != dtErase;
  btnColor->setEnabled(styled);
  btnSize->setEnabled(styled);
  if (styled) {
    edColor->SetColorValue(Settings.DrawColors[tool]);
    btnColor->update();
    RebuildSizeMenu();
    btnSize->update();
  }
  Tag = 0;
  // Called last, when the settings already hold the new tool, since the drawer reads them there.
  if (recordWindow) recordWindow->UpdateDrawerTool(0);
}

void Tdrawerbuttons::btnClearClick(QObject* Sender) {
  auto* b = qobject_cast<QToolButton*>(Sender);
  if (Tag == 1 || !b) return;
  if (recordWindow) recordWindow->UpdateDrawerTool(uint8_t(b->property("Tag").toInt()));
}

void Tdrawerbuttons::edColorChangeColor() {
  if (Tag == 1) return;
  if (Settings.DrawTool > dtErase) Settings.DrawTool = dtLine;
  Settings.DrawColors[Settings.DrawTool] = edColor->ColorValue();
  btnColor->update();
}

void Tdrawerbuttons::N1px1Click(QAction* Sender) {
  if (!Sender) return;
  btnSize->setText(QString::number(Sender->data().toInt()));
  // A click on the checked item has already unchecked it; this puts the mark back and leaves
  // exactly one.
  for (QAction* item : SizeItems) item->setChecked(item == Sender);
  if (Tag == 1) return;
  if (Settings.DrawTool > dtErase) Settings.DrawTool = dtLine;
  Settings.DrawSizes[Settings.DrawTool] = uint8_t(Sender->data().toInt());
}

void Tdrawerbuttons::ForceVisibleOnScreen() {
  const QRect bounds = frameGeometry();
  std::vector<QRect> areas;
  for (const QScreen* s : QGuiApplication::screens()) areas.push_back(s->availableGeometry());
  const QPoint place = PaletteKeptOnScreen(bounds, areas);
  if (place != bounds.topLeft()) move(place);
}

QPoint PaletteKeptOnScreen(const QRect& ABounds, const std::vector<QRect>& AWorkAreas) {
  std::vector<TRect> areas;
  for (const QRect& area : AWorkAreas) areas.push_back(RectOf(area));
  const TRect kept = KeptOnWorkArea(RectOf(ABounds), areas);
  return {kept.Left, kept.Top};
}

void Tdrawerbuttons::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // Fade in where windows can be translucent; elsewhere at once.
  if (!CompositorRunning()) {
    setWindowOpacity(1.0);
    return;
  }
  try {
    setWindowOpacity(0.0);
    auto* fade = new TIKPropertyAnimation(this, QStringLiteral("windowOpacity"), TIKValue(1.0));
    fade->Duration = 0.1;
    fade->TimingFunction = TimingFunctionEaseIn;
    fade->FreeOnFinished = true;
    fade->Start();
  } catch (...) {
    // Opacity may already be 0 here, which would leave the palette shown but invisible.
    setWindowOpacity(1.0);
  }
}

// Reached from btnClose and from the window system alike. Without WA_DeleteOnClose closing only
// hides the palette, so drawerbuttons stays valid.
void Tdrawerbuttons::closeEvent(QCloseEvent* AEvent) {
  AEvent->accept();
  if (KRecorder) KRecorder->CancelDrawMode();
}

#pragma once
// The drawing palette: a narrow stay-on-top tool window shown while the capture window is in
// drawing mode, with the ten tools, the colour and size of the current tool, and undo, redo and
// clear. It holds no drawing state of its own: tool, colours and sizes live in the settings record,
// where the drawer reads them, and tool changes and undo/redo/clear go to the capture window.

#include <QToolButton>
#include <QWidget>
#include <array>
#include <vector>
#include <cstdint>

class QAction;
class QButtonGroup;
class QMenu;
class TKColorButton;

// Sizes offered for the line tools (pixels) and for numbering and text (points).
extern const std::array<int, 10> DrawLineWidths;
extern const std::array<int, 10> DrawFontSizes;

class Tdrawerbuttons : public QWidget {
  Q_OBJECT
public:
  explicit Tdrawerbuttons(QWidget* AParent = nullptr);

  // Shows the tool, colour and size of the settings record. ALayer has no effect.
  void Init(uint8_t ALayer);
  // Keeps the palette on the screen (PaletteKeptOnScreen with every monitor's work area).
  void ForceVisibleOnScreen();

  void btnNoneClick(QObject* Sender);
  void btnClearClick(QObject* Sender);
  void edColorChangeColor();
  void N1px1Click(QAction* Sender);
  // The tool button of ordinal ATool (0 … 9).
  QToolButton* ToolButton(int ATool) const { return FTools[size_t(ATool)]; }

  int Tag = 0;  // 1 while the palette sets its own controls
  QToolButton* btnNone;
  QToolButton* btnLine;
  QToolButton* btnArrow;
  QToolButton* btnRectangle;
  QToolButton* btnEllipse;
  QToolButton* btnPen;
  QToolButton* btnHighlighter;
  QToolButton* btnNumbering;
  QToolButton* btnText;
  QToolButton* btnEraser;
  QToolButton* btnColor;
  QToolButton* btnSize;
  QToolButton* btnUndo;
  QToolButton* btnRedo;
  QToolButton* btnClear;
  QWidget* pGrip;          // the title strip's grip, which moves the palette
  QToolButton* btnClose;   // the title strip's close button
  TKColorButton* edColor;
  QMenu* pmSize;
  std::array<QAction*, 10> SizeItems{};

protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

private:
  void RebuildSizeMenu();
  std::array<QToolButton*, 10> FTools{};
  QButtonGroup* FToolGroup;
};

// Where a palette of ABounds goes to stay on the screen: where it is when it lies wholly on a work
// area; pushed onto the work area that shows the most of it when it lies partly off; at (1, 1) of
// the desktop when it lies off every one.
QPoint PaletteKeptOnScreen(const QRect& ABounds, const std::vector<QRect>& AWorkAreas);

// Created once at start, kept for the whole run.
extern Tdrawerbuttons* drawerbuttons;

/*
 * Builds and runs the controls shown while several objects are selected. The constructor creates a
 * name row and two button rows, and Init stacks them and fixes the frame's height. A click carries
 * an alignment kind from 1 to 6 into Align, which passes it to the active project together with
 * the row's target, canvas or selection. The handlers do nothing while Tag is 1 or while there is
 * no editor or project. The glyph painter stands apart from the frame and depends on its arguments
 * alone.
 */
#include "panel/UKFramePropMultiSelect.h"

#include <QLineEdit>
#include <QPainter>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "model/UKProject.h"
#include "panel/UKFrameControls.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKWidgets.h"

void PaintMultiAlignGlyph(QPainter& APainter, int AKind, const QRect& ARect) {
  const int x = ARect.x(), y = ARect.y(), w = ARect.width(), h = ARect.height();
  // Both bar sizes come from the rectangle by integer division. At 30 by 26, t is 9, l is 9 and c
  // is x + 15, so the two stacked bars fill rows 3 to 11 and 14 to 22, with two free rows between
  // them.
  const int t = (h - 8) / 2, l = (w - 11) / 2, c = x + (w - 6) / 2 + 3;
  const QColor color(255, 255, 255, 150);
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing, true);
  APainter.setPen(QPen(color, 1));
  APainter.setBrush(Qt::NoBrush);
  // a one-pixel line at whole coordinates lies on the pixels' middle
  auto line = [&](int AX1, int AY1, int AX2, int AY2) {
    APainter.drawLine(QPointF(AX1 + 0.5, AY1 + 0.5), QPointF(AX2 + 0.5, AY2 + 0.5));
  };
  QRect shortBar, longBar;
  switch (AKind) {
    case 1:
      line(x + 3, y + 1, x + 3, y + h - 1);
      line(x + 4, y + 1, x + 4, y + h - 1);
      shortBar = QRect(x + 8, y + 3, l, t);
      longBar = QRect(x + 8, y + 3 + t + 2, 2 * l, t);
      break;
    case 2:
      line(c, y + 1, c, y + h - 1);
      shortBar = QRect(x + (w - l - 6) / 2 + 3, y + 3, l, t);
      longBar = QRect(x + (w - 2 * l - 6) / 2 + 3, y + 3 + t + 2, 2 * l, t);
      break;
    case 3:
      line(x + w - 3, y + 1, x + w - 3, y + h - 1);
      line(x + w - 4, y + 1, x + w - 4, y + h - 1);
      shortBar = QRect(x + w - 3 - l - 5, y + 3, l, t);
      longBar = QRect(x + w - 3 - 2 * l - 5, y + 3 + t + 2, 2 * l, t);
      break;
    case 4:
      line(x + 4, y + 1, x + w - 5, y + 1);
      line(x + 4, y + 2, x + w - 5, y + 2);
      shortBar = QRect(c - t - 2, y + 5, t, l);
      // For the vertical kinds the long bar is 2 * l - 5 high, not 2 * l, so that it fits the
      // lower height: 13 instead of 18 at 30 by 26.
      longBar = QRect(c + 2, y + 5, t, 2 * l - 5);
      break;
    case 5:
      line(x + 4, y + (h - 2) / 2 + 1, x + w - 5, y + (h - 2) / 2 + 1);
      shortBar = QRect(c - t - 2, y + (h - 2 - l) / 2 + 1, t, l);
      longBar = QRect(c + 2, y + (h - 2 - 2 * l + 5) / 2 + 1, t, 2 * l - 5);
      break;
    case 6:
      line(x + 4, y + h - 1, x + w - 5, y + h - 1);
      line(x + 4, y + h - 2, x + w - 5, y + h - 2);
      shortBar = QRect(c - t - 2, y + h - 1 - l - 4, t, l);
      // The two offsets differ so that both bars end on the same row: with h = 26 and l = 9 the
      // short bar covers rows 12 to 20 and the long one rows 8 to 20.
      longBar = QRect(c + 2, y + h - 1 - 2 * l + 1, t, 2 * l - 5);
      break;
    default:
      // An unknown kind draws nothing, but the painter's saved state must still be popped before
      // leaving.
      APainter.restore();
      return;
  }
  APainter.fillRect(shortBar, color);
  // The half-pixel shift puts the outline on pixel middles; the stroke therefore reaches one pixel
  // further right and down than a fill of the same rectangle.
  APainter.drawRect(QRectF(longBar).translated(0.5, 0.5));
  APainter.restore();
}

namespace {

// Index i in both tables belongs to alignment kind i + 1, so their order must match the cases of
// the glyph painter.
const char* const Hints[6] = {"Left", "Center", "Right", "Top", "Middle", "Bottom"};
const char* const Names[6] = {"btnLeft", "btnCenter", "btnRight", "btnTop", "btnMiddle", "btnBottom"};

TKPanel* MakeRowPanel(QWidget* AParent, const char* AName) {
  auto* p = new TKPanel(AParent);
  p->setObjectName(QLatin1String(AName));
  p->FrameSides = 0;
  return p;
}

}  // namespace

TFramePropMultiSelect::TFramePropMultiSelect(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropMultiSelect"));
  resize(Scaled(300), Scaled(180));
  panelName = MakeRowPanel(this, "panelName");
  panelName->resize(width(), Scaled(40));
  edName = new QLineEdit(panelName);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setText(QStringLiteral("Multiple Selection"));
  edName->setGeometry(Scaled(30), Scaled(8), Scaled(236), Scaled(24));
  // Connected after the initial text is set, so that filling the edit here does not run the
  // handler.
  connect(edName, &QLineEdit::textChanged, this, [this] { edNameChange(); });
  const int size = Scaled(30), gap = Scaled(4);
  // Builds one row and stores the panel and its six buttons through the references passed in. AS
  // selects the selection row, which adds an S to the object names and routes clicks to the other
  // handler.
  auto row = [&](TKPanel*& APanel, const char* APanelName, const char* ACaption, TKPaintButton** AButtons, bool AS) {
    APanel = MakeRowPanel(this, APanelName);
    APanel->resize(width(), Scaled(66));
    MakeFrameLabel(APanel, AS ? "lbAlignS" : "lbAlign", ACaption)
        ->setGeometry(Scaled(30), Scaled(4), Scaled(236), Scaled(20));
    for (int i = 0; i < 6; ++i) {
      auto* b = new TKPaintButton(APanel);
      b->setObjectName(QLatin1String(Names[i]) + (AS ? QStringLiteral("S") : QString()));
      b->setToolTip(QLatin1String(Hints[i]));
      b->Tag = i + 1;
      b->setGeometry(Scaled(30) + i * (size + gap), Scaled(28), size, size - Scaled(4));
      // The kind is captured by value, since the loop variable is gone by the time the button
      // paints or is clicked.
      b->OnPaintContent = [kind = i + 1](QPainter* APainter, const QRect& ARect, TKPaintButtonState) {
        PaintMultiAlignGlyph(*APainter, kind, ARect);
      };
      connect(b, &QToolButton::clicked, this, [this, kind = i + 1, AS] {
        if (AS)
          btnLeftSClick(kind);
        else
          btnLeftClick(kind);
      });
      AButtons[i] = b;
    }
  };
  row(panelInfo, "panelInfo", "Align Objects to Canvas", Buttons, false);
  row(panelInfoS, "panelInfoS", "Align Objects to Selection", ButtonsS, true);
}

// Places each panel below the one before it, so the heights set in the constructor must already
// stand: 40 + 66 + 66 gives 172 at scale 1.
void TFramePropMultiSelect::Init() {
  panelName->move(0, 0);
  panelInfo->move(0, panelName->height());
  panelInfoS->move(0, panelInfo->y() + panelInfo->height());
  setFixedHeight(panelName->height() + panelInfo->height() + panelInfoS->height());
}

// There is no single property to edit, so FProperty is cleared and the base class's version is not
// called. A null object leaves the previous one in place.
void TFramePropMultiSelect::ShowProperties(TKObject* AObject, TKPropBase*) {
  if (!AObject) return;
  FObject = AObject;
  FProperty = nullptr;
}

// Needs no FObject, because the project gets only the kind and the target. The repaint comes last
// so that the scene shows the aligned objects.
void TFramePropMultiSelect::Align(int AKind, bool AToSelection) {
  if (Tag == 1 || !Editor || !Editor->ActiveProject) return;
  Editor->ActiveProject->AlignMultiSelect(uint8_t(AKind), AToSelection);
  Editor->ActiveProject->SetModified(true);
  Editor->Scene->Repaint();
}

void TFramePropMultiSelect::edNameChange() {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FObject) return;
  Editor->ActiveProject->SetModified(true);
  Editor->Scene->Repaint();
}

// Only the widths follow the frame; the heights stay, since Init stacked the panels by them.
void TFramePropMultiSelect::resizeEvent(QResizeEvent* AEvent) {
  TFrameProp::resizeEvent(AEvent);
  for (TKPanel* p : {panelName, panelInfo, panelInfoS}) p->resize(width(), p->height());
}

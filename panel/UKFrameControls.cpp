/*
 * Builds the property frames' controls with object names, captions and ranges set, each parented
 * to the widget it is given, which then owns it. Only edits get their height here and only panels
 * and containers a size, so frames place the rest themselves. StackFrameEdits then lays out
 * finished edits and gives them one shared change handler.
 */
#include "panel/UKFrameControls.h"

#include <QComboBox>

#include "foundation/UKScreen.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKWidgets.h"

TKLabel* MakeFrameLabel(QWidget* AParent, const char* AName, const char* ACaption) {
  auto* l = new TKLabel(AParent);
  l->setObjectName(QLatin1String(AName));
  // The label keeps the rectangle its frame sets instead of fitting its caption.
  l->AutoSize = false;
  l->SetCaption(QString::fromUtf8(ACaption));
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

TKGPEditEx* MakeFrameEdit(QWidget* AParent, const char* AName, const char* ACaption, int AMin, int AMax,
                          const QString& AUnit, int ADefault, int ASnapDelta, const std::vector<int>& ASnaps) {
  auto* e = new TKGPEditEx(AParent);
  e->setObjectName(QLatin1String(AName));
  e->KCaption()->SetCaption(QString::fromUtf8(ACaption));
  e->setToolTip(QString::fromUtf8(ACaption));
  e->SetMinValue(AMin);
  e->SetMaxValue(AMax);
  e->SetUM(AUnit);
  e->DefaultValue = ADefault;
  e->SnapDelta = ASnapDelta;
  e->SetSnapValues(ASnaps);
  // the row's parts at the screen's density
  e->ChangeScale(ScreenPPI(), 96);
  // The same row height that StackFrameEdits steps by; change both together.
  e->setFixedHeight(ScalePPI(25));
  return e;
}

TKGlyphButton* MakeToggleGlyph(QWidget* AParent, const char* AName, const char* AHint, int AGlyph) {
  auto* b = new TKGlyphButton(AParent);
  b->setObjectName(QLatin1String(AName));
  b->setToolTip(QLatin1String(AHint));
  b->setCheckable(true);
  b->SetGlyphIndex(AGlyph);
  return b;
}

QComboBox* MakeFrameCombo(QWidget* AParent, const char* AName, std::initializer_list<const char*> AItems) {
  auto* c = new QComboBox(AParent);
  c->setObjectName(QLatin1String(AName));
  for (const char* item : AItems) c->addItem(QString::fromUtf8(item));
  return c;
}

TKGPPanelEx* MakeFramePanel(QWidget* AParent, const char* AName, const char* ACaption, bool ACheckBox, int ACompact,
                            int AExpanded) {
  auto* p = new TKGPPanelEx(AParent);
  p->setObjectName(QLatin1String(AName));
  p->KCaption()->SetCaption(QString::fromUtf8(ACaption));
  p->UseCheckBox = ACheckBox;
  p->HeightCompact = ScalePPI(ACompact);
  p->HeightExpanded = ScalePPI(AExpanded);
  // Takes the parent's width at this moment, so a frame must be resized before it makes its panel.
  p->resize(AParent->width(), p->HeightExpanded);
  return p;
}

// Three edits stacked from ATop give back ATop + 3 × ScalePPI(25).
int StackFrameEdits(int ATop, int AWidth, std::initializer_list<TKGPEditEx*> AEdits,
                    const std::function<void()>& AChange) {
  for (TKGPEditEx* e : AEdits) {
    e->setGeometry(0, ATop, AWidth, ScalePPI(25));
    // Each handler holds its own copy of AChange, so the caller may pass a temporary.
    e->OnChange = [AChange](QObject*) { AChange(); };
    ATop += ScalePPI(25);
  }
  return ATop;
}

// AHeight is used as passed, unlike the heights given to MakeFramePanel, so callers scale it
// first.
TKPanel* MakeFrameContainer(TKGPPanelEx* APanel, int AHeight) {
  auto* c = new TKPanel(APanel);
  c->setObjectName(QStringLiteral("container"));
  c->FrameSides = 0;
  c->Transparent = true;
  c->resize(APanel->width(), AHeight);
  return c;
}

#pragma once
// Small makers for the controls the property frames build in code: row labels, numeric edits with
// their range, unit, default and snap values, toggle buttons with a glyph, combo boxes of fixed items
// and the container under a frame's group panel.

#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

class QComboBox;
class QWidget;
class TKGPEditEx;
class TKGPPanelEx;
class TKGlyphButton;
class TKLabel;
class TKPanel;

TKLabel* MakeFrameLabel(QWidget* AParent, const char* AName, const char* ACaption);
// A numeric edit spanning the row, from AMin to AMax in AUnit.
TKGPEditEx* MakeFrameEdit(QWidget* AParent, const char* AName, const char* ACaption, int AMin, int AMax,
                          const QString& AUnit, int ADefault, int ASnapDelta, const std::vector<int>& ASnaps);
// A toggle button with a glyph and its hint.
TKGlyphButton* MakeToggleGlyph(QWidget* AParent, const char* AName, const char* AHint, int AGlyph);
QComboBox* MakeFrameCombo(QWidget* AParent, const char* AName, std::initializer_list<const char*> AItems);
// The frame's group panel, compact and expanded heights at 96 DPI.
TKGPPanelEx* MakeFramePanel(QWidget* AParent, const char* AName, const char* ACaption, bool ACheckBox, int ACompact,
                            int AExpanded);
// Stacks numeric edits one row each from ATop down, as wide as AWidth; each edit's change runs
// AChange. Gives the top of the next row.
int StackFrameEdits(int ATop, int AWidth, std::initializer_list<TKGPEditEx*> AEdits,
                    const std::function<void()>& AChange);
// The container of a panel's widgets, as tall as the expanded panel less its header.
TKPanel* MakeFrameContainer(TKGPPanelEx* APanel, int AHeight);

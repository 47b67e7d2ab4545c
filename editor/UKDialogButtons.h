#pragma once
// The band along the bottom of the editor's dialogs: a rule on top, the default button and Cancel at
// the right.

#include <QString>

class QPushButton;
class QWidget;
class TKPanel;

// A bare band (no geometry, no buttons) for dialogs that lay out their own row.
TKPanel* MakeButtonBand(QWidget* AForm, const QString& AName = QStringLiteral("pButtons"));

struct TKDialogButtons {
  TKPanel* Band;
  QPushButton* Default;  // named "btn" + ACaption without spaces
  QPushButton* Cancel;   // "btnCancel"
};

// The band across the bottom of a client of AWidth × AHeight with its two buttons, the Cancel button
// ARightMargin from the right edge.
TKDialogButtons MakeDialogButtons(QWidget* AForm, int AWidth, int AHeight, int ARightMargin, const QString& ACaption);

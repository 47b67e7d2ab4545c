/*
 * Edits a caption's text and its bold and italic flags. Typing and clicks on the two toggles go
 * through edCaptionChange to WriteProperties, while FillWidgets and StoreWidgets carry the three
 * values between the property and the controls. Line breaks are converted in both directions,
 * because the memo and the property keep them in different forms.
 */
#include "panel/UKFramePropCaption.h"

#include <QPlainTextEdit>

#include "foundation/UKLimits.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropCaption.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

TFramePropCaption::TFramePropCaption(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropCaption"));
  resize(Scaled(300), Scaled(150));
  panelCaption = new TKPanel(this);
  panelCaption->setObjectName(QStringLiteral("panelCaption"));
  panelCaption->FrameSides = 0;
  panelCaption->setGeometry(0, 0, width(), Scaled(150));
  edCaption = new QPlainTextEdit(panelCaption);
  edCaption->setObjectName(QStringLiteral("edCaption"));
  edCaption->setPlainText(QStringLiteral("Sample text"));
  edCaption->setGeometry(Scaled(30), Scaled(8), Scaled(236), Scaled(100));
  MakeFrameLabel(panelCaption, "lbStyle", "Style")->setGeometry(Scaled(30), Scaled(116), Scaled(70), Scaled(22));
  auto toggle = [&](const char* AName, const char* AHint, int AGlyph, int ALeft) {
    auto* b = new TKGlyphButton(panelCaption);
    b->setObjectName(QLatin1String(AName));
    b->setToolTip(QLatin1String(AHint));
    b->setCheckable(true);
    b->SetGlyphIndex(AGlyph);
    b->setGeometry(ALeft, Scaled(116), Scaled(24), Scaled(22));
    // clicked is emitted for the user's presses but not for setChecked, so FillWidgets can set
    // both buttons without reporting a change.
    connect(b, &QAbstractButton::clicked, this, [this] { edCaptionChange(); });
    return b;
  };
  btnBold = toggle("btnBold", "Bold", giBold, Scaled(106));
  btnItalic = toggle("btnItalic", "Italic", giItalic, Scaled(131));
  // textChanged, unlike clicked, also fires when the text is set from code. Connecting it here,
  // after the sample text is in place, keeps the constructor from reporting a change.
  connect(edCaption, &QPlainTextEdit::textChanged, this, [this] { edCaptionChange(); });
}

void TFramePropCaption::Init() { setFixedHeight(panelCaption->height()); }

void TFramePropCaption::resizeEvent(QResizeEvent* AEvent) {
  TFrameProp::resizeEvent(AEvent);
  // Only the width follows the frame. The height stays, as Init fixed the frame's own height to
  // it.
  panelCaption->resize(width(), panelCaption->height());
}

TKPropCaption* TFramePropCaption::CaptionProperty() const { return dynamic_cast<TKPropCaption*>(FProperty); }

void TFramePropCaption::FillWidgets() {
  const TKPropCaption* p = CaptionProperty();
  if (!p) return;
  // the memo shows line breaks as its own; the caption keeps CR LF
  edCaption->setPlainText(QString(p->Caption()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  btnBold->setChecked(p->Bold());
  btnItalic->setChecked(p->Italic());
}

// The length limit is applied after the line breaks are normalized, so it counts the stored form:
// "a", a break and "b" are three characters in the memo but four with CR LF.
void TFramePropCaption::StoreWidgets() {
  TKPropCaption* p = CaptionProperty();
  if (!p) return;
  // no longer than a project may hold, so that what is saved opens again
  p->SetCaption(NormalizeLineBreaks(edCaption->toPlainText()).left(limits::kMaxTextLength));
  p->SetBold(btnBold->isChecked());
  p->SetItalic(btnItalic->isChecked());
}

/*
 * Captures a key combination and edits the style and sound of a keystroke object. A press in the
 * key box reaches edKeysKeyDown through the event filter, becomes hk if it is allowed, and is then
 * written like the other settings. The combination lives in hk and the box only shows its text, so
 * code that changes one must change the other.
 */
#include "panel/UKFramePropKeystroke.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "foundation/UKTables.h"
#include "panel/UKFrameControls.h"
#include "properties/UKPropKeystroke.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKWidgets.h"

TFramePropKeystroke::TFramePropKeystroke(QWidget* AParent) : TFrameProp(AParent) {
  setObjectName(QStringLiteral("FramePropKeystroke"));
  resize(Scaled(300), Scaled(160));
  panelKeystroke = MakeFramePanel(this, "panelKeystroke", "Keystroke", false, 25, 160);
  TKPanel* box = MakeFrameContainer(panelKeystroke, Scaled(133));
  const int labelX = Scaled(30), labelW = Scaled(76), x = Scaled(106), w = Scaled(160), row = Scaled(22),
            step = Scaled(26);
  MakeFrameLabel(box, "lbKeys", "Keys")->setGeometry(labelX, Scaled(4), labelW, row);
  edKeys = new QLineEdit(box);
  edKeys->setObjectName(QStringLiteral("edKeys"));
  edKeys->setReadOnly(true);
  edKeys->setGeometry(x, Scaled(4), w, row);
  // A read-only line edit takes no typed text, so the filter is what turns presses into a
  // combination.
  edKeys->installEventFilter(this);
  MakeFrameLabel(box, "lbStyle", "Style")->setGeometry(labelX, Scaled(4) + step, labelW, row);
  cbStyle = MakeFrameCombo(box, "cbStyle", {"Classic", "Dark", "Outline", "Transparent"});
  cbStyle->setGeometry(x, Scaled(4) + step, w, row);
  MakeFrameLabel(box, "lbSoundEffect", "Sound Effect")->setGeometry(labelX, Scaled(4) + 2 * step, labelW, row);
  edSoundEffect = new TKCheckBox(box);
  edSoundEffect->setObjectName(QStringLiteral("edSoundEffect"));
  edSoundEffect->setCheckable(true);
  edSoundEffect->setGeometry(x, Scaled(4) + 2 * step, row, row);
  // The rows start at 4, 30, 56 and 82 before scaling, 26 apart; this one is the fourth.
  lsoundVolume = MakeFrameEdit(box, "lsoundVolume", "Volume", 0, 200, QStringLiteral("%"), 100, 5,
                               {0, 20, 50, 70, 90, 100, 125, 150, 175, 200});
  StackFrameEdits(Scaled(4) + 3 * step, width(), {lsoundVolume}, [this] { panelKeystrokeChange(); });
  connect(cbStyle, &QComboBox::currentIndexChanged, this, [this] { panelKeystrokeChange(); });
  connect(edSoundEffect, &TKCheckBox::Click, this, [this] {
    EnableVolume();
    panelKeystrokeChange();
  });
  SetPanel(panelKeystroke, box, Scaled(2));
}

void TFramePropKeystroke::Init() {
  panelKeystroke->SetExpanded(true);
  panelKeystroke->Resize();
}

TKPropKeystroke* TFramePropKeystroke::Keystroke() const { return dynamic_cast<TKPropKeystroke*>(FProperty); }

void TFramePropKeystroke::EnableVolume() {
  const bool on = edSoundEffect->isChecked();
  // the caption, track bar and number field grey out together; the value stays
  lsoundVolume->setEnabled(on);
}

bool TFramePropKeystroke::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == edKeys && AEvent->type() == QEvent::KeyPress) {
    // The cast is valid because the event type was tested above. Qt reports Shift+Tab as
    // Key_Backtab, hence the two tests below.
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Tab still moves the focus on
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    edKeysKeyDown(key->key(), key->modifiers());
    // Returning true consumes the press, even one that edKeysKeyDown rejects, so the line edit
    // never handles it.
    return true;
  }
  return TFrameProp::eventFilter(AWatched, AEvent);
}

void TFramePropKeystroke::edKeysKeyDown(int AKey, Qt::KeyboardModifiers AShift) {
  // Qt gives a digit on the keypad and one on the main row the same key code, so the keypad flag
  // is passed along to tell them apart.
  const uint32_t vk = QtKeyToVirtualKey(AKey, AShift.testFlag(Qt::KeypadModifier));
  if (vk == 0 || !IsHotkeyKeyAllowed(uint16_t(vk))) return;
  const TKHotkey pressed{HotkeyModifiersOfQt(AShift), vk};
  // The main window forwards the keys its shortcuts would take, and the box then gets the same
  // press: the second one changes nothing.
  if (pressed == hk) return;
  // hk is set before the write because StoreWidgets takes the combination from it and not from the
  // box's text.
  hk = pressed;
  edKeys->setText(HotkeyToText(hk));
  panelKeystrokeChange();
}

void TFramePropKeystroke::FillWidgets() {
  const TKPropKeystroke* p = Keystroke();
  if (!p) return;
  hk = p->Keys();
  edKeys->setText(HotkeyToText(hk));
  // A style that is not in the list shows as the first entry, Classic.
  const int style = cbStyle->findText(p->Style());
  cbStyle->setCurrentIndex(style < 0 ? 0 : style);
  edSoundEffect->setChecked(p->SoundEffect());
  lsoundVolume->SetValue(p->SoundVolume());
  // Has to follow setChecked, since EnableVolume reads the check box.
  EnableVolume();
}

void TFramePropKeystroke::StoreWidgets() {
  TKPropKeystroke* p = Keystroke();
  if (!p) return;
  p->SetKeys(hk);
  if (cbStyle->currentIndex() >= 0) p->SetStyle(cbStyle->currentText());
  p->SetSoundEffect(edSoundEffect->isChecked());
  // The volume is kept as a percentage: 125 in the field is stored as 125, not 1.25. It is written
  // even while the sound is off.
  p->SetSoundVolume(float(lsoundVolume->Value()));
  EnableVolume();
}

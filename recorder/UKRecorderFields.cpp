/*
 * Builds the controls that recorder dialogs share (tabbed pages with Back and Next, hot-key edits,
 * camera and sound lists, the screenshot file) and moves their values to and from a settings
 * record. The Build methods create the controls, so they come before the List, Load and Save
 * methods that use them. A pressed key is turned into a virtual key, checked, and kept both as a
 * value in the dialog and as text in its edit. Save methods write to the record they are given and
 * leave its old value where nothing usable is chosen. The microphone volume bypasses that record
 * and goes straight to the device.
 */
#include "recorder/UKRecorderFields.h"

#include <X11/keysym.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/UKFileDialogs.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "media/UMFAudioApi.h"
#include "platform/Opener.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recording/UMFWebCamApi.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKLinkLabel.h"
#include "uikit/UKPageViewer.h"

// ---- keys -----------------------------------------------------------------------------------------

uint32_t KeySymToVirtualKey(uint32_t AKeySym) {
  // The table inverts VirtualKeyToKeySym once, on the first call. Where several virtual keys give
  // the same symbol the lowest code wins, because a symbol already present is not inserted again.
  static const QHash<uint32_t, uint32_t> table = [] {
    QHash<uint32_t, uint32_t> t;
    // Symbol 0 means the virtual key has none; it must stay out of the table so that looking up 0
    // yields 0.
    for (uint32_t vk = 1; vk < 256; ++vk)
      if (const uint32_t sym = VirtualKeyToKeySym(vk); sym != 0 && !t.contains(sym)) t.insert(sym, vk);
    return t;
  }();
  // Shift turns the letters' symbols into capitals; the key is the same.
  if (AKeySym >= XK_A && AKeySym <= XK_Z) AKeySym += XK_a - XK_A;
  // An unknown symbol gives 0, which callers take as no key. Both "A" (0x41) and "a" (0x61) are
  // looked up as 0x61.
  return table.value(AKeySym, 0);
}


const QString NoCameraText = QStringLiteral("No camera was found");
namespace {

// The X11 symbol of a Qt key, for platforms that give none (the keypad modifier picks keypad keys).
uint32_t KeySymOfQtKey(int AKey, bool AKeypad) {
  // Qt and X11 both number digits, letters and function keys consecutively, so an offset is
  // enough: Key_5 gives XK_0 + 5, or XK_KP_0 + 5 on the keypad.
  if (AKey >= Qt::Key_0 && AKey <= Qt::Key_9) return (AKeypad ? XK_KP_0 : XK_0) + uint32_t(AKey - Qt::Key_0);
  // Lower-case symbols are returned with or without Shift, the same form KeySymToVirtualKey
  // reduces capitals to.
  if (AKey >= Qt::Key_A && AKey <= Qt::Key_Z) return XK_a + uint32_t(AKey - Qt::Key_A);
  if (AKey >= Qt::Key_F1 && AKey <= Qt::Key_F35) return XK_F1 + uint32_t(AKey - Qt::Key_F1);
  // Only operators that have a keypad symbol of their own are handled here. Other keypad keys,
  // such as Enter or the arrows, leave this switch and take the general symbols below.
  if (AKeypad) switch (AKey) {
      case Qt::Key_Asterisk:
        return XK_KP_Multiply;
      case Qt::Key_Plus:
        return XK_KP_Add;
      case Qt::Key_Comma:
        return XK_KP_Separator;
      case Qt::Key_Minus:
        return XK_KP_Subtract;
      case Qt::Key_Period:
        return XK_KP_Decimal;
      case Qt::Key_Slash:
        return XK_KP_Divide;
      default:
        break;
    }
  switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return XK_Return;
    case Qt::Key_Space:
      return XK_space;
    case Qt::Key_PageUp:
      return XK_Prior;
    case Qt::Key_PageDown:
      return XK_Next;
    case Qt::Key_End:
      return XK_End;
    case Qt::Key_Home:
      return XK_Home;
    case Qt::Key_Left:
      return XK_Left;
    case Qt::Key_Up:
      return XK_Up;
    case Qt::Key_Right:
      return XK_Right;
    case Qt::Key_Down:
      return XK_Down;
    case Qt::Key_Select:
      return XK_Select;
    case Qt::Key_Print:
      return XK_Print;
    case Qt::Key_Insert:
      return XK_Insert;
    case Qt::Key_Delete:
      return XK_Delete;
    case Qt::Key_Pause:
      return XK_Pause;
    default:
      // No symbol; KeySymToVirtualKey turns this into virtual key 0.
      return 0;
  }
}

}  // namespace

// Prefers the native symbol and uses Qt's key code only when the platform supplies no symbol at
// all. The result is 0 for a key that cannot be mapped.
uint32_t VirtualKeyOfKeyEvent(const QKeyEvent& AEvent) {
  if (const uint32_t sym = AEvent.nativeVirtualKey(); sym != 0) {
    // The symbol is tried before the scan code, so a digit-row key is taken by position only when
    // its symbol has no virtual key.
    if (const uint32_t vk = KeySymToVirtualKey(sym)) return vk;
    // Shift gives the digit row its punctuation symbols; on X11 servers with evdev key codes the
    // row's keys are the codes 10 ("1") to 19 ("0"), whatever the layout prints on them.
    const uint32_t code = AEvent.nativeScanCode();
    // Code 10 gives '1', 12 gives '3' and 18 gives '9'; 19 needs its own case because "0" stands
    // after "9" on the row but before "1" in the character codes.
    if (code >= 10 && code <= 19) return code == 19 ? '0' : '1' + (code - 10);
    return 0;
  }
  return KeySymToVirtualKey(KeySymOfQtKey(AEvent.key(), AEvent.modifiers().testFlag(Qt::KeypadModifier)));
}

// Modifiers other than Control, Shift and Alt are dropped, so a key pressed with the Meta key
// alone is reported as having none.
uint32_t HotkeyModifiersOfKeyEvent(const QKeyEvent& AEvent) {
  uint32_t m = 0;
  if (AEvent.modifiers().testFlag(Qt::ControlModifier)) m = MOD_CONTROL;
  if (AEvent.modifiers().testFlag(Qt::ShiftModifier)) m |= MOD_SHIFT;
  if (AEvent.modifiers().testFlag(Qt::AltModifier)) m |= MOD_ALT;
  return m;
}

// A 1280 x 720 NV12 format at 30 fps on stream 1 with FORMAT_VideoInfo reads "30 fps, 1280 x 720,
// NV12,1*". Unlisted subtypes add nothing, so two formats can share a caption; the dialog
// therefore identifies a format by its row, not by its text.
QString WebCamFormatCaption(const TWebCamFormat& AFormat) {
  QString s = QStringLiteral("%1 fps, %2 x %3").arg(AFormat.FPS).arg(AFormat.Width).arg(AFormat.Height);
  if (AFormat.SubType == MFVideoFormat_YUY2)
    s += QStringLiteral(", YUY2");
  else if (AFormat.SubType == MFVideoFormat_NV12)
    s += QStringLiteral(", NV12");
  else if (AFormat.SubType == MFVideoFormat_RGB32)
    s += QStringLiteral(", RGB32");
  else if (AFormat.SubType == MFVideoFormat_ARGB32)
    s += QStringLiteral(", ARGB");
  else if (AFormat.SubType == MFVideoFormat_RGB24)
    s += QStringLiteral(", RGB24");
  if (AFormat.Stream != 0) s += QLatin1Char(',') + QString::number(AFormat.Stream);
  if (AFormat.FormatType == FORMAT_VideoInfo) s += QLatin1Char('*');
  return s;
}

// Reduces the text to something usable as the start of a file name: "a/b:c" becomes "abc". The
// result can be empty, and callers must handle that.
QString ScreenshotPrefixOf(const QString& AText) {
  static const QString refused = QStringLiteral("/\\:*?\"<>,");
  QString name;
  for (QChar c : AText) {
    const char16_t u = c.unicode();
    // Path separators, wildcards and control characters are dropped rather than replaced.
    if (u < 0x20 || u == 0x7F || c.category() == QChar::Other_Control || refused.contains(c)) continue;
    name += c;
  }
  // Trimming comes after the filter, since removing a character can expose a space at either end:
  // "/ shot" becomes " shot" and then "shot".
  name = name.trimmed();
  // These two names mean the current and the parent folder, so they count as no prefix.
  if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return name;
}

// AIndex is a zero-based list row, while the table starts at First, hence the shift. An index of
// -1, a combo box with nothing selected, becomes First - 1 and so yields AFallback.
int FrameRateOfIndex(int AIndex, int AFallback) {
  const int row = AIndex + FrameRates.First;
  return FrameRates.Contains(row) ? FrameRates[row] : AFallback;
}

// Uses the same shift from list row to table row as FrameRateOfIndex, with the range checked
// before the table is read.
int CaptureQualityOfIndex(int AIndex, int AFallback) {
  const int row = AIndex + CaptureQualities.First;
  return CaptureQualities.Contains(row) ? CaptureQualities[row] : AFallback;
}

// ---- the hot-key edit -----------------------------------------------------------------------------

TKHotkeyEdit::TKHotkeyEdit(QWidget* AParent) : QLineEdit(AParent) {
  // The text only displays the chosen hot key; read-only keeps pasted or dropped text from making
  // it differ from the stored value.
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void TKHotkeyEdit::keyPressEvent(QKeyEvent* AEvent) {
  // Every key is the edit's: Escape and Enter must not close the dialog while a key is being chosen.
  AEvent->accept();
  // Keys that cannot be mapped arrive as 0 and are passed on too; the handler decides whether to
  // accept them. The edit does not change its own text.
  if (OnKeyDown) OnKeyDown(this, VirtualKeyOfKeyEvent(*AEvent), HotkeyModifiersOfKeyEvent(*AEvent));
}

// An ignored key event would travel on to the parent widget, so the release is accepted just like
// the press.
void TKHotkeyEdit::keyReleaseEvent(QKeyEvent* AEvent) { AEvent->accept(); }

// ---- the dialog base ------------------------------------------------------------------------------

namespace {

QLabel* MakeLabel(QWidget* AParent, const QString& AName, const QString& AText) {
  auto* l = new QLabel(AText, AParent);
  l->setObjectName(AName);
  return l;
}

}  // namespace

// Lays out the frame only: tabs on top, pages in the middle, wizard controls and buttons below.
// The pages themselves come from AddPage.
TKRecorderFieldsDialog::TKRecorderFieldsDialog(QWidget* AParent) : QDialog(AParent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(ScalePPI(12), ScalePPI(10), ScalePPI(12), ScalePPI(10));
  main->setSpacing(ScalePPI(8));

  panelTabs = new QWidget(this);
  panelTabs->setObjectName(QStringLiteral("panelTabs"));
  auto* tabs = new QHBoxLayout(panelTabs);
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->setSpacing(ScalePPI(4));
  // This stretch stays the last item of the row and keeps the tabs to the left; AddPage counts on
  // it when inserting a tab.
  tabs->addStretch();
  FTabGroup = new QButtonGroup(this);
  FTabGroup->setExclusive(true);
  main->addWidget(panelTabs);

  pageOptions = new QStackedWidget(this);
  pageOptions->setObjectName(QStringLiteral("pageOptions"));
  main->addWidget(pageOptions, 1);

  pdivider = new QFrame(this);
  pdivider->setObjectName(QStringLiteral("pdivider"));
  pdivider->setFrameShape(QFrame::HLine);
  pdivider->setFrameShadow(QFrame::Sunken);
  main->addWidget(pdivider);
  cbDoNotShowConfigurator = new QCheckBox(QStringLiteral("Do not show this wizard again"), this);
  cbDoNotShowConfigurator->setObjectName(QStringLiteral("cbDoNotShowConfigurator"));
  main->addWidget(cbDoNotShowConfigurator);

  pButtons = new QWidget(this);
  pButtons->setObjectName(QStringLiteral("pButtons"));
  auto* buttons = new QHBoxLayout(pButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  btnBack = new QPushButton(QStringLiteral("<<  Back"), pButtons);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnNext = new QPushButton(QStringLiteral("Next  >>"), pButtons);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnSave = new QPushButton(QStringLiteral("Save"), pButtons);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  for (QPushButton* b : {btnBack, btnNext, btnSave}) {
    // In a QDialog a push button is auto-default, so Enter could press one of these while another
    // control has the focus.
    b->setAutoDefault(false);
    b->setMinimumWidth(ScalePPI(96));
  }
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addStretch();
  buttons->addWidget(btnSave);
  main->addWidget(pButtons);
  connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
}

// Adds a page and its tab under one index, which serves as page number, button id and position in
// FTabs. Pages must be added only through here, or the three would drift apart.
QWidget* TKRecorderFieldsDialog::AddPage(const QString& AName, const QString& AButtonName, const QString& ACaption) {
  auto* page = new QWidget(pageOptions);
  page->setObjectName(AName);
  pageOptions->addWidget(page);
  auto* tab = new QToolButton(panelTabs);
  tab->setObjectName(AButtonName);
  tab->setText(ACaption);
  tab->setCheckable(true);
  tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tab->setMinimumWidth(ScalePPI(90));
  // Taken before the push_back below, so the first page gets 0.
  const int index = int(FTabs.size());
  FTabGroup->addButton(tab, index);
  auto* row = static_cast<QHBoxLayout*>(panelTabs->layout());
  // Inserts in front of the trailing stretch: with two tabs the row holds three items, and the new
  // tab goes to position 2.
  row->insertWidget(row->count() - 1, tab);
  FTabs.push_back(tab);
  // The clicked signal, unlike toggled, is not sent when code merely checks the button, so a page
  // change from code has to call click().
  connect(tab, &QToolButton::clicked, this, [this, index] { TabClick(index); });
  return page;
}

// Derives the names from a single key: "Sound" gives "pageSound" and "btnSound", with "Sound" as
// the caption.
QWidget* TKRecorderFieldsDialog::AddPage(const QString& AKey, QToolButton*& ATab) {
  QWidget* page = AddPage(QStringLiteral("page") + AKey, QStringLiteral("btn") + AKey, AKey);
  ATab = FTabs.back();
  return page;
}

void TKRecorderFieldsDialog::HideWizardControls() {
  // The casts give the braced list one element type; without them the loop would not compile.
  for (QWidget* w : {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnNext),
                     static_cast<QWidget*>(cbDoNotShowConfigurator), static_cast<QWidget*>(pdivider)})
    w->setVisible(false);
}

// The page is switched first because UpdateNavigationButtons reads the current index. PageShown
// runs last, when page and buttons already agree.
void TKRecorderFieldsDialog::TabClick(int AIndex) {
  pageOptions->setCurrentIndex(AIndex);
  UpdateNavigationButtons();
  PageShown();
}

void TKRecorderFieldsDialog::btnNextClick() {
  const int i = pageOptions->currentIndex();
  // Clicking the tab, instead of setting the page index, also moves the checked state in the
  // exclusive group and runs TabClick.
  if (i >= 0 && i + 1 < int(FTabs.size())) FTabs[size_t(i + 1)]->click();
}

void TKRecorderFieldsDialog::btnBackClick() {
  const int i = pageOptions->currentIndex();
  if (i > 0 && i < int(FTabs.size())) FTabs[size_t(i - 1)]->click();
}

// Back is off on the first page and Next on the last; with three pages, index 2 disables Next.
void TKRecorderFieldsDialog::UpdateNavigationButtons() {
  const int i = pageOptions->currentIndex();
  btnBack->setEnabled(i != 0);
  btnNext->setEnabled(i != int(FTabs.size()) - 1);
}

void TKRecorderFieldsDialog::closeEvent(QCloseEvent* AEvent) {
  // The close box confirms nothing.
  Tag = 0;
  // Tag is cleared before this call because the base class ends the dialog here, and the code that
  // ran it may read Tag next.
  QDialog::closeEvent(AEvent);
}

// ---- hot keys -------------------------------------------------------------------------------------

TKHotkeyEdit* TKRecorderFieldsDialog::MakeHotkeyEdit(QWidget* AParent, const QString& AName, const QString& AHint) {
  auto* e = new TKHotkeyEdit(AParent);
  e->setObjectName(AName);
  e->setToolTip(AHint);
  e->setMinimumWidth(ScalePPI(160));
  return e;
}

void TKRecorderFieldsDialog::BuildHotkeysPage(QWidget* APage, bool ACameraFit) {
  // Both lists of rows below hold the address of a member pointer, so one loop can create each
  // edit and store it in its member. Without ACameraFit no edit is made for that key, and
  // SaveHotkeys then leaves its setting alone.
  auto* column = new QVBoxLayout(APage);
  column->setContentsMargins(ScalePPI(8), ScalePPI(8), ScalePPI(8), ScalePPI(8));
  auto* grid = new QWidget(APage);
  auto* rows = new QVBoxLayout(grid);
  rows->setContentsMargins(0, 0, 0, 0);
  struct TRow {
    TKHotkeyEdit** Edit;
    const char* Name;
    const char* Hint;
    const char* Label;
    std::function<void(uint32_t, uint32_t)> Handler;
  };
  std::vector<TRow> list = {
      {&edRecStart, "edRecStart", "Start/Stop Recording", "Start/Stop Recording",
       [this](uint32_t k, uint32_t m) { edRecStartKeyDown(k, m); }},
      {&edRecPause, "edRecPause", "Pause/Resume Recording", "Pause Recording",
       [this](uint32_t k, uint32_t m) { edRecPauseKeyDown(k, m); }},
      {&edCameraShow, "edCameraShow", "Show/Hide Camera", "Show/Hide Camera",
       [this](uint32_t k, uint32_t m) { edCameraShowKeyDown(k, m); }},
  };
  if (ACameraFit)
    list.push_back({&edCameraFit, "edCameraFit", "Fit Camera", "Fit Camera",
                    [this](uint32_t k, uint32_t m) { edCameraFitKeyDown(k, m); }});
  list.push_back({&edScreenshot, "edScreenshot", "Take Screenshot", "Take Screenshot",
                  [this](uint32_t k, uint32_t m) { edScreenshotKeyDown(k, m); }});
  list.push_back({&edDrawing, "edDrawing", "Start/Stop Drawing", "Start/Stop Drawing ",
                  [this](uint32_t k, uint32_t m) { edDrawingKeyDown(k, m); }});
  for (const TRow& r : list) {
    auto* line = new QHBoxLayout();
    line->addWidget(new QLabel(QString::fromLatin1(r.Label), grid), 1);
    *r.Edit = MakeHotkeyEdit(grid, QString::fromLatin1(r.Name), QString::fromLatin1(r.Hint));
    // The handler is copied into the edit's callback because the list of rows ends with this
    // function, while the edit lives on.
    auto handler = r.Handler;
    (*r.Edit)->OnKeyDown = [handler](TKHotkeyEdit*, uint32_t k, uint32_t m) { handler(k, m); };
    line->addWidget(*r.Edit);
    rows->addLayout(line);
  }
  column->addWidget(grid);
  column->addWidget(MakeLabel(APage, QStringLiteral("lbDrawerTools"), QStringLiteral("Drawing Tools")));

  PageTools = new TKPageViewer(APage);
  PageTools->setObjectName(QStringLiteral("PageTools"));
  DrawerTools = PageTools->AddPage();
  DrawerTools->setObjectName(QStringLiteral("DrawerTools"));
  // The wheel callbacks pass one notch in the usual wheel units, negative for down;
  // DrawerToolsMouseWheel looks only at the sign.
  DrawerTools->OnMouseWheelDown = [this] {
    DrawerToolsMouseWheel(-120);
    return true;
  };
  DrawerTools->OnMouseWheelUp = [this] {
    DrawerToolsMouseWheel(120);
    return true;
  };
  static const char* const toolLabels[10] = {"No Drawing", "Line", "Arrow",     "Rectangle", "Ellipse",
                                             "Pen",        "Highlighter", "Numbering", "Text", "Eraser"};
  struct TToolRow {
    TKHotkeyEdit** Edit;
    QString Name;
    // 0 to 9 index edDT and hkdt directly, and 101 to 103 mark undo, redo and clear. edDT0KeyDown
    // relies on exactly these values.
    int Tag;
    QString Label;
  };
  std::vector<TToolRow> tools;
  for (int i = 0; i < 10; ++i)
    tools.push_back({&edDT[i], QStringLiteral("edDT%1").arg(i), i, QString::fromLatin1(toolLabels[i])});
  tools.push_back({&edUndo, QStringLiteral("edUndo"), 101, QStringLiteral("Undo")});
  tools.push_back({&edRedo, QStringLiteral("edRedo"), 102, QStringLiteral("Redo")});
  tools.push_back({&edClear, QStringLiteral("edClear"), 103, QStringLiteral("Clear")});
  // Scaled once and then added up, so rows meet without gaps. With an unscaled height of 30 the
  // thirteen rows start at 0, 30 and so on up to 360.
  const int rowHeight = ScalePPI(30);
  int top = 0;
  for (const TToolRow& t : tools) {
    auto* row = new QWidget(DrawerTools->Content());
    row->setFixedHeight(rowHeight);
    row->move(0, top);
    top += rowHeight;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(ScalePPI(4), 0, ScalePPI(4), 0);
    line->addWidget(new QLabel(t.Label, row), 1);
    *t.Edit = MakeHotkeyEdit(row, t.Name, t.Label);
    (*t.Edit)->Tag = t.Tag;
    (*t.Edit)->OnKeyDown = [this](TKHotkeyEdit* s, uint32_t k, uint32_t m) { edDT0KeyDown(s, k, m); };
    line->addWidget(*t.Edit);
  }
  column->addWidget(PageTools, 1);
}

void TKRecorderFieldsDialog::HotkeyKeyDown(TKHotkeyEdit* AEdit, TKHotkey& AHotkey, uint32_t AKey,
                                           uint32_t AModifiers) {
  // The range is tested before the cast: 0x10041 would otherwise be cut to 0x41 and pass as
  // another key. A refused key leaves both the stored hot key and the text as they were.
  if (!AEdit || AKey > 0xFFFF || !IsHotkeyKeyAllowed(uint16_t(AKey))) return;
  AHotkey.vk = AKey;
  // Only these three modifiers are stored. The text is then made from the stored value, so the
  // edit shows what SaveHotkeys will write.
  AHotkey.fsModifiers = AModifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT);
  AEdit->setText(HotkeyToText(AHotkey));
}

// This and the handlers below tie an edit to its own hot-key field; the settings do not change
// until SaveHotkeys.
void TKRecorderFieldsDialog::edRecStartKeyDown(uint32_t K, uint32_t M) { HotkeyKeyDown(edRecStart, hkstart, K, M); }
void TKRecorderFieldsDialog::edRecPauseKeyDown(uint32_t K, uint32_t M) { HotkeyKeyDown(edRecPause, hkpause, K, M); }
void TKRecorderFieldsDialog::edCameraShowKeyDown(uint32_t K, uint32_t M) {
  HotkeyKeyDown(edCameraShow, hkcamerashow, K, M);
}
void TKRecorderFieldsDialog::edCameraFitKeyDown(uint32_t K, uint32_t M) { HotkeyKeyDown(edCameraFit, hkcamerafit, K, M); }
void TKRecorderFieldsDialog::edScreenshotKeyDown(uint32_t K, uint32_t M) {
  HotkeyKeyDown(edScreenshot, hkscreenshot, K, M);
}
void TKRecorderFieldsDialog::edDrawingKeyDown(uint32_t K, uint32_t M) { HotkeyKeyDown(edDrawing, hkdraw, K, M); }

void TKRecorderFieldsDialog::edDT0KeyDown(TKHotkeyEdit* ASender, uint32_t AKey, uint32_t AModifiers) {
  if (!ASender || AKey > 0xFFFF || !IsHotkeyKeyAllowed(uint16_t(AKey))) return;
  const int tag = ASender->Tag;
  // One handler serves all the drawing edits, and the sender's Tag picks the edit and field. A tag
  // outside the known values changes nothing.
  if (tag >= 0 && tag <= 9)
    HotkeyKeyDown(edDT[tag], hkdt[tag], AKey, AModifiers);
  else if (tag == 101)
    HotkeyKeyDown(edUndo, hkdtundo, AKey, AModifiers);
  else if (tag == 102)
    HotkeyKeyDown(edRedo, hkdtredo, AKey, AModifiers);
  else if (tag == 103)
    HotkeyKeyDown(edClear, hkdtclear, AKey, AModifiers);
}

void TKRecorderFieldsDialog::DrawerToolsMouseWheel(int ADelta) {
  if (!DrawerTools || ADelta == 0) return;
  // A negative delta scrolls down: from position 16, -120 asks for 24 and 120 asks for 8. The size
  // of the delta does not matter.
  DrawerTools->SetVertScrollPosition(DrawerTools->VertScrollPosition() + (ADelta < 0 ? 8 : -8));
  DrawerTools->update();
}

void TKRecorderFieldsDialog::LoadHotkeys(const TKSettings& S) {
  // The field is set even when its edit does not exist, so the dialog's copy is complete. The
  // edits must have been built beforehand to show their text.
  const auto show = [](TKHotkeyEdit* AEdit, TKHotkey& AField, const TKHotkey& AValue) {
    AField = AValue;
    if (AEdit) AEdit->setText(HotkeyToText(AValue));
  };
  show(edRecStart, hkstart, S.HotkeyStart);
  show(edRecPause, hkpause, S.HotkeyPause);
  show(edCameraShow, hkcamerashow, S.HotkeyCameraShow);
  show(edCameraFit, hkcamerafit, S.HotkeyCameraFit);
  show(edScreenshot, hkscreenshot, S.HotkeyScreenshot);
  show(edDrawing, hkdraw, S.HotkeyDrawing);
  for (int i = 0; i < 10; ++i) show(edDT[i], hkdt[i], S.HotkeyDrawTool[i]);
  show(edUndo, hkdtundo, S.HotkeyDrawUndo);
  show(edRedo, hkdtredo, S.HotkeyDrawRedo);
  show(edClear, hkdtclear, S.HotkeyDrawClear);
}

void TKRecorderFieldsDialog::SaveHotkeys(TKSettings& S) const {
  S.HotkeyStart = hkstart;
  S.HotkeyPause = hkpause;
  S.HotkeyCameraShow = hkcamerashow;
  // Without this edit the user had no way to change the key, so the value already in S stays.
  if (edCameraFit) S.HotkeyCameraFit = hkcamerafit;
  S.HotkeyScreenshot = hkscreenshot;
  S.HotkeyDrawing = hkdraw;
  for (int i = 0; i < 10; ++i) S.HotkeyDrawTool[i] = hkdt[i];
  S.HotkeyDrawUndo = hkdtundo;
  S.HotkeyDrawRedo = hkdtredo;
  S.HotkeyDrawClear = hkdtclear;
}

// ---- devices --------------------------------------------------------------------------------------

void TKRecorderFieldsDialog::BuildCameraLists(QWidget* AParent) {
  cbCameraName = new QComboBox(AParent);
  cbCameraName->setObjectName(QStringLiteral("cbCameraName"));
  cbCameraFormat = new QComboBox(AParent);
  cbCameraFormat->setObjectName(QStringLiteral("cbCameraFormat"));
  // Only the user's choice runs the handler; code that selects calls it itself.
  connect(cbCameraName, &QComboBox::activated, this, [this] { cbCameraNameClick(); });
}

void TKRecorderFieldsDialog::BuildAudioLists(QWidget* AParent) {
  cbMic = new QComboBox(AParent);
  cbMic->setObjectName(QStringLiteral("cbMic"));
  cbSound = new QComboBox(AParent);
  cbSound->setObjectName(QStringLiteral("cbSound"));
  edVolume = new TKGPEditEx(AParent);
  edVolume->setObjectName(QStringLiteral("edVolume"));
  edVolume->KCaption()->SetCaption(QStringLiteral("Volume"));
  edVolume->SetMinValue(0);
  edVolume->SetMaxValue(100);
  edVolume->SetUM(QString());
  edVolume->DefaultValue = 100;
  edVolume->SnapDelta = 5;
  edVolume->SetSnapValues({0, 50, 60, 70, 80, 90, 100});
  edVolume->Animate = false;
  // Set before OnChange is assigned, so giving the control its first value cannot reach
  // edVolumeChange.
  edVolume->SetValue(100);
  edVolume->OnChange = [this](QObject*) { edVolumeChange(); };
  connect(cbMic, &QComboBox::activated, this, [this] { cbMicChange(); });
}

void TKRecorderFieldsDialog::ListCameras(const TKSettings& S) {
  cbCameraName->clear();
  cbCameraName->setCurrentIndex(-1);
  cbCameraFormat->clear();
  QStringList names;
  EnumWebCamNames(names);
  cbCameraName->addItems(names);
  // an empty, disabled list would not say why
  cbCameraName->setPlaceholderText(names.isEmpty() ? NoCameraText : QString());
  if (names.isEmpty()) return;
  // A stored camera that is no longer connected gives -1, and the first one found is selected
  // instead.
  const int stored = int(names.indexOf(S.CameraName.Get()));
  cbCameraName->setCurrentIndex(stored >= 0 ? stored : 0);
  // Selecting from code does not send activated, so the format list has to be filled by this call.
  cbCameraNameClick();
}

void TKRecorderFieldsDialog::cbCameraNameClick() {
  cbCameraFormat->clear();
  cbCameraFormat->setCurrentIndex(-1);
  if (cbCameraName->count() == 0) return;
  if (cbCameraName->currentIndex() < 0) cbCameraName->setCurrentIndex(0);
  const QString name = cbCameraName->currentText();
  const TWebCamFormats formats = GetWebCamFormats(name);
  // The first format stands until a stored match is found; once selected is above 0, later matches
  // are ignored. It is -1 when the camera offers no formats.
  int selected = formats.isEmpty() ? -1 : 0;
  for (int i = 0; i < formats.size(); ++i) {
    const TWebCamFormat& f = formats[i];
    // Every format gets a row, in order, so that a row number is also an index into formats;
    // SaveCameraDevice depends on this.
    cbCameraFormat->addItem(WebCamFormatCaption(f));
    // The stored format belongs to the stored camera, so the name must match as well as all six
    // format fields.
    if (selected == 0 && name == Settings.CameraName.Get() && f.Stream == Settings.CameraStream &&
        f.FPS == Settings.CameraFPS && f.Width == Settings.CameraWidth && f.Height == Settings.CameraHeight &&
        f.SubType == Settings.CameraSubType && f.FormatType == Settings.CameraFormatType)
      selected = i;
  }
  // Set explicitly, since Qt may select row 0 by itself when the first item enters an empty list.
  cbCameraFormat->setCurrentIndex(selected);
}

// Returns false, with the list left empty, when no device is available for AFlow. Otherwise it
// selects the stored device, or the first one if that is not listed.
bool TKRecorderFieldsDialog::ListAudioDevices(QComboBox* ABox, uint32_t AFlow, const QString& AStoredName) {
  ABox->clear();
  if (!IsAudioDeviceAvailable(AFlow)) return false;
  int selected = -1;
  for (const TMFDeviceInfo& d : GetAudioDevices(AFlow)) {
    // Read before the item is added, the count is the row this device is about to get.
    if (selected < 0 && d.DeviceName == AStoredName) selected = ABox->count();
    ABox->addItem(d.DeviceName);
  }
  if (ABox->count() > 0) ABox->setCurrentIndex(selected >= 0 ? selected : 0);
  // Selecting from code does not send activated, so the volume of the chosen microphone is fetched
  // here.
  if (ABox == cbMic) cbMicChange();
  return true;
}

void TKRecorderFieldsDialog::cbMicChange() {
  if (!cbMic || cbMic->count() == 0) return;
  int i = cbMic->currentIndex();
  if (i < 0 || i >= cbMic->count()) i = 0;
  float level = 0;
  bool mute = false;
  // A volume that cannot be read shows the control's default.
  const double shown = GetEndpointVolume(AUDIO_FLOW_CAPTURE, cbMic->itemText(i), level, mute) == 0
                           ? double(level) * 100.0
                           : edVolume->DefaultValue;
  // While the tag is set, edVolumeChange returns at once. Otherwise showing a volume could write
  // it back to the device, and after a failed read the default of 100 would turn the microphone
  // fully up.
  edVolumeTag = 1;
  edVolume->SetValue(shown);
  edVolumeTag = 0;
}

void TKRecorderFieldsDialog::edVolumeChange() {
  // Leaves the device alone while cbMicChange is showing a value or when there is no microphone. A
  // value the user sets is scaled from percent, 35 becoming 0.35.
  if (edVolumeTag > 0 || !cbMic || cbMic->count() == 0) return;
  const int i = cbMic->currentIndex();
  if (i < 0 || i >= cbMic->count()) return;
  // A device setting: it takes effect now and is not part of the settings record.
  SetEndpointVolume(AUDIO_FLOW_CAPTURE, cbMic->itemText(i), float(edVolume->Value() / 100.0));
}

// The formats are queried again and the selected row is used as an index, which requires the same
// order as when cbCameraNameClick listed them.
void TKRecorderFieldsDialog::SaveCameraDevice(TKSettings& S) const {
  const int i = cbCameraName->currentIndex();
  if (i < 0 || i >= cbCameraName->count()) return;
  const QString name = cbCameraName->itemText(i);
  S.CameraName.Set(name);
  const TWebCamFormats formats = GetWebCamFormats(name);
  const int f = cbCameraFormat->currentIndex();
  // The name has been stored by now; without a valid format row the six format fields keep their
  // old values.
  if (f < 0 || f >= formats.size()) return;
  S.CameraStream = formats[f].Stream;
  S.CameraFPS = formats[f].FPS;
  S.CameraWidth = formats[f].Width;
  S.CameraHeight = formats[f].Height;
  S.CameraSubType = formats[f].SubType;
  S.CameraFormatType = formats[f].FormatType;
}

void TKRecorderFieldsDialog::SaveAudioDevice(const QComboBox* ABox, uint32_t AFlow, TShortString& AName) const {
  const int i = ABox->currentIndex();
  if (i < 0 || i >= ABox->count()) return;
  // The list may have changed since it was shown: the index is looked up afresh.
  const TMFDeviceInfoArray devices = GetAudioDevices(AFlow);
  // If the fresh list is shorter than the selected row, AName keeps its old value.
  if (size_t(i) < devices.size()) AName.Set(devices[size_t(i)].DeviceName);
}

// ---- screenshot file ------------------------------------------------------------------------------

void TKRecorderFieldsDialog::BuildScreenshotFile(QWidget* AParent) {
  cbFormatSS = new QComboBox(AParent);
  cbFormatSS->setObjectName(QStringLiteral("cbFormatSS"));
  // The order is a contract: SaveScreenshotFile stores the row number as the format, and
  // btnFolderSSClick uses it to pick a file filter.
  cbFormatSS->addItems({QStringLiteral("Bitmap (.bmp)"), QStringLiteral("Portable Network Graphics (.png)"),
                        QStringLiteral("GIF Image (.gif)"), QStringLiteral("JPEG Image (.jpg)"),
                        QStringLiteral("TIFF Image (.tif)"), QStringLiteral("High Efficiency Image File (.heif)")});
  edFilenameSS = new QLineEdit(AParent);
  edFilenameSS->setObjectName(QStringLiteral("edFilenameSS"));
  edFolderSS = new TKLinkLabel(AParent);
  edFolderSS->setObjectName(QStringLiteral("edFolderSS"));
  // A folder name may contain characters that look like markup; plain text shows them as they are.
  edFolderSS->setTextFormat(Qt::PlainText);
  btnFolderSS = new QPushButton(QStringLiteral("..."), AParent);
  btnFolderSS->setObjectName(QStringLiteral("btnFolderSS"));
  btnFolderSS->setAutoDefault(false);
  btnFolderSS->setFixedWidth(ScalePPI(40));
  connect(btnFolderSS, &QPushButton::clicked, this, [this] { btnFolderSSClick(); });
  connect(edFolderSS, &TKLinkLabel::Click, this, [this] { edFolderSSClick(); });
  connect(edFolderSS, &TKLinkLabel::MouseEnter, this, [this] { edFolderSSMouseEnter(); });
  connect(edFolderSS, &TKLinkLabel::MouseLeave, this, [this] { edFolderSSMouseLeave(); });
}

void TKRecorderFieldsDialog::btnFolderSSClick() {
  // Each window's visibility is noted before hiding, so that only those that were on screen come
  // back at the end.
  const bool windowShown = recordWindow && recordWindow->isVisible();
  const bool effectShown = recordEffect && recordEffect->isVisible();
  if (windowShown) recordWindow->hide();
  if (effectShown) recordEffect->hide();
  // QDialog::setVisible(false) would end the modal run; the plain widget call only hides it.
  const bool shown = isVisible();
  if (shown) QWidget::setVisible(false);

  static const char* const filters[6] = {
      "Bitmap (*.bmp)|*.bmp",    "Portable Network Graphics (*.png)|*.png", "GIF Image (*.gif)|*.gif",
      "JPEG Image (*.jpg)|*.jpg", "TIFF Image (*.tif)|*.tif", "High Efficiency Image File (*.heif)|*.heif"};
  // With no format selected the index is -1, and the bitmap filter is used.
  const int format = cbFormatSS->currentIndex();
  const QString filter = FileDialogFilter(QString::fromLatin1(filters[format >= 0 && format < 6 ? format : 0]));
  const QString proposed = JoinPath(GetImagesFolder(Settings), edFilenameSS->text());
  const QString file = FileDialogs().GetSaveFileName(nullptr, proposed, filter, QString());
  // An empty name means nothing was chosen: the fields stay as they are, but the windows below
  // must still be restored. A chosen file changes only the fields; SaveScreenshotFile stores them.
  if (!file.isEmpty()) {
    const QFileInfo info(file);
    const QString folder = IncludeTrailingPathDelimiter(info.absolutePath());
    edFolderSS->setText(folder);
    edFolderSS->setToolTip(folder);
    // Drops only the last extension, so "shot.v2.png" gives "shot.v2"; the file type comes from
    // cbFormatSS.
    edFilenameSS->setText(info.completeBaseName());
    update();
  }

  // Uses the plain widget call again, to match the way the dialog was hidden.
  if (shown) QWidget::setVisible(true);
  if (windowShown) recordWindow->show();
  if (effectShown) recordEffect->show();
}

void TKRecorderFieldsDialog::edFolderSSClick() { Opener().OpenFolder(edFolderSS->text()); }

void TKRecorderFieldsDialog::edFolderSSMouseEnter() { edFolderSS->SetGlow(true); }

void TKRecorderFieldsDialog::edFolderSSMouseLeave() { edFolderSS->SetGlow(false); }

void TKRecorderFieldsDialog::SaveScreenshotFile(TKSettings& S) {
  S.ScreenshotFormat = cbFormatSS->currentIndex();
  const QString prefix = ScreenshotPrefixOf(edFilenameSS->text());
  // The format is already stored, but a text with no usable characters ends the save here, so the
  // old prefix and folder stay.
  if (prefix.isEmpty()) return;
  S.ScreenshotPrefix.Set(prefix);
  const QString folder = edFolderSS->text().trimmed();
  if (folder.isEmpty()) return;
  AddImagesFolder(S, folder);
  // Sent after AddImagesFolder has run on S, and only for a folder that is not blank.
  Q_EMIT ImagesFolderAdded(folder);
}

/*
 * Builds the modal preferences dialog in code and carries its values between the controls and the
 * global Settings. The constructor lays the rows out from top to bottom and ends with FormCreate,
 * which gives the duration fields their units and snap points. Execute fills the controls, blocks
 * in exec() and copies the values back when Tag is 1. The button handlers report to Execute
 * through Tag, while a newly chosen folder waits in FFolder until the save.
 */
#include "editor/UKPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTypes.h"
#include "platform/Opener.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKIcons.h"
#include "uikit/UKLinkLabel.h"
#include "uikit/UKWidgets.h"

Tpreferences* preferences = nullptr;

namespace {

// Uses the KMessageBox form when there is one and otherwise falls back to ShowMessageBox over the
// editor.
int Message(const QString& AText) {
  if (KMessageBox) return KMessageBox->Execute(AText, MB_OK, MB_ICONEXCLAMATION);
  return ShowMessageBox(Editor, QStringLiteral("Orlendra"), AText, miWarning);
}

// The closest folder that exists, for a stored folder that was removed since.
QString ExistingFolder(const QString& AFolder) {
  QFileInfo info(AFolder);
  // Climbs one parent at a time: with /a/b/c and /a/b both gone, the result is /a. A plain file
  // does not count as a folder, so the loop climbs past it too.
  while (!info.isDir()) {
    const QString parent = info.absolutePath();
    // A root is its own parent, so without this test a missing drive would keep the loop running
    // forever. The empty result means that no folder was found.
    if (parent == info.absoluteFilePath()) return {};
    info = QFileInfo(parent);
  }
  return info.absoluteFilePath();
}

}  // namespace

Tpreferences::Tpreferences(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("preferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  // setWindowFlags replaces the whole set of flags, so every hint the dialog needs has to be
  // listed here.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const int W = ScalePPI(420), H = ScalePPI(400);
  setFixedSize(W, H);
  const int left = ScalePPI(20), rowH = ScalePPI(22);

  auto check = [this](const char* AName, const char* AText) {
    auto* c = new TKCheckBox(this);
    c->setObjectName(QLatin1String(AName));
    c->setText(QLatin1String(AText));
    c->ShapeSize = ScalePPI(14);
    c->setCursor(Qt::PointingHandCursor);
    return c;
  };
  auto label = [this](const char* AName, const char* ACaption) {
    auto* l = new TKLabel(this);
    l->setObjectName(QLatin1String(AName));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->SetCaption(QLatin1String(ACaption));
    return l;
  };
  EdCfu = check("EdCfu", "Automatically check for updates");
  edShowSRconfigurator = check("edShowSRconfigurator", "Show screen recorder quick setup");
  edShowVRconfigurator = check("edShowVRconfigurator", "Show video recorder quick setup");
  // y is the running top edge of the next row. Each block adds its own height and gap, so moving
  // or inserting a block shifts everything below it.
  int y = ScalePPI(18);
  for (TKCheckBox* c : {EdCfu, edShowSRconfigurator, edShowVRconfigurator}) {
    c->setGeometry(left, y, W - 2 * left, rowH);
    y += rowH + ScalePPI(4);
  }

  y += ScalePPI(10);
  lbConfirmation = label("lbConfirmation", "Confirmation messages:");
  lbConfirmation->move(left, y);
  y += lbConfirmation->height() + ScalePPI(6);
  edCMDelete = check("edCMDelete", "Delete");
  edCMTrim = check("edCMTrim", "Trim");
  edCMSplit = check("edCMSplit", "Split");
  int x = left + ScalePPI(10);
  for (TKCheckBox* c : {edCMDelete, edCMTrim, edCMSplit}) {
    c->setGeometry(x, y, ScalePPI(100), rowH);
    x += ScalePPI(110);
  }
  y += rowH + ScalePPI(16);

  lbDurations = label("lbDurations", "Default durations:");
  lbDurations->move(left, y);
  y += lbDurations->height() + ScalePPI(6);
  // Creates one duration row in the member passed by reference and moves y down by 28 scaled
  // pixels. The row spans the whole dialog width, and its margins bring the content in.
  auto edit = [&](TKGPEditEx*& AEdit, const char* AName, const char* ACaption) {
    AEdit = new TKGPEditEx(this);
    AEdit->setObjectName(QLatin1String(AName));
    AEdit->KCaption()->SetCaption(QLatin1String(ACaption));
    AEdit->FillColor = clBtnFace;
    AEdit->Margins = QMargins(ScalePPI(10), ScalePPI(2), left, ScalePPI(2));
    AEdit->setGeometry(0, y, W, ScalePPI(25));
    AEdit->setFixedHeight(ScalePPI(25));
    AEdit->KEdit()->setDecimals(0);
    // the stored values show at once when the dialog opens
    AEdit->Animate = false;
    y += ScalePPI(28);
  };
  edit(edObject, "edObject", "Object");
  edit(edAnimation, "edAnimation", "Animation");
  edit(edTransition, "edTransition", "Transition");
  // The object duration is in seconds and the other two are in milliseconds, as FormCreate shows
  // in their units. A transition may be 0, but an animation lasts at least 100 ms.
  edObject->SetMinValue(1);
  edObject->SetMaxValue(60);
  edAnimation->SetMinValue(100);
  edAnimation->SetMaxValue(3000);
  edTransition->SetMinValue(0);
  edTransition->SetMaxValue(3000);
  y += ScalePPI(14);

  lbFolder = label("lbFolder", "Temporary storage folder");
  lbFolder->move(left, y);
  y += lbFolder->height() + ScalePPI(6);
  const int glyph = ScalePPI(26);
  btnReset = new TKGlyphButton(this);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnReset->setToolTip(QStringLiteral("Reset"));
  btnReset->SetGlyphIndex(giReset);
  // The row is placed from the right: first the reset button, then the folder button beside it,
  // and the path gets what is left. At 100% scale the buttons start at 374 and 344, which leaves
  // the path 344 - 20 - 8 = 316 pixels.
  btnReset->setGeometry(W - left - glyph, y - ScalePPI(3), glyph, glyph);
  btnFolder = new TKGlyphButton(this);
  btnFolder->setObjectName(QStringLiteral("btnFolder"));
  btnFolder->setToolTip(QStringLiteral("Select folder"));
  btnFolder->SetGlyphIndex(giSelectFolder);
  btnFolder->setGeometry(btnReset->x() - ScalePPI(4) - glyph, y - ScalePPI(3), glyph, glyph);
  for (TKGlyphButton* b : {btnFolder, btnReset}) b->setIconSize(QSize(ScalePPI(18), ScalePPI(18)));
  edFilePath = new TKLinkLabel(this);
  edFilePath->setObjectName(QStringLiteral("edFilePath"));
  // The width has to stay fixed, because SetFolder shortens the path to fit exactly this width.
  edFilePath->AutoSize = false;
  edFilePath->setGeometry(left, y, btnFolder->x() - left - ScalePPI(8), rowH);
  connect(edFilePath, &TKLinkLabel::Click, this, [this] { edFilePathClick(); });
  connect(edFilePath, &TKLinkLabel::MouseEnter, this, [this] { edFilePathMouseEnter(); });
  connect(edFilePath, &TKLinkLabel::MouseLeave, this, [this] { edFilePathMouseLeave(); });
  connect(btnFolder, &QToolButton::clicked, this, [this] { btnFolderClick(); });
  connect(btnReset, &QToolButton::clicked, this, [this] { btnResetClick(); });

  const TKDialogButtons buttons = MakeDialogButtons(this, W, H, left, QStringLiteral("Save"));
  pButtons = buttons.Band;
  btnSave = buttons.Default;
  btnCancel = buttons.Cancel;
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  // Runs last because it works on the duration fields created above.
  FormCreate();
}

void Tpreferences::FormCreate() {
  edObject->SetUM(QStringLiteral("s"));
  edObject->DefaultValue = 5;
  edObject->SnapDelta = 1;
  edObject->SetSnapValues({5, 10, 30, 60, 120, 180, 240, 300});
  edAnimation->SetUM(QStringLiteral("ms"));
  edAnimation->DefaultValue = 500;
  edAnimation->SnapDelta = 10;
  edAnimation->SetSnapValues({100, 500, 1000, 2000, 3000});
  edTransition->SetUM(QStringLiteral("ms"));
  edTransition->DefaultValue = 500;
  edTransition->SnapDelta = 10;
  edTransition->SetSnapValues({100, 500, 1000, 2000, 3000});
}

// Keeps the full path in FFolder and puts a shortened one on the label. Code that needs the folder
// must read FFolder and not the label's text, which may have its middle cut out.
void Tpreferences::SetFolder(const QString& AFolder) {
  FFolder = AFolder;
  // a long path is cut in its middle so that both of its ends show
  edFilePath->setText(edFilePath->fontMetrics().elidedText(AFolder, Qt::ElideMiddle, edFilePath->width()));
  edFilePath->setToolTip(AFolder);
}

bool Tpreferences::Execute() {
  // The controls are loaded on every call, so edits left over from a canceled showing do not come
  // back.
  EdCfu->setChecked(Settings.CheckForUpdates);
  edShowSRconfigurator->setChecked(Settings.ShowSRConfigurator);
  edShowVRconfigurator->setChecked(Settings.ShowVRConfigurator);
  edCMDelete->setChecked(Settings.ConfirmDelete);
  edCMTrim->setChecked(Settings.ConfirmTrim);
  edCMSplit->setChecked(Settings.ConfirmSplit);
  edObject->SetValue(Settings.DefaultObjectDuration);
  edAnimation->SetValue(Settings.DefaultAnimationDuration);
  edTransition->SetValue(Settings.DefaultTransitionDuration);
  SetFolder(Settings.TempStorageFolder.Get());

  // Starts as not saved, so closing the dialog by its title bar or with Escape counts as a cancel
  // without a handler of its own.
  Tag = 0;
  if (Editor) {
    CenterOnForm(this, Editor);
    Editor->ShowClientInActiveEffect();
  }
  btnSave->setFocus();
  exec();
  // Has to follow exec() on both ways out, before the early return, or the editor would keep its
  // inactive look after a cancel.
  if (Editor) Editor->HideClientInActiveEffect();
  // The dialog can close while the pointer is still over the path, so the glow is cleared here for
  // the next showing.
  edFilePath->SetGlow(false);
  if (Tag != 1) return false;

  Settings.CheckForUpdates = EdCfu->isChecked();
  Settings.ShowSRConfigurator = edShowSRconfigurator->isChecked();
  Settings.ShowVRConfigurator = edShowVRconfigurator->isChecked();
  Settings.ConfirmDelete = edCMDelete->isChecked();
  Settings.ConfirmTrim = edCMTrim->isChecked();
  Settings.ConfirmSplit = edCMSplit->isChecked();
  // Drops the fraction, so 2.9 is stored as 2. The clamp comes before the conversion to int, so a
  // value beyond the range of int ends at its limit and does not wrap.
  auto whole = [](double AValue) {
    return int(std::clamp<int64_t>(Trunc(AValue), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  Settings.DefaultObjectDuration = whole(edObject->Value());
  Settings.DefaultAnimationDuration = whole(edAnimation->Value());
  Settings.DefaultTransitionDuration = whole(edTransition->Value());
  // The restart message appears just when the folder really differs. Choosing another folder and
  // then going back to the stored one before saving shows nothing.
  if (FFolder != Settings.TempStorageFolder.Get()) {
    Message(QStringLiteral("Please restart the application."));
    Settings.TempStorageFolder.Set(FFolder);
  }
  return true;
}

void Tpreferences::btnSaveClick() {
  // Tag is set before accept() because Execute reads it as soon as exec() returns.
  Tag = 1;
  accept();
}

void Tpreferences::btnCancelClick() {
  Tag = 0;
  reject();
}

void Tpreferences::btnFolderClick() {
  const QString folder = FileDialogs().GetExistingDirectory(this, QStringLiteral("Select temporary storage folder"));
  // An empty result means that the user left the folder dialog without a choice, and the current
  // folder stays.
  if (folder.isEmpty()) return;
  // The settings keep 255 bytes of a folder: a longer path would be stored as another folder.
  if (Utf8Cut(folder).size() != folder.toUtf8().size()) {
    Message(QStringLiteral("The path of this folder is too long."));
    return;
  }
  SetFolder(folder);
}

// Changes just the dialog's folder, so a reset still needs Save to take effect and Cancel undoes
// it.
void Tpreferences::btnResetClick() { SetFolder(GetTempFolder()); }

void Tpreferences::edFilePathClick() {
  // A folder removed since it was chosen is made again at the next start; until then its
  // closest existing parent opens.
  const QString folder = ExistingFolder(FFolder);
  // Nothing opens when not even a parent of the folder exists.
  if (!folder.isEmpty()) Opener().OpenFolder(folder);
}

void Tpreferences::edFilePathMouseEnter() { edFilePath->SetGlow(true); }

void Tpreferences::edFilePathMouseLeave() { edFilePath->SetGlow(false); }

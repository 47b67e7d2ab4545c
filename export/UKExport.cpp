/*
 * Builds the export dialog, fills it from the options of the active project and writes the choices
 * back when the user confirms. Execute drives a run: it loads the controls, runs the dialog
 * modally and stores the result, while the change handlers keep dependent controls enabled,
 * visible and consistent in between. The export itself is not started here; the caller gets true
 * and finds the settings in the project. Values set by code must not look like user input, so
 * signals are blocked or a Tag of 1 silences the handlers, and the handler is then called by hand
 * once its inputs are ready.
 */
#include "export/UKExport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "editor/UKFileDialogs.h"
#include "editor/UKMessageBox.h"
#include "editor/UKTimeline.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "foundation/UKTimeTexts.h"
#include "platform/Opener.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKIcons.h"
#include "uikit/UKLinkLabel.h"
#include "uikit/UKWidgets.h"

// TKEditorExporter::Execute tests this pointer and answers false while it is null.
Tkexport* kexport = nullptr;

namespace {

// The time edits hold a time of day: the longest range they show.
constexpr int MaxTimeMs = 24 * 60 * 60 * 1000 - 1;

// This text is also a search key: Execute finds the stored rate by looking for the same text in
// the list. Filling and searching must therefore both go through this function, trailing space
// included.
QString FrameRateText(int AFps) { return QString::number(AFps) + QStringLiteral(" fps "); }

QString PresetText(const TKVideoSizePreset& APreset) {
  return QString::number(APreset.Width) + QStringLiteral(" x ") + QString::number(APreset.Height) +
         QStringLiteral(" - ") + APreset.Name;
}

// A destination folder as the options keep it: absolute, without "." and ".." steps, with a
// trailing separator; empty for a folder that is not absolute (it would depend on where the
// program was started).
QString NormalFolder(const QString& AFolder) {
  if (AFolder.isEmpty() || QDir::isRelativePath(AFolder)) return {};
  // cleanPath drops a trailing separator, so the delimiter has to be added after it:
  // "/data/a/../b/" becomes "/data/b" and then "/data/b/".
  return IncludeTrailingPathDelimiter(QDir::cleanPath(AFolder));
}

// The extension of a name: from its last dot on, empty without a dot.
QString ExtensionOf(const QString& AName) {
  // Only the last dot counts: "a.b.mp4" gives ".mp4". A name that starts with its only dot, such
  // as ".mp4", is all extension.
  const int dot = AName.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? AName.mid(dot) : QString();
}

// "Description (*.ext)|*.ext" as the file dialog's name filter.
QString NameFilter(const QString& AFilter) { return AFilter.section(QLatin1Char('|'), 0, 0); }

int ShowError(QWidget* AOwner, const QString& AText) {
  // The program's own message box is used when it exists; the plain one stands in for it
  // otherwise.
  if (KMessageBox) return KMessageBox->Execute(AText, MB_OK, MB_ICONHAND);
  return ShowMessageBox(AOwner, QStringLiteral("Orlendra"), AText, miError);
}

int Ms(const QTimeEdit* AEdit) { return AEdit->time().msecsSinceStartOfDay(); }

void SetMs(QTimeEdit* AEdit, int AMs) {
  // QTime is invalid outside one day, so a negative or too long value is brought to the nearest
  // end of the range: -5 becomes 00:00:00.000 and 90000000 becomes 23:59:59.999.
  AEdit->setTime(QTime::fromMSecsSinceStartOfDay(std::clamp(AMs, 0, MaxTimeMs)));
}

// Sets an item index without running the box's change handler.
void SetIndex(QComboBox* ABox, int AIndex) {
  // An index that the list does not have, for instance from stored options, leaves the box without
  // a selection. Since the signal is blocked, a caller that needs the dependent controls updated
  // has to call the change handler itself.
  const QSignalBlocker quiet(ABox);
  ABox->setCurrentIndex(AIndex >= 0 && AIndex < ABox->count() ? AIndex : -1);
}

void SetChecked(TKCheckBox* ABox, bool AValue) {
  const QSignalBlocker quiet(ABox);
  ABox->setChecked(AValue);
}

}  // namespace

// Lays the controls out in two columns of group boxes. Within a group y is the top of the current
// row and moves down by step; its value after the last row becomes the height of the group. Lists
// with fixed entries are filled here before the signals are connected, the lists taken from tables
// in FormCreate afterwards.
Tkexport::Tkexport(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("kexport"));
  setWindowTitle(QStringLiteral("Export"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  const int margin = ScalePPI(12), colW = ScalePPI(350), rowH = ScalePPI(24), step = ScalePPI(31);
  const int labelX = ScalePPI(12), fieldX = ScalePPI(92), fieldW = colW - fieldX - ScalePPI(12);
  const int top = ScalePPI(26);

  auto group = [this](const char* AName, const char* ATitle) {
    auto* g = new QGroupBox(QLatin1String(ATitle), this);
    g->setObjectName(QLatin1String(AName));
    return g;
  };
  auto label = [&](QWidget* AParent, const char* AName, const char* ACaption, int Y) {
    auto* l = new TKLabel(AParent);
    l->setObjectName(QLatin1String(AName));
    l->AutoSize = false;
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->SetCaption(QLatin1String(ACaption));
    l->setGeometry(labelX, Y, fieldX - labelX - ScalePPI(4), rowH);
    return l;
  };
  auto combo = [&](QWidget* AParent, const char* AName, int X, int Y, int W) {
    auto* c = new QComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->setGeometry(X, Y, W, rowH);
    return c;
  };
  auto check = [&](QWidget* AParent, const char* AName, const char* ACaption, int Y) {
    auto* c = new TKCheckBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->setText(QLatin1String(ACaption));
    c->setGeometry(labelX, Y, colW - 2 * labelX, rowH);
    return c;
  };
  auto glyph = [&](QWidget* AParent, const char* AName, const char* AHint, int AGlyph, int X, int Y) {
    auto* b = new TKGlyphButton(AParent);
    b->setObjectName(QLatin1String(AName));
    b->setToolTip(QLatin1String(AHint));
    b->SetGlyphIndex(AGlyph);
    b->setGeometry(X, Y - ScalePPI(1), ScalePPI(26), ScalePPI(26));
    b->setIconSize(QSize(ScalePPI(18), ScalePPI(18)));
    return b;
  };
  // An editor that carries its own caption, so it spans the whole group and starts at 0; its inner
  // margins line the caption up with the separate labels of the other rows.
  auto captioned = [&](QWidget* AParent, const char* AName, const char* ACaption, int Y) {
    auto* e = new TKGPEditEx(AParent);
    e->setObjectName(QLatin1String(AName));
    e->KCaption()->SetCaption(QLatin1String(ACaption));
    e->FillColor = clBtnFace;
    e->Margins = QMargins(labelX, ScalePPI(2), labelX, ScalePPI(2));
    e->setGeometry(0, Y, colW, ScalePPI(26));
    e->setFixedHeight(ScalePPI(26));
    e->KEdit()->setDecimals(0);
    // the stored values show at once when the dialog opens
    e->Animate = false;
    return e;
  };
  auto timeEdit = [&](QWidget* AParent, const char* AName, const char* AHint, int X, int Y) {
    auto* t = new QTimeEdit(AParent);
    t->setObjectName(QLatin1String(AName));
    t->setToolTip(QLatin1String(AHint));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
    t->setTimeRange(QTime(0, 0), QTime::fromMSecsSinceStartOfDay(MaxTimeMs));
    t->setGeometry(X, Y, ScalePPI(118), rowH);
    return t;
  };

  // " Video File "
  int y = top;
  gbOutputFile = group("gbOutputFile", " Video File ");
  lformat = label(gbOutputFile, "lformat", "Format", y);
  cbformat = combo(gbOutputFile, "cbformat", fieldX, y, fieldW);
  y += step;
  lname = label(gbOutputFile, "lname", "Name", y);
  edFilename = new QLineEdit(gbOutputFile);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  edFilename->setGeometry(fieldX, y, fieldW, rowH);
  y += step;
  lfolder = label(gbOutputFile, "lfolder", "Folder", y);
  btnFolder = glyph(gbOutputFile, "btnFolder", "Select Folder", giSelectFolder, colW - labelX - ScalePPI(26), y);
  edFilePath = new TKLinkLabel(gbOutputFile);
  edFilePath->setObjectName(QStringLiteral("edFilePath"));
  edFilePath->AutoSize = false;
  edFilePath->setGeometry(fieldX, y, btnFolder->x() - fieldX - ScalePPI(6), rowH);
  y += step;
  cbSelection = check(gbOutputFile, "cbSelection", "Time range selection", y);
  // The width is cut by 32 units to leave room for the paste button on the same row, which would
  // otherwise lie under the check box.
  cbSelection->resize(colW - 2 * labelX - ScalePPI(32), rowH);
  btnPaste = glyph(gbOutputFile, "btnPaste", "Paste timeline selection", giTimelineTools, btnFolder->x(), y);
  y += step;
  edTimeStart = timeEdit(gbOutputFile, "edTimeStart", "Start time", fieldX, y);
  edTimeEnd = timeEdit(gbOutputFile, "edTimeEnd", "End time", colW - labelX - ScalePPI(118), y);
  y += step;
  edVideoSpeed = captioned(gbOutputFile, "edVideoSpeed", "Video speed", y);
  edVideoSpeed->SetMinValue(25);
  edVideoSpeed->SetMaxValue(400);
  y += step + ScalePPI(4);
  gbOutputFile->setGeometry(margin, margin, colW, y);
  // The top of the next group in this column: below the margin and the group just placed, with a
  // gap of 8 units.
  int left = margin + y + ScalePPI(8);

  // " HTML File "
  y = top;
  gbHtml = group("gbHtml", " HTML File ");
  edHtml5 = check(gbHtml, "edHtml5", "Generate HTML file", y);
  y += step;
  latstart = label(gbHtml, "latstart", "At start", y);
  cbatstart = combo(gbHtml, "cbatstart", fieldX, y, fieldW);
  cbatstart->addItems({QStringLiteral("Autoplay"), QStringLiteral("Play Button")});
  y += step;
  latend = label(gbHtml, "latend", "At end", y);
  cbatend = combo(gbHtml, "cbatend", fieldX, y, fieldW);
  cbatend->addItems(
      {QStringLiteral("Loop Playback"), QStringLiteral("Stop"), QStringLiteral("Replay Button"), QStringLiteral("Go to URL")});
  y += step;
  edurl = new QLineEdit(gbHtml);
  edurl->setObjectName(QStringLiteral("edurl"));
  edurl->setGeometry(fieldX, y, fieldW, rowH);
  y += step;
  edcontrols = check(gbHtml, "edcontrols", "Show video controls", y);
  y += step;
  gbHtml->setGeometry(margin, left, colW, y);
  left += y;

  // " Video "
  const int rightX = margin + colW + margin;
  y = top;
  gbVideo = group("gbVideo", " Video ");
  lframerate = label(gbVideo, "lframerate", "Frame rate", y);
  cbFramerate = combo(gbVideo, "cbFramerate", fieldX, y, ScalePPI(100));
  // Both rate lists lie on the same spot. cbformatChange shows one and hides the other, so they
  // must keep the same position and size.
  cbFramerateGIF = combo(gbVideo, "cbFramerateGIF", fieldX, y, ScalePPI(100));
  lbFrameRateMode = label(gbVideo, "lbFrameRateMode", "Mode", y);
  lbFrameRateMode->setGeometry(fieldX + ScalePPI(112), y, ScalePPI(44), rowH);
  cbFrameRateMode = combo(gbVideo, "cbFrameRateMode", fieldX + ScalePPI(158), y, fieldW - ScalePPI(158));
  cbFrameRateMode->addItems({QStringLiteral("CFR"), QStringLiteral("VFR")});
  y += step;
  lsize = label(gbVideo, "lsize", "Size", y);
  cbSize = combo(gbVideo, "cbSize", fieldX, y, fieldW);
  y += step;
  // The lambda captures y by reference and so places the field on whatever row is current when it
  // is called. Both size fields are made before y moves on, which puts them side by side.
  auto spin = [&](const char* AName, const char* AHint, int AMax, int X) {
    auto* s = new TKSpinEdit(gbVideo);
    s->setObjectName(QLatin1String(AName));
    s->setToolTip(QLatin1String(AHint));
    s->setDecimals(0);
    s->setRange(100, AMax);
    s->setGeometry(X, y, ScalePPI(100), rowH);
    return s;
  };
  edWidth = spin("edWidth", "Width", 3840, fieldX);
  btnAspectRatio = glyph(gbVideo, "btnAspectRatio", "Aspect ratio", giUnlinked, fieldX + ScalePPI(105), y);
  btnAspectRatio->setCheckable(true);
  edHeight = spin("edHeight", "Height", 2160, fieldX + ScalePPI(136));
  y += step;
  cbScale = combo(gbVideo, "cbScale", fieldX, y, fieldW - ScalePPI(48));
  cbScale->addItems({QStringLiteral("Do Not Scale"), QStringLiteral("Scale"), QStringLiteral("Scale To Fit")});
  btnColor = new TKColorButton(gbVideo);
  btnColor->setObjectName(QStringLiteral("btnColor"));
  btnColor->setToolTip(QStringLiteral("Background Color"));
  btnColor->setGeometry(fieldX + fieldW - ScalePPI(42), y, ScalePPI(42), rowH);
  y += step;
  // The quality editor and the optimisation row swap places with the format (cbformatChange).
  edQuality = captioned(gbVideo, "edQuality", "Quality", y);
  edQuality->SetMinValue(50);
  edQuality->SetMaxValue(100);
  y += step;
  lboptimize = label(gbVideo, "lboptimize", "Optimize", y);
  cbOptimizeGif = combo(gbVideo, "cbOptimizeGif", fieldX, y, fieldW - ScalePPI(48));
  cbOptimizeGif->addItems(
      {QStringLiteral("None"), QStringLiteral("Changes"), QStringLiteral("Transparency"), QStringLiteral("All")});
  btnGifColor = new TKColorButton(gbVideo);
  btnGifColor->setObjectName(QStringLiteral("btnGifColor"));
  btnGifColor->setToolTip(QStringLiteral("Transparent Color"));
  btnGifColor->setGeometry(fieldX + fieldW - ScalePPI(42), y, ScalePPI(42), rowH);
  y += step;
  gbVideo->setGeometry(rightX, margin, colW, y);
  int right = margin + y + ScalePPI(8);

  // " Audio "
  y = top;
  gbAudio = group("gbAudio", " Audio ");
  edAudio = check(gbAudio, "edAudio", "Include Audio", y);
  y += step;
  laudiobitrate = label(gbAudio, "laudiobitrate", "Bit rate", y);
  cbAudioBitrate = combo(gbAudio, "cbAudioBitrate", fieldX, y, fieldW);
  cbAudioBitrate->addItems(
      {QStringLiteral("96 Kbps"), QStringLiteral("128 Kbps"), QStringLiteral("160 Kbps"), QStringLiteral("192 Kbps")});
  y += step;
  edAudioPitch = check(gbAudio, "edAudioPitch", "Preserve pitch", y);
  y += step;
  gbAudio->setGeometry(rightX, right, colW, y);
  right += y;

  const int W = rightX + colW + margin;
  // The taller column sets the height, with 12 units of space and 56 for the button band. If
  // ScalePPI left all values unchanged, the left column would end at 417 and the right one at 351,
  // giving 417 + 12 + 56 = 485, and the width would be 374 + 350 + 12 = 736.
  const int H = std::max(left, right) + ScalePPI(12) + ScalePPI(56);
  setFixedSize(W, H);
  const TKDialogButtons buttons = MakeDialogButtons(this, W, H, margin, QStringLiteral("Export"));
  pButtons = buttons.Band;
  btnCreate = buttons.Default;
  btnCreate->setObjectName(QStringLiteral("btnCreate"));
  btnCancel = buttons.Cancel;

  connect(cbformat, &QComboBox::currentIndexChanged, this, [this] { cbformatChange(); });
  connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnFolder, &QToolButton::clicked, this, [this] { btnFolderClick(); });
  connect(cbSize, &QComboBox::currentIndexChanged, this, [this] { cbSizeChange(); });
  connect(btnAspectRatio, &QToolButton::clicked, this, [this] { btnAspectRatioClick(); });
  connect(cbScale, &QComboBox::currentIndexChanged, this, [this] { cbScaleChange(); });
  connect(edWidth, &TKSpinEdit::Change, this, [this] { edWidthChange(); });
  connect(edHeight, &TKSpinEdit::Change, this, [this] { edHeightChange(); });
  connect(btnColor, &TKColorButton::ChangeColor, this, [this] { edColorChangeColor(); });
  connect(btnGifColor, &TKColorButton::ChangeColor, this, [this] { edGifColorChangeColor(); });
  connect(cbOptimizeGif, &QComboBox::currentIndexChanged, this, [this] { cbOptimizeGifChange(); });
  connect(cbFrameRateMode, &QComboBox::currentIndexChanged, this, [this] { cbFrameRateModeChange(); });
  connect(edAudio, &TKCheckBox::Click, this, [this] { edAudioClick(); });
  edVideoSpeed->OnChange = [this](QObject*) { edVideoSpeedChange(); };
  // The three boxes can share a handler because cbSelectionClick only derives the state of the
  // time controls from cbSelection; running it after a click on another box changes nothing.
  for (TKCheckBox* b : {cbSelection, edAudioPitch, edcontrols})
    connect(b, &TKCheckBox::Click, this, [this] { cbSelectionClick(); });
  connect(edTimeStart, &QTimeEdit::timeChanged, this, [this] { edTimeStartChange(); });
  connect(edTimeEnd, &QTimeEdit::timeChanged, this, [this] { edTimeEndChange(); });
  connect(btnPaste, &QToolButton::clicked, this, [this] { btnPasteClick(); });
  connect(edHtml5, &TKCheckBox::Click, this, [this] { edHtml5Click(); });
  connect(cbatend, &QComboBox::currentIndexChanged, this, [this] { cbatendChange(); });
  connect(edFilename, &QLineEdit::editingFinished, this, [this] { edFilenameExit(); });
  connect(edFilePath, &TKLinkLabel::Click, this, [this] { edFilePathClick(); });
  connect(edFilePath, &TKLinkLabel::MouseEnter, this, [this] { edFilePathMouseEnter(); });
  connect(edFilePath, &TKLinkLabel::MouseLeave, this, [this] { edFilePathMouseLeave(); });
  // Runs last because it needs all the controls. The signals are already connected: a QComboBox
  // selects its first entry when an empty list is filled, so adding the sizes runs cbSizeChange
  // here already. Execute sets the real values later.
  FormCreate();
}

// Fills the lists that come from tables and sets the units, defaults and snap points of the
// editors. The entries must stay in table order, because Execute and cbSizeChange turn an item
// index back into a table number by arithmetic, not by its text.
void Tkexport::FormCreate() {
  for (int fps : FrameRates) cbFramerate->addItem(FrameRateText(fps));
  for (int fps : GifFrameRates) cbFramerateGIF->addItem(FrameRateText(fps));
  // These two entries come before the presets, so preset 1 is item 2. cbSizeChange relies on that
  // shift of one, and Execute on item 1 being the custom size.
  cbSize->addItems({QStringLiteral("Project Size"), QStringLiteral("Custom Size")});
  for (const TKVideoSizePreset& p : VideoSizePresets) cbSize->addItem(PresetText(p));
  edVideoSpeed->SetUM(QStringLiteral("%"));
  edVideoSpeed->DefaultValue = 100;
  edVideoSpeed->SnapDelta = 10;
  edVideoSpeed->SetSnapValues({25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350});
  edQuality->SetUM(QStringLiteral("%"));
  edQuality->DefaultValue = 80;
  edQuality->SnapDelta = 2;
  edQuality->SetSnapValues({50, 60, 70, 80, 90});
  // Black and GIF's green are what "Automatic" gives.
  btnColor->Gallery()->AutomaticColor = clBlack;
  btnColor->Gallery()->SetShowAutomatic(true);
  btnGifColor->Gallery()->AutomaticColor = 0x00FF00;
  btnGifColor->Gallery()->SetShowAutomatic(true);
  if (Editor) {
    btnColor->SetColorDialog(Editor->AppColorDialog);
    btnGifColor->SetColorDialog(Editor->AppColorDialog);
  }
  edWidth->SetUnitText(QStringLiteral("px"));
  edHeight->SetUnitText(QStringLiteral("px"));
}

// The row number is read from the data of the item, since the list leaves out rows and its indexes
// do not match the table. With nothing selected the result is 0, which is no row of the table.
int Tkexport::SelectedFormat() const {
  if (cbformat->currentIndex() < 0) return 0;
  return cbformat->currentData().toInt();
}

// The latest end time the dialog accepts. A project longer than a day is cut to what the time
// edits can hold; without a project that limit alone applies.
int Tkexport::ProjectTimeEnd() const {
  const TKProject* P = Editor ? Editor->ActiveProject : nullptr;
  return P ? std::clamp(P->TimeEnd(), 0, MaxTimeMs) : MaxTimeMs;
}

void Tkexport::SetFilePath(const QString& AFolder) {
  // FFilePath holds the full folder and is what the rest of the dialog reads. The label may hold a
  // shortened text and must not be used as a path.
  FFilePath = AFolder;
  // a long path is cut in its middle so that both of its ends show
  edFilePath->setText(edFilePath->fontMetrics().elidedText(AFolder, Qt::ElideMiddle, edFilePath->width()));
  edFilePath->setToolTip(AFolder);
}

void Tkexport::SetTimes(int AStart, int AEnd) {
  // The tag on edTimeStart silences the handlers of both edits. Without it, replacing the range 0
  // to 5000 by 8000 to 9000 would go wrong at the first step: edTimeStartChange would see 8000
  // above the old end and pull the start back to 5000.
  SetTag(edTimeStart, 1);
  SetMs(edTimeStart, AStart);
  SetMs(edTimeEnd, AEnd);
  SetTag(edTimeStart, 0);
}

// Shows the dialog for the active project and returns true when the user confirmed, with the
// choices stored in the project's ExportOptions. ASelection makes AStart and AEnd, in
// milliseconds, the preset range in place of the stored one. Without an editor or a project it
// returns false at once.
bool Tkexport::Execute(bool ASelection, int AStart, int AEnd) {
  TKProject* P = Editor ? Editor->ActiveProject : nullptr;
  if (!P) return false;
  tmpoptions = P->ExportOptions;
  // Cleared before each run, so that closing the window in any way that does not pass through
  // btnCreateClick counts as a cancel.
  FConfirmed = false;
  edFilename->setText(tmpoptions.FileName.isEmpty() ? P->ObjectName() : tmpoptions.FileName);

  // The probe started at start-up may still run: the list is built from its results.
  if (!EncodersTested) EnsureEncodersTested();

  // While the tag is set, clearing and filling the list does not run cbformatChange, which would
  // work on controls that still hold the values of the previous run. It is called once below, when
  // the other controls are loaded.
  SetTag(cbformat, 1);
  cbformat->clear();
  for (int row = TKExportFormatTable::First; row <= TKExportFormatTable::Last; ++row) {
    const TKExportFormatRow& r = ExportFormatTable[row];
    // A row that is not valid but can be installed is listed too; cbformatChange keeps the Export
    // button disabled for it. The row number travels as item data: if row 2 is left out, row 3
    // becomes item 1 but still carries 3.
    if (r.Valid || r.CanInstall) cbformat->addItem(r.Name, row);
  }
  const int item = cbformat->findData(tmpoptions.Format);
  // A stored format that is not in the list on this machine falls back to the first entry.
  cbformat->setCurrentIndex(item >= 0 ? item : 0);
  SetTag(cbformat, 0);

  SetChecked(edHtml5, tmpoptions.Html);
  SetChecked(edcontrols, tmpoptions.Html_Controls);
  SetIndex(cbatstart, tmpoptions.Html_AtStart_Action);
  SetIndex(cbatend, tmpoptions.Html_AtEnd_Action);
  edurl->setText(tmpoptions.Html_AtEnd_URL);

  QString folder = NormalFolder(tmpoptions.FilePath);
  // The stored folder is empty or relative, so the folder from the settings is taken. If that one
  // is not absolute either, the path stays empty and btnCreateClick refuses it until the user
  // picks a folder.
  if (folder.isEmpty()) folder = NormalFolder(GetVideosFolder(Settings));
  SetFilePath(folder);

  edVideoSpeed->SetValue(tmpoptions.VideoSpeed);

  const int fps = cbFramerate->findText(FrameRateText(tmpoptions.FramePS));
  SetIndex(cbFramerate, fps >= 0 ? fps : 6);
  const int gifFps = cbFramerateGIF->findText(FrameRateText(tmpoptions.FramePSGIF));
  SetIndex(cbFramerateGIF, gifFps >= 0 ? gifFps : 5);
  SetIndex(cbFrameRateMode, tmpoptions.FrameMode);
  // SetIndex blocked the signal, so the tool tip has to be brought in line by hand.
  cbFrameRateModeChange();

  edQuality->SetValue(tmpoptions.Quality);

  int32_t w = 0, h = 0;
  P->GetProjectSize(w, h);
  projW = w;
  projH = h;
  // A zero in either dimension means that no custom size is stored yet; the custom fields then
  // start from the size of the project. This changes the working copy only.
  if (tmpoptions.Width == 0 || tmpoptions.Height == 0) {
    tmpoptions.Width = projW;
    tmpoptions.Height = projH;
  }

  SetIndex(cbSize, tmpoptions.VideoSize);
  cbSizeChange();
  SetIndex(cbScale, tmpoptions.Scale);
  btnColor->SetColorValue(tmpoptions.Color);
  cbScaleChange();
  SetIndex(cbOptimizeGif, tmpoptions.GifOptimize);
  btnGifColor->SetColorValue(tmpoptions.GifColor);

  SetChecked(edAudio, tmpoptions.Audio);
  SetIndex(cbAudioBitrate, tmpoptions.AudioBitrate);
  if (cbAudioBitrate->currentIndex() < 0) SetIndex(cbAudioBitrate, 0);
  SetChecked(edAudioPitch, tmpoptions.AudioPitch);

  // Derives the file extension and the enabled and visible states from the format. It reads the
  // size, scale, audio, speed and HTML controls, so it has to come after all of them are loaded.
  cbformatChange();
  if (edAudio->isEnabled()) {
    cbAudioBitrate->setEnabled(edAudio->isChecked());
    laudiobitrate->setEnabled(edAudio->isChecked());
  }

  const int timeEnd = ProjectTimeEnd();
  if (ASelection) {
    SetChecked(cbSelection, true);
    SetTimes(AStart, AEnd);
  } else {
    SetChecked(cbSelection, tmpoptions.Selection);
    // A stored end of 0 stands for the end of the project. Any other end is cut to the project,
    // which may have become shorter: with 60000 ms left, a stored 90000 becomes 60000.
    const int end = tmpoptions.SelTimeEnd == 0 ? timeEnd : std::min(tmpoptions.SelTimeEnd, timeEnd);
    SetTimes(tmpoptions.SelTimeStart, end);
  }
  cbSelectionClick();
  edTimeEnd->setToolTip(QStringLiteral("End time\nProject duration: ") + FormatTimeFrames(timeEnd));

  if (Editor) {
    CenterOnForm(this, Editor);
    Editor->ShowClientInActiveEffect();
  }
  edFilename->setFocus();
  // Blocks until the dialog closes. The controls keep their values afterwards and are read below.
  exec();
  if (Editor) Editor->HideClientInActiveEffect();
  // The dialog object is used again, so a highlight left on by edFilePathMouseEnter must not show
  // at the next run.
  edFilePath->SetGlow(false);
  if (!FConfirmed) return false;

  // A field no control sets keeps the project's value.
  tmpoptions = P->ExportOptions;
  // With an empty format list SelectedFormat gives 0, and the stored format is kept.
  if (const int f = SelectedFormat(); f != 0) tmpoptions.Format = f;
  tmpoptions.FileName = edFilename->text();
  tmpoptions.FilePath = FFilePath;
  AddVideosFolder(Settings, FFilePath);
  Q_EMIT VideosFolderAdded(FFilePath);
  tmpoptions.Html = edHtml5->isChecked();
  tmpoptions.Html_Controls = edcontrols->isChecked();
  tmpoptions.Html_AtStart_Action = cbatstart->currentIndex();
  tmpoptions.Html_AtEnd_Action = cbatend->currentIndex();
  tmpoptions.Html_AtEnd_URL = edurl->text();
  tmpoptions.VideoSpeed = int32_t(std::trunc(edVideoSpeed->Value()));
  tmpoptions.Selection = cbSelection->isChecked();
  // Without the tick the stored range is left alone, so it is there again when the user turns the
  // selection back on.
  if (tmpoptions.Selection) {
    tmpoptions.SelTimeStart = Ms(edTimeStart);
    tmpoptions.SelTimeEnd = Ms(edTimeEnd);
  }
  // Items count from 0 and the table from 1: the third item reads FrameRates[3]. With nothing
  // selected n is 0, which the Contains test sends to the fallback. The GIF rates below work the
  // same way.
  const int n = cbFramerate->currentIndex() + 1;
  tmpoptions.FramePS = FrameRates.Contains(n) ? FrameRates[n] : FrameRates[6];
  const int g = cbFramerateGIF->currentIndex() + 1;
  tmpoptions.FramePSGIF = GifFrameRates.Contains(g) ? GifFrameRates[g] : GifFrameRates[5];
  tmpoptions.FrameMode = cbFrameRateMode->currentIndex();
  tmpoptions.Quality = int32_t(std::trunc(edQuality->Value()));
  tmpoptions.AspectRatio = btnAspectRatio->isChecked();
  tmpoptions.VideoSize = cbSize->currentIndex();
  tmpoptions.Scale = cbScale->currentIndex();
  // Only item 1, the custom size, writes the dimensions. For the project size or a preset the
  // fields show other numbers, and storing those would overwrite the custom size the project
  // remembers.
  if (tmpoptions.VideoSize == 1) {
    tmpoptions.Width = int32_t(edWidth->value());
    tmpoptions.Height = int32_t(edHeight->value());
  }
  tmpoptions.Color = btnColor->ColorValue();
  tmpoptions.GifColor = btnGifColor->ColorValue();
  tmpoptions.GifOptimize = cbOptimizeGif->currentIndex();
  tmpoptions.AudioBitrate = cbAudioBitrate->currentIndex();
  tmpoptions.Audio = edAudio->isChecked();
  tmpoptions.AudioPitch = edAudioPitch->isChecked();
  // the file keeps the settings: only settings that differ are a change to save
  if (!(tmpoptions == P->ExportOptions)) {
    P->ExportOptions = tmpoptions;
    P->SetModified(true);
  }
  return true;
}

// Trims the name and removes the separators, wildcards, quotes, angle brackets, colons and commas,
// without putting anything in their place: " Take 1: intro?.mp4 " becomes "Take 1 intro.mp4". The
// result can be empty, which btnCreateClick checks for.
QString Tkexport::CleanExportName(const QString& AName) {
  QString out = AName.trimmed();
  out.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>,]")));
  return out;
}

// Replaces everything from the last dot on, or appends the extension when there is no dot. For
// ".gif", "clip.mp4" and "clip" both become "clip.gif". An extension that differs only in case is
// kept, so "clip.MP4" stays as it is for ".mp4".
QString Tkexport::ChangeExportExtension(const QString& AName, const QString& AExtension) {
  const QString extension = ExtensionOf(AName);
  if (extension.compare(AExtension, Qt::CaseInsensitive) == 0) return AName;
  return AName.left(AName.size() - extension.size()) + AExtension;
}

// Brings the whole dialog in line with the selected format. The groups are switched first, because
// isEnabled of a Qt widget is false while its parent is disabled and the handlers called
// afterwards build on that.
void Tkexport::cbformatChange() {
  if (TagOf(cbformat) == 1) return;
  const int F = SelectedFormat();
  if (!TKExportFormatTable::Contains(F)) return;
  const TKExportFormatRow& row = ExportFormatTable[F];

  edFilename->setText(ChangeExportExtension(edFilename->text(), row.Extension));

  // no video settings for audio only
  gbVideo->setEnabled(F != efM4A);
  // For audio only, cbScale and cbOptimizeGif now report themselves disabled, so these calls turn
  // the colour buttons off as well; on the way back to a video format they turn on those that
  // apply.
  cbSizeChange();
  cbScaleChange();
  cbOptimizeGifChange();

  // no sound in a GIF
  const bool sound = F != efGIF;
  gbAudio->setEnabled(sound);
  laudiobitrate->setEnabled(sound);
  edAudio->setEnabled(sound);
  cbAudioBitrate->setEnabled(sound);
  if (F == efM4A) SetChecked(edAudio, true);
  // Reads whether edAudio is enabled and ticked, so it must follow the lines that set both.
  edVideoSpeedChange();

  const bool gif = F == efGIF;
  cbFramerateGIF->setVisible(gif);
  lboptimize->setVisible(gif);
  cbOptimizeGif->setVisible(gif);
  btnGifColor->setVisible(gif);
  cbFramerate->setVisible(!gif);

  // The row in use sits higher.
  const bool optimizeAbove = lboptimize->y() < edQuality->y();
  if (gif != optimizeAbove) {
    // The two rows trade their tops. Before scaling, quality starts at 150 and optimisation at
    // 181; choosing GIF puts optimisation at 150 and quality at 181. The comparison above makes
    // this happen only when the order is not yet the wanted one, so calling the handler again
    // moves nothing.
    const int labelTop = lboptimize->y();
    const int offset = cbOptimizeGif->y() - labelTop;
    lboptimize->move(lboptimize->x(), edQuality->y());
    cbOptimizeGif->move(cbOptimizeGif->x(), lboptimize->y() + offset);
    btnGifColor->move(btnGifColor->x(), lboptimize->y() + offset);
    edQuality->move(edQuality->x(), labelTop);
  }

  if (!gif) {
    cbAudioBitrate->setEnabled(edAudio->isChecked());
    laudiobitrate->setEnabled(edAudio->isChecked());
  }

  // An HTML page is offered for the four MP4 formats, whose codes 1 to 4 must stay consecutive for
  // this test.
  edHtml5->setEnabled(F >= efMP4H264Software && F <= efMP4HEVCHardware);
  edHtml5Click();

  // A format listed only because it can be installed can be looked at but not exported.
  btnCreate->setEnabled(row.Valid && Editor && Editor->ActiveProject);
}

void Tkexport::btnCreateClick() {
  // The name is cleaned here too: a name typed and confirmed with Enter never left the edit.
  edFilenameExit();
  const QString name = edFilename->text();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
    ShowError(this, QStringLiteral("Please enter a valid file name."));
    return;
  }
  if (FFilePath.isEmpty() || !QFileInfo(FFilePath).isDir()) {
    ShowError(this, QStringLiteral("The destination folder doesn't exist.\r") + FFilePath + QStringLiteral("\r") +
                        QStringLiteral("Please enter a valid location."));
    return;
  }
  // Has to be set before the dialog closes, since Execute tests it as soon as exec returns.
  FConfirmed = true;
  accept();
}

void Tkexport::btnCancelClick() {
  FConfirmed = false;
  reject();
}

void Tkexport::btnFolderClick() {
  const int F = SelectedFormat();
  if (!TKExportFormatTable::Contains(F)) return;
  const TKExportFormatRow& row = ExportFormatTable[F];
  // The file dialog takes the extension without its dot: ".mp4" is passed as "mp4".
  const QString chosen = FileDialogs().GetSaveFileName(this, JoinPath(FFilePath, edFilename->text()),
                                                       NameFilter(row.Filter), row.Extension.mid(1));
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  // The chosen path is split: the folder gets its trailing separator from NormalFolder, and the
  // file name goes into the edit.
  SetFilePath(NormalFolder(info.absolutePath()));
  edFilename->setText(info.fileName());
  update();
}

// Shows the dimensions of the selected size and lets only the custom size be edited. The custom
// fields are filled from tmpoptions, which Execute loads when the dialog opens.
void Tkexport::cbSizeChange() {
  const int item = cbSize->currentIndex();
  // Tag 1 makes edWidthChange and edHeightChange return at once, so writing one field cannot
  // recalculate the other from the aspect ratio.
  edWidth->Tag = 1;
  edHeight->Tag = 1;
  const bool custom = item == 1;
  if (item <= 0) {
    edWidth->SetValueByCode(projW);
    edHeight->SetValueByCode(projH);
  } else if (custom) {
    edWidth->SetValueByCode(tmpoptions.Width);
    edHeight->SetValueByCode(tmpoptions.Height);
  } else if (VideoSizePresets.Contains(item - 1)) {
    edWidth->SetValueByCode(VideoSizePresets[item - 1].Width);
    edHeight->SetValueByCode(VideoSizePresets[item - 1].Height);
  }
  edWidth->Tag = 0;
  edHeight->Tag = 0;
  edWidth->setEnabled(custom);
  edHeight->setEnabled(custom);
  btnAspectRatio->setChecked(custom && tmpoptions.AspectRatio);
  btnAspectRatio->SetGlyphIndex(btnAspectRatio->isChecked() ? giLinked : giUnlinked);
  btnAspectRatio->setEnabled(custom);
  cbScale->setEnabled(item >= 1);
  btnColor->setEnabled(item >= 1);
  // Comes last because it decides on the background colour again from cbScale, whose enabled state
  // was set just above.
  cbScaleChange();
}

void Tkexport::btnAspectRatioClick() {
  btnAspectRatio->SetGlyphIndex(btnAspectRatio->isChecked() ? giLinked : giUnlinked);
}

// The background colour can be set for "Do Not Scale" and "Scale To Fit"; item 1, "Scale", turns
// it off.
void Tkexport::cbScaleChange() { btnColor->setEnabled(cbScale->isEnabled() && cbScale->currentIndex() != 1); }

// With the ratio locked, the height follows from the project's proportions: for a project of 1920
// x 1080 a width of 1280 gives 1280 * 1080 / 1920 = 720. The tag keeps edHeightChange from
// calculating the width back, and the test for 0 avoids a division by zero.
void Tkexport::edWidthChange() {
  if (edWidth->Tag == 1 || !btnAspectRatio->isChecked() || projW == 0) return;
  edHeight->Tag = 1;
  edHeight->SetValueByCode(std::round(edWidth->value() * projH / projW));
  edHeight->Tag = 0;
}

// The mirror of edWidthChange: in a 1920 x 1080 project a height of 480 gives 853.33, rounded to
// 853. Calculating back from 853 could shift the typed height, which the tag prevents.
void Tkexport::edHeightChange() {
  if (edHeight->Tag == 1 || !btnAspectRatio->isChecked() || projH == 0) return;
  edWidth->Tag = 1;
  edWidth->SetValueByCode(std::round(edHeight->value() * projW / projH));
  edWidth->Tag = 0;
}

void Tkexport::edColorChangeColor() { btnColor->update(); }

void Tkexport::edGifColorChangeColor() { btnGifColor->update(); }

void Tkexport::cbOptimizeGifChange() {
  const int item = cbOptimizeGif->currentIndex();
  // The transparent colour belongs to items 2 and 3, "Transparency" and "All".
  btnGifColor->setEnabled(cbOptimizeGif->isEnabled() && (item == 2 || item == 3));
}

void Tkexport::cbFrameRateModeChange() {
  cbFrameRateMode->setToolTip(cbFrameRateMode->currentIndex() == 1 ? QStringLiteral("Variable Frame Rate")
                                                                   : QStringLiteral("Constant Frame Rate"));
}

void Tkexport::edAudioClick() {
  if (TagOf(cbformat) == 1) return;
  // An audio-only file cannot go without sound, so a click that clears the box is undone here.
  if (SelectedFormat() == efM4A) SetChecked(edAudio, true);
  cbAudioBitrate->setEnabled(edAudio->isChecked());
  laudiobitrate->setEnabled(edAudio->isChecked());
  edVideoSpeedChange();
}

void Tkexport::edVideoSpeedChange() {
  // Keeping the pitch matters only when the speed changes and there is sound. The speed is
  // truncated as Execute does when storing it, so 100.4 counts as 100.
  edAudioPitch->setEnabled(int(std::trunc(edVideoSpeed->Value())) != 100 && edAudio->isEnabled() &&
                           edAudio->isChecked());
}

void Tkexport::cbSelectionClick() {
  const bool on = cbSelection->isChecked();
  edTimeStart->setEnabled(on);
  edTimeEnd->setEnabled(on);
  const TKTimeline* timeline = Editor ? Editor->Timeline : nullptr;
  // A negative end means that the timeline has no selection to paste.
  btnPaste->setEnabled(on && timeline && timeline->SelectionStart >= 0 && timeline->SelectionEnd >= 0);
}

void Tkexport::edTimeStartChange() {
  if (TagOf(edTimeStart) == 1) return;
  // A start after the end is pulled back to the end, so the range can be empty but not reversed.
  // Blocking the signal keeps the correction from calling this handler again.
  if (Ms(edTimeStart) > Ms(edTimeEnd)) {
    const QSignalBlocker quiet(edTimeStart);
    SetMs(edTimeStart, Ms(edTimeEnd));
  }
}

void Tkexport::edTimeEndChange() {
  // The tag of edTimeStart is meant here too: SetTimes uses that one for both edits.
  if (TagOf(edTimeStart) == 1) return;
  const QSignalBlocker quiet(edTimeEnd);
  if (Ms(edTimeEnd) < Ms(edTimeStart)) SetMs(edTimeEnd, Ms(edTimeStart));
  if (Ms(edTimeEnd) > ProjectTimeEnd()) SetMs(edTimeEnd, ProjectTimeEnd());
}

void Tkexport::btnPasteClick() {
  const TKTimeline* timeline = Editor ? Editor->Timeline : nullptr;
  if (!timeline || timeline->SelectionStart < 0 || timeline->SelectionEnd < 0) return;
  // The selection may have been made from right to left: 7000 to 2000 is pasted as 2000 to 7000.
  SetTimes(std::min(timeline->SelectionStart, timeline->SelectionEnd),
           std::max(timeline->SelectionStart, timeline->SelectionEnd));
}

void Tkexport::edHtml5Click() {
  const bool on = edHtml5->isEnabled() && edHtml5->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edcontrols, latstart, cbatstart, latend, cbatend}) w->setEnabled(on);
  // The URL field is missing from the list above because it also depends on the action at the end,
  // which cbatendChange checks.
  cbatendChange();
}

void Tkexport::cbatendChange() {
  // Item 3 is "Go to URL", the one action that needs an address.
  edurl->setEnabled(edHtml5->isEnabled() && edHtml5->isChecked() && cbatend->currentIndex() == 3);
}

void Tkexport::edFilenameExit() {
  const QString clean = CleanExportName(edFilename->text());
  // setText moves the cursor and clears the undo history, so a name that is already in order is
  // left untouched.
  if (clean != edFilename->text()) edFilename->setText(clean);
}

void Tkexport::edFilePathClick() {
  // The folder may have been removed or be empty; the click then does nothing.
  if (QFileInfo(FFilePath).isDir()) Opener().OpenFolder(FFilePath);
}

void Tkexport::edFilePathMouseEnter() { edFilePath->SetGlow(true); }

void Tkexport::edFilePathMouseLeave() { edFilePath->SetGlow(false); }

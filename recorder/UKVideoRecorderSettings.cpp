/*
 * Builds the recorder settings dialog, which doubles as the quick setup wizard, and moves values
 * between its controls and TKSettings. The constructor makes the pages and connections once;
 * Execute then runs Load, shows the dialog modally and reports whether Save ended it. Tag is the
 * shared state: 1 while controls are being filled, 0 while the user edits, 1 again after a
 * successful Save. Click handlers grey out dependent controls from the outer choice inwards, and
 * camera edits also end in edCameraOpacityChange, which refreshes the live preview. In wizard mode
 * Save writes the settings itself; otherwise the caller must call SaveToSettings when Execute
 * returns true.
 */
#include "recorder/UKVideoRecorderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <initializer_list>

#include "editor/UEditor.h"
#include "editor/UKColorPicker.h"
#include "editor/UKFileDialogs.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "media/UMFAudioApi.h"
#include "platform/Opener.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordEffect.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderShared.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKLinkLabel.h"

// Stays null until a form is assigned to it; the two TKRecorder methods at the end test it before
// use, so a session without this form gets false or an empty name.
TKVideoRecorderSettings* KVideoRecorderSettings = nullptr;

namespace {

// Captions and pattern lists alternate, separated by "|", and patterns within a list by ";". A new
// type needs its own pair and also an entry in both halves of the leading "All" pair.
// FileDialogFilter turns the string into what the dialog takes.
const QString LogoFilter = QStringLiteral(
    "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.webp;*.heic;*.heif)|*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;"
    "*.emf;*.wmf;*.webp;*.heic;*.heif|GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image "
    "File (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles "
    "(*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|WebP (*.webp)|*.webp|High Efficiency Image File Format "
    "(*.heic;*.heif)|*.heic;*.heif");
// The camera background may be a video as well as a picture, so this list holds both, as one
// caption and one pattern list.
const QString MediaFilter = QStringLiteral(
    "Media Files (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov)|*.gif;*.png;*.jpg;*.jpeg;"
    "*.bmp;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov");

// The output formats a direct recording may be written in.
constexpr int OutputFormatRows[] = {efMP4H264Software, efMP4H264Hardware, efMP4HEVCSoftware, efMP4HEVCHardware,
                                    efGIF};

// The object name repeats the member's name, here and in the helpers below, so that a control can
// be found by name with findChild. The parent given owns the control.
QCheckBox* Check(QWidget* AParent, const QString& AName, const QString& ACaption) {
  auto* c = new QCheckBox(ACaption, AParent);
  c->setObjectName(AName);
  return c;
}

QLabel* Label(QWidget* AParent, const QString& AName, const QString& ACaption) {
  auto* l = new QLabel(ACaption, AParent);
  l->setObjectName(AName);
  return l;
}

// Items are added before the caller connects anything, so filling the list triggers no handler.
// With no AItems the box stays empty and its current index is -1 until it is filled.
QComboBox* Combo(QWidget* AParent, const QString& AName, const QStringList& AItems = {}) {
  auto* c = new QComboBox(AParent);
  c->setObjectName(AName);
  c->addItems(AItems);
  return c;
}

// The unit becomes a suffix after one space, so "px" shows as "12 px"; value() still returns the
// bare 12. setValue clamps to AMin..AMax, so a stored number outside the range is shown, and later
// saved, as the nearest limit.
QSpinBox* Spin(QWidget* AParent, const QString& AName, int AMin, int AMax, const QString& AUnit) {
  auto* s = new QSpinBox(AParent);
  s->setObjectName(AName);
  s->setRange(AMin, AMax);
  if (!AUnit.isEmpty()) s->setSuffix(QLatin1Char(' ') + AUnit);
  return s;
}

// Makes a captioned value control from AMin to AMax with preferred stops in ASnaps. ADefault only
// fills DefaultValue and is not the value shown first; that comes from Load. Limits are in the
// unit shown, so a zoom of 100 to 500 % must be converted by whoever stores it as a factor.
TKGPEditEx* GPEdit(QWidget* AParent, const QString& AName, const QString& ACaption, int AMin, int AMax,
                   const QString& AUnit, int ADefault, const std::vector<int>& ASnaps) {
  auto* e = new TKGPEditEx(AParent);
  e->setObjectName(AName);
  e->KCaption()->SetCaption(ACaption);
  e->SetMinValue(AMin);
  e->SetMaxValue(AMax);
  e->SetUM(AUnit);
  e->DefaultValue = ADefault;
  e->SnapDelta = 5;
  e->SetSnapValues(ASnaps);
  e->Animate = false;
  e->setMinimumHeight(ScalePPI(30));
  return e;
}

// The position in AValues is what gets stored, not the percentage: with {10, 20, 30, ...} the
// index 2 means 30 %. Inserting or reordering values therefore changes the meaning of settings
// already saved.
QStringList Percents(std::initializer_list<int> AValues) {
  QStringList items;
  for (int v : AValues) items << QString::number(v) + QStringLiteral(" %");
  return items;
}

// A stored index, or AFallback outside the list.
void SetIndex(QComboBox* ABox, int AIndex, int AFallback) {
  ABox->setCurrentIndex(AIndex >= 0 && AIndex < ABox->count() ? AIndex : AFallback);
}

// For settings stored as a number rather than an index: the caller rebuilds the caption and looks
// for it. The text must match to the last character, so 25 needs "25 fps " with its closing space.
// A value that is not listed selects AFallback.
void SelectByCaption(QComboBox* ABox, const QString& AText, int AFallback) {
  const int i = ABox->findText(AText, Qt::MatchExactly);
  ABox->setCurrentIndex(i >= 0 ? i : AFallback);
}

// The table need not start at 0, so the list index is shifted by First: index 0 reads row First.
// With nothing selected the index is -1, the row is First - 1, outside the table, and AFallback is
// returned.
int GifFrameRateOfIndex(int AIndex, int AFallback) {
  const int row = AIndex + GifFrameRates.First;
  return GifFrameRates.Contains(row) ? GifFrameRates[row] : AFallback;
}

// Four columns laid out as two label and field pairs. Columns 1 and 3 take the spare width, so the
// labels in 0 and 2 stay narrow.
QGridLayout* PageGrid(QWidget* APage) {
  auto* g = new QGridLayout(APage);
  g->setContentsMargins(ScalePPI(8), ScalePPI(8), ScalePPI(8), ScalePPI(8));
  g->setHorizontalSpacing(ScalePPI(10));
  g->setVerticalSpacing(ScalePPI(6));
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  return g;
}

// Taking QWidget* lets one braced list mix labels, boxes and buttons. It sets the state without
// looking at the previous one, so an inner control switched on here must be narrowed again by its
// own handler afterwards.
void EnableAll(std::initializer_list<QWidget*> AWidgets, bool AOn) {
  for (QWidget* w : AWidgets) w->setEnabled(AOn);
}

// Whether a file may be handed to the user's program: a picture or a video by its content, never
// a program or a script that merely carries such a name.
bool IsPictureOrVideo(const QString& AFile) {
  // Rejects a missing file and a folder before the type is asked for.
  if (!QFileInfo(AFile).isFile()) return false;
  // MatchContent ignores the extension: a shell script named "logo.png" is typed by its first
  // bytes, gets a type that starts with neither "image/" nor "video/", and is refused. Matching by
  // name would let it through.
  const QString mime = QMimeDatabase().mimeTypeForFile(AFile, QMimeDatabase::MatchContent).name();
  return mime.startsWith(QLatin1String("image/")) || mime.startsWith(QLatin1String("video/"));
}

// The path labels are laid out with an Ignored width, so a long path may not fit; the tooltip
// carries it whole. Set both through this helper so that they cannot differ.
void SetFileLabel(TKLinkLabel* ALabel, const QString& AFile) {
  ALabel->setText(AFile);
  ALabel->setToolTip(AFile);
}

}  // namespace

// The order matters: AddPage creates the pages, the Build methods fill them, and BuildOutputPage
// uses labels made by the camera and logo pages, so it has to come after those two.
TKVideoRecorderSettings::TKVideoRecorderSettings(QWidget* AParent) : TKRecorderFieldsDialog(AParent) {
  setObjectName(QStringLiteral("KVideoRecorderSettings"));
  setWindowTitle(QStringLiteral("Video Recorder Settings"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setFixedSize(ScalePPI(700), ScalePPI(600));

  pageScreen = AddPage(QStringLiteral("Screen"), btnScreen);
  pageCamera = AddPage(QStringLiteral("Camera"), btnCamera);
  pageAudio = AddPage(QStringLiteral("Audio"), btnAudio);
  pageLogo = AddPage(QStringLiteral("Logo"), btnLogo);
  pageOutput = AddPage(QStringLiteral("Output"), btnOutput);
  pageHotkeys = AddPage(QStringLiteral("Hotkeys"), btnHotkeys);

  BuildScreenPage();
  BuildCameraPage();
  BuildAudioPage();
  BuildLogoPage();
  BuildOutputPage();
  BuildHotkeysPage(pageHotkeys, true);

  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  HideWizardControls();
  // Keeps edCameraOpacityChange quiet until the first Load has filled the controls and set Tag to
  // 0.
  Tag = 1;
}

// Execute already clears the source when the dialog closes; this covers a form destroyed while it
// is still registered.
TKVideoRecorderSettings::~TKVideoRecorderSettings() {
  // gone from the preview's sight before its controls go
  SetCameraOverlaySource(nullptr);
}

// Makes a small colour button with a fixed size. When Editor exists, the button uses the editor's
// colour dialog instead of one of its own.
TKColorButton* TKVideoRecorderSettings::Swatch(QWidget* AParent, const QString& AName, const QString& AHint) {
  auto* b = new TKColorButton(AParent);
  b->setObjectName(AName);
  b->setToolTip(AHint);
  b->setFixedSize(ScalePPI(40), ScalePPI(22));
  if (Editor) b->SetColorDialog(Editor->AppColorDialog);
  return b;
}

// Creates the controls for the screen source, the pointer and the click effects, places them and
// connects their handlers. Values are not set here; Load does that.
void TKVideoRecorderSettings::BuildScreenPage() {
  QWidget* p = pageScreen;
  QGridLayout* g = PageGrid(p);
  edScreen = Check(p, QStringLiteral("edScreen"), QStringLiteral("Record the Screen"));
  edFullScreen = Check(p, QStringLiteral("edFullScreen"), QStringLiteral("Full Screen Recording"));
  edShowMouse = Check(p, QStringLiteral("edShowMouse"), QStringLiteral("Show mouse cursor"));
  edScaleCursor = GPEdit(p, QStringLiteral("edScaleCursor"), QStringLiteral("Scale"), 100, 500, QStringLiteral("%"),
                         100, {100, 125, 150, 200, 300, 400, 500});
  edCursorEffect = Check(p, QStringLiteral("edCursorEffect"), QStringLiteral("Show cursor"));
  // The index is stored as CursorEffectKind, and cbCEnameChange treats 0 as the highlight and 1
  // and 2 as the lens effects. Keep this order in step with both.
  cbCEname = Combo(p, QStringLiteral("cbCEname"),
                   {QStringLiteral("Highlight effect"), QStringLiteral("Magnify effect"),
                    QStringLiteral("Fisheye Lens  effect")});
  edCEColor = Swatch(p, QStringLiteral("edCEColor"), QStringLiteral("Color"));
  edCERadius = GPEdit(p, QStringLiteral("edCERadius"), QStringLiteral("Radius"), 10, 300, QStringLiteral("px"), 30,
                      {10, 20, 30, 40, 50, 100, 150, 200, 250, 300});
  edCEOpacity = GPEdit(p, QStringLiteral("edCEOpacity"), QStringLiteral("Opacity"), 10, 100, QStringLiteral("%"), 50,
                       {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  edCEZoom = GPEdit(p, QStringLiteral("edCEZoom"), QStringLiteral("Zoom"), 100, 500, QStringLiteral("%"), 200,
                    {100, 125, 150, 200, 300, 400, 500});
  edLeftClick = Check(p, QStringLiteral("edLeftClick"), QStringLiteral("Show cursor left click effect"));
  edLEcolor = Swatch(p, QStringLiteral("edLEcolor"), QStringLiteral("Color"));
  edLERadius = GPEdit(p, QStringLiteral("edLERadius"), QStringLiteral("Radius"), 10, 150, QStringLiteral("px"), 30,
                      {10, 20, 30, 40, 50, 100, 150});
  edRightClick = Check(p, QStringLiteral("edRightClick"), QStringLiteral("Show cursor right click effect"));
  edREColor = Swatch(p, QStringLiteral("edREColor"), QStringLiteral("Color"));
  edRERadius = GPEdit(p, QStringLiteral("edRERadius"), QStringLiteral("Radius"), 10, 150, QStringLiteral("px"), 30,
                      {10, 20, 30, 40, 50, 100, 150});

  g->addWidget(edScreen, 0, 0, 1, 4);
  g->addWidget(edFullScreen, 1, 0, 1, 4);
  g->addWidget(edShowMouse, 2, 0, 1, 4);
  g->addWidget(edScaleCursor, 3, 0, 1, 4);
  g->addWidget(edCursorEffect, 4, 0, 1, 2);
  g->addWidget(cbCEname, 4, 2);
  g->addWidget(edCEColor, 4, 3, Qt::AlignLeft);
  g->addWidget(edCERadius, 5, 0, 1, 4);
  g->addWidget(edCEOpacity, 6, 0, 1, 4);
  g->addWidget(edCEZoom, 7, 0, 1, 4);
  g->addWidget(edLeftClick, 8, 0, 1, 3);
  g->addWidget(edLEcolor, 8, 3, Qt::AlignLeft);
  g->addWidget(edLERadius, 9, 0, 1, 4);
  g->addWidget(edRightClick, 10, 0, 1, 3);
  g->addWidget(edREColor, 10, 3, Qt::AlignLeft);
  g->addWidget(edRERadius, 11, 0, 1, 4);
  g->setRowStretch(12, 1);

  // clicked comes only from the user, not from setChecked. Load therefore has to call these
  // handlers itself after it sets the ticks, or the dependent controls would keep their old
  // enabled state.
  connect(edScreen, &QCheckBox::clicked, this, [this] { edScreenClick(); });
  connect(edShowMouse, &QCheckBox::clicked, this, [this] { edShowMouseClick(); });
  connect(edCursorEffect, &QCheckBox::clicked, this, [this] { edCursorEffectClick(); });
  connect(edLeftClick, &QCheckBox::clicked, this, [this] { edLeftClickClick(); });
  connect(edRightClick, &QCheckBox::clicked, this, [this] { edRightClickClick(); });
  // Unlike clicked, currentIndexChanged also fires when code changes the index, but not when the
  // index stays the same. That is why Load still calls cbCEnameChange once by hand.
  connect(cbCEname, &QComboBox::currentIndexChanged, this, [this] { cbCEnameChange(); });
}

// Builds the camera source controls and the overlay controls. Nearly every overlay control reports
// to edCameraOpacityChange, directly or through a handler that ends there, so that the preview
// follows an edit at once.
void TKVideoRecorderSettings::BuildCameraPage() {
  QWidget* p = pageCamera;
  QGridLayout* g = PageGrid(p);
  edCamera = Check(p, QStringLiteral("edCamera"), QStringLiteral("Record Camera"));
  lbCameraName = Label(p, QStringLiteral("lbCameraName"), QStringLiteral("Camera Name"));
  lbCameraFormat = Label(p, QStringLiteral("lbCameraFormat"), QStringLiteral("Camera Format"));
  // Creates cbCameraName and cbCameraFormat, which are placed in the grid below, so it must run
  // before the layout part.
  BuildCameraLists(p);
  edCameraFile =
      Check(p, QStringLiteral("edCameraFile"), QStringLiteral("Save video track as a separate file (.mp4)"));
  lbCameraScale = Label(p, QStringLiteral("lbCameraScale"), QStringLiteral("Scale"));
  cbCameraScale = Combo(p, QStringLiteral("cbCameraScale"), Percents({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  lbCameraMask = Label(p, QStringLiteral("lbCameraMask"), QStringLiteral("Mask"));
  cbCameraMask = Combo(p, QStringLiteral("cbCameraMask"),
                       {QStringLiteral("Rectangle"), QStringLiteral("Rounded Rectangle"), QStringLiteral("Ellipse"),
                        QStringLiteral("Circle")});
  lbCameraPosition = Label(p, QStringLiteral("lbCameraPosition"), QStringLiteral("Position"));
  // Index 0 is the free position and turns the margins off in cbCameraPositionChange. The logo
  // lists have no such entry, so Top-Left is 1 here but 0 there.
  cbCameraPosition = Combo(p, QStringLiteral("cbCameraPosition"),
                           {QStringLiteral("Custom (free move)"), QStringLiteral("Top-Left"),
                            QStringLiteral("Top-Right"), QStringLiteral("Center"), QStringLiteral("Bottom-Left"),
                            QStringLiteral("Bottom-Right")});
  lbCameraMargins = Label(p, QStringLiteral("lbCameraMargins"), QStringLiteral("Margins"));
  edCameraX = Spin(p, QStringLiteral("edCameraX"), -3840, 3840, QStringLiteral("px"));
  edCameraX->setToolTip(QStringLiteral("Left / Right"));
  edCameraY = Spin(p, QStringLiteral("edCameraY"), -2160, 2160, QStringLiteral("px"));
  edCameraY->setToolTip(QStringLiteral("Top / Bottom"));
  lbCameraBorder = Label(p, QStringLiteral("lbCameraBorder"), QStringLiteral("Border Width"));
  edCameraBorderWidth = Spin(p, QStringLiteral("edCameraBorderWidth"), 0, 20, QStringLiteral("px"));
  edCameraBorderColor = Swatch(p, QStringLiteral("edCameraBorderColor"), QStringLiteral("Border Color"));
  lbFlip = Label(p, QStringLiteral("lbFlip"), QStringLiteral("Flip"));
  btnFlipH = new QToolButton(p);
  btnFlipH->setObjectName(QStringLiteral("btnFlipH"));
  btnFlipH->setToolTip(QStringLiteral("Flip Horizontally"));
  btnFlipH->setText(QStringLiteral("\u25C0\u25B6"));
  btnFlipV = new QToolButton(p);
  btnFlipV->setObjectName(QStringLiteral("btnFlipV"));
  btnFlipV->setToolTip(QStringLiteral("Flip Vertically"));
  btnFlipV->setText(QStringLiteral("\u25B2\u25BC"));
  for (QToolButton* b : {btnFlipH, btnFlipV}) b->setCheckable(true);
  edCameraOpacity = GPEdit(p, QStringLiteral("edCameraOpacity"), QStringLiteral("Opacity"), 10, 100,
                           QStringLiteral("%"), 50, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  edCameraCK = Check(p, QStringLiteral("edCameraCK"), QStringLiteral("Chroma-key"));
  edCameraCKColor = Swatch(p, QStringLiteral("edCameraCKColor"), QStringLiteral("Chroma-key Color"));
  btnPicker = new QToolButton(p);
  btnPicker->setObjectName(QStringLiteral("btnPicker"));
  btnPicker->setToolTip(QStringLiteral("Pick a color from the screen"));
  btnPicker->setText(QStringLiteral("Pick"));
  // Stays pressed while a colour is being picked; btnPickerClick releases it when it is done.
  btnPicker->setCheckable(true);
  edCameraCKTolerance = Spin(p, QStringLiteral("edCameraCKTolerance"), 0, 100, QStringLiteral("%"));
  edCameraCKTolerance->setPrefix(QStringLiteral("Tolerance "));
  edCameraBackground = Check(p, QStringLiteral("edCameraBackground"), QStringLiteral("Background"));
  edCameraBackFile = new TKLinkLabel(p);
  edCameraBackFile->setObjectName(QStringLiteral("edCameraBackFile"));
  // An Ignored width keeps a long path from asking for more room than the fixed-size dialog has.
  edCameraBackFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  btnOpenBackground = new QPushButton(QStringLiteral("..."), p);
  btnOpenBackground->setObjectName(QStringLiteral("btnOpenBackground"));
  lbCameraBack = Label(p, QStringLiteral("lbCameraBack"), QStringLiteral("Fit"));
  cbCameraBack = Combo(p, QStringLiteral("cbCameraBack"),
                       {QStringLiteral("Scale To Fill"), QStringLiteral("Aspect Center"), QStringLiteral("Aspect Fit"),
                        QStringLiteral("Aspect Fill")});
  edCameraBackBlurSize = Spin(p, QStringLiteral("edCameraBackBlurSize"), 0, 50, QStringLiteral("px"));
  edCameraBackBlurSize->setPrefix(QStringLiteral("Blur Size "));

  // r is the current grid row and is raised by the last widget placed in a row. When adding a
  // widget at the end of a row, move the r++ to it, or what follows lands in the wrong row.
  int r = 0;
  g->addWidget(edCamera, r++, 0, 1, 4);
  g->addWidget(lbCameraName, r, 0);
  g->addWidget(cbCameraName, r++, 1, 1, 3);
  g->addWidget(lbCameraFormat, r, 0);
  g->addWidget(cbCameraFormat, r++, 1, 1, 3);
  g->addWidget(edCameraFile, r++, 0, 1, 4);
  g->addWidget(lbCameraScale, r, 0);
  g->addWidget(cbCameraScale, r, 1);
  g->addWidget(lbCameraMask, r, 2);
  g->addWidget(cbCameraMask, r++, 3);
  g->addWidget(lbCameraPosition, r, 0);
  g->addWidget(cbCameraPosition, r++, 1);
  g->addWidget(lbCameraMargins, r, 0);
  g->addWidget(edCameraX, r, 1);
  g->addWidget(edCameraY, r++, 2);
  g->addWidget(lbCameraBorder, r, 0);
  g->addWidget(edCameraBorderWidth, r, 1);
  g->addWidget(edCameraBorderColor, r++, 2, Qt::AlignLeft);
  g->addWidget(lbFlip, r, 0);
  auto* flips = new QHBoxLayout;
  flips->addWidget(btnFlipH);
  flips->addWidget(btnFlipV);
  flips->addStretch(1);
  g->addLayout(flips, r++, 1);
  g->addWidget(edCameraOpacity, r++, 0, 1, 4);
  g->addWidget(edCameraCK, r, 0);
  g->addWidget(edCameraCKColor, r, 1, Qt::AlignLeft);
  g->addWidget(btnPicker, r, 2, Qt::AlignLeft);
  g->addWidget(edCameraCKTolerance, r++, 3);
  g->addWidget(edCameraBackground, r, 0);
  g->addWidget(edCameraBackFile, r, 1, 1, 2);
  g->addWidget(btnOpenBackground, r++, 3, Qt::AlignLeft);
  g->addWidget(lbCameraBack, r, 0);
  g->addWidget(cbCameraBack, r, 1);
  g->addWidget(edCameraBackBlurSize, r++, 2, 1, 2);
  g->setRowStretch(r, 1);

  connect(edCamera, &QCheckBox::clicked, this, [this] { edCameraClick(); });
  // Kept out of the shared loop below because the position also decides whether the margins are
  // enabled. Its handler ends in edCameraOpacityChange itself, so the preview is still refreshed.
  connect(cbCameraPosition, &QComboBox::currentIndexChanged, this, [this] { cbCameraPositionChange(); });
  connect(edCameraCK, &QCheckBox::clicked, this, [this] { edCameraCKClick(); });
  connect(edCameraBackground, &QCheckBox::clicked, this, [this] { edCameraBackgroundClick(); });
  // toggled fires for the press and again when btnPickerClick unchecks the button; the handler
  // returns at once on the second call.
  connect(btnPicker, &QToolButton::toggled, this, [this] { btnPickerClick(); });
  connect(btnOpenBackground, &QPushButton::clicked, this, [this] { btnOpenBackgroundClick(); });
  connect(edCameraBackFile, &TKLinkLabel::Click, this,
          [this] { FileLabelClick(edCameraBackFile, &TKVideoRecorderSettings::btnOpenBackgroundClick); });
  // One handler serves the plain overlay controls, because it passes no value on: the preview
  // reads the whole set back through LiveOverlayValues. These signals also fire while Load sets
  // values, which is why the handler tests Tag.
  const auto changed = [this] { edCameraOpacityChange(); };
  for (QSpinBox* s : {edCameraX, edCameraY, edCameraBorderWidth, edCameraCKTolerance, edCameraBackBlurSize})
    connect(s, &QSpinBox::valueChanged, this, changed);
  for (QComboBox* c : {cbCameraMask, cbCameraScale, cbCameraBack})
    connect(c, &QComboBox::currentIndexChanged, this, changed);
  for (QToolButton* b : {btnFlipH, btnFlipV}) connect(b, &QToolButton::toggled, this, changed);
  for (TKColorButton* b : {edCameraBorderColor, edCameraCKColor}) connect(b, &TKColorButton::ChangeColor, this, changed);
  edCameraOpacity->OnChange = [this](QObject*) { edCameraOpacityChange(); };
}

// Two groups, microphone and system sound, each with a device list and an option for a separate
// file.
void TKVideoRecorderSettings::BuildAudioPage() {
  QWidget* p = pageAudio;
  QGridLayout* g = PageGrid(p);
  edMic = Check(p, QStringLiteral("edMic"), QStringLiteral("Record voice-over Narration"));
  edSound = Check(p, QStringLiteral("edSound"), QStringLiteral("Record System Sound"));
  edMicFile = Check(p, QStringLiteral("edMicFile"), QStringLiteral("Save audio track as a separate file (.m4a)"));
  edSoundFile = Check(p, QStringLiteral("edSoundFile"), QStringLiteral("Save audio track as a separate file (.m4a)"));
  // Creates cbMic, cbSound and edVolume, so it must come before the lines that use them.
  BuildAudioLists(p);
  edVolume->setMinimumHeight(ScalePPI(30));
  g->addWidget(edMic, 0, 0, 1, 4);
  g->addWidget(cbMic, 1, 0, 1, 4);
  g->addWidget(edVolume, 2, 0, 1, 4);
  g->addWidget(edMicFile, 3, 0, 1, 4);
  g->addItem(new QSpacerItem(0, ScalePPI(12)), 4, 0);
  g->addWidget(edSound, 5, 0, 1, 4);
  g->addWidget(cbSound, 6, 0, 1, 4);
  g->addWidget(edSoundFile, 7, 0, 1, 4);
  g->setRowStretch(8, 1);
  connect(edMic, &QCheckBox::clicked, this, [this] { edMicClick(); });
  connect(edSound, &QCheckBox::clicked, this, [this] { edSoundClick(); });
}

// Builds the same group twice: Logo[0] for the video and Logo[1] for the screenshot. The second
// group's object names end in "SS", as in "edLogoFileSS", and r runs on so that it is placed below
// the first.
void TKVideoRecorderSettings::BuildLogoPage() {
  QWidget* p = pageLogo;
  QGridLayout* g = PageGrid(p);
  int r = 0;
  for (int i = 0; i < 2; ++i) {
    TLogoGroup& L = Logo[i];
    const QString ss = i == 0 ? QString() : QStringLiteral("SS");
    L.Check = Check(p, QStringLiteral("edLogo") + ss,
                    i == 0 ? QStringLiteral("Add logo overlay to video") : QStringLiteral("Add logo overlay to screenshot"));
    L.File = new TKLinkLabel(p);
    L.File->setObjectName(QStringLiteral("edLogoFile") + ss);
    L.File->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    L.Open = new QPushButton(QStringLiteral("..."), p);
    L.Open->setObjectName(QStringLiteral("btnOpenLogo") + ss);
    // The index is stored as it is, and 0 is Top-Left. Do not share this list with the camera's,
    // where an additional first entry shifts the positions by one.
    L.Position = Combo(p, QStringLiteral("cbLogoPosition") + ss,
                       {QStringLiteral("Top-Left"), QStringLiteral("Top-Right"), QStringLiteral("Center"),
                        QStringLiteral("Bottom-Left"), QStringLiteral("Bottom-Right")});
    L.X = Spin(p, QStringLiteral("edLogoX") + ss, -3840, 3840, QStringLiteral("px"));
    L.X->setToolTip(QStringLiteral("Left / Right"));
    L.Y = Spin(p, QStringLiteral("edLogoY") + ss, -2160, 2160, QStringLiteral("px"));
    L.Y->setToolTip(QStringLiteral("Top / Bottom"));
    L.Opacity = Combo(p, QStringLiteral("cbLogoOpacity") + ss, Percents({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // Goes past 100 %, unlike the opacity list: index 9 is 100 % and index 14 is 300 %.
    L.Scale = Combo(p, QStringLiteral("cbLogoScale") + ss,
                    Percents({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 125, 150, 175, 200, 300}));
    QLabel* lbFile = Label(p, QStringLiteral("lbLogoFile") + ss, QStringLiteral("File"));
    QLabel* lbPosition = Label(p, QStringLiteral("lbLogoPosition") + ss, QStringLiteral("Position"));
    QLabel* lbMargins = Label(p, QStringLiteral("lbLogoMargins") + ss, QStringLiteral("Margins"));
    QLabel* lbOpacity = Label(p, QStringLiteral("lbLogoOpacity") + ss, QStringLiteral("Opacity"));
    QLabel* lbScale = Label(p, QStringLiteral("lbLogoScale") + ss, QStringLiteral("Scale"));
    // The labels are kept with the group so that edLogoClick and edLogoSSClick can grey them
    // together with the controls.
    L.Labels = {lbFile, lbPosition, lbMargins, lbOpacity, lbScale};
    if (i == 1) g->addItem(new QSpacerItem(0, ScalePPI(16)), r++, 0);
    g->addWidget(L.Check, r++, 0, 1, 4);
    g->addWidget(lbFile, r, 0);
    g->addWidget(L.File, r, 1, 1, 2);
    g->addWidget(L.Open, r++, 3, Qt::AlignLeft);
    g->addWidget(lbPosition, r, 0);
    g->addWidget(L.Position, r++, 1);
    g->addWidget(lbMargins, r, 0);
    g->addWidget(L.X, r, 1);
    g->addWidget(L.Y, r++, 2);
    g->addWidget(lbOpacity, r, 0);
    g->addWidget(L.Opacity, r, 1);
    g->addWidget(lbScale, r, 2);
    g->addWidget(L.Scale, r++, 3);
    // i is captured by value because the loop variable is gone by the time the user clicks.
    connect(L.Check, &QCheckBox::clicked, this, [this, i] { i == 0 ? edLogoClick() : edLogoSSClick(); });
    // A pointer to the member function lets the "..." button and a click on an empty file label
    // run the same chooser for this group.
    const auto chooser = i == 0 ? &TKVideoRecorderSettings::btnOpenLogoClick : &TKVideoRecorderSettings::btnOpenLogoSSClick;
    connect(L.Open, &QPushButton::clicked, this, [this, chooser] { (this->*chooser)(); });
    connect(L.File, &TKLinkLabel::Click, this, [this, i, chooser] { FileLabelClick(Logo[i].File, chooser); });
  }
  g->setRowStretch(r, 1);
}

// Builds the output controls for the recording and, below them, those for screenshots. cbFormat
// stays empty here; Load fills it on each run with the rows that are valid then.
void TKVideoRecorderSettings::BuildOutputPage() {
  QWidget* p = pageOutput;
  QGridLayout* g = PageGrid(p);
  cbFormat = Combo(p, QStringLiteral("cbFormat"));
  lbFrameRate = Label(p, QStringLiteral("lbFrameRate"), QStringLiteral("Frame Rate"));
  cbFrameRate = Combo(p, QStringLiteral("cbFrameRate"));
  // Load searches for this exact caption, closing space included. A change here, in the GIF rates
  // or in the quality list must be made in Load too, or the stored value is not found and the
  // fallback row is selected.
  for (int rate : FrameRates) cbFrameRate->addItem(QString::number(rate) + QStringLiteral(" fps "));
  cbFramerateGIF = Combo(p, QStringLiteral("cbFramerateGIF"));
  for (int rate : GifFrameRates) cbFramerateGIF->addItem(QString::number(rate) + QStringLiteral(" fps "));
  lbFramerateGIF = Label(p, QStringLiteral("lbFramerateGIF"), QStringLiteral("Frame Rate"));
  cbFrameRateMode = Combo(p, QStringLiteral("cbFrameRateMode"), {QStringLiteral("VFR"), QStringLiteral("CFR")});
  cbQuality = Combo(p, QStringLiteral("cbQuality"));
  for (int quality : CaptureQualities) cbQuality->addItem(QString::number(quality) + QStringLiteral(" %"));
  EdBackcolor = Swatch(p, QStringLiteral("EdBackcolor"), QStringLiteral("Background Color"));
  lbAudioBitrate = Label(p, QStringLiteral("lbAudioBitrate"), QStringLiteral("Audio Bit Rate"));
  cbAudioBitrate = Combo(p, QStringLiteral("cbAudioBitrate"),
                         {QStringLiteral("96 Kbps"), QStringLiteral("128 Kbps"), QStringLiteral("160 Kbps"),
                          QStringLiteral("192 Kbps")});
  lboptimize = Label(p, QStringLiteral("lboptimize"), QStringLiteral("Optimize"));
  cbOptimizeGif = Combo(p, QStringLiteral("cbOptimizeGif"),
                        {QStringLiteral("None"), QStringLiteral("Changes"), QStringLiteral("Transparency"),
                         QStringLiteral("All")});
  edGifColor = Swatch(p, QStringLiteral("edGifColor"), QStringLiteral("Transparent Color"));
  edFolder = new TKLinkLabel(p);
  edFolder->setObjectName(QStringLiteral("edFolder"));
  edFolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  btnFolder = new QPushButton(QStringLiteral("..."), p);
  btnFolder->setObjectName(QStringLiteral("btnFolder"));
  edFilename = new QLineEdit(p);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  // Creates cbFormatSS, edFilenameSS, edFolderSS and btnFolderSS, which are placed and connected
  // below.
  BuildScreenshotFile(p);

  int r = 0;
  g->addWidget(Label(p, QStringLiteral("lbFormat"), QStringLiteral("Format")), r, 0);
  g->addWidget(cbFormat, r++, 1, 1, 3);
  g->addWidget(lbFrameRate, r, 0);
  g->addWidget(cbFrameRate, r, 1);
  // Shares its two cells with the video frame rate above, as the GIF optimisation does with the
  // audio bit rate further down. cbFormatChange shows one set and hides the other; with both
  // visible they would overlap.
  g->addWidget(lbFramerateGIF, r, 0);
  g->addWidget(cbFramerateGIF, r, 1);
  g->addWidget(Label(p, QStringLiteral("lbFrameRateMode"), QStringLiteral("Mode")), r, 2);
  g->addWidget(cbFrameRateMode, r++, 3);
  g->addWidget(Label(p, QStringLiteral("lbQuality"), QStringLiteral("Video Quality")), r, 0);
  g->addWidget(cbQuality, r, 1);
  g->addWidget(Label(p, QStringLiteral("lbBackColor"), QStringLiteral("BkColor")), r, 2);
  g->addWidget(EdBackcolor, r++, 3, Qt::AlignLeft);
  g->addWidget(lbAudioBitrate, r, 0);
  g->addWidget(cbAudioBitrate, r, 1);
  g->addWidget(lboptimize, r, 0);
  g->addWidget(cbOptimizeGif, r, 1);
  g->addWidget(edGifColor, r++, 2, Qt::AlignLeft);
  g->addWidget(Label(p, QStringLiteral("lbFolder"), QStringLiteral("Folder")), r, 0);
  g->addWidget(edFolder, r, 1, 1, 2);
  g->addWidget(btnFolder, r++, 3, Qt::AlignLeft);
  g->addWidget(Label(p, QStringLiteral("lbFilename"), QStringLiteral("Name")), r, 0);
  g->addWidget(edFilename, r++, 1, 1, 3);
  g->addItem(new QSpacerItem(0, ScalePPI(16)), r++, 0);
  g->addWidget(Label(p, QStringLiteral("lbScreenshot"), QStringLiteral("Screenshot")), r++, 0, 1, 4);
  g->addWidget(Label(p, QStringLiteral("lbFormatSS"), QStringLiteral("Format")), r, 0);
  g->addWidget(cbFormatSS, r++, 1, 1, 3);
  g->addWidget(Label(p, QStringLiteral("lbFilenameSS"), QStringLiteral("Name")), r, 0);
  g->addWidget(edFilenameSS, r++, 1, 1, 3);
  g->addWidget(Label(p, QStringLiteral("lbFolderSS"), QStringLiteral("Folder")), r, 0);
  edFolderSS->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  g->addWidget(edFolderSS, r, 1, 1, 2);
  g->addWidget(btnFolderSS, r++, 3, Qt::AlignLeft);
  g->setRowStretch(r, 1);

  connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { cbFormatChange(); });
  connect(cbFrameRateMode, &QComboBox::currentIndexChanged, this, [this] { cbFrameRateModeChange(); });
  connect(cbOptimizeGif, &QComboBox::currentIndexChanged, this, [this] { cbOptimizeGifChange(); });
  connect(btnFolder, &QPushButton::clicked, this, [this] { btnFolderClick(); });
  connect(edFolder, &TKLinkLabel::Click, this, [this] { edFolderClick(); });
  // Also reaches labels created by BuildCameraPage and BuildLogoPage, which must have run by now.
  // The label itself is the context object, so the connection ends with it.
  for (TKLinkLabel* l : {edFolder, edCameraBackFile, Logo[0].File, Logo[1].File}) {
    connect(l, &TKLinkLabel::MouseEnter, l, [l] { l->SetGlow(true); });
    connect(l, &TKLinkLabel::MouseLeave, l, [l] { l->SetGlow(false); });
  }
  // editingFinished comes when the user presses Return or leaves the field, not from setText. A
  // name set by code is therefore not cleaned until btnSaveClick does it.
  connect(edFilename, &QLineEdit::editingFinished, this, [this] { edFilenameExit(edFilename); });
  connect(edFilenameSS, &QLineEdit::editingFinished, this, [this] { edFilenameExit(edFilenameSS); });
}

// ---- enabling -------------------------------------------------------------------------------------

void TKVideoRecorderSettings::edScreenClick() {
  // The outer boxes are switched first, because the four handlers called below read isEnabled of
  // their own box. With the screen unticked, edCursorEffect is disabled, so its colour, radius and
  // zoom go off although its tick stays.
  const bool on = edScreen->isEnabled() && edScreen->isChecked();
  EnableAll({edFullScreen, edShowMouse, edCursorEffect, edLeftClick, edRightClick}, on);
  edShowMouseClick();
  edCursorEffectClick();
  edLeftClickClick();
  edRightClickClick();
}

// The scale follows both the tick and the enabled state of edShowMouse, so turning the screen
// source off disables it without losing the tick.
void TKVideoRecorderSettings::edShowMouseClick() {
  edScaleCursor->setEnabled(edShowMouse->isEnabled() && edShowMouse->isChecked());
}

void TKVideoRecorderSettings::edCursorEffectClick() {
  EnableAll({cbCEname, edCERadius, edCEColor, edCEOpacity, edCEZoom},
            edCursorEffect->isEnabled() && edCursorEffect->isChecked());
}

void TKVideoRecorderSettings::edLeftClickClick() {
  EnableAll({edLERadius, edLEcolor}, edLeftClick->isEnabled() && edLeftClick->isChecked());
}

void TKVideoRecorderSettings::edRightClickClick() {
  EnableAll({edRERadius, edREColor}, edRightClick->isEnabled() && edRightClick->isChecked());
}

// The highlight (0) uses colour and opacity; the magnifier (1) and the fisheye lens (2) use zoom.
// The radius applies to the three kinds and stays visible. An index outside 0 to 2, such as -1 for
// no selection, leaves the controls as they are.
void TKVideoRecorderSettings::cbCEnameChange() {
  const int kind = cbCEname->currentIndex();
  if (kind < 0 || kind > 2) return;
  edCEColor->setVisible(kind == 0);
  edCEOpacity->setVisible(kind == 0);
  edCEZoom->setVisible(kind != 0);
}

// Switches the whole camera group, then lets the inner handlers narrow it. The margins are enabled
// in the list here and turned off again by cbCameraPositionChange when the position is free, so
// that call has to come after the list. One click may reach edCameraOpacityChange several times,
// so listeners must accept repeated signals.
void TKVideoRecorderSettings::edCameraClick() {
  const bool on = edCamera->isChecked() && edCamera->isEnabled();
  EnableAll({lbCameraName, cbCameraName, lbCameraFormat, cbCameraFormat, lbCameraScale, cbCameraScale,
             lbCameraPosition, cbCameraPosition, lbCameraMargins, edCameraX, edCameraY, lbCameraMask, cbCameraMask,
             lbCameraBorder, edCameraBorderWidth, edCameraBorderColor, edCameraOpacity, btnFlipH, btnFlipV, lbFlip,
             edCameraFile, edCameraCK},
            on);
  cbCameraPositionChange();
  edCameraCKClick();
}

void TKVideoRecorderSettings::cbCameraPositionChange() {
  // Margins are offsets from a fixed corner or the centre; at index 0, the free position, they are
  // disabled.
  const bool on = cbCameraPosition->isEnabled() && cbCameraPosition->currentIndex() != 0;
  EnableAll({lbCameraMargins, edCameraX, edCameraY}, on);
  edCameraOpacityChange();
}

// The background belongs to the chroma-key, so its box is enabled with the key and
// edCameraBackgroundClick then settles the controls one level further in.
void TKVideoRecorderSettings::edCameraCKClick() {
  EnableAll({edCameraCKColor, btnPicker, edCameraCKTolerance, edCameraBackground},
            edCameraCK->isEnabled() && edCameraCK->isChecked());
  edCameraBackgroundClick();
  edCameraOpacityChange();
}

void TKVideoRecorderSettings::edCameraBackgroundClick() {
  EnableAll({edCameraBackFile, btnOpenBackground, lbCameraBack, cbCameraBack, edCameraBackBlurSize},
            edCameraBackground->isEnabled() && edCameraBackground->isChecked());
  edCameraOpacityChange();
}

// An unticked or disabled microphone turns off its list, file option and volume. edMic is disabled
// by Load when no capture device is listed.
void TKVideoRecorderSettings::edMicClick() {
  EnableAll({cbMic, edMicFile, edVolume}, edMic->isChecked() && edMic->isEnabled());
}

void TKVideoRecorderSettings::edSoundClick() {
  EnableAll({cbSound, edSoundFile}, edSound->isChecked() && edSound->isEnabled());
}

// Only the tick decides here. Logos do not take part in the live camera preview, so nothing is
// refreshed.
void TKVideoRecorderSettings::edLogoClick() {
  TLogoGroup& L = Logo[0];
  const bool on = L.Check->isChecked();
  EnableAll({L.File, L.Open, L.Position, L.X, L.Y, L.Opacity, L.Scale}, on);
  for (QWidget* w : L.Labels) w->setEnabled(on);
}

void TKVideoRecorderSettings::edLogoSSClick() {
  TLogoGroup& L = Logo[1];
  const bool on = L.Check->isChecked();
  EnableAll({L.File, L.Open, L.Position, L.X, L.Y, L.Opacity, L.Scale}, on);
  for (QWidget* w : L.Labels) w->setEnabled(on);
}

// Swaps the GIF controls for the video ones, which occupy the same grid cells. Both loops must
// stay complementary: a control missing from its loop would stay visible over its counterpart.
void TKVideoRecorderSettings::cbFormatChange() {
  const bool gif = SelectedFormatRow() == efGIF;
  // A braced list in a range for needs one common element type, hence the casts to QWidget*.
  for (QWidget* w : {static_cast<QWidget*>(lboptimize), static_cast<QWidget*>(cbOptimizeGif),
                     static_cast<QWidget*>(edGifColor), static_cast<QWidget*>(cbFramerateGIF),
                     static_cast<QWidget*>(lbFramerateGIF)})
    w->setVisible(gif);
  for (QWidget* w : {static_cast<QWidget*>(lbAudioBitrate), static_cast<QWidget*>(cbAudioBitrate),
                     static_cast<QWidget*>(cbFrameRate), static_cast<QWidget*>(lbFrameRate)})
    w->setVisible(!gif);
}

// The list index is compared with the enum value, so the items "VFR" and "CFR" must keep the order
// of TKVideoFrameRateMode.
void TKVideoRecorderSettings::cbFrameRateModeChange() {
  cbFrameRateMode->setToolTip(cbFrameRateMode->currentIndex() == int(TKVideoFrameRateMode::Variable)
                                  ? QStringLiteral("Variable Frame Rate")
                                  : QStringLiteral("Constant Frame Rate"));
}

// A transparent colour only matters for the entries "Transparency" (2) and "All" (3); "None" and
// "Changes" disable the swatch.
void TKVideoRecorderSettings::cbOptimizeGifChange() {
  edGifColor->setEnabled(cbOptimizeGif->isEnabled() && cbOptimizeGif->currentIndex() >= 2);
}

// Common end of the camera overlay edits. Nothing happens while Tag is 1, that is while Load fills
// the controls one by one and the set is half old and half new, nor in the wizard, which has no
// live overlay.
void TKVideoRecorderSettings::edCameraOpacityChange() {
  if (Tag == 1 || wizard) return;
  // Sent before the preview is looked at, so listeners hear of the change even when no preview is
  // open.
  Q_EMIT CameraOverlayChanged();
  if (!previewCamera || !previewCamera->isVisible()) return;
  // the preview reads the controls (LiveOverlayValues); its failure leaves the edit standing
  try {
    previewCamera->UpdateState();
    previewCamera->update();
  } catch (...) {
  }
}

// Hands the current control values to the preview. On false V is left untouched and the caller
// keeps to the stored settings; that is also the case while AroundChooser has the dialog hidden.
bool TKVideoRecorderSettings::LiveOverlayValues(TKCameraOverlayValues& V) {
  // without a camera listed the overlay controls were not loaded: the settings stand
  if (!isVisible() || !edCamera->isEnabled()) return false;
  V.Mask = cbCameraMask->currentIndex();
  V.Position = cbCameraPosition->currentIndex();
  V.MarginX = edCameraX->value();
  V.MarginY = edCameraY->value();
  // Mask, position, scale and background fit are passed as list indexes, as they are stored: a
  // scale of 50 % goes out as 4.
  V.Scale = cbCameraScale->currentIndex();
  // Cut to a whole number exactly as SaveToSettings does it, so the preview shows the opacity that
  // will be stored.
  V.Opacity = int(edCameraOpacity->Value());
  V.BorderWidth = edCameraBorderWidth->value();
  V.BorderColor = edCameraBorderColor->ColorValue();
  V.FlipH = btnFlipH->isChecked();
  V.FlipV = btnFlipV->isChecked();
  V.ChromaKey = edCameraCK->isChecked();
  V.KeyColor = edCameraCKColor->ColorValue();
  V.KeyTolerance = edCameraCKTolerance->value();
  V.Background = edCameraBackground->isChecked();
  V.BackgroundFile = edCameraBackFile->text();
  V.BackgroundFit = cbCameraBack->currentIndex();
  V.BackgroundBlur = edCameraBackBlurSize->value();
  return true;
}

// Returns the row in ExportFormatTable, held as item data. The list index cannot stand in for it,
// since Load skips rows that are not valid. With nothing selected the result is 0, which
// btnFolderClick and SaveToSettings treat as no format.
int TKVideoRecorderSettings::SelectedFormatRow() const {
  return cbFormat->currentIndex() < 0 ? 0 : cbFormat->currentData().toInt();
}

// ---- choosers -------------------------------------------------------------------------------------

void TKVideoRecorderSettings::btnPickerClick() {
  // Releasing the button at the end of this method calls it again through toggled; this test ends
  // that second call.
  if (!btnPicker->isChecked()) return;
  if (KColorPicker) {
    // The screen is captured before Pick runs, so the colour is chosen from that shot.
    KColorPicker->TakeShot();
    // Black (0) is a colour like any other; only the cancel value keeps the key colour.
    if (KColorPicker->Pick() >= 0) {
      edCameraCKColor->SetColorValue(TColor(KColorPicker->Tag));
      // Called directly so that the preview follows whether or not SetColorValue reports a change
      // made by code.
      edCameraOpacityChange();
    }
  }
  // Runs after a pick, a cancel or with no picker at all, so the button does not stay pressed.
  btnPicker->setChecked(false);
}

// Runs AChooser with the recording window, the effect window and this dialog out of the way, then
// shows again just those that were visible before. The call is synchronous, so the lambda may
// capture locals of its caller by reference.
void TKVideoRecorderSettings::AroundChooser(const std::function<void()>& AChooser) {
  const bool windowShown = recordWindow && recordWindow->isVisible();
  const bool effectShown = recordEffect && recordEffect->isVisible();
  if (windowShown) recordWindow->hide();
  if (effectShown) recordEffect->hide();
  // QDialog::setVisible(false) would end the modal run; the plain widget call only hides it.
  const bool shown = isVisible();
  if (shown) QWidget::setVisible(false);
  AChooser();
  if (shown) QWidget::setVisible(true);
  if (windowShown) recordWindow->show();
  if (effectShown) recordEffect->show();
}

// Opens in the folder of the current file: for "/pics/logo.png" that is "/pics". With an empty
// label no folder is suggested. A cancelled dialog returns an empty name and leaves the label as
// it was.
void TKVideoRecorderSettings::RunFileChooser(TKLinkLabel* ALabel, const QString& AFilter) {
  AroundChooser([&] {
    const QString folder = ALabel->text().isEmpty() ? QString() : QFileInfo(ALabel->text()).absolutePath();
    const QString file = FileDialogs().GetOpenFileName(nullptr, folder, FileDialogFilter(AFilter));
    if (!file.isEmpty()) SetFileLabel(ALabel, QDir::toNativeSeparators(file));
  });
}

void TKVideoRecorderSettings::btnOpenLogoClick() { RunFileChooser(Logo[0].File, LogoFilter); }
void TKVideoRecorderSettings::btnOpenLogoSSClick() { RunFileChooser(Logo[1].File, LogoFilter); }
void TKVideoRecorderSettings::btnOpenBackgroundClick() { RunFileChooser(edCameraBackFile, MediaFilter); }

// An empty label acts like the "..." button. Otherwise the file is opened in the user's program,
// but only if its content is a picture or a video; anything else is ignored without a message, as
// the path may come from stored settings.
void TKVideoRecorderSettings::FileLabelClick(TKLinkLabel* ALabel, void (TKVideoRecorderSettings::*AChooser)()) {
  const QString file = ALabel->text();
  if (file.isEmpty()) {
    (this->*AChooser)();
    return;
  }
  if (IsPictureOrVideo(file)) Opener().OpenFile(file);
}

// Uses a save dialog to choose the folder and the file name in one step. Nothing is written to
// disk or to the settings here; only the two fields change.
void TKVideoRecorderSettings::btnFolderClick() {
  AroundChooser([this] {
    // Row 0 means no format is selected; the table still needs a real row for the filter and the
    // extension, so H.264 in software stands in.
    const int row = SelectedFormatRow() > 0 ? SelectedFormatRow() : int(efMP4H264Software);
    const TKExportFormatRow& format = ExportFormatTable[row];
    const QString proposed = JoinPath(GetRecordingsFolder(Settings), edFilename->text());
    QString suffix = format.Extension;
    // The dialog is given the extension without its dot: ".mp4" becomes "mp4".
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    const QString file = FileDialogs().GetSaveFileName(nullptr, proposed, FileDialogFilter(format.Filter), suffix);
    if (file.isEmpty()) return;
    const QFileInfo info(file);
    const QString folder = IncludeTrailingPathDelimiter(info.absolutePath());
    SetFileLabel(edFolder, folder);
    // setText does not emit editingFinished, so the name stays as picked until the field is left
    // or Save runs edFilenameExit.
    edFilename->setText(info.fileName());
  });
}

void TKVideoRecorderSettings::edFolderClick() { Opener().OpenFolder(edFolder->text()); }

// Reduces the field to the bare name that ScreenshotPrefixOf returns; used for the recording name
// too. The text is written back only if it differs, so the cursor and undo history survive when
// there is nothing to change.
void TKVideoRecorderSettings::edFilenameExit(QLineEdit* AField) {
  const QString bare = ScreenshotPrefixOf(AField->text());
  if (bare != AField->text()) AField->setText(bare);
}

// ---- running --------------------------------------------------------------------------------------

void TKVideoRecorderSettings::LoadLogo(TLogoGroup& L, bool AOn, const QString& AFile, int APosition, int AX, int AY,
                                       int AOpacity, int AScale) {
  // setChecked does not run the click handler, so Load calls edLogoClick and edLogoSSClick after
  // both groups are filled.
  L.Check->setChecked(AOn);
  SetFileLabel(L.File, AFile);
  SetIndex(L.Position, APosition, 0);
  L.X->setValue(AX);
  L.Y->setValue(AY);
  // Opacity and scale are list indexes: 4 is 50 % in both. A stored index outside the list selects
  // entry 0, which is 10 %.
  SetIndex(L.Opacity, AOpacity, 0);
  SetIndex(L.Scale, AScale, 0);
}

// Fills the controls anew from Settings before each run, so edits from a cancelled run are mostly
// overwritten. Order matters within a group: tick, device list, enabled state, then the handler
// that passes this state on to the inner controls.
void TKVideoRecorderSettings::Load(bool AWizard, const QString& AVR_FileName) {
  // Silences edCameraOpacityChange, which the setters below would otherwise trigger with a
  // half-filled form. It goes back to 0 at the very end.
  Tag = 1;
  wizard = AWizard;
  const TKSettings& S = Settings;
  // Opened from a session, the four source ticks, and further down the file name, are taken from
  // the recorder panel, whose buttons may differ from the stored settings. The wizard, or a run
  // without a panel, uses the settings and AVR_FileName.
  const bool fromPanel = !AWizard && KRecorder;

  // Screen
  edScreen->setChecked(fromPanel ? KRecorder->btnScreen->isChecked() : bool(S.SourceScreen));
  edFullScreen->setChecked(S.FullScreen);
  edShowMouse->setChecked(S.CursorVisible);
  edScaleCursor->SetValue(S.CursorScale);
  edCursorEffect->setChecked(S.CursorEffect);
  SetIndex(cbCEname, S.CursorEffectKind, 0);
  edCEColor->SetColorValue(S.CursorEffectColor);
  edCERadius->SetValue(S.CursorEffectRadius);
  edCEOpacity->SetValue(S.CursorEffectOpacity);
  // Stored as a factor, shown in percent: 1.5 becomes 150. SaveToSettings divides by 100 again.
  edCEZoom->SetValue(double(S.CursorEffectZoom) * 100.0);
  edLeftClick->setChecked(S.LeftClickEffect);
  edLEcolor->SetColorValue(S.LeftClickColor);
  edLERadius->SetValue(S.LeftClickRadius);
  edRightClick->setChecked(S.RightClickEffect);
  edREColor->SetColorValue(S.RightClickColor);
  edRERadius->SetValue(S.RightClickRadius);
  cbCEnameChange();
  // Brings the enabled states in line with the ticks set above, which did not emit clicked.
  edScreenClick();

  // Camera: without one the overlay controls keep what they showed.
  edCamera->setChecked(fromPanel ? KRecorder->btnCamera->isChecked() : bool(S.SourceCamera));
  ListCameras(S);
  // The overlay values are loaded only when a camera is listed. LiveOverlayValues relies on this:
  // a disabled edCamera tells it that these controls do not hold the settings.
  if (cbCameraName->count() > 0) {
    edCamera->setEnabled(true);
    edCameraClick();
    edCameraFile->setChecked(S.SaveCameraFile);
    // Index 9 is 100 %, so an invalid stored scale shows the camera at full size rather than at
    // the 10 % of entry 0.
    SetIndex(cbCameraScale, S.CameraOverlayScale, 9);
    SetIndex(cbCameraMask, S.CameraOverlayMask, 0);
    SetIndex(cbCameraPosition, S.CameraOverlayPosition, 0);
    edCameraX->setValue(S.CameraOverlayMarginX);
    edCameraY->setValue(S.CameraOverlayMarginY);
    edCameraBorderWidth->setValue(S.CameraOverlayBorderWidth);
    edCameraBorderColor->SetColorValue(S.CameraOverlayBorderColor);
    btnFlipH->setChecked(S.CameraOverlayFlipH);
    btnFlipV->setChecked(S.CameraOverlayFlipV);
    edCameraOpacity->SetValue(S.CameraOverlayOpacity);
    edCameraCK->setChecked(S.CameraOverlayChromaKey);
    edCameraCKColor->SetColorValue(S.CameraOverlayKeyColor);
    edCameraCKTolerance->setValue(S.CameraOverlayKeyTolerance);
    edCameraBackground->setChecked(S.CameraOverlayBackground);
    SetFileLabel(edCameraBackFile, S.CameraOverlayBackgroundFile.Get());
    SetIndex(cbCameraBack, S.CameraOverlayBackgroundFit, 0);
    edCameraBackBlurSize->setValue(S.CameraOverlayBackgroundBlur);
    cbCameraPositionChange();
  } else {
    edCamera->setEnabled(false);
  }
  // Has to follow both branches. With a camera, the chroma-key and background ticks were set after
  // the earlier call and their inner controls need updating; without one, edCamera has just been
  // disabled and the group must go off with it.
  edCameraClick();

  // Audio
  edMic->setChecked(fromPanel ? KRecorder->btnMic->isChecked() : bool(S.SourceMic));
  const bool mics = ListAudioDevices(cbMic, AUDIO_FLOW_CAPTURE, S.MicName.Get());
  // Without a device the box is disabled but keeps its tick, and SaveToSettings looks at the tick
  // alone. The stored choice to record the microphone thus survives a run with the device
  // unplugged. The system sound below works the same way.
  edMic->setEnabled(mics);
  if (mics) edMicFile->setChecked(S.SaveMicFile);
  edMicClick();
  edSound->setChecked(fromPanel ? KRecorder->btnSound->isChecked() : bool(S.SourceSound));
  const bool outputs = ListAudioDevices(cbSound, AUDIO_FLOW_RENDER, S.SoundName.Get());
  edSound->setEnabled(outputs);
  if (outputs) edSoundFile->setChecked(S.SaveSoundFile);
  edSoundClick();

  // Output
  cbFormat->blockSignals(true);
  // Signals are blocked while the list is rebuilt, because clear and the first addItem change the
  // index and would run cbFormatChange for passing selections. It is called once by hand after the
  // remaining output fields are set.
  cbFormat->clear();
  for (int row : OutputFormatRows)
    if (ExportFormatTable[row].Valid) cbFormat->addItem(ExportFormatTable[row].Name, row);
  const int stored = cbFormat->findData(S.VideoFormat);
  // The stored format may no longer be valid and thus not be listed; then the first entry is
  // taken, or none if the list is empty.
  cbFormat->setCurrentIndex(stored >= 0 ? stored : (cbFormat->count() > 0 ? 0 : -1));
  cbFormat->blockSignals(false);
  SelectByCaption(cbFrameRate, QString::number(S.VideoFPS) + QStringLiteral(" fps "), 6);
  SetIndex(cbFrameRateMode, S.VideoFrameRateMode, 0);
  SelectByCaption(cbQuality, QString::number(S.VideoQuality) + QStringLiteral(" %"), 3);
  EdBackcolor->SetColorValue(S.VideoBackColor);
  SetIndex(cbAudioBitrate, S.VideoAudioBitrate, 0);
  SelectByCaption(cbFramerateGIF, QString::number(S.GifFPS) + QStringLiteral(" fps "), 4);
  SetIndex(cbOptimizeGif, S.GifOptimize, 0);
  edGifColor->SetColorValue(S.GifColor);
  SetFileLabel(edFolder, GetRecordingsFolder(Settings));
  edFilename->setText(fromPanel ? KRecorder->filename_recording() : AVR_FileName);
  cbFrameRateModeChange();
  cbFormatChange();
  cbOptimizeGifChange();

  // Logo
  LoadLogo(Logo[0], S.VideoLogo, S.VideoLogoFile.Get(), S.VideoLogoPosition, S.VideoLogoMarginX, S.VideoLogoMarginY,
           S.VideoLogoOpacity, S.VideoLogoScale);
  LoadLogo(Logo[1], S.ScreenshotLogo, S.ScreenshotLogoFile.Get(), S.ScreenshotLogoPosition, S.ScreenshotLogoMarginX,
           S.ScreenshotLogoMarginY, S.ScreenshotLogoOpacity, S.ScreenshotLogoScale);
  edLogoClick();
  edLogoSSClick();

  // Screenshots
  cbFormatSS->setCurrentIndex(S.ScreenshotFormat >= 0 && S.ScreenshotFormat <= 5 ? S.ScreenshotFormat : 0);
  edFilenameSS->setText(S.ScreenshotPrefix.Get());
  const QString images = GetImagesFolder(Settings);
  SetFileLabel(edFolderSS, images);

  LoadHotkeys(S);

  // The first run opens on the Screen page; later runs keep the page last used. click() goes
  // through the same path as the user's own click.
  if (firsttime) {
    btnScreen->click();
    firsttime = false;
  }
  UpdateNavigationButtons();
  // The navigation buttons, the divider and the "do not show" box belong to the wizard alone.
  // Execute hides them again afterwards.
  for (QWidget* w : {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnNext),
                     static_cast<QWidget*>(cbDoNotShowConfigurator), static_cast<QWidget*>(pdivider)})
    w->setVisible(AWizard);
  cbDoNotShowConfigurator->setChecked(false);
  setWindowTitle(AWizard ? QStringLiteral("Video Recorder Quick Setup") : QStringLiteral("Video Recorder Settings"));
  // From here on camera edits reach the preview, and Tag is 1 at the end of the run only if
  // btnSaveClick set it.
  Tag = 0;
}

// Runs the dialog modally and returns true when it was saved. For the wizard the settings are
// already written by then; otherwise Settings is unchanged and the caller decides where the values
// go through SaveToSettings.
bool TKVideoRecorderSettings::Execute(bool AWizard, const QString& AVR_FileName) {
  Load(AWizard, AVR_FileName);
  // Opened from the session, the preview shows the overlay as the controls have it.
  if (!AWizard) SetCameraOverlaySource(this);
  exec();
  SetCameraOverlaySource(nullptr);
  // Tag, not the result of exec, tells a save from a cancel: Load left it 0 and btnSaveClick
  // raises it just before accept.
  const bool saved = Tag == 1;
  for (QWidget* w : {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnNext),
                     static_cast<QWidget*>(cbDoNotShowConfigurator), static_cast<QWidget*>(pdivider)})
    w->setVisible(false);
  return saved;
}

// Checks the output folder, cleans both names and closes the dialog as saved. When the folder is
// refused the dialog stays open with the input intact and Tag still 0.
void TKVideoRecorderSettings::btnSaveClick() {
  const QString folder = edFolder->text().trimmed();
  // The empty text needs its own test, since QDir takes an empty path as the current directory,
  // which exists.
  if (folder.isEmpty() || !QDir(folder).exists()) {
    recorder::Message(this,
                      QStringLiteral("The output folder doesn't exist.\r") + folder + QStringLiteral("\r") +
                          QStringLiteral("Please enter a valid location."),
                      MB_OK, MB_ICONHAND);
    return;
  }
  // The names are file names however the field was left.
  edFilenameExit(edFilename);
  edFilenameExit(edFilenameSS);
  if (wizard) SaveToSettings(Settings);
  Tag = 1;
  accept();
}

// Copies the controls to S. AWithSources decides only whether the four source flags are written:
// with false they keep their value. The details of a source are stored only while its box is
// ticked, so switching a source off does not overwrite its earlier setup.
void TKVideoRecorderSettings::SaveToSettings(TKSettings& S, bool AWithSources) {
  // Output
  if (const int row = SelectedFormatRow(); row > 0) S.VideoFormat = row;
  // The list index is turned back into a rate; 25, like 60 for the quality and 10 for GIF below,
  // is used when the index has no rate.
  S.VideoFPS = FrameRateOfIndex(cbFrameRate->currentIndex(), 25);
  // Whatever is not Constant is stored as Variable, including -1 for no selection.
  S.VideoFrameRateMode = cbFrameRateMode->currentIndex() == int(TKVideoFrameRateMode::Constant)
                             ? int(TKVideoFrameRateMode::Constant)
                             : int(TKVideoFrameRateMode::Variable);
  S.VideoQuality = CaptureQualityOfIndex(cbQuality->currentIndex(), 60);
  const QString folder = edFolder->text().trimmed();
  // With a blank recording name the folder is not added and RecordingsFolderAdded is not sent.
  // When it is sent, S already holds the folder.
  if (!edFilename->text().trimmed().isEmpty()) {
    AddRecordingsFolder(S, folder);
    Q_EMIT RecordingsFolderAdded(folder);
  }
  S.VideoBackColor = EdBackcolor->ColorValue();
  S.VideoAudioBitrate = cbAudioBitrate->currentIndex();
  S.GifFPS = GifFrameRateOfIndex(cbFramerateGIF->currentIndex(), 10);
  S.GifOptimize = cbOptimizeGif->currentIndex();
  S.GifColor = edGifColor->ColorValue();

  // Logos: the rest of a group only when it is on
  S.VideoLogo = Logo[0].Check->isChecked();
  if (S.VideoLogo) {
    // At most 255 characters of a path are stored, as for the screenshot logo and the camera
    // background; a longer one is cut at the end.
    S.VideoLogoFile.Set(Logo[0].File->text().left(255));
    S.VideoLogoPosition = Logo[0].Position->currentIndex();
    S.VideoLogoMarginX = Logo[0].X->value();
    S.VideoLogoMarginY = Logo[0].Y->value();
    S.VideoLogoOpacity = Logo[0].Opacity->currentIndex();
    S.VideoLogoScale = Logo[0].Scale->currentIndex();
  }
  S.ScreenshotLogo = Logo[1].Check->isChecked();
  if (S.ScreenshotLogo) {
    S.ScreenshotLogoFile.Set(Logo[1].File->text().left(255));
    S.ScreenshotLogoPosition = Logo[1].Position->currentIndex();
    S.ScreenshotLogoMarginX = Logo[1].X->value();
    S.ScreenshotLogoMarginY = Logo[1].Y->value();
    S.ScreenshotLogoOpacity = Logo[1].Opacity->currentIndex();
    S.ScreenshotLogoScale = Logo[1].Scale->currentIndex();
  }

  SaveScreenshotFile(S);

  // Screen
  if (edScreen->isChecked()) {
    if (AWithSources) S.SourceScreen = true;
    S.FullScreen = edFullScreen->isChecked();
    S.CursorVisible = edShowMouse->isChecked();
    S.CursorScale = int(std::lround(edScaleCursor->Value()));
    S.CursorEffect = edCursorEffect->isChecked();
    // No selection gives -1, which is stored as 0, the highlight, so that the setting remains a
    // valid kind.
    S.CursorEffectKind = cbCEname->currentIndex() < 0 ? 0 : cbCEname->currentIndex();
    S.CursorEffectColor = edCEColor->ColorValue();
    S.CursorEffectRadius = int(std::lround(edCERadius->Value()));
    S.CursorEffectOpacity = int(std::lround(edCEOpacity->Value()));
    // Back from percent to a factor: 150 is stored as 1.5, the reverse of what Load does.
    S.CursorEffectZoom = float(edCEZoom->Value() / 100.0);
    S.LeftClickEffect = edLeftClick->isChecked();
    S.LeftClickColor = edLEcolor->ColorValue();
    S.LeftClickRadius = int(std::lround(edLERadius->Value()));
    S.RightClickEffect = edRightClick->isChecked();
    S.RightClickColor = edREColor->ColorValue();
    S.RightClickRadius = int(std::lround(edRERadius->Value()));
  } else if (AWithSources) {
    S.SourceScreen = false;
  }

  // Camera: a checked box counts even when no camera is there to enable it.
  if (edCamera->isChecked()) {
    if (AWithSources) S.SourceCamera = true;
    // The chosen device is stored through the base class, which also filled the camera list; the
    // overlay values that follow go in as the indexes and numbers shown.
    SaveCameraDevice(S);
    S.SaveCameraFile = edCameraFile->isChecked();
    S.CameraOverlayScale = cbCameraScale->currentIndex();
    S.CameraOverlayMask = cbCameraMask->currentIndex();
    S.CameraOverlayPosition = cbCameraPosition->currentIndex();
    S.CameraOverlayMarginX = edCameraX->value();
    S.CameraOverlayMarginY = edCameraY->value();
    S.CameraOverlayBorderWidth = edCameraBorderWidth->value();
    S.CameraOverlayBorderColor = edCameraBorderColor->ColorValue();
    S.CameraOverlayFlipH = btnFlipH->isChecked();
    S.CameraOverlayFlipV = btnFlipV->isChecked();
    S.CameraOverlayOpacity = int(edCameraOpacity->Value());
    S.CameraOverlayChromaKey = edCameraCK->isChecked();
    S.CameraOverlayKeyColor = edCameraCKColor->ColorValue();
    S.CameraOverlayKeyTolerance = edCameraCKTolerance->value();
    S.CameraOverlayBackground = edCameraBackground->isChecked();
    S.CameraOverlayBackgroundFile.Set(edCameraBackFile->text().left(255));
    S.CameraOverlayBackgroundFit = cbCameraBack->currentIndex();
    S.CameraOverlayBackgroundBlur = edCameraBackBlurSize->value();
  } else if (AWithSources) {
    S.SourceCamera = false;
  }

  // Microphone and system sound
  if (edMic->isChecked()) {
    if (AWithSources) S.SourceMic = true;
    SaveAudioDevice(cbMic, AUDIO_FLOW_CAPTURE, S.MicName);
    S.SaveMicFile = edMicFile->isChecked();
  } else if (AWithSources) {
    S.SourceMic = false;
  }
  if (edSound->isChecked()) {
    if (AWithSources) S.SourceSound = true;
    SaveAudioDevice(cbSound, AUDIO_FLOW_RENDER, S.SoundName);
    S.SaveSoundFile = edSoundFile->isChecked();
  } else if (AWithSources) {
    S.SourceSound = false;
  }

  SaveHotkeys(S);
  // Only ever switches the wizard off, and only from the wizard itself. An empty box leaves the
  // setting as it is, and in the normal dialog the box is hidden and not consulted.
  if (wizard && cbDoNotShowConfigurator->isChecked()) S.ShowVRConfigurator = false;
}

// The session's answers to the editor: the dialog of this form in either mode, and its name field.
bool TKRecorder::ExecuteVideoRecorderSettings(bool AWizard, const QString& AVR_FileName) {
  // Without a form the answer is false, the same as a cancelled dialog, so callers need no
  // separate case.
  return KVideoRecorderSettings && KVideoRecorderSettings->Execute(AWizard, AVR_FileName);
}

// Reads the field directly, so it returns the text as it stands, whether or not the dialog is open
// or was saved.
QString TKRecorder::edFilename() const {
  return KVideoRecorderSettings ? KVideoRecorderSettings->edFilename->text() : QString();
}

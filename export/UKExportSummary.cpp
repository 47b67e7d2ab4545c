/*
 * Builds a modal dialog that can be refilled for each export. Execute has ShowFile write the list
 * of files and sizes, fit the form's height and decide which buttons show, then centres the form
 * and blocks until it is closed. ShowFile keeps the file name in FFileName, which the View and
 * Open Folder handlers read later, so it must run before either is clicked.
 */
#include "export/UKExportSummary.h"

#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "editor/UKOpenWithDesktop.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "platform/Opener.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

TKExportSummary* KExportSummary = nullptr;

namespace {

constexpr int ButtonsHeight = 41;

// The extension with its dot, as written.
QString ExtensionOf(const QString& AFileName) {
  // The folder is cut off first, so a dot in it is not taken for an extension: "/a.b/demo" gives
  // an empty string.
  const QString name = QFileInfo(AFileName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? name.mid(dot) : QString();
}

// The folder part with its trailing separator; empty for a bare name.
QString FolderOf(const QString& AFileName) {
  const qsizetype slash = AFileName.lastIndexOf(QLatin1Char('/'));
  return slash >= 0 ? AFileName.left(slash + 1) : QString();
}

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name stays.
QString NameOf(const QString& AFileName) { return AFileName.mid(AFileName.lastIndexOf(QLatin1Char('/')) + 1); }

// A missing file counts as 0 bytes, so its line in the list still appears.
QString SizeOf(const QString& AFileName) {
  const QFileInfo info(AFileName);
  return FileSizeText(info.exists() ? info.size() : 0);
}

}  // namespace

QString FileSizeText(int64_t ASize) {
  // Whole units, rounded half away from zero, on the exact byte count.
  const auto whole = [ASize](double AUnit) { return QString::number(int64_t(std::floor(double(ASize) / AUnit + 0.5))); };
  if (ASize < 1024) return QString::number(ASize) + QStringLiteral(" bytes");
  // The unit is chosen from the byte count before rounding: 1536 bytes give "2 KB", and 1048575
  // bytes give "1024 KB", not "1 MB".
  if (ASize < 1048576) return whole(1024.0) + QStringLiteral(" KB");
  if (ASize < 1073741824) return whole(1048576.0) + QStringLiteral(" MB");
  return whole(1073741824.0) + QStringLiteral(" GB");
}

TKExportSummary::TKExportSummary(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KExportSummary"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const int w = ScalePPI(500), h = ScalePPI(170);
  setFixedSize(w, h);

  icon = new TKCharImage(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->SetImageIndex(giInformation);
  icon->setGeometry(ScalePPI(21), ScalePPI(31), ScalePPI(50), ScalePPI(50));

  lbtext = new TKLabel(this);
  lbtext->setObjectName(QStringLiteral("lbtext"));
  lbtext->AutoSize = false;
  lbtext->setWordWrap(true);
  // Plain text keeps a folder or file name that looks like rich text from being formatted.
  lbtext->setTextFormat(Qt::PlainText);
  lbtext->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbtext->setGeometry(ScalePPI(77), ScalePPI(20), ScalePPI(393), ScalePPI(100));

  pButtons = MakeButtonBand(this);
  const int bh = ScalePPI(ButtonsHeight);
  pButtons->setGeometry(0, h - bh, w, bh);
  const auto makeButton = [this](const char* AName, const QString& ACaption) {
    auto* b = new QPushButton(ACaption, pButtons);
    b->setObjectName(QLatin1String(AName));
    // Otherwise a focused button would take over as the default; this way View, set below, keeps
    // the Enter key.
    b->setAutoDefault(false);
    return b;
  };
  btnView = makeButton("btnView", QStringLiteral("View"));
  btnOpen = makeButton("btnOpen", QStringLiteral("Open Folder"));
  btnClose = makeButton("btnClose", QStringLiteral("Close"));
  btnView->setDefault(true);
  const int bth = ScalePPI(25), gap = ScalePPI(8), top = (bh - bth) / 2;
  int x = w - ScalePPI(12);
  // Placed from the right edge leftwards. Unscaled, with 90 wide buttons, Close starts at 398,
  // Open Folder at 300 and View at 202.
  for (QPushButton* b : {btnClose, btnOpen, btnView}) {
    // at least 90 pixels, wider where the caption in the style's font needs it
    const int bw = std::max(ScalePPI(90), b->sizeHint().width());
    x -= bw;
    b->setGeometry(x, top, bw, bth);
    x -= gap;
  }
  connect(btnView, &QPushButton::clicked, this, &TKExportSummary::btnViewClick);
  connect(btnOpen, &QPushButton::clicked, this, &TKExportSummary::btnOpenClick);
  connect(btnClose, &QPushButton::clicked, this, &TKExportSummary::btnCloseClick);
  FormCreate();
}

TKExportSummary::~TKExportSummary() {
  // Destroying another instance leaves the global pointer as it is.
  if (KExportSummary == this) KExportSummary = nullptr;
}

void TKExportSummary::FormCreate() { setWindowTitle(QStringLiteral("Orlendra")); }

void TKExportSummary::ShowFile(const QString& AFileName, const QStringList& ABeside) {
  const QString ext = ExtensionOf(AFileName);
  // Extensions compare without regard to case: "Demo.HTML" is a page as well.
  const bool page = ext.compare(QLatin1String(".html"), Qt::CaseInsensitive) == 0;
  QStringList files{AFileName};
  // The video is expected under the page's own name: "Demo.HTML" loses its five last characters
  // and becomes "Demo.mp4".
  if (page) files << AFileName.left(AFileName.size() - ext.size()) + QStringLiteral(".mp4");
  files << ABeside;
  QString text = QStringLiteral("Folder: \n") + FolderOf(AFileName) + QStringLiteral("\n\n");
  text += files.size() > 1 ? QStringLiteral("Files:") : QStringLiteral("File:");
  text += QLatin1Char('\n');
  for (const QString& file : std::as_const(files))
    text += NameOf(file) + QStringLiteral(" ( Size: ") + SizeOf(file) + QStringLiteral(" )\n");
  // The text must be set before its height is measured below.
  lbtext->setText(text);
  // a longer list makes the form taller rather than cut off
  const int textHeight = std::max(ScalePPI(100), lbtext->heightForWidth(lbtext->width()));
  // Computed from the base height, not the current one, so a short list after a long one shrinks
  // the form again; a text 160 high gives 230 unscaled.
  const int h = ScalePPI(170) + textHeight - ScalePPI(100), bh = ScalePPI(ButtonsHeight);
  setFixedSize(width(), h);
  lbtext->resize(lbtext->width(), textHeight);
  pButtons->setGeometry(0, h - bh, width(), bh);
  FFileName = AFileName;
  // Without the file there is nothing to open or show, so only Close remains.
  const bool exists = QFileInfo(AFileName).isFile();
  btnView->setVisible(exists);
  btnOpen->setVisible(exists);
  SaveLastStep(Settings, nullptr, QStringLiteral("ExportSummary_") + ext);
}

int TKExportSummary::Execute(const QString& AFileName, const QStringList& ABeside) {
  ShowFile(AFileName, ABeside);
  CenterOnForm(this, Editor);
  raise();
  activateWindow();
  exec();
  return Tag;
}

void TKExportSummary::btnViewClick() {
  // Checked again because the file may have gone while the dialog was open.
  if (QFileInfo(FFileName).isFile()) OpenWithDesktop(FFileName);
}

void TKExportSummary::btnOpenClick() { Opener().ShowFile(FFileName); }

void TKExportSummary::btnCloseClick() { close(); }

/*
 * Builds the start page: a row of large action buttons, a row of page buttons with the item
 * actions, and a stack holding the recent project tiles and three folder listings. The constructor
 * creates and names the widgets and arranges them, then ApplyScale gives them their pixel sizes. A
 * tile is a painted picture with a button of the same size over it, and the button draws only its
 * text and hover frame so that the picture shows through. A listing is a view on a file system
 * model: SetFolder points it at a folder and SelectedFile reads the choice back as a path.
 */
#include "editor/UKStartPage.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/UKScreen.h"
#include "uikit/UKIcons.h"

// ---- TKRecentImage -------------------------------------------------------------------------------

TKRecentImage::TKRecentImage(QWidget* AParent) : QWidget(AParent) {}

void TKRecentImage::SetPicture(const QPixmap& APicture) {
  FPicture = APicture;
  update();
}

void TKRecentImage::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  update();
}

// Paints from back to front: plain fill, picture, shade, border, caption. Without a picture the
// fill stays visible.
void TKRecentImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset puts the 1 pixel border on whole pixels; on the bare edge it would be
  // blurred and half cut off.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath frame;
  frame.addRoundedRect(r, 3, 3);
  p.fillPath(frame, QColor(0x2B, 0x34, 0x42));
  if (!FPicture.isNull()) {
    // The rounded clip is for the picture and its shade only. It is undone before the border,
    // whose outer half it would cut away.
    p.save();
    p.setClipPath(frame);
    // The picture is stretched to the widget's rectangle, whatever its own proportions.
    p.drawPixmap(rect(), FPicture);
    // the lower part darkened, so that the caption over it reads on any picture
    QLinearGradient shade(0, height() * 0.45, 0, height());
    // The shade runs from clear at 45% of the height to its darkest at the bottom edge: on a tile
    // 108 high it begins at about 49.
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 150));
    p.fillRect(rect(), shade);
    p.restore();
  }
  p.setPen(QPen(QColor(0x5A, 0x6A, 0x80), 1));
  p.drawPath(frame);
  if (!FCaption.isEmpty()) {
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xE8, 0xEC, 0xF2));
    const int m = ScalePPI(6);
    p.drawText(rect().adjusted(m, m, -m, -m), Qt::AlignRight | Qt::AlignTop, FCaption);
  }
}

// ---- TKRecentButton ------------------------------------------------------------------------------

TKRecentButton::TKRecentButton(QWidget* AParent) : QPushButton(AParent) {
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setAttribute(Qt::WA_Hover);
}

// Breaks the button's text into the lines that are painted, each with its top, and reports the top
// of the block. Painting and PaintedLines both use it, so the lines reported are the lines drawn.
QList<TKRecentButton::TKLine> TKRecentButton::Layout(qreal& ABlockTop) const {
  const qreal pad = ScalePPI(6);
  // At least 1, because a button narrower than its padding would give a negative width to wrap in.
  const qreal width = std::max<qreal>(1, this->width() - 2 * pad);
  const QFontMetricsF fm(font());
  const qreal lineHeight = fm.lineSpacing();
  QStringList lines;
  const QStringList paragraphs = text().split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < paragraphs.size(); ++i) {
    if (i == 0) {
      // the project's name keeps one line, cut in its middle: names that differ at their end stay apart
      lines << fm.elidedText(paragraphs[i], Qt::ElideMiddle, width);
      continue;
    }
    QTextLayout layout(paragraphs[i], font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width has to be set before the line's start and length are read, since it decides how
      // much text the line takes.
      line.setLineWidth(width);
      // Trimming drops the space left at a wrap, which would push the centred line off the middle.
      lines << paragraphs[i].mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  // Only when the tile cannot hold every line are the last ones cut.
  const int room = std::max(1, int(std::floor((height() - 2 * pad) / lineHeight)));
  // A height of 108 with padding 6 and line spacing 16 has room for 96 / 16 = 6 lines, so a
  // seventh would be dropped. One line is kept however small the button is.
  if (lines.size() > room) {
    lines = lines.mid(0, room);
    const QString ellipsis(QChar(0x2026));
    // The last line kept may fit the width and would then get no ellipsis by itself, so one is
    // appended to show that text is missing, with its width set aside first.
    lines.last() = fm.elidedText(lines.last(), Qt::ElideRight, width - fm.horizontalAdvance(ellipsis)) + ellipsis;
  }
  const qreal block = lines.size() * lineHeight;
  ABlockTop = ScalePPI(Margin);
  // A block that would run past the bottom moves up, but not above the padding. With height 108,
  // padding 6, a margin of 40 and a block of 80, the end at 120 is beyond 102, so the top becomes
  // 22.
  if (ABlockTop + block > height() - pad) ABlockTop = std::max(pad, height() - pad - block);
  QList<TKLine> result;
  for (qsizetype i = 0; i < lines.size(); ++i) result.append({lines[i], ABlockTop + i * lineHeight});
  return result;
}

QStringList TKRecentButton::PaintedLines() const {
  qreal top = 0;
  QStringList lines;
  for (const TKLine& l : Layout(top)) lines << l.Text;
  return lines;
}

// The base class is not called, so no button face is painted over the picture underneath.
void TKRecentButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (FHot) {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    p.fillPath(frame, QColor(255, 255, 255, 28));
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawPath(frame);
  }
  p.setFont(font());
  qreal top = 0;
  const QList<TKLine> lines = Layout(top);
  const QFontMetricsF fm(font());
  for (const TKLine& l : lines) {
    const QRectF box(0, l.Y, width(), fm.lineSpacing());
    if (Glow) {
      // Five dark, half transparent copies shifted by a pixel form an outline. They go first, so
      // that the white text lies on top.
      p.setPen(QColor(0, 0, 0, 150));
      for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1), QPointF(1, 1)})
        p.drawText(box.translated(d), Qt::AlignHCenter | Qt::AlignTop, l.Text);
    }
    p.setPen(Glow ? QColor(Qt::white) : QColor(0xE8, 0xEC, 0xF2));
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, l.Text);
  }
}

// Hovering is tracked in FHot because the frame is painted by this class; the base class still
// gets the event.
void TKRecentButton::enterEvent(QEnterEvent* AEvent) {
  FHot = true;
  update();
  QPushButton::enterEvent(AEvent);
}

void TKRecentButton::leaveEvent(QEvent* AEvent) {
  FHot = false;
  update();
  QPushButton::leaveEvent(AEvent);
}

// ---- TKMediaList ---------------------------------------------------------------------------------

TKMediaList::TKMediaList(QWidget* AParent) : QListView(AParent), FModel(new QFileSystemModel(this)) {
  // one provider for every list, for the whole run (the model does not own it)
  static QFileIconProvider icons;
  FModel->setIconProvider(&icons);
  // Files only: subfolders are not listed, so there is no way to browse out of the folder that was
  // set.
  FModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  FModel->setReadOnly(true);
  setModel(FModel);
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setWrapping(true);
  setWordWrap(true);
  // a long name keeps its extension visible
  setTextElideMode(Qt::ElideMiddle);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setRootIndex(FModel->index(QString()));
  // Connected after setModel, which gives the view a new selection model; a connection to an
  // earlier one would not hear of selections.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TKMediaList::SelectionChanged);
  // a selected file deleted or renamed outside the program
  connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TKMediaList::SelectionChanged);
  connect(FModel, &QFileSystemModel::fileRenamed, this, &TKMediaList::SelectionChanged);
}

// Returns false for an empty, missing or unreadable folder and then leaves the present listing as
// it is. The executable test matters on Unix, where a folder without that right cannot be entered.
bool TKMediaList::SetFolder(const QString& AFolder) {
  const QFileInfo info(AFolder);
  if (AFolder.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
  FFolder = AFolder;
  // The selection goes before the root changes, so that no file of the old folder stays selected
  // out of sight.
  clearSelection();
  setCurrentIndex(QModelIndex());
  setRootIndex(FModel->setRootPath(AFolder));
  return true;
}

QString TKMediaList::SelectedFile() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty() || !selected.first().isValid()) return {};
  const QString path = FModel->filePath(selected.first());
  // The file is looked up on disk again, because the model can lag behind a deletion. The result
  // is empty when nothing is selected or the file is gone.
  return QFileInfo(path).isFile() ? path : QString();
}

// ---- TKStartPage ---------------------------------------------------------------------------------

TKStartPage::TKStartPage(QWidget* AParent) : TKPanel(AParent) {
  setObjectName(QStringLiteral("panelIntro"));
  FrameSides = 0;
  Transparent = true;

  auto big = [this](const char* AName, const char* ACaption, const char* AHint, int AGlyph) {
    auto* b = new TKGlyphButton(this);
    b->setObjectName(QLatin1String(AName));
    b->setText(QString::fromUtf8(ACaption));  // "&&" shows "&"
    // The style sheet below picks out the large buttons by this property, not by their class,
    // which the small item buttons share.
    b->setProperty("BigButton", true);
    b->setToolTip(QString::fromUtf8(AHint));
    b->SetGlyphIndex(AGlyph);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
  };
  btnnewsr = big("btnnewsr", "Record && Edit", "Start editing immediately after recording", giRecord);
  btnNewProject = big("btnNewProject", "New Blank Project", "Create a project", giNewProject);
  btnOpenProject = big("btnOpenProject", "Open Project / Video", "Open project / video ", giOpenProject);
  btnNewVideo = big("btnNewVideo", "Quick Record", "Export instantly as mp4 / gif /m4a after recording", giQuickRecord);

  auto page = [this](const char* AName, const char* ACaption, const char* AHint) {
    auto* b = new QPushButton(QString::fromUtf8(ACaption), this);
    b->setObjectName(QLatin1String(AName));
    b->setToolTip(QString::fromUtf8(AHint));
    b->setCheckable(true);
    // Auto-exclusive buttons with the same parent form a group, so checking one page button
    // unchecks the others.
    b->setAutoExclusive(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  btnRecordings = page("btnRecordings", "Recordings", "Recorded MP4 videos");
  btnProjects = page("btnProjects", "Projects", "Recent editing projects");
  btnVideos = page("btnVideos", "Videos", "Exported project videos");
  btnImages = page("btnImages", "Images", "Exported project images / captured shots");

  auto item = [this](const char* AName, const char* ACaption, const char* AHint, int AGlyph) {
    auto* b = new TKGlyphButton(this);
    b->setObjectName(QLatin1String(AName));
    b->setText(QString::fromUtf8(ACaption));
    b->setToolTip(QString::fromUtf8(AHint));
    b->SetGlyphIndex(AGlyph);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
  };
  btnPlayItem = item("btnPlayItem", "Play", "Play", giPlayItem);
  btnEditItem = item("btnEditItem", "Edit", "Edit", giEditItem);
  btnDeleteItem = item("btnDeleteItem", "Delete", "Delete", giDelete);
  btnOpenItemLocation = item("btnOpenItemLocation", "Open Folder", "", giOpenProject);
  btnListFolders = item("btnListFolders", "Folders", "", giFolders);
  btnListFolders->setPopupMode(QToolButton::InstantPopup);

  pageIntroViewer = new QStackedWidget(this);
  pageIntroViewer->setObjectName(QStringLiteral("pageIntroViewer"));
  auto viewerPage = [this](const char* AName) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(AName));
    // The stack takes ownership here, which is why the page is created without a parent. Pages are
    // added in the order of the page buttons: recordings, projects, videos, images.
    pageIntroViewer->addWidget(w);
    return w;
  };
  pageRecordings = viewerPage("pageRecordings");
  pageProjects = viewerPage("pageProjects");
  pageVideos = viewerPage("pageVideos");
  pageImages = viewerPage("pageImages");
  auto* grid = new QGridLayout(pageProjects);
  // Tiles are counted from 1 in their names, their Tag and the arrays, and only the grid counts
  // from 0: tile 6 goes to row 1, column 1.
  for (int k = 1; k <= Tiles; ++k) {
    // the picture with the button over it, the same size
    auto* cell = new QWidget(pageProjects);
    auto* img = new TKRecentImage(cell);
    img->setObjectName(QStringLiteral("imgrecent%1").arg(k));
    // Created after the picture, so it lies above it and receives the mouse.
    auto* btn = new TKRecentButton(cell);
    btn->setObjectName(QStringLiteral("btnrecent%1").arg(k));
    btn->Tag = k;
    imgrecent[size_t(k)] = img;
    btnrecent[size_t(k)] = btn;
    grid->addWidget(cell, (k - 1) / 4, (k - 1) % 4, Qt::AlignLeft | Qt::AlignTop);
  }
  // Row 2 and column 4 take up the spare space, which keeps the tiles together at the top left.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(4, 1);
  // Fills a page with a borderless list and makes its menu. The list is returned and the menu goes
  // out through the reference; the menu belongs to the start page, not to the list.
  auto mediaPage = [this](QWidget* APage, const char* AList, const char* AMenu, QMenu*& AMenuField) {
    auto* list = new TKMediaList(APage);
    list->setObjectName(QLatin1String(AList));
    auto* box = new QVBoxLayout(APage);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(list);
    AMenuField = new QMenu(this);
    AMenuField->setObjectName(QLatin1String(AMenu));
    return list;
  };
  ListRecordings = mediaPage(pageRecordings, "ListRecordings", "pmRecordings", pmRecordings);
  ListVideos = mediaPage(pageVideos, "ListVideos", "pmVideos", pmVideos);
  ListImages = mediaPage(pageImages, "ListImages", "pmImages", pmImages);

  // the big buttons are tiles of their own, framed like the page buttons
  setStyleSheet(QStringLiteral(
      "QToolButton[BigButton=\"true\"] { background-color: #26354A; border: 1px solid #3A4E6A; border-radius: 4px; "
      "padding: 6px; }"
      "QToolButton[BigButton=\"true\"]:hover { background-color: #2E405A; border-color: #4A6A92; }"
      "QToolButton[BigButton=\"true\"]:pressed { background-color: #2F6FB5; }"
      "QToolButton[BigButton=\"true\"]:disabled { background-color: #212D3E; border-color: #2C3A4E; }"));
  auto* column = new QVBoxLayout(this);
  column->setObjectName(QStringLiteral("StartPageLayout"));
  auto* bigRow = new QHBoxLayout;
  for (QWidget* w : {btnnewsr, btnNewProject, btnOpenProject, btnNewVideo}) bigRow->addWidget(w);
  column->addLayout(bigRow);
  auto* pageRow = new QHBoxLayout;
  for (QWidget* w : {btnRecordings, btnProjects, btnVideos, btnImages}) pageRow->addWidget(w);
  // The stretch pushes the item buttons to the right end of the row.
  pageRow->addStretch(1);
  for (QWidget* w :
       std::initializer_list<QWidget*>{btnPlayItem, btnEditItem, btnDeleteItem, btnOpenItemLocation, btnListFolders})
    pageRow->addWidget(w);
  column->addLayout(pageRow);
  column->addWidget(pageIntroViewer, 1);
  // Comes last, because it goes through the layouts, lists and tiles created above.
  ApplyScale();
}

QSize TKStartPage::DesignSize() const { return {ScalePPI(880), ScalePPI(470)}; }

// Sizes are worked out from the design values and not from the current ones, so a repeated call
// after a change of scale does not add up.
void TKStartPage::ApplyScale() {
  const int gap = ScalePPI(16);
  if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(ScalePPI(12));
  }
  for (TKGlyphButton* b : {btnnewsr, btnNewProject, btnOpenProject, btnNewVideo}) {
    b->setIconSize(QSize(ScalePPI(28), ScalePPI(28)));
    b->setFixedHeight(ScalePPI(72));
  }
  for (TKGlyphButton* b : {btnPlayItem, btnEditItem, btnDeleteItem, btnOpenItemLocation, btnListFolders})
    b->setIconSize(QSize(ScalePPI(16), ScalePPI(16)));
  for (QPushButton* b : {btnRecordings, btnProjects, btnVideos, btnImages}) b->setMinimumWidth(ScalePPI(90));
  for (TKMediaList* list : {ListRecordings, ListVideos, ListImages}) {
    // names wrap at the icon's width, so the icon is as wide as a name should be
    list->setIconSize(QSize(ScalePPI(96), ScalePPI(64)));
    // Before scaling, a cell is 120 high with an icon of 64, which leaves 56 for the wrapped name
    // and the gaps.
    list->setGridSize(QSize(ScalePPI(128), ScalePPI(120)));
    list->setSpacing(ScalePPI(4));
  }
  if (auto* grid = qobject_cast<QGridLayout*>(pageProjects->layout())) {
    grid->setContentsMargins(0, ScalePPI(4), 0, 0);
    grid->setSpacing(gap);
  }
  // Four tiles and three gaps take 4 * 192 + 3 * 16 = 816, which fits the 848 left of the design
  // width of 880 inside its margins.
  const QSize tile(ScalePPI(192), ScalePPI(108));
  for (int k = 1; k <= Tiles; ++k) {
    imgrecent[size_t(k)]->parentWidget()->setFixedSize(tile);
    // The cell has no layout, so picture and button are placed by hand, both over the whole cell.
    imgrecent[size_t(k)]->setGeometry(QRect(QPoint(0, 0), tile));
    btnrecent[size_t(k)]->setGeometry(QRect(QPoint(0, 0), tile));
  }
  resize(DesignSize());
}

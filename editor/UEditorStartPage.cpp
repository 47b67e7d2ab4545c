// The start page of the main window: the recent projects on the tiles and in the Open Recent
// submenu, the pages of the page viewer, and the media lists of the Recordings, Videos and Images
// pages with their folder menus.
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRandomGenerator>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKStartPage.h"
#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "model/UPackFiles.h"
#include "platform/Opener.h"

namespace {

// 10 points for the tiles' layout rules: at the screen's own density Qt sizes points itself.
QFont TileFont(QFont AFont, bool AUnderline) {
  // A point is 1/72 inch, so away from 96 PPI the size is worked out in pixels: at 144 PPI, 10 *
  // 144 / 72 gives 20.
  if (ScreenPPI() == 96)
    AFont.setPointSize(10);
  else
    AFont.setPixelSize(int(std::lround(10.0 * ScreenPPI() / 72)));
  AFont.setBold(true);
  AFont.setUnderline(AUnderline);
  return AFont;
}

// Fractions of a second are cut off: 3725900 ms becomes 3725 s and reads "01:02:05". Anything
// under one second gives an empty string, so the tile then has no caption.
QString TimeText(int32_t ATotalMs) {
  const int s = ATotalMs / 1000;
  if (s <= 0) return {};
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The numbers paired with the buttons are page indexes of pageIntroViewer. MediaPage,
// SetPageIntroViewerPage and Settings.StartPage use the same numbering, so a change here has to be
// made in all of them.
void TEditor::ConnectStartPage() {
  TKStartPage* page = panelIntro;
  const std::pair<QPushButton*, int> pages[] = {
      {page->btnRecordings, 0}, {page->btnProjects, 1}, {page->btnVideos, 2}, {page->btnImages, 3}};
  for (const auto& [button, index] : pages)
    connect(button, &QPushButton::clicked, this, [this, index = index] {
      // The index has to change first, because pageIntroViewerChangePage reads the current page
      // back from the viewer.
      panelIntro->pageIntroViewer->setCurrentIndex(index);
      pageIntroViewerChangePage();
    });
  for (int k = 1; k <= TKStartPage::Tiles; ++k) {
    TKRecentButton* tile = page->btnrecent[size_t(k)];
    // "Missing" is read at the click, not when connecting, so this one connection stays right
    // while UpdateRecentProjects switches the tile between its two states.
    connect(tile, &QPushButton::clicked, this, [this, tile] {
      if (tile->property("Missing").toBool())
        RemoveProjectFromRecent(tile->Tag);
      else
        actRecentExecute(tile);
    });
  }
  connect(page->btnOpenItemLocation, &QToolButton::clicked, this, [this] { btnOpenItemLocationClick(nullptr); });
  ConnectMediaLists();
}

// Rebuilds the submenu and the tiles from the same slots of Settings.RecentProjects. A project
// whose file is gone is left out of the submenu but keeps its tile, which then offers to remove
// it.
void TEditor::UpdateRecentProjects() {
  OpenRecentMenu->clear();
  for (int k = 1; k <= 10; ++k) {
    const QString path = Settings.RecentProjects[k].Get();
    if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
    // Qt takes a single "&" in a menu text as an accelerator mark, so it is doubled: a project
    // named "R&D" is added as "r&&d" and shows as "r&d".
    QAction* a = OpenRecentMenu->addAction(
        QFileInfo(path).completeBaseName().toLower().replace(QLatin1Char('&'), QLatin1String("&&")));
    a->setToolTip(path);
    // The tag is the slot in the settings, not the position in the menu. With slot 2 missing, the
    // second entry still carries 3.
    a->setProperty("Tag", k);
    ActionManager.Bind(a, [this, a] { actRecentExecute(a); });
  }
  for (int k = 1; k <= TKStartPage::Tiles; ++k) {
    TKRecentImage* img = panelIntro->imgrecent[size_t(k)];
    TKRecentButton* btn = panelIntro->btnrecent[size_t(k)];
    QWidget* tile = img->parentWidget();
    const QString path = Settings.RecentProjects[k].Get();
    if (path.trimmed().isEmpty()) {
      tile->hide();
      continue;
    }
    // a tile that now shows another project starts without the last one's picture
    if (btn->toolTip() != path) {
      img->SetPicture({});
      img->SetCaption({});
    }
    tile->show();
    // The tooltip also records which project the tile shows, so it may only change after the
    // comparison above.
    btn->setToolTip(path);
    btn->Tag = k;
    const QString base = QFileInfo(path).completeBaseName();
    if (QFileInfo(path).isFile()) {
      // Tiles are reused, so each property set in this branch is set in the other one too;
      // otherwise a tile would keep traces of its former state.
      btn->setProperty("Missing", false);
      btn->setText(base);
      btn->setFont(TileFont(btn->font(), true));
      btn->Glow = true;
      btn->Margin = 70;
      // The random number makes it unlikely that two thumbnails share a file name in the temporary
      // folder.
      const QString thumb = JoinPath(
          TempRootFolder, QStringLiteral("thumbnail") +
                              QString::number(QRandomGenerator::global()->bounded(123456789)) + QStringLiteral(".jpg"));
      int32_t total = 0;
      // Without a temporary folder nothing is extracted. When reading fails, a tile that already
      // showed this project keeps its picture and caption.
      if (!TempRootFolder.isEmpty() && ReadProjectThumbnail(path, thumb, total)) {
        img->SetCaption(TimeText(total));
        QPixmap pm;
        if (QFileInfo::exists(thumb) && pm.load(thumb)) img->SetPicture(pm);
        // The pixmap holds its own copy of the image once loaded, so the file is no longer needed.
        QFile::remove(thumb);
      }
    } else {
      btn->setProperty("Missing", true);
      btn->setText(base + QStringLiteral("\n") + QStringLiteral("The project was not found!") + QStringLiteral("\n") +
                   QStringLiteral("Click to remove it from this panel."));
      btn->setFont(TileFont(btn->font(), false));
      btn->Glow = false;
      btn->Margin = 50;
    }
    btn->update();
  }
}

// ATag is the slot number that UpdateRecentProjects put on the tile; values outside 1 to 10 are
// ignored. The slots may hold other projects after the removal, so the tiles and the submenu are
// rebuilt at once.
void TEditor::RemoveProjectFromRecent(int ATag) {
  if (ATag < 1 || ATag > 10) return;
  RemoveRecentProject(Settings, Settings.RecentProjects[ATag].Get());
  UpdateRecentProjects();
}

// Restores the page stored in the settings. An unknown value such as 7 falls back to page 0, and
// pageIntroViewerChangePage then writes that 0 back to the settings.
void TEditor::SetPageIntroViewerPage() {
  int page = 0;
  switch (Settings.StartPage) {
    case 1:
      page = 1;
      break;
    case 2:
      page = 2;
      break;
    case 3:
      page = 3;
      break;
    default:
      page = 0;
  }
  // The order must follow the page indexes, since the page number picks the button.
  QPushButton* buttons[4] = {panelIntro->btnRecordings, panelIntro->btnProjects, panelIntro->btnVideos,
                             panelIntro->btnImages};
  // setChecked does not emit clicked, so the handler connected in ConnectStartPage does not run
  // and the page is switched by hand below.
  buttons[page]->setChecked(true);
  panelIntro->pageIntroViewer->setCurrentIndex(page);
  pageIntroViewerChangePage();
}

// Brings the shared buttons in line with the page now current and stores that page as the start
// page. Callers set the viewer's index first: FollowSelection, reached through the list handlers,
// does nothing for a page that is not current.
void TEditor::pageIntroViewerChangePage() {
  const int page = panelIntro->pageIntroViewer->currentIndex();
  const bool projects = page == 1;
  panelIntro->btnOpenItemLocation->setVisible(!projects);
  panelIntro->btnListFolders->setVisible(!projects);
  switch (page) {
    case 0:
      // One Folders button serves the three media pages, so it is handed the menu of the page
      // being shown.
      panelIntro->btnListFolders->setMenu(panelIntro->pmRecordings);
      ListRecordingsClick(nullptr);
      break;
    case 2:
      panelIntro->btnListFolders->setMenu(panelIntro->pmVideos);
      ListVideosClick(nullptr);
      break;
    case 3:
      panelIntro->btnListFolders->setMenu(panelIntro->pmImages);
      ListImagesClick(nullptr);
      break;
    default:
      // The Projects page has no media list whose selection could show or hide these buttons.
      for (QWidget* w : {panelIntro->btnPlayItem, panelIntro->btnEditItem, panelIntro->btnDeleteItem}) w->hide();
  }
  Settings.StartPage = page;
}

// With AProjectsPage the switch also makes Projects the stored start page; without it the current
// page stays. Either way the panel is visible only while no project is open.
void TEditor::ShowStartPage(bool AProjectsPage) {
  if (AProjectsPage) {
    panelIntro->btnProjects->setChecked(true);
    panelIntro->pageIntroViewer->setCurrentIndex(1);
    pageIntroViewerChangePage();
  }
  panelIntro->setVisible(ActiveProject == nullptr);
  panelIntro->raise();
}

// ---- the media lists ----------------------------------------------------------------------------

namespace {

// What tells the three media pages apart.
struct TKMediaPage {
  // Page index in pageIntroViewer: 0, 2 or 3 for media, as 1 is the Projects page.
  int Index;
  TKMediaList* List;
  QMenu* Menu;
  TShortString* Folders;  // slots 1 … 10
};

// For an index without a media list the pointers are null. Callers that pass the viewer's current
// index must test List before using it; the others pass a fixed media index.
TKMediaPage MediaPage(TKStartPage* APage, int AIndex) {
  switch (AIndex) {
    case 0:
      return {0, APage->ListRecordings, APage->pmRecordings, Settings.RecordingsFolders};
    case 2:
      return {2, APage->ListVideos, APage->pmVideos, Settings.VideosFolders};
    case 3:
      return {3, APage->ListImages, APage->pmImages, Settings.ImagesFolders};
    default:
      return {AIndex, nullptr, nullptr, nullptr};
  }
}

// The path comes from the item's data, because its text has each "&" doubled.
QString FolderOf(const QAction* AItem) { return AItem->data().toString(); }

}  // namespace

// For each page the menu is filled before the folder is set, because ShowFolder ticks the matching
// item among those already in the menu.
void TEditor::ConnectMediaLists() {
  TKStartPage* page = panelIntro;
  connect(page->ListRecordings, &TKMediaList::SelectionChanged, this,
          [this] { ListRecordingsClick(panelIntro->ListRecordings); });
  connect(page->ListVideos, &TKMediaList::SelectionChanged, this, [this] { ListVideosClick(panelIntro->ListVideos); });
  connect(page->ListImages, &TKMediaList::SelectionChanged, this, [this] { ListImagesClick(panelIntro->ListImages); });
  PopulateMenuListRecordings();
  SetListRecordingsFolder(GetRecordingsFolder(Settings));
  PopulateMenuListVideos();
  SetListVideosFolder(GetVideosFolder(Settings));
  PopulateMenuListImages();
  SetListImagesFolder(GetImagesFolder(Settings));
}

namespace {

// The three pages work alike; the named handlers below only say which page.
// The Folders button drops its menu down only when there is a folder in it.
void EnableFoldersButton(TKStartPage* AStartPage, const TKMediaPage& APage) {
  // The button is shared, so filling the menu of a page in the background must not change it.
  // FollowSelection calls this again when that page comes up.
  if (AStartPage->pageIntroViewer->currentIndex() == APage.Index)
    AStartPage->btnListFolders->setEnabled(!APage.Menu->actions().isEmpty());
}

// Fills the menu from folder slots 1 to 10, leaving out empty ones and folders that no longer
// exist. Clearing deletes the menu's old actions, so no pointer to an item may be kept across a
// call. New items start unticked until ShowFolder or ChooseFolder marks one.
void PopulateMenu(TEditor& AEditor, const TKMediaPage& APage, void (TEditor::*AItemClick)(QAction*)) {
  APage.Menu->clear();
  for (int k = 1; k <= 10; ++k) {
    const QString folder = APage.Folders[k].Get();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
    // the caption shows the path as it is: "&" marks no accelerator here
    QAction* item = APage.Menu->addAction(QString(folder).replace(QLatin1Char('&'), QLatin1String("&&")));
    item->setData(folder);
    item->setCheckable(true);
    AEditor.ActionManager.Bind(item, [&AEditor, item, AItemClick] { (AEditor.*AItemClick)(item); });
  }
  EnableFoldersButton(AEditor.panelIntro, APage);
}

void ShowFolder(TEditor& AEditor, const TKMediaPage& APage, const QString& AFolder,
                void (TEditor::*AListClick)(QObject*)) {
  // When the list reports false, the ticks, the tooltip and the buttons stay as they were.
  if (!APage.List->SetFolder(AFolder)) return;
  // Paths are compared as exact strings, so a folder that is not in the menu leaves all items
  // unticked.
  for (QAction* item : APage.Menu->actions()) item->setChecked(FolderOf(item) == AFolder);
  AEditor.panelIntro->btnListFolders->setToolTip(AFolder);
  (AEditor.*AListClick)(nullptr);
}

// A click toggles a checkable item, so choosing the ticked folder again would untick it. Clearing
// all and ticking the chosen one leaves exactly one mark, even if ShowFolder then returns early.
void ChooseFolder(const TKMediaPage& APage, QAction* AItem) {
  for (QAction* item : APage.Menu->actions()) item->setChecked(false);
  AItem->setChecked(true);
}

// Updates the shared buttons from the list's selection and the ticked folder. Changes on a page
// that is not current are ignored here and caught up when pageIntroViewerChangePage shows that
// page.
void FollowSelection(TKStartPage* AStartPage, const TKMediaPage& APage) {
  if (AStartPage->pageIntroViewer->currentIndex() != APage.Index) return;
  EnableFoldersButton(AStartPage, APage);
  const bool selected = !APage.List->SelectedFile().isEmpty();
  for (QWidget* w : {AStartPage->btnPlayItem, AStartPage->btnEditItem, AStartPage->btnDeleteItem})
    w->setVisible(selected);
  // Emptied first, so that no old path remains when no item is ticked.
  AStartPage->btnListFolders->setToolTip(QString());
  for (QAction* item : APage.Menu->actions())
    if (item->isChecked()) AStartPage->btnListFolders->setToolTip(FolderOf(item));
}

}  // namespace

void TEditor::PopulateMenuListRecordings() {
  PopulateMenu(*this, MediaPage(panelIntro, 0), &TEditor::ItemMenuRecordingsClick);
}
void TEditor::PopulateMenuListVideos() { PopulateMenu(*this, MediaPage(panelIntro, 2), &TEditor::ItemMenuVideosClick); }
void TEditor::PopulateMenuListImages() { PopulateMenu(*this, MediaPage(panelIntro, 3), &TEditor::ItemMenuImagesClick); }

void TEditor::SetListRecordingsFolder(const QString& AFolder) {
  ShowFolder(*this, MediaPage(panelIntro, 0), AFolder, &TEditor::ListRecordingsClick);
}
void TEditor::SetListVideosFolder(const QString& AFolder) {
  ShowFolder(*this, MediaPage(panelIntro, 2), AFolder, &TEditor::ListVideosClick);
}
void TEditor::SetListImagesFolder(const QString& AFolder) {
  ShowFolder(*this, MediaPage(panelIntro, 3), AFolder, &TEditor::ListImagesClick);
}

void TEditor::ItemMenuRecordingsClick(QAction* Sender) {
  if (!Sender) return;
  ChooseFolder(MediaPage(panelIntro, 0), Sender);
  SetListRecordingsFolder(FolderOf(Sender));
}
void TEditor::ItemMenuVideosClick(QAction* Sender) {
  if (!Sender) return;
  ChooseFolder(MediaPage(panelIntro, 2), Sender);
  SetListVideosFolder(FolderOf(Sender));
}
void TEditor::ItemMenuImagesClick(QAction* Sender) {
  if (!Sender) return;
  ChooseFolder(MediaPage(panelIntro, 3), Sender);
  SetListImagesFolder(FolderOf(Sender));
}

// The sender is not used by these three handlers, so callers may pass the list or nullptr alike.
void TEditor::ListRecordingsClick(QObject*) { FollowSelection(panelIntro, MediaPage(panelIntro, 0)); }
void TEditor::ListVideosClick(QObject*) { FollowSelection(panelIntro, MediaPage(panelIntro, 2)); }
void TEditor::ListImagesClick(QObject*) { FollowSelection(panelIntro, MediaPage(panelIntro, 3)); }

void TEditor::btnOpenItemLocationClick(QObject*) {
  const TKMediaPage page = MediaPage(panelIntro, panelIntro->pageIntroViewer->currentIndex());
  if (!page.List) return;
  const QString folder = page.List->Folder();
  // The folder may have been deleted since the list was filled, so it is checked again before
  // opening.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) Opener().OpenFolder(folder);
}

// Gives an empty string on the Projects page, which has no list, and when nothing is selected.
QString TEditor::SelectedItemFile() const {
  const TKMediaPage page = MediaPage(panelIntro, panelIntro->pageIntroViewer->currentIndex());
  return page.List ? page.List->SelectedFile() : QString();
}

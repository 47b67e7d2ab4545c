// The start page of the main window: the recent projects on the tiles and in the Open Recent
// submenu, and the pages of the page viewer.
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

namespace {

// 10 points for the tiles' layout rules: at the screen's own density Qt sizes points itself.
QFont TileFont(QFont AFont, bool AUnderline) {
  if (ScreenPPI() == 96)
    AFont.setPointSize(10);
  else
    AFont.setPixelSize(int(std::lround(10.0 * ScreenPPI() / 72)));
  AFont.setBold(true);
  AFont.setUnderline(AUnderline);
  return AFont;
}

QString TimeText(int32_t ATotalMs) {
  const int s = ATotalMs / 1000;
  if (s <= 0) return {};
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TEditor::ConnectStartPage() {
  TKStartPage* page = panelIntro;
  const std::pair<QPushButton*, int> pages[] = {
      {page->btnRecordings, 0}, {page->btnProjects, 1}, {page->btnVideos, 2}, {page->btnImages, 3}};
  for (const auto& [button, index] : pages)
    connect(button, &QPushButton::clicked, this, [this, index] {
      panelIntro->pageIntroViewer->setCurrentIndex(index);
      pageIntroViewerChangePage();
    });
  for (int k = 1; k <= TKStartPage::Tiles; ++k) {
    TKRecentButton* tile = page->btnrecent[size_t(k)];
    connect(tile, &QPushButton::clicked, this, [this, tile] {
      if (tile->property("Missing").toBool())
        RemoveProjectFromRecent(tile->Tag);
      else {
        // a tile hides the start page first
        panelIntro->hide();
        actRecentExecute(tile->Tag);
        if (!ActiveProject) ShowStartPage();
      }
    });
  }
}

void TEditor::UpdateRecentProjects() {
  OpenRecentMenu->clear();
  for (int k = 1; k <= 10; ++k) {
    const QString path = Settings.RecentProjects[k].Get();
    if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
    QAction* a = OpenRecentMenu->addAction(
        QFileInfo(path).completeBaseName().toLower().replace(QLatin1Char('&'), QLatin1String("&&")));
    a->setToolTip(path);
    a->setProperty("Tag", k);
    ActionManager.Bind(a, [this, k] { actRecentExecute(k); });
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
    btn->setToolTip(path);
    btn->Tag = k;
    const QString base = QFileInfo(path).completeBaseName();
    if (QFileInfo(path).isFile()) {
      btn->setProperty("Missing", false);
      btn->setText(base);
      btn->setFont(TileFont(btn->font(), true));
      btn->Glow = true;
      btn->Margin = 70;
      const QString thumb = TempRootFolder + QStringLiteral("thumbnail") +
                            QString::number(QRandomGenerator::global()->bounded(123456789)) + QStringLiteral(".jpg");
      int32_t total = 0;
      if (!TempRootFolder.isEmpty() && ReadProjectThumbnail(path, thumb, total)) {
        img->SetCaption(TimeText(total));
        QPixmap pm;
        if (QFileInfo::exists(thumb) && pm.load(thumb)) img->SetPicture(pm);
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

void TEditor::RemoveProjectFromRecent(int ATag) {
  if (ATag < 1 || ATag > 10) return;
  RemoveRecentProject(Settings, Settings.RecentProjects[ATag].Get());
  UpdateRecentProjects();
}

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
  QPushButton* buttons[4] = {panelIntro->btnRecordings, panelIntro->btnProjects, panelIntro->btnVideos,
                             panelIntro->btnImages};
  buttons[page]->setChecked(true);
  panelIntro->pageIntroViewer->setCurrentIndex(page);
  pageIntroViewerChangePage();
}

void TEditor::pageIntroViewerChangePage() {
  const int page = panelIntro->pageIntroViewer->currentIndex();
  const bool projects = page == 1;
  panelIntro->btnOpenItemLocation->setVisible(!projects);
  panelIntro->btnListFolders->setVisible(!projects);
  for (QWidget* w : {panelIntro->btnPlayItem, panelIntro->btnEditItem, panelIntro->btnDeleteItem})
    w->setVisible(!projects);
  Settings.StartPage = page;
}

void TEditor::ShowStartPage(bool AProjectsPage) {
  if (AProjectsPage) {
    panelIntro->btnProjects->setChecked(true);
    panelIntro->pageIntroViewer->setCurrentIndex(1);
    pageIntroViewerChangePage();
  }
  panelIntro->setVisible(ActiveProject == nullptr);
  panelIntro->raise();
}

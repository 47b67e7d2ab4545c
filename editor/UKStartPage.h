#pragma once
// The start page shown while no project is active: the four big buttons, the page buttons with the
// item buttons, and the page viewer with the recordings, projects, videos and images pages; the
// projects page holds the eight tiles of the recent projects.

#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <array>

#include "uikit/UKWidgets.h"

// A tile's picture: the project's thumbnail, stretched, in a frame with rounded corners.
class TKRecentImage : public QWidget {
  Q_OBJECT
public:
  explicit TKRecentImage(QWidget* AParent = nullptr);
  void SetPicture(const QPixmap& APicture);
  QPixmap Picture() const { return FPicture; }
  // Shown in bold at the top right (the project's length).
  void SetCaption(const QString& ACaption);
  QString Caption() const { return FCaption; }

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QPixmap FPicture;
  QString FCaption;
};

// The transparent button over a tile's picture. Its caption starts Margin pixels (at 96 DPI) from
// the top; lines are wrapped to the tile's width, moved up when they would run out at the bottom and
// cut with an ellipsis only when the tile cannot hold them at all, so the text stays readable at any
// density. Glow draws the text with a dark halo, readable over any picture.
class TKRecentButton : public QPushButton {
  Q_OBJECT
public:
  explicit TKRecentButton(QWidget* AParent = nullptr);

  int Tag = 0;
  int Margin = 70;
  bool Glow = true;
  // The lines as painted (after wrapping and cutting), for the tests of the layout.
  QStringList PaintedLines() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  struct TKLine {
    QString Text;
    qreal Y;
  };
  QList<TKLine> Layout(qreal& ABlockTop) const;
  bool FHot = false;
};

class QFileSystemModel;
class QMenu;

// A page's list of media files: the files of one folder as icons (the desktop's icon for each kind).
class TKMediaList : public QListView {
  Q_OBJECT
public:
  explicit TKMediaList(QWidget* AParent = nullptr);
  // Shows AFolder; false (the list keeps its folder) when it is no folder that can be read.
  bool SetFolder(const QString& AFolder);
  QString Folder() const { return FFolder; }
  // The selected file with its folder, empty when none is selected.
  QString SelectedFile() const;
  QFileSystemModel* Model() const { return FModel; }

Q_SIGNALS:
  // The selection changed, or the selected file went away.
  void SelectionChanged();

private:
  QFileSystemModel* FModel;
  QString FFolder;
};

class TKStartPage : public TKPanel {
  Q_OBJECT
public:
  explicit TKStartPage(QWidget* AParent = nullptr);

  static constexpr int Tiles = 8;

  TKGlyphButton* btnnewsr;
  TKGlyphButton* btnNewProject;
  TKGlyphButton* btnOpenProject;
  TKGlyphButton* btnNewVideo;

  QPushButton* btnRecordings;
  QPushButton* btnProjects;
  QPushButton* btnVideos;
  QPushButton* btnImages;
  TKGlyphButton* btnPlayItem;
  TKGlyphButton* btnEditItem;
  TKGlyphButton* btnDeleteItem;
  TKGlyphButton* btnOpenItemLocation;
  TKGlyphButton* btnListFolders;

  QStackedWidget* pageIntroViewer;
  QWidget* pageRecordings;
  QWidget* pageProjects;
  QWidget* pageVideos;
  QWidget* pageImages;
  std::array<TKRecentImage*, Tiles + 1> imgrecent{};   // 1 … 8
  std::array<TKRecentButton*, Tiles + 1> btnrecent{};  // 1 … 8
  TKMediaList* ListRecordings;
  TKMediaList* ListVideos;
  TKMediaList* ListImages;
  // The folder menus of the media pages; the Folders button carries the one of the page shown.
  QMenu* pmRecordings;
  QMenu* pmVideos;
  QMenu* pmImages;

  // The size the page wants at the current density.
  QSize DesignSize() const;
  // Applies the density to the tiles and buttons.
  void ApplyScale();
};

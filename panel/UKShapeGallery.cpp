/*
 * Fills a gallery with the shapes an object kind may use, translates between gallery items and
 * catalogue rows, and builds the controls that edit a shape's roundness. An item's image index is
 * its catalogue row minus one, so FillShapeGallery and SelectedShapeRow must keep the same offset.
 * DialAngleOfRoundness and RoundnessOfDialAngle mirror each other segment by segment and must
 * change together.
 */
#include "panel/UKShapeGallery.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/UKMath.h"
#include "uikit/UKGalleryMenu.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKWidgets.h"

void FillShapeGallery(TKGalleryMenu* AGallery, TKObjectType AObjectType) {
  if (!AGallery) return;
  AGallery->Clear();
  // The gallery is already cleared here, so an invalid kind leaves it empty; the check also keeps
  // the index into Available in range.
  if (!IsObjectType(AObjectType)) return;
  for (int row = 1; row <= ShapeCount; ++row) {
    const TKShapeInfo& shape = ShapeInfo(TKShapeRow(row));
    if (shape.Available[size_t(AObjectType)]) AGallery->AddItem(row - 1, QString(shape.Name));
  }
}

int ShapeGalleryIndex(const TKGalleryMenu* AGallery, const QString& AName) {
  if (!AGallery || AGallery->Count() == 0) return -1;
  for (int i = 0; i < AGallery->Count(); ++i)
    if (AGallery->Hint(i) == AName) return i;
  return 0;
}

TKShapeRow SelectedShapeRow(const TKGalleryMenu* AGallery) {
  if (!AGallery || AGallery->Count() == 0) return srNone;
  int item = AGallery->ItemIndex();
  if (item < 0 || item >= AGallery->Count()) item = 0;
  // An item's position is not its row, because unavailable shapes are skipped: if only rows 1 and
  // 3 are offered, item 1 has image index 2 and gives row 3.
  const int row = AGallery->ImageIndex(item) + 1;
  return row >= 1 && row <= ShapeCount ? TKShapeRow(row) : srNone;
}

void PaintShapeButton(QPainter& APainter, const QRect& ARect, const QList<QImage>& AImages, int AImageIndex) {
  if (AImageIndex < 0 || AImageIndex >= AImages.size()) return;
  const QImage& image = AImages[AImageIndex];
  APainter.drawImage(ARect.left() + (ARect.width() - image.width()) / 2,
                     ARect.top() + (ARect.height() - image.height()) / 2, image);
}

TKPaintButton* MakeShapePicker(QWidget* AParent, const QRect& AGeometry,
                               std::function<const QList<QImage>*()> AImages, const int* AImageIndex,
                               TKGalleryMenu*& AGallery) {
  auto* button = new TKPaintButton(AParent);
  button->setObjectName(QStringLiteral("btnShape"));
  button->setGeometry(AGeometry);
  // The button keeps the pointer AImageIndex and reads it at each paint, so the integer must
  // outlive the button, and a changed index shows at the next repaint.
  button->OnPaintContent = [AImages = std::move(AImages), AImageIndex](QPainter* ACanvas, const QRect& ARect,
                                                                       TKPaintButtonState) {
    if (const QList<QImage>* images = AImages()) PaintShapeButton(*ACanvas, ARect, *images, *AImageIndex);
  };
  auto* gallery = new TKGalleryMenu(button);
  gallery->setObjectName(QStringLiteral("gmShape"));
  gallery->SetColumnCount(5);
  QObject::connect(button, &QToolButton::clicked, gallery,
                   [button, gallery] { gallery->popup(button->mapToGlobal(QPoint(0, button->height()))); });
  AGallery = gallery;
  return button;
}

bool ShapeUsesDial(const TKShapeInfo& AShape) {
  return AShape.Adjustable == 0 && AShape.Hint == QLatin1String("Angle");
}

std::optional<int> DialAngleOfRoundness(float ARoundness) {
  const double r = ARoundness;
  // Written as a negated range test so that NaN is refused too.
  if (!(r >= 0 && r <= 0.5)) return std::nullopt;
  double a;
  if (r < 0.125)
    a = 720 * r + 135;
  else if (r < 0.25)
    a = 720 * (r - 0.125) + 225;
  else if (r < 0.375) {
    a = 720 * (r - 0.25) + 315;
    // Roundness 0.35 gives 720 * 0.1 + 315 = 387, which wraps to 27; exactly 360 stays 360.
    if (a > 360) a -= 360;
  } else
    a = 720 * (r - 0.375) + 45;
  return int(Round(a));
}

float RoundnessOfDialAngle(double AAngle) {
  const double a = AAngle;
  double r;
  // Each quarter turn covers 0.125, starting at 135 degrees. That angle gives 0, so a stored 0.5,
  // which also shows as 135, comes back as 0.
  if (a >= 135 && a < 225)
    r = (a - 135) / 720;
  else if (a >= 225 && a < 315)
    r = (a - 225) / 720 + 0.125;
  else if (a >= 315 || a < 45)
    r = ((a < 45 ? a + 360 : a) - 315) / 720 + 0.25;
  else
    r = (a - 45) / 720 + 0.375;
  return float(r);
}

int RoundnessTrackValue(float ARoundness) {
  // NaN would pass through the clamp and has no valid integer conversion; infinities also give 0
  // here, not an end of the track.
  if (!std::isfinite(ARoundness)) return 0;
  return int(Round(std::clamp(double(ARoundness), 0.0, 0.5) * 100));
}

TKTrackBar* MakeRoundnessTrack(QWidget* AParent, QMenu*& AAdjustMenu) {
  auto* track = new TKTrackBar(AParent);
  track->setObjectName(QStringLiteral("roundness"));
  track->setRange(0, 50);
  track->JumpToClick = true;
  AAdjustMenu = new QMenu(track);
  AAdjustMenu->setObjectName(QStringLiteral("pmadjust"));
  // The tags are percentages of the track's length, so 100 sets position 50, which is roundness
  // 0.5.
  for (const int tag : {0, 25, 50, 75, 100}) {
    QAction* item = AAdjustMenu->addAction(QStringLiteral("%1%").arg(tag));
    item->setProperty("Tag", tag);
    QObject::connect(item, &QAction::triggered, track, [track, tag] { track->SetValue(tag / 2); });
  }
  // Qt emits customContextMenuRequested only under this policy.
  track->setContextMenuPolicy(Qt::CustomContextMenu);
  QMenu* menu = AAdjustMenu;
  QObject::connect(track, &QWidget::customContextMenuRequested, track,
                   [track, menu](const QPoint& APos) { menu->popup(track->mapToGlobal(APos)); });
  return track;
}

TKGearDial* MakeAngleDial(QWidget* AParent, const char* AName, const char* AMenuName) {
  auto* dial = new TKGearDial(AParent);
  dial->setObjectName(QLatin1String(AName));
  dial->setToolTip(QStringLiteral("Angle"));
  // Both ends are the same direction: RoundnessOfDialAngle gives 0.3125 for 0 and for 360.
  dial->SetRange(0, 360);
  dial->Step = 1;
  dial->SetPresets({0, 45, 90, 135, 180, 225, 270, 315});
  if (dial->PopupMenu()) dial->PopupMenu()->setObjectName(QLatin1String(AMenuName));
  return dial;
}

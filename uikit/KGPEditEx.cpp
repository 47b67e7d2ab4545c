/*
 * Keeps one number in step across three places: FValue holds it in full, the spin edit shows it,
 * and the track bar stands at its truncated position. User changes arrive through TrackBarChange
 * or EditChange and end in OnChange, while a value from code arrives through SetValue and does
 * not. FBlocked stops the controls from answering each other's updates, FTrackBarHandler is off
 * during a glide, and the track bar's Tag is 1 while its target came from code.
 */
#include "uikit/KGPEditEx.h"

#include <QMenu>
#include <cmath>
#include <limits>

#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"

namespace {
// Saturates instead of overflowing, so bounds beyond int still give the track bar a valid range:
// 3e9 becomes 2147483647, and -2.7 becomes -2.
int TruncToInt(double AValue) {
  return int(std::clamp<int64_t>(Trunc(AValue), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

TKGPEditEx::TKGPEditEx(QWidget* AParent) : TKPanel(AParent) {
  FrameWidth = 0;
  FrameSides = 0;
  resize(100, 25);
  setFixedHeight(25);
  QFont f = font();
  f.setPointSize(9);
  setFont(f);
  Margins = QMargins(20, 2, 20, 2);
  Transparent = false;

  FCaption = new TKLabel(this);
  FCaption->setObjectName(QStringLiteral("Caption"));
  FCaption->AutoSize = false;
  FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FCaption->setContentsMargins(0, 0, 0, 0);

  FEdit = new TKSpinEdit(this);
  FEdit->setObjectName(QStringLiteral("Edit"));
  QFont ef = font();
  ef.setPointSize(8);
  ef.setBold(true);
  FEdit->setFont(ef);
  FEdit->resize(60, 21);
  // The row is narrow: the track bar gives the coarse steps, the keys and the wheel the fine ones.
  FEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  FEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  FTrackBar = new TKTrackBar(this);
  FTrackBar->setObjectName(QStringLiteral("TrackBar"));
  FTrackBar->resize(111, 15);

  // Set before the signals are connected below, so the starting values reach neither
  // TrackBarChange nor EditChange.
  FEdit->setRange(FMinValue, FMaxValue);
  FEdit->SetValueByCode(FValue);
  FTrackBar->setRange(TruncToInt(FMinValue), TruncToInt(FMaxValue));
  FTrackBar->SetValue(TruncToInt(FValue));

  FPropAnimation = std::make_unique<TIKPropertyAnimation>(FTrackBar, QStringLiteral("Value"), TIKValue(0.0));
  FPropAnimation->FreeOnFinished = false;
  FPropAnimation->Duration = 0.3;
  FPropAnimation->TimingFunction = TimingFunctionEaseOut;
  FPropAnimation->OnFinish = [this](TIKAnimation*) { PropAnimationFinish(); };

  connect(FEdit, &TKSpinEdit::Change, this, [this] { EditChange(FEdit); });
  connect(FEdit, &TKSpinEdit::KeyDown, this, [this](int AKey) { EditKeyDown(AKey); });
  connect(FEdit, &TKSpinEdit::Exit, this, [this] { EditExit(); });
  connect(FTrackBar, &TKTrackBar::Change, this, [this] { TrackBarChange(); });
  FTrackBar->Tag = 0;

  FEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& APos) { ShowPopupMenu(FEdit, APos); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) { ShowPopupMenu(this, APos); });

  FScaleM = ScreenPPI();
  FScaleD = 96;
  Loaded();
}

TKGPEditEx::~TKGPEditEx() {
  FSnapValues.clear();
  // Stop reports through OnFinish, so the callback is cleared first to keep PropAnimationFinish
  // from running during destruction.
  FPropAnimation->OnFinish = nullptr;
  FPropAnimation->Stop();
  FPropAnimation.reset();
}

void TKGPEditEx::Loaded() {
  FEdit->setRange(FMinValue, FMaxValue);
  FTrackBar->setRange(TruncToInt(FMinValue), TruncToInt(FMaxValue));
  // Blocked so that TrackBarChange does not take this for a drag, which could snap FValue to a
  // preset or cut 12.7 to 12.
  FBlocked = true;
  FTrackBar->SetValue(TruncToInt(FValue));
  FBlocked = false;
  Resize();
}

void TKGPEditEx::Resize() {
  if (!FEdit) return;
  auto s = [this](int n) { return MulDiv(n, FScaleM, FScaleD); };
  const int top = Margins.top();
  // Placed from right to left, since each control is positioned from the one before. At scale
  // 96/96 and width 300 the 60 wide edit starts at 300 - 60 - 20 = 220, the track bar at 220 - 111
  // - 5 = 104, and the caption gets 104 - 30 - 5 = 69.
  FEdit->setGeometry(width() - FEdit->width() - Margins.right(), top, FEdit->width(),
                     std::max(1, height() - top - Margins.bottom()));
  const int trackWidth = s(111);
  FTrackBar->setGeometry(FEdit->x() - trackWidth - s(5), s(3) + top, trackWidth, s(15));
  const int captionLeft = s(10) + Margins.left();
  FCaption->setGeometry(captionLeft, s(3) + top, std::max(0, FTrackBar->x() - captionLeft - s(5)),
                        std::max(FCaption->sizeHint().height(), s(15)));
}

void TKGPEditEx::ChangeScale(int M, int D) {
  if (D == 0) return;
  // The ratio replaces the stored one, so repeated calls do not compound.
  FScaleM = M;
  FScaleD = D;
  Resize();
}

void TKGPEditEx::SetMinValue(double AValue) {
  FMinValue = AValue;
  Loaded();
}

void TKGPEditEx::SetMaxValue(double AValue) {
  FMaxValue = AValue;
  Loaded();
}

void TKGPEditEx::SetUM(const QString& S) {
  FUM = S;
  FEdit->SetUnitText(S);
}

void TKGPEditEx::SetSnapValues(const std::vector<int>& AValues) {
  FSnapValues = AValues;
  if (FSnapValues.empty()) return;
  delete FPopupMenu;
  FPopupMenu = new QMenu(this);
  FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  const int64_t defaultValue = Round(DefaultValue);
  for (const int v : FSnapValues) {
    QAction* item = FPopupMenu->addAction(QString::number(v) + QLatin1Char(' ') + FUM);
    if (v == defaultValue) FPopupMenu->setDefaultAction(item);
    connect(item, &QAction::triggered, this, [this, item] { PopupMenuClick(item); });
  }
}

void TKGPEditEx::ShowPopupMenu(QWidget* AWidget, const QPoint& APos) {
  if (FPopupMenu) FPopupMenu->popup(AWidget->mapToGlobal(APos));
}

void TKGPEditEx::PopupMenuClick(QAction* ASender) {
  if (!FPopupMenu || !ASender) return;
  // Actions were added in the order of FSnapValues, so the position in the menu is the index into
  // the list.
  const qsizetype index = FPopupMenu->actions().indexOf(ASender);
  if (index < 0 || size_t(index) >= FSnapValues.size()) return;
  FTrackBar->SetValue(FSnapValues[size_t(index)]);
}

void TKGPEditEx::TrackBarChange() {
  if (!FTrackBarHandler || FBlocked) return;
  FBlocked = true;
  const bool user = FTrackBar->Tag == 0;
  // With SnapDelta 5 and a preset of 50, position 47 lies within 45 to 55 and jumps to 50. The
  // first preset within reach, in list order, wins. The nested Change from SetValue ends at
  // FBlocked.
  if (user)
    for (const int v : FSnapValues)
      if (v - SnapDelta <= FTrackBar->Value() && FTrackBar->Value() <= v + SnapDelta) {
        FTrackBar->SetValue(v);
        break;
      }
  if (user) {
    FEdit->SetValueByCode(FTrackBar->Value());
    FValue = FTrackBar->Value();
  } else {
    // A value set by code stays as it was given, so that showing it and writing it back unchanged
    // never rounds it to the track bar's whole positions.
    FEdit->SetValueByCode(FValue);
  }
  FBlocked = false;
  if (user && OnChange) OnChange(this);
}

void TKGPEditEx::EditChange(QObject* ASender) {
  if (FBlocked) return;
  if (ASender && !FEdit->Modified) return;
  // Blocked so the track bar's Change cannot snap or round what was typed: 12.7 moves the bar to
  // 12 while FValue becomes 12.7.
  FBlocked = true;
  FTrackBar->SetValue(TruncToInt(FEdit->value()));
  FBlocked = false;
  FValue = FEdit->value();
  if (OnChange) OnChange(this);
}

void TKGPEditEx::EditExit() {
  // Only the user's typing is taken over: leaving an untouched edit changes nothing.
  if (!FEdit->Modified) return;
  EditChange(nullptr);
  FEdit->Modified = false;
}

void TKGPEditEx::EditKeyDown(int AKey) {
  if (AKey != Qt::Key_Return && AKey != Qt::Key_Enter) return;
  if (!FEdit->Modified) return;
  EditChange(nullptr);
  // Cleared once the value is taken, so leaving the edit next does not report it again.
  FEdit->Modified = false;
}

void TKGPEditEx::SetValue(double V) {
  // A value that is no number (from a damaged file) shows as the lower bound.
  if (!std::isfinite(V)) V = FMinValue;
  if (V == FValue) return;
  // A glide under way ends where it is before the new one begins.
  FPropAnimation->Stop();
  // Set after Stop, not before: stopping a running glide goes through PropAnimationFinish, which
  // clears the Tag, and the end of the new glide would then count as a drag.
  FTrackBar->Tag = 1;
  FValue = V;
  FEdit->SetValueByCode(V);
  if (Animate) {
    // Only the track bar travels, to 72 for 72.8; FValue already holds the full target.
    FTrackBarHandler = false;
    FPropAnimation->ToValue = TIKValue(double(Trunc(V)));
    FPropAnimation->Start();
  } else {
    FTrackBar->SetValue(TruncToInt(V));
    FTrackBar->Tag = 0;
  }
}

void TKGPEditEx::PropAnimationFinish() {
  // Switched on first because TrackBarChange returns without it. The Tag is cleared last, so that
  // this call still shows FValue instead of adopting the bar's truncated position.
  FTrackBarHandler = true;
  TrackBarChange();
  FTrackBar->Tag = 0;
}

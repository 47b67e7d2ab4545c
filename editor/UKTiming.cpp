/*
 * Lets the user edit an object's start and end inside limits worked out beforehand. Execute reads
 * the object and its track into MinStart, MaxEnd, MinDuration and CrtDuration, fills the edits and
 * blocks until the dialog closes. Meanwhile the change handlers and the buttons correct the edits
 * against those four values. The object itself is not changed here: after a true result the caller
 * reads TimeStart and TimeEnd.
 */
#include "editor/UKTiming.h"

#include <QPushButton>
#include <QTimeEdit>
#include <algorithm>
#include <limits>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "foundation/UKScreen.h"
#include "model/UKProject.h"
#include "properties/UKPropTransition.h"
#include "uikit/UKIcons.h"
#include "uikit/UKWidgets.h"

TKTiming* KTiming = nullptr;

namespace {

// What a time edit can show: 00:00:00.000 to 23:59:59.999.
constexpr int LastMs = 24 * 3600 * 1000 - 1;

int EditMs(const QTimeEdit* AEdit) { return AEdit->time().msecsSinceStartOfDay(); }

// The tag is 1 while the time is set, because timeChanged fires inside setTime and the change
// handlers return at once on that tag. Without it a correction would start another correction.
// Times outside the day are clamped to 0 or LastMs.
void SetEditMs(QTimeEdit* AEdit, int AMs) {
  SetTag(AEdit, 1);
  AEdit->setTime(QTime::fromMSecsSinceStartOfDay(std::clamp(AMs, 0, LastMs)));
  SetTag(AEdit, 0);
}

// A null property, one of another type and an unchecked transition all count as 0.
int TransitionDuration(const TKPropBase* AProperty) {
  const auto* t = dynamic_cast<const TKPropTransition*>(AProperty);
  return t && t->GetChecked() ? std::max(0, t->Duration()) : 0;
}

// Sums of times are made in 64 bits and brought back to int here, so they saturate instead of
// overflowing.
int ClampInt(int64_t AValue) {
  return int(std::clamp<int64_t>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

TKTiming::TKTiming(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("KTiming"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const std::pair<QPushButton**, const char*> row[] = {{&btnExtendLeft, "Extend Left"},
                                                       {&btnMoveLeft, "Move Left"},
                                                       {&btnMoveRight, "Move Right"},
                                                       {&btnExtendRight, "Extend Right"}};
  // The four buttons of the row show their whole captions: the dialog grows with the font.
  int bw = 0;
  for (const auto& [button, caption] : row) {
    *button = new QPushButton(QLatin1String(caption), this);
    bw = std::max(bw, (*button)->fontMetrics().horizontalAdvance(QLatin1String(caption)) + ScalePPI(24));
  }
  const int gap = ScalePPI(4);
  // Short captions still fill the usual width: at 96 DPI the floor is (360 - 40 - 12) / 4 = 77,
  // which makes W 360 again.
  bw = std::max(bw, (ScalePPI(360) - ScalePPI(40) - 3 * gap) / 4);
  const int W = 4 * bw + 3 * gap + ScalePPI(40), H = ScalePPI(170);
  setFixedSize(W, H);

  lbTimeStartEnd = new TKLabel(this);
  lbTimeStartEnd->setObjectName(QStringLiteral("lbTimeStartEnd"));
  lbTimeStartEnd->SetCaption(QStringLiteral("Time Start / End"));
  lbTimeStartEnd->move(ScalePPI(20), ScalePPI(14));

  auto makeEdit = [this](const char* AName, const char* AHint) {
    auto* e = new QTimeEdit(this);
    e->setObjectName(QLatin1String(AName));
    e->setToolTip(QLatin1String(AHint));
    e->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
    e->setTimeRange(QTime(0, 0), QTime::fromMSecsSinceStartOfDay(LastMs));
    e->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return e;
  };
  edTimeStart = makeEdit("edTimeStart", "Time Start");
  edTimeEnd = makeEdit("edTimeEnd", "Time End");
  edTimeStart->setGeometry(ScalePPI(20), ScalePPI(38), ScalePPI(132), ScalePPI(26));
  edTimeEnd->setGeometry(W - ScalePPI(20) - ScalePPI(132), ScalePPI(38), ScalePPI(132), ScalePPI(26));
  connect(edTimeStart, &QTimeEdit::timeChanged, this, [this] { edTimeStartChange(); });
  connect(edTimeEnd, &QTimeEdit::timeChanged, this, [this] { edTimeEndChange(); });

  btnFixedDuration = new TKGlyphButton(this);
  btnFixedDuration->setObjectName(QStringLiteral("btnFixedDuration"));
  btnFixedDuration->setToolTip(QStringLiteral("Fixed Duration"));
  btnFixedDuration->setCheckable(true);
  btnFixedDuration->setIconSize(QSize(ScalePPI(18), ScalePPI(18)));
  btnFixedDuration->setGeometry((W - ScalePPI(30)) / 2, ScalePPI(38), ScalePPI(30), ScalePPI(26));
  connect(btnFixedDuration, &QToolButton::clicked, this, [this] { btnFixedDurationClick(); });

  int x = ScalePPI(20);
  // Object names come from the captions without the space, "Extend Left" giving btnExtendLeft.
  // Auto-default is turned off because Qt would otherwise let Enter in an edit press one of these
  // buttons.
  for (const auto& [button, caption] : row) {
    (*button)->setObjectName(QStringLiteral("btn") + QString::fromLatin1(caption).remove(QLatin1Char(' ')));
    (*button)->setAutoDefault(false);
    (*button)->setGeometry(x, ScalePPI(76), bw, ScalePPI(26));
    x += bw + gap;
  }
  connect(btnExtendLeft, &QPushButton::clicked, this, [this] { btnExtendLeftClick(); });
  connect(btnExtendRight, &QPushButton::clicked, this, [this] { btnExtendRightClick(); });
  connect(btnMoveLeft, &QPushButton::clicked, this, [this] { btnMoveLeftClick(); });
  connect(btnMoveRight, &QPushButton::clicked, this, [this] { btnMoveRightClick(); });

  const TKDialogButtons buttons = MakeDialogButtons(this, W, H, ScalePPI(20), QStringLiteral("Save"));
  pButtons = buttons.Band;
  btnSave = buttons.Default;
  btnCancel = buttons.Cancel;
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

int TKTiming::TimeStart() const { return EditMs(edTimeStart); }

int TKTiming::TimeEnd() const { return EditMs(edTimeEnd); }

bool TKTiming::Fixed() const { return btnFixedDuration->isChecked(); }

void TKTiming::SetTimes(int AStart, int AEnd) {
  SetEditMs(edTimeStart, AStart);
  SetEditMs(edTimeEnd, AEnd);
}

bool TKTiming::Execute(TKObject* AObject) {
  Tag = 0;
  if (!AObject || !Editor || !Editor->ActiveProject) return false;
  TKProject* project = Editor->ActiveProject;
  // The live check comes before the object is first read, so a pointer the project no longer holds
  // is not followed.
  if (project->SelectedObject == project || !project->IsLiveObject(AObject) || AObject == project) return false;
  setWindowTitle(AObject->ObjectName());

  // The shortest length: past the last keyframe, and long enough for the checked transitions.
  int64_t m = int64_t(AObject->GetLastTransfEndTime()) + 100;
  const int transitions = TransitionDuration(AObject->TrIn()) + TransitionDuration(AObject->TrOut());
  if (transitions > 0) m = std::max<int64_t>(m, transitions);
  const int duration = ClampInt(int64_t(AObject->TimeEnd()) - AObject->TimeStart());
  // With a last keyframe end of 1400 and transitions of 500 and 1200, m goes from 1500 to 1700. An
  // object that cannot be resized takes its present length as the minimum instead.
  MinDuration = AObject->CanResizeTimeline() ? ClampInt(m) : duration;

  // The neighbours on the object's track.
  int64_t maxEnd = project->TimeEnd(), minStart = 0;
  // Narrows the limits to the nearest objects before and after; one that just touches counts too.
  // For an object at 2000 to 5000 with others at 0 to 1500 and 7000 to 9000, MinStart is 1500 and
  // MaxEnd 7000. With no neighbour the limits stay 0 and the project's end.
  for (const auto& o : project->Objects) {
    if (o.get() == AObject || o->Track() != AObject->Track()) continue;
    if (o->TimeStart() >= AObject->TimeEnd()) maxEnd = std::min<int64_t>(maxEnd, o->TimeStart());
    if (o->TimeEnd() <= AObject->TimeStart()) minStart = std::max<int64_t>(minStart, o->TimeEnd());
  }
  MaxEnd = ClampInt(maxEnd);
  MinStart = ClampInt(minStart);

  SetTimes(AObject->TimeStart(), AObject->TimeEnd());
  CrtDuration = duration;

  btnFixedDuration->setChecked(true);
  btnFixedDuration->setEnabled(AObject->CanResizeTimeline());
  // setChecked does not emit clicked, so the handler is called directly to bring the glyph and the
  // enabled states in line.
  btnFixedDurationClick();

  CenterOnForm(this, Editor);
  Editor->ShowClientInActiveEffect();
  exec();
  Editor->HideClientInActiveEffect();
  // Closing the window by its title bar leaves Tag at 0 and so counts as Cancel.
  return Tag == 1;
}

void TKTiming::btnSaveClick() {
  Tag = 1;
  accept();
}

void TKTiming::btnCancelClick() {
  Tag = 0;
  reject();
}

// While the duration is fixed the end follows the start, so what would change the length is
// disabled; the start edit and the move buttons work in both modes.
void TKTiming::btnFixedDurationClick() {
  btnFixedDuration->SetGlyphIndex(Fixed() ? giLinked : giUnlinked);
  for (QWidget* w : std::initializer_list<QWidget*>{edTimeEnd, btnExtendLeft, btnExtendRight}) w->setEnabled(!Fixed());
}

// Fixed, the pair moves as one: with a length of 3000 and MaxEnd 7000, a start of 4500 would end
// at 7500, so it becomes 4000 to 7000. Otherwise the end stands and the start gives way: with
// MinDuration 800 and end 5000, 4600 becomes 4200.
void TKTiming::edTimeStartChange() {
  if (TagOf(edTimeStart) == 1) return;
  int64_t start = std::max(TimeStart(), MinStart), end = TimeEnd();
  if (Fixed()) {
    if (start + CrtDuration > MaxEnd) start = int64_t(MaxEnd) - CrtDuration;
    end = start + CrtDuration;
  } else if (end < start + MinDuration) {
    start = end - MinDuration;
  }
  SetTimes(ClampInt(start), ClampInt(end));
}

// Moves only the end, since this edit is disabled while the duration is fixed. With start 2000,
// MinDuration 800 and MaxEnd 7000, a typed 2500 becomes 2800 and 7600 becomes 7000.
void TKTiming::edTimeEndChange() {
  if (TagOf(edTimeEnd) == 1) return;
  const int64_t start = TimeStart();
  int64_t end = std::min(TimeEnd(), MaxEnd);
  if (end < start + MinDuration) end = start + MinDuration;
  SetEditMs(edTimeEnd, ClampInt(end));
}

void TKTiming::btnExtendLeftClick() {
  SetEditMs(edTimeStart, MinStart);
  // Measured again from the edits so that a later move keeps the extended length.
  CrtDuration = TimeEnd() - TimeStart();
}

void TKTiming::btnExtendRightClick() {
  SetEditMs(edTimeEnd, MaxEnd);
  CrtDuration = TimeEnd() - TimeStart();
}

// Keeps the length and starts at the lower limit: MinStart 1500 and a length of 3000 give 1500 to
// 4500.
void TKTiming::btnMoveLeftClick() {
  SetTimes(MinStart, int(std::min<int64_t>(int64_t(MinStart) + CrtDuration, LastMs)));
}

void TKTiming::btnMoveRightClick() { SetTimes(ClampInt(int64_t(MaxEnd) - CrtDuration), MaxEnd); }

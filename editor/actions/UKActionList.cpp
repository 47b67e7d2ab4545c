#include "editor/actions/UKActionList.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDateTime>
#include <QTimer>

namespace {

qint64 Now() { return QDateTime::currentMSecsSinceEpoch(); }

// Whether a menu offers anything to run: a visible enabled item, or a submenu that does.
bool AnyEnabled(const QMenu* AMenu, int ADepth = 0) {
  if (!AMenu || ADepth > 8) return false;
  for (const QAction* a : AMenu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (const QMenu* sub = a->menu()) {
      if (a->isEnabled() && AnyEnabled(sub, ADepth + 1)) return true;
    } else if (a->isEnabled()) {
      return true;
    }
  }
  return false;
}

// Enables each plain submenu below AMenu (one that is no action of the list) exactly when it has
// something enabled, deepest first.
void UpdatePlainSubmenus(QMenu* AMenu, const QList<QAction*>& AListed, int ADepth = 0) {
  if (!AMenu || ADepth > 8) return;
  for (QAction* a : AMenu->actions()) {
    QMenu* sub = a->menu();
    if (!sub) continue;
    UpdatePlainSubmenus(sub, AListed, ADepth + 1);
    if (!AListed.contains(a)) a->setEnabled(AnyEnabled(sub));
  }
}

}  // namespace

TKActionList::TKActionList(QObject* AParent) : QObject(AParent) {}

QAction* TKActionList::Add(const TKActionRow& ARow, QMenu* ASubmenu) {
  const QString caption = QString::fromUtf8(ARow.Caption);
  QAction* a = ASubmenu ? ASubmenu->menuAction() : new QAction(caption, this);
  if (ASubmenu) ASubmenu->setTitle(caption);
  a->setObjectName(QString::fromLatin1(ARow.Name));
  a->setProperty("Category", QString::fromLatin1(ARow.Category));
  a->setProperty("Tag", ARow.Tag);
  a->setProperty("GroupIndex", ARow.GroupIndex);
  a->setProperty("Submenu", ARow.Submenu);
  // a row without a shortcut holds the default combination, Key_unknown
  if (ARow.ShortCut.key() != Qt::Key_unknown && ARow.ShortCut.key() != Qt::Key(0))
    a->setShortcut(QKeySequence(ARow.ShortCut));
  a->setCheckable(ARow.Checkable);
  if (!ARow.Submenu) connect(a, &QAction::triggered, this, [this, a] { Run(a); });
  FActions << a;
  FByName.insert(a->objectName(), a);
  return a;
}

QAction* TKActionList::Find(const QString& AName) const { return FByName.value(AName); }

void TKActionList::SetExecute(const QString& AName, std::function<void()> AHandler) {
  QAction* a = Find(AName);
  Q_ASSERT_X(a, "SetExecute", qPrintable(AName));
  if (a) FExecute.insert(a, std::move(AHandler));
}

void TKActionList::Bind(QAction* AAction, std::function<void()> AHandler) {
  if (!AAction) return;
  FExecute.insert(AAction, std::move(AHandler));
  connect(AAction, &QAction::triggered, this, [this, AAction] { Run(AAction); });
  connect(AAction, &QObject::destroyed, this, [this, AAction] { FExecute.remove(AAction); });
}

bool TKActionList::HasExecute(const QAction* AAction) const {
  if (!AAction) return false;
  if (AAction->property("Submenu").toBool()) return true;
  const auto it = FExecute.constFind(AAction);
  return it != FExecute.constEnd() && bool(*it);
}

void TKActionList::SetUpdate(const QStringList& ANames, std::function<bool()> AEnabled,
                             std::function<bool()> AChecked) {
  for (const QString& name : ANames) {
    QAction* a = Find(name);
    Q_ASSERT_X(a, "SetUpdate", qPrintable(name));
    if (a) FUpdate.insert(a, {AEnabled, AChecked});
  }
}

namespace {

bool Gate(const std::function<bool()>& AGate) {
  try {
    return AGate();
  } catch (...) {
    return false;  // a gate that cannot be answered leaves its command off
  }
}

}  // namespace

bool TKActionList::Allowed(const QAction* AAction) const {
  const auto u = FUpdate.constFind(AAction);
  return u == FUpdate.constEnd() || !u->Enabled || Gate(u->Enabled);
}

void TKActionList::UpdateActions() {
  auto gate = Gate;
  // Commands first, then the actions that carry their menus, which need something enabled inside.
  for (const bool carriers : {false, true}) {
    for (QAction* a : std::as_const(FActions)) {
      QMenu* menu = a->menu();
      if ((menu != nullptr) != carriers) continue;
      bool enabled = HasExecute(a);
      const auto u = FUpdate.constFind(a);
      if (enabled && u != FUpdate.constEnd() && u->Enabled) enabled = gate(u->Enabled);
      if (enabled && menu) enabled = AnyEnabled(menu);
      a->setEnabled(enabled);
      if (u != FUpdate.constEnd() && u->Checked) a->setChecked(gate(u->Checked));
    }
  }
  FWatched.removeAll(nullptr);
  for (const QPointer<QMenu>& m : std::as_const(FWatched)) UpdatePlainSubmenus(m, FActions);
  FEventsSinceUpdate = false;
  FLastUpdate = Now();
  if (OnUpdated) OnUpdated();
}

void TKActionList::WatchMenu(QMenu* AMenu) {
  if (!AMenu) return;
  FWatched << AMenu;
  connect(AMenu, &QMenu::aboutToShow, this, &TKActionList::UpdateActions);
}

void TKActionList::StartIdleUpdates(int AInterval) {
  FInterval = std::max(0, AInterval);
  if (!FIdleTimer) {
    FIdleTimer = new QTimer(this);
    FIdleTimer->setSingleShot(true);
    connect(FIdleTimer, &QTimer::timeout, this, &TKActionList::UpdateActions);
  }
  QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread());
  if (!d) return;
  StopIdleUpdates();
  // Something was handled since the last update: update once the loop is about to wait, but not
  // more often than every FInterval ms. An update that changed nothing leaves the loop asleep.
  connect(d, &QAbstractEventDispatcher::awake, this, [this] { FEventsSinceUpdate = true; });
  connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
    if (!FEventsSinceUpdate || FIdleTimer->isActive()) return;
    FIdleTimer->start(int(std::clamp<qint64>(FInterval - (Now() - FLastUpdate), 0, FInterval)));
  });
}

void TKActionList::StopIdleUpdates() {
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread())) disconnect(d, nullptr, this, nullptr);
  if (FIdleTimer) FIdleTimer->stop();
}

void TKActionList::Run(QAction* AAction) {
  const auto it = FExecute.constFind(AAction);
  if (it == FExecute.constEnd() || !*it) return;
  // a copy: the handler may rebuild the menu that holds this action
  const std::function<void()> handler = *it;
  try {
    if (OnActionExecute) OnActionExecute(AAction);
  } catch (...) {
    // a step marker that cannot be stored never stops the command
  }
  try {
    handler();
  } catch (const std::exception& e) {
    if (OnException) OnException(QString::fromUtf8(e.what()));
  } catch (...) {
    if (OnException) OnException(AAction->text());
  }
}

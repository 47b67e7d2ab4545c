#pragma once
// The main window's commands: one table of rows (name, caption, category, shortcut, tag, group),
// the actions made from it with their handlers, and the updater that enables and checks every
// action from one place, when the event loop goes idle (throttled) and before a menu shows.
// A command joins by adding its row and its handlers; an action without an execute handler stays
// disabled, so nothing on screen looks usable while it does nothing.

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QTimer;

struct TKActionRow {
  const char* Name;
  const char* Caption;
  const char* Category = "";
  QKeyCombination ShortCut = {};
  int Tag = 0;
  int GroupIndex = 0;
  bool Checkable = false;
  // Carries a submenu or a drop-down menu: it runs nothing itself.
  bool Submenu = false;
};

// Every action of the main window.
const std::vector<TKActionRow>& EditorActionRows();

class TKActionList : public QObject {
  Q_OBJECT
public:
  explicit TKActionList(QObject* AParent = nullptr);

  // A submenu row takes ASubmenu's own action, so that the menu shows where the action is placed.
  QAction* Add(const TKActionRow& ARow, QMenu* ASubmenu = nullptr);
  QAction* Find(const QString& AName) const;
  const QList<QAction*>& Actions() const { return FActions; }

  // The action's execute handler, run behind the step marker and the exception guard.
  void SetExecute(const QString& AName, std::function<void()> AHandler);
  // The same for an action that is no row (the items of a list-like menu).
  void Bind(QAction* AAction, std::function<void()> AHandler);
  // An execute handler or a menu of its own.
  bool HasExecute(const QAction* AAction) const;

  // The update handler of a family of actions: each is enabled exactly when AEnabled answers true
  // (and it has an execute handler), and checked as AChecked answers when that is given. An action
  // without an update handler is enabled when it has an execute handler.
  void SetUpdate(const QStringList& ANames, std::function<bool()> AEnabled, std::function<bool()> AChecked = {});

  // What AAction's update handler answers now (true without one), handler or not.
  bool Allowed(const QAction* AAction) const;

  // Runs every update handler now.
  void UpdateActions();
  // Updates before AMenu (and each submenu it gets later) shows.
  void WatchMenu(QMenu* AMenu);
  // Updates after the event loop has handled something and is going idle, at most every AInterval ms.
  void StartIdleUpdates(int AInterval = 100);
  void StopIdleUpdates();

  // Runs before every handler (the step marker).
  std::function<void(QAction* AAction)> OnActionExecute;
  // An exception that a handler let out; it never crosses Qt's event loop.
  std::function<void(const QString& AMessage)> OnException;
  // Runs after every update (states that follow the actions', such as buttons with drop-down menus).
  std::function<void()> OnUpdated;

private:
  struct TKUpdate {
    std::function<bool()> Enabled;
    std::function<bool()> Checked;
  };
  void Run(QAction* AAction);

  QList<QAction*> FActions;
  QHash<QString, QAction*> FByName;
  QHash<const QAction*, std::function<void()>> FExecute;
  QHash<const QAction*, TKUpdate> FUpdate;
  QList<QPointer<QMenu>> FWatched;
  QTimer* FIdleTimer = nullptr;
  bool FEventsSinceUpdate = false;
  qint64 FLastUpdate = 0;
  int FInterval = 100;
};

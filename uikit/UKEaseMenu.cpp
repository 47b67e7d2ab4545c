/*
 * Builds a menu of easing choices and later moves the check mark in it. The "Tag" property is the
 * only link between the two steps: items are found by that number, not by caption.
 */
#include "uikit/UKEaseMenu.h"

#include <QMenu>
#include <utility>

void BuildEaseMenu(QMenu* AMenu, const std::function<void(QAction*)>& ABind) {
  if (!AMenu) return;
  auto item = [&ABind](QMenu* AOwner, const QString& ACaption, int ATag) {
    QAction* a = AOwner->addAction(ACaption);
    a->setCheckable(true);
    a->setProperty("Tag", ATag);
    if (ABind) ABind(a);
    return a;
  };
  item(AMenu, QStringLiteral("Linear"), 0)->setObjectName(QStringLiteral("Linear1"));
  const std::pair<const char*, int> families[] = {{"Back", 3},    {"Bounce", 2}, {"Circ", 3}, {"Cubic", 3},
                                                  {"Elastic", 2}, {"Expo", 3},   {"Quad", 3}, {"Quart", 3},
                                                  {"Quint", 3},   {"Sine", 3}};
  // Numbers run on through the families in table order, after 0 for Linear: Back takes 1 to 3,
  // Bounce 4 and 5, and so on to Sine with 26 to 28. A family with a count of 2 has no "InOut".
  int tag = 1;
  for (const auto& [name, n] : families) {
    QMenu* family = AMenu->addMenu(QLatin1String(name));
    family->menuAction()->setCheckable(true);
    const char* subs[3] = {"In", "Out", "InOut"};
    for (int i = 0; i < n; ++i) item(family, QLatin1String(subs[i]), tag++);
  }
}

void CheckEaseMenu(QMenu* AMenu, int AValue) {
  if (!AMenu) return;
  // The limit is the sum of the family counts, so it has to follow the table.
  if (AValue < 0 || AValue > 28) AValue = 0;
  for (QAction* item : AMenu->actions()) {
    if (QMenu* family = item->menu()) {
      bool any = false;
      for (QAction* sub : family->actions()) {
        const bool on = sub->property("Tag").toInt() == AValue;
        sub->setChecked(on);
        any = any || on;
      }
      item->setChecked(any);
    } else {
      item->setChecked(AValue == 0);
    }
  }
}

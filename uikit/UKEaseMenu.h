#pragma once
// The easing menu: "Linear" and the ten curve families with their "In", "Out" and "InOut" items,
// each item checkable and tagged with its easing index (0 to 28). The main window's animation
// easing and the property frames that pick an easing build it here and mark the chosen item here.

#include <functional>

class QAction;
class QMenu;

// Fills AMenu (empty) with the items; ABind runs once for each item made, to attach its handler.
void BuildEaseMenu(QMenu* AMenu, const std::function<void(QAction*)>& ABind);
// Checks the item tagged AValue (an index outside 0 to 28 counts as 0) and the family that holds
// it; every other item and family is unchecked.
void CheckEaseMenu(QMenu* AMenu, int AValue);

/*
 * Handles the easing menu and the play button, leaving StoreEase and PlayRange to the derived
 * frame.
 */
#include "panel/UKFramePropMotion.h"

#include "editor/UEditor.h"
#include "editor/UKTimeline.h"
#include "media/UTimelinePlayer.h"
#include "model/UKProject.h"
#include "panel/UKFramePropTransition.h"
#include "uikit/UKEaseMenu.h"

void TFramePropMotion::Linear1Click(QAction* ASender) {
  if (!ASender || !CanWrite()) return;
  const int tag = EaseItemTag(ASender);
  // StoreEase comes first: if it stores nothing, the menu's check mark and the project's modified
  // state stay as they were.
  if (!StoreEase(tag)) return;
  SetCheckMenuItem(tag);
  Editor->ActiveProject->SetModified(true);
}

void TFramePropMotion::SetCheckMenuItem(int AValue) { CheckEaseMenu(pmEase, AValue); }

void TFramePropMotion::btnPlayClick() {
  if (Tag == 1 || !Editor || !Editor->ActiveProject || !FProperty || !FObject || !Editor->Player) return;
  // A click while the player runs only stops it and starts no new preview.
  if (Editor->PlayerRunning()) {
    Editor->Stop();
    return;
  }
  int start = 0, end = 0;
  if (!PlayRange(start, end)) return;
  Editor->Player->Play(start, end, Editor->Timeline->PlayHead, false, Editor->Timeline->FramePS);
}

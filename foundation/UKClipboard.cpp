/*
 * Holds the program's single clipboard and returns it to its empty state.
 */
#include "foundation/UKClipboard.h"

TKAppClipboard AppClipboard;

void TKAppClipboard::Clear() {
  PropList.reset();
  TrIn.reset();
  TrOut.reset();
  AudioV.reset();
  Marker = false;
  Objects.clear();
  IsCut = false;
  Project = nullptr;
  StartTime = 0;
}

#pragma once
// The records of a project's undo history: each holds an XML snapshot of one object as it was after
// a change. The history itself is part of the project.

#include <QByteArray>
#include <cstdint>

class TKObject;

enum TUndoType {
  undoInit,
  undoInsert,
  undoPaste,
  undoDelete,
  undoPlacement,
  undoShape,
  undoBackgroundFill,
  undoEffect,
  undoBackgroundBorder,
  undoShadow,
  undoTransitionIn,
  undoTransitionOut,
  undoTransitionObj,
  undoText,
  undoTextAnimation,
  undoTextPath,
  undoSketch,
  undoZoomSource,
  undoAudio,
  undoFlipOpacity,
  undoZoomAndPan,
  undoChromaKey,
  undoColorAdjust,
  undoInteractivity,
  undoVideoAction,
  undohtObjectLeft,
  undohtObjectRight,
  undohtObject,
  undohtTrIn,
  undohtTrOut,
  undohtObjTransfLeft,
  undohtObjTransfRight,
  undohtObjTransf,
  undoInsertTime,
  undoSplit,
  undoAddAnimation,
  undoDeleteAnimation,
  undoAnimationEase,
  undoPasteProperties,
  undoSeparate,
  undoTrimEnd,
  undoTrimFront,
  undoKeystroke,
  undoCaption,
  undoClosedCaptioning,
  undoProgressBar,
  undoDuplicate
};

enum TUndoIndex { undoIncrement, undoCurrent };

struct TUndoRec {
  TUndoType UType = undoInit;
  TKObject* UObject = nullptr;  // not owned; may have been freed by an undo (see History_OpenObject)
  int32_t UniqueID = 0;
  QByteArray UMStream;  // the snapshot; empty when none was taken
  int32_t UGroupIndex = 0;
};
using PTUndoRec = TUndoRec*;

#pragma once
// The program's own clipboard for cut, copy and paste of timeline objects and for copying
// properties between objects. It belongs to the UI thread.
//
// The property copies are types of the document model, which lives above this folder: the model
// installs one deleter per type (TKClipboardCopy<T>::Deleter) before it stores a copy here.

#include <QList>

class TKPropList;
class TKPropTransitionIn;
class TKPropTransitionOut;
class TKPropAudioV;
class TKObject;
class TKProject;

// An owned pointer to a type this folder cannot see; freed through the deleter of its type.
template <typename T>
class TKClipboardCopy {
public:
  // Set by the layer that defines T. Without one a stored copy could not be freed.
  static inline void (*Deleter)(T*) = nullptr;

  TKClipboardCopy() = default;
  ~TKClipboardCopy() { reset(); }
  TKClipboardCopy(const TKClipboardCopy&) = delete;
  TKClipboardCopy& operator=(const TKClipboardCopy&) = delete;

  T* get() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  // Takes ownership of ANew and frees the previous copy.
  void reset(T* ANew = nullptr) {
    T* old = FPtr;
    FPtr = ANew;
    if (old && old != ANew && Deleter) Deleter(old);
  }
  // Gives up ownership without freeing.
  T* release() {
    T* p = FPtr;
    FPtr = nullptr;
    return p;
  }

private:
  T* FPtr = nullptr;
};

struct TKAppClipboard {
  TKClipboardCopy<TKPropList> PropList;  // property set copied from a keyframe
  TKClipboardCopy<TKPropTransitionIn> TrIn;
  TKClipboardCopy<TKPropTransitionOut> TrOut;
  TKClipboardCopy<TKPropAudioV> AudioV;
  bool Marker = false;
  QList<TKObject*> Objects;  // the copied or cut objects, not owned
  bool IsCut = false;
  TKProject* Project = nullptr;  // where the objects came from
  int StartTime = 0;             // smallest start time of the copied objects, ms

  // Frees the property copies and empties the rest: the state at start and at the end.
  void Clear();
};

extern TKAppClipboard AppClipboard;

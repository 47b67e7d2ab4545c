#pragma once
// An effect of the shared drawing context that is made when it is first used rather than with its
// model: a project holds one property set per keyframe and most of those sets are never drawn, so
// effects made up front would cost more than the keyframes' own values.

#include <memory>

struct TD2DGuid;
class TD2DEffect;

class TKLazyEffect {
public:
  // AClassId must outlive the holder (the effect class constants do). A model made while there is
  // no shared drawing context has no effects, as when they were made with it.
  explicit TKLazyEffect(const TD2DGuid& AClassId);
  TKLazyEffect(const TKLazyEffect&) = delete;
  TKLazyEffect& operator=(const TKLazyEffect&) = delete;

  // The effect, made on the shared context at the first call; nil without a context, or when the
  // effect cannot be made (it is then not tried again).
  const std::shared_ptr<TD2DEffect>& Get() const;
  operator const std::shared_ptr<TD2DEffect>&() const { return Get(); }
  explicit operator bool() const { return bool(Get()); }
  TD2DEffect* operator->() const { return Get().get(); }
  TD2DEffect* get() const { return Get().get(); }

private:
  const TD2DGuid* FClassId;
  mutable std::shared_ptr<TD2DEffect> FEffect;
  mutable bool FTried = false;
};

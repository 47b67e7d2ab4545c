#pragma once
// A key combination shown as key caps.
// So far its kind, name and flags; media, painting and sound come with the kind itself.

#include "model/UKObject.h"

class TKKeystroke : public TKObject {
public:
  TKKeystroke(TKProject* AProject, TKObjectType AObjectType);
};

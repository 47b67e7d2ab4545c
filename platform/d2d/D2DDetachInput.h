#pragma once
// Letting an effect chain give up a bitmap it was drawn from.

#include "platform/d2d/D2DResources.h"

// Lets go of AInput wherever an effect of the chain that makes AImage takes it as an input: the
// effects are kept for their next use, and a bitmap given up by its owner is freed.
void D2DDetachInput(const ID2D1Image& AImage, const TD2DImage* AInput);

#pragma once
// Makes the property models known to the document model: which class each kind has, and the
// clipboard's typed copies of an object's own transitions and volume. Called once at start, before
// any object is made.

void RegisterPropertyModels();
// What object and project painting read of the property models (UKPaintModels.cpp).
void RegisterPaintModels();
// What the timeline and scene edits of objects write into the models (UKEditModels.cpp).
void RegisterEditModels();

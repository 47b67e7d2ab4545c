#pragma once
// Makes the object kinds and the property models known to the document model. Called once at
// start, before any project is made.

void RegisterObjectKinds();

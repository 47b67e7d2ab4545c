#pragma once
// Registers the kit's filters by name, unit by unit in a fixed order; the registry calls it
// when it is first used.

void IKRegisterFilters();

// What the kit does at program start: the shared device exists and the filters are registered,
// before any window asks for them. Its singletons go at the end of the process.
void IKInitializeImageKit();

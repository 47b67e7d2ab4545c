#pragma once
// Registers the kit's filters by name, unit by unit in a fixed order; the registry calls it
// when it is first used.

void IKRegisterFilters();

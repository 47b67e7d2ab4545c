#pragma once
// The foundation's shared state: settings, folders, instance flag, start and end of the unit.

#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTypes.h"

// False in a second instance, which then stores no step markers and leaves working folders alone.
extern bool FirstInstance;

// Folders, settings, start tick and the working-folder root.
void InitializeUKUtils();
// Writes the settings record back (when it was loaded) and frees what the unit holds.
void FinalizeUKUtils();

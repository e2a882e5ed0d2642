#pragma once

#include "core/MemoryPreferenceStore.h"

/** Preferences kept in memory, for tests that must not touch the user's configuration folder. */
using CoreMemoryPreferenceStore = MemoryPreferenceStore;

#pragma once

#include "library/database/Database.h"

/** Brings the library's table of downloadable sound files ("files1") in line with the sound library this version
    expects: converts the older "files" table, adds the later noise files and replaces an older impulse-response
    list by the current one. Every step tests the data first, so a second run changes nothing. Runs once per
    plug-in instance while the library opens. */
namespace LibraryUpgrade
{
/** Runs the steps; true when the database changed. */
bool run (Database& database);

/** The noise files added to a library that holds the first 82. */
const std::vector<juce::String>& noisePaths();
/** The current impulse-response files. */
const std::vector<juce::String>& impulseResponsePaths();
} // namespace LibraryUpgrade

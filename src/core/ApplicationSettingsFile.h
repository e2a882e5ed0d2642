#pragma once

#include "core/JuceHeaders.h"

/** The Standalone application's own settings file ("~/.config/Kestrelon 3.settings"), checked before JUCE's
    `PropertiesFile` opens it. JUCE reads that file, and later the XML values it holds, with its unbounded XML parser
    (an entity that names others loops for ever), opens whatever sits at its path (a named pipe waits for ever) and
    keeps its values in a list searched once per value (many thousands of values take minutes). A file that could
    hold any of that is kept aside unread, so that the application starts with its defaults. Message thread, before
    the application opens its settings. */
namespace ApplicationSettingsFile
{
/** The largest settings file read: JUCE's few values and the plug-in's packed state take some kilobytes. */
constexpr juce::int64 maximumFileSize = 16 * 1024 * 1024;

/** More values than JUCE's window, audio set-up and the plug-in's state ever write. */
constexpr int maximumValues = 1000;

/** Whether JUCE may open the file: nothing there, or a regular file of at most maximumFileSize that the system's XML
    reader (BoundedInput::readXml) reads within the bounds of a settings file as JUCE's XML form (a "PROPERTIES"
    element of at most maximumValues values), and whose values, where JUCE may parse one as XML, read so too: a text
    value as it is, a value held as a child element as JUCE's writer writes it again (its references expanded). */
bool isSafeToOpen (const juce::File& file);

/** What the check before opening did. */
struct Outcome
{
    /** The file was there and not safe to open. */
    bool refused = false;
    /** Where a refused file now is (beside itself under a time-stamped name); empty when it could not be moved, and
        then it is still in the way: the application keeps its settings in memory only. */
    juce::File keptAs;
};

/** Checks the file and moves a refused one aside under a name of its own ("Kestrelon 3-20261216-224500.settings");
    nothing is deleted. */
Outcome keepAsideIfUnsafe (const juce::File& file);
} // namespace ApplicationSettingsFile

#pragma once

#include "library/PackInfo.h"
#include "library/database/TableDescriptor.h"

struct DatabaseAssignment;

/** The names of the library database's tables. Any thread. */
namespace LibraryTableNames
{
const juce::String& info();
const juce::String& presets();
const juce::String& packPositions();
const juce::String& packs();
/** The downloadable files of libraries made before the 2023-09-27 upgrade; read only by that upgrade. */
const juce::String& filesOld();
const juce::String& files();
const juce::String& queue();
/** The suffix of a table's copy during a sync. */
const juce::String& temporarySuffix();
} // namespace LibraryTableNames

/** One preset of the library, table "presets" (key hash). */
struct Preset
{
    juce::String hash;
    juce::String name;
    juce::String author;
    bool liked = false;
    /** The state-document version of the preset's data. */
    int version = 0;
    /** The comma-separated keys of the modules the preset shows. */
    juce::String custom;

    bool operator== (const Preset&) const = default;
};

/** A preset's place in a pack, table "pack_positions" (key preset, second key pack). */
struct PresetPackPosition
{
    juce::String preset;
    juce::String pack;
    int position = 0;

    bool operator== (const PresetPackPosition&) const = default;
};

/** One queued local library edit, table "queue" (key command). `state` is false while the edit waits for a sync. */
struct LibraryCommand
{
    juce::String command;
    juce::String tableName;
    juce::String rowKey;
    juce::String rowSubKey;
    juce::String column;
    juce::String value;
    bool state = false;

    bool operator== (const LibraryCommand&) const = default;

    /** The SET clause "state = 1" or "state = 0". */
    static DatabaseAssignment assignment (bool state);
};

/** One downloadable sound file, table "files1" (key kind: "noise" or "reverb"; second key path). */
struct DownloadableFile
{
    juce::String kind;
    juce::String path;
    bool downloaded = false;

    bool operator== (const DownloadableFile&) const = default;

    /** The SET clause "downloaded = 1" or "downloaded = 0". */
    static DatabaseAssignment assignment (bool downloaded);
};

/** The key/value pairs of the database, table "info". */
struct DatabaseInfo
{
    juce::String key1, value1, key2, value2, key3, value3, key4, value4;

    bool operator== (const DatabaseInfo&) const = default;
};

/** The data file of a preset (or pack picture): folder / first character / second character / hash + ".dat". Only a
    content hash (32 lower-case hexadecimal digits) names a file; anything else gives the empty juce::File. */
juce::File presetDataFilePath (const juce::File& folder, const juce::String& hash);

template <>
const TableDescriptor<Preset, juce::String>& TableDescriptor<Preset, juce::String>::instance();
template <>
const TableDescriptor<PresetPackPosition, juce::String>& TableDescriptor<PresetPackPosition, juce::String>::instance();
template <>
const TableDescriptor<LibraryCommand, juce::String>& TableDescriptor<LibraryCommand, juce::String>::instance();
template <>
const TableDescriptor<DownloadableFile, juce::String>& TableDescriptor<DownloadableFile, juce::String>::instance();
template <>
const TableDescriptor<PackInfo, juce::String>& TableDescriptor<PackInfo, juce::String>::instance();
template <>
const TableDescriptor<DatabaseInfo, juce::String>& TableDescriptor<DatabaseInfo, juce::String>::instance();

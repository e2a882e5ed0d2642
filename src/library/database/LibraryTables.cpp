#include "library/database/LibraryTables.h"

#include "library/LibraryDataFiles.h"
#include "library/database/DatabaseTableView.h"

const juce::String& LibraryTableNames::info()
{
    static const juce::String name{ "info" };
    return name;
}
const juce::String& LibraryTableNames::presets()
{
    static const juce::String name{ "presets" };
    return name;
}
const juce::String& LibraryTableNames::packPositions()
{
    static const juce::String name{ "pack_positions" };
    return name;
}
const juce::String& LibraryTableNames::packs()
{
    static const juce::String name{ "packs" };
    return name;
}
const juce::String& LibraryTableNames::filesOld()
{
    static const juce::String name{ "files" };
    return name;
}
const juce::String& LibraryTableNames::files()
{
    static const juce::String name{ "files1" };
    return name;
}
const juce::String& LibraryTableNames::queue()
{
    static const juce::String name{ "queue" };
    return name;
}
const juce::String& LibraryTableNames::temporarySuffix()
{
    static const juce::String suffix{ "_tmp" };
    return suffix;
}

using Column = DatabaseTableColumnBase;

template <>
const TableDescriptor<Preset, juce::String>& TableDescriptor<Preset, juce::String>::instance()
{
    static const auto descriptor = []
    {
        auto d = std::make_unique<TableDescriptor> (LibraryTableNames::presets());
        d->addColumn (Column::KEY, &Preset::hash, "hash", "TEXT");
        d->addColumn (Column::PLAIN, &Preset::name, "name", "TEXT");
        d->addColumn (Column::PLAIN, &Preset::author, "author", "TEXT");
        d->addColumn (Column::PLAIN, &Preset::liked, "liked", "TEXT");
        d->addColumn (Column::PLAIN, &Preset::version, "version", "NUM");
        d->addColumn (Column::PLAIN, &Preset::custom, "custom", "TEXT");
        return d;
    }();
    return *descriptor;
}

template <>
const TableDescriptor<PresetPackPosition, juce::String>& TableDescriptor<PresetPackPosition, juce::String>::instance()
{
    static const auto descriptor = []
    {
        auto d = std::make_unique<TableDescriptor> (LibraryTableNames::packPositions());
        d->addColumn (Column::KEY, &PresetPackPosition::preset, "preset", "TEXT");
        d->addColumn (Column::SUB_KEY, &PresetPackPosition::pack, "pack", "TEXT");
        d->addColumn (Column::PLAIN, &PresetPackPosition::position, "position", "INT");
        return d;
    }();
    return *descriptor;
}

template <>
const TableDescriptor<LibraryCommand, juce::String>& TableDescriptor<LibraryCommand, juce::String>::instance()
{
    static const auto descriptor = []
    {
        auto d = std::make_unique<TableDescriptor> (LibraryTableNames::queue());
        d->addColumn (Column::KEY, &LibraryCommand::command, "command", "TEXT");
        d->addColumn (Column::PLAIN, &LibraryCommand::tableName, "table_name", "TEXT");
        d->addColumn (Column::PLAIN, &LibraryCommand::rowKey, "row_key", "TEXT");
        d->addColumn (Column::PLAIN, &LibraryCommand::rowSubKey, "row_subkey", "TEXT");
        d->addColumn (Column::PLAIN, &LibraryCommand::column, "column", "TEXT");
        d->addColumn (Column::PLAIN, &LibraryCommand::value, "value", "TEXT");
        d->addColumn (Column::PLAIN, &LibraryCommand::state, "state", "NUM");
        return d;
    }();
    return *descriptor;
}

template <>
const TableDescriptor<DownloadableFile, juce::String>& TableDescriptor<DownloadableFile, juce::String>::instance()
{
    static const auto descriptor = []
    {
        auto d = std::make_unique<TableDescriptor> (LibraryTableNames::files());
        d->addColumn (Column::KEY, &DownloadableFile::kind, "kind", "TEXT");
        d->addColumn (Column::SUB_KEY, &DownloadableFile::path, "path", "TEXT");
        d->addColumn (Column::PLAIN, &DownloadableFile::downloaded, "downloaded", "TEXT");
        return d;
    }();
    return *descriptor;
}

template <>
const TableDescriptor<PackInfo, juce::String>& TableDescriptor<PackInfo, juce::String>::instance()
{
    static const auto descriptor = []
    {
        auto d = std::make_unique<TableDescriptor> (LibraryTableNames::packs());
        d->addColumn (Column::KEY, &PackInfo::name, "name", "TEXT");
        d->addColumn (Column::PLAIN, &PackInfo::teaser, "teaser", "TEXT").setEscapeOnImport (true);
        d->addColumn (Column::PLAIN, &PackInfo::image_hash, "image_hash", "TEXT");
        return d;
    }();
    return *descriptor;
}

template <>
const TableDescriptor<DatabaseInfo, juce::String>& TableDescriptor<DatabaseInfo, juce::String>::instance()
{
    static const auto descriptor = []
    {
        auto d = std::make_unique<TableDescriptor> (LibraryTableNames::info());
        d->addColumn (Column::PLAIN, &DatabaseInfo::key1, "key1", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::value1, "value1", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::key2, "key2", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::value2, "value2", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::key3, "key3", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::value3, "value3", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::key4, "key4", "TEXT");
        d->addColumn (Column::PLAIN, &DatabaseInfo::value4, "value4", "TEXT");
        return d;
    }();
    return *descriptor;
}

DatabaseAssignment LibraryCommand::assignment (bool state)
{
    return DatabaseAssignment::make (&LibraryCommand::state, state);
}

DatabaseAssignment DownloadableFile::assignment (bool downloaded)
{
    return DatabaseAssignment::make (&DownloadableFile::downloaded, downloaded);
}

juce::File presetDataFilePath (const juce::File& folder, const juce::String& hash)
{
    const auto path = LibraryDataFiles::presetDataFilePath (folder.getFullPathName(), hash);
    return path.isEmpty() ? juce::File() : juce::File (path);
}

#include "library/DatabaseController.h"

#include "library/database/DatabaseCollectors.h"

DatabaseController::Outcome
DatabaseController::setPresetName (const juce::String& hash, const juce::String& name, Done done)
{
    return m_writes.write ([this, hash, name] { writePresetColumn (&Preset::name, hash, name); }, std::move (done));
}

DatabaseController::Outcome DatabaseController::setPresetLiked (const juce::String& hash, bool liked, Done done)
{
    return m_writes.write ([this, hash, liked] { writePresetColumn (&Preset::liked, hash, liked); }, std::move (done));
}

DatabaseController::Outcome DatabaseController::deletePreset (const juce::String& hash, Done done)
{
    return m_writes.write ([this, hash] { writeDeletion (hash); }, std::move (done));
}

DatabaseController::Outcome
DatabaseController::renameOwnPreset (const juce::String& hash, const juce::String& name, Done done)
{
    return m_writes.write (
        [this, hash, name]
        {
            if (const auto current = ownPresetName (hash); current && *current != name)
                writePresetColumn (&Preset::name, hash, name);
        },
        std::move (done));
}

DatabaseController::Outcome DatabaseController::deleteOwnPreset (const juce::String& hash, Done done)
{
    return m_writes.write (
        [this, hash]
        {
            if (ownPresetName (hash))
                writeDeletion (hash);
        },
        std::move (done));
}

DatabaseController::Outcome DatabaseController::setPackProfile (const PackInfo& pack, Done done)
{
    return m_writes.write (
        [this, pack]
        {
            const auto& table = TableDescriptor<PackInfo, juce::String>::instance();
            const auto& key = *table.getKeyColumn();
            const auto target = LibraryCommandQueue::Target{ m_packs.getTableName(), pack.name, {} };
            const auto values = LibraryCommandQueue::columnValues (pack);
            const auto where = " WHERE " + key.getName() + "=" + key.getConverter().toSqlLiteral (pack.name);
            int rows = 0;
            DatabaseSingleValueCollector<int> count (rows, DefaultDatabaseStringConverter<int>::instance());
            const auto status =
                m_database.executeRaw ("SELECT COUNT(*) FROM " + m_packs.getTableName() + where + ";", &count);
            if (! status.succeeded())
                throw DatabaseException (status.code, status.message);
            if (rows == 0)
            {
                const auto inserted = LibraryCommandQueue::insert (m_packs, m_packs.getTableName(), pack);
                if (! inserted.succeeded())
                    throw DatabaseException (inserted.code, inserted.message);
                m_queue.putNew (target, values);
                return;
            }
            juce::StringArray assignments;
            for (const auto* column : table.getRowColumns())
                if (column->getKind() == DatabaseTableColumnBase::PLAIN)
                    assignments.add (column->getName() + "=" + column->toSql (pack));
            m_packs.execute ("UPDATE " + m_packs.getTableName() + " SET " + assignments.joinIntoString (",") + where
                             + ";");
            m_queue.putUpdates (target, values);
        },
        std::move (done));
}

std::optional<juce::String> DatabaseController::ownPresetName (const juce::String& hash)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { name.reset(); }
        void addRow (int count, char** values, char**) override { name = readCell (count, values, 0); }
        std::optional<juce::String> name;
    } collector;
    const auto& key = *TableDescriptor<Preset, juce::String>::instance().getKeyColumn();
    const auto status =
        m_database.executeRaw ("SELECT name FROM " + m_presets.getTableName() + " WHERE " + key.getName() + "="
                                   + key.getConverter().toSqlLiteral (hash) + " AND author='' LIMIT 1;",
                               &collector);
    if (! status.succeeded())
        throw DatabaseException (status.code, status.message);
    return collector.name;
}

template <typename T>
void DatabaseController::writePresetColumn (T Preset::*member, const juce::String& hash, const T& value)
{
    const auto& table = TableDescriptor<Preset, juce::String>::instance();
    const auto& column = table.getColumnFor (member);
    const auto literal = column.getTypedConverter().toSql (value);
    // The row is left alone when it already holds the value; the queue records the edit in any case. Inside the
    // write's transaction a failing statement throws and nothing of the edit stays.
    m_presets.execute ("UPDATE " + m_presets.getTableName() + " SET " + column.getName() + "=" + literal + " WHERE "
                       + table.getKeyColumn()->getName() + "="
                       + table.getKeyColumn()->getConverter().toSqlLiteral (hash) + " AND " + column.getName()
                       + " IS NOT " + literal + ";");
    m_queue.putUpdates (LibraryCommandQueue::presetTarget (hash),
                        { { column.getName(), column.getTypedConverter().toString (value) } });
}

void DatabaseController::writeDeletion (const juce::String& hash)
{
    const auto& key = *TableDescriptor<Preset, juce::String>::instance().getKeyColumn();
    m_presets.execute ("DELETE FROM " + m_presets.getTableName() + " WHERE " + key.getName() + "="
                       + key.getConverter().toSqlLiteral (hash) + ";");
    m_queue.putDelete (LibraryCommandQueue::presetTarget (hash));
}

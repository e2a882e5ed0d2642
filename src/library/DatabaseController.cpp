#include "library/DatabaseController.h"

void DatabaseController::setPresetName (const juce::String& hash, const juce::String& name)
{
    setPresetColumn (&Preset::name, hash, name);
}

void DatabaseController::setPresetLiked (const juce::String& hash, bool liked)
{
    setPresetColumn (&Preset::liked, hash, liked);
}

template <typename T>
void DatabaseController::setPresetColumn (T Preset::*member, const juce::String& hash, const T& value)
{
    const auto& table = TableDescriptor<Preset, juce::String>::instance();
    const auto& column = table.getColumnFor (member);
    const auto literal = column.getTypedConverter().toSql (value);
    // The row is left alone when it already holds the value; the queue records the edit in any case.
    m_presets.execute ("UPDATE " + m_presets.getTableName() + " SET " + column.getName() + "=" + literal + " WHERE "
                       + table.getKeyColumn()->getName() + "="
                       + table.getKeyColumn()->getConverter().toSqlLiteral (hash) + " AND " + column.getName()
                       + " IS NOT " + literal + ";");
    m_queue.putUpdates (LibraryCommandQueue::presetTarget (hash),
                        { { column.getName(), column.getTypedConverter().toString (value) } });
}

void DatabaseController::deletePreset (const juce::String& hash)
{
    const auto& key = *TableDescriptor<Preset, juce::String>::instance().getKeyColumn();
    m_presets.execute ("DELETE FROM " + m_presets.getTableName() + " WHERE " + key.getName() + "="
                       + key.getConverter().toSqlLiteral (hash) + ";");
    m_queue.putDelete (LibraryCommandQueue::presetTarget (hash));
}

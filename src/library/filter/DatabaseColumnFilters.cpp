#include "library/filter/DatabaseColumnFilters.h"

#include "library/database/DatabaseRows.h"

const juce::String& DatabaseTableColumnFilterRelation::like()
{
    static const juce::String text{ "LIKE" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::notLike()
{
    static const juce::String text{ "NOT LIKE" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::equal()
{
    static const juce::String text{ "==" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::notEqual()
{
    static const juce::String text{ "!=" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::less()
{
    static const juce::String text{ "<" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::greater()
{
    static const juce::String text{ ">" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::lessOrEqual()
{
    static const juce::String text{ "<=" };
    return text;
}
const juce::String& DatabaseTableColumnFilterRelation::greaterOrEqual()
{
    static const juce::String text{ ">=" };
    return text;
}

Preset findPresetByHash (DatabaseTableView<Preset>& presets, const juce::String& hash)
{
    const DatabaseTableColumnFilter<Preset, juce::String> byHash (hash);
    auto found = RowsCollector<Preset>::collectFirst (presets, byHash, 0);
    return found.hasValue() ? found.getValue() : Preset{};
}

DatabaseTableFilterWrapper customColumnContains (const juce::String& key)
{
    return DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnSeparatorListFilter<Preset>> (
        &Preset::custom,
        DatabaseBasicFilterFactory::makeProvider<juce::String> (","),
        DatabaseBasicFilterFactory::makeProvider<juce::String> (key)));
}

#include "ui/texts/TextManager.h"

#include "ui/texts/Text.h"

juce::String TextManager::format (const Text& text, const std::unordered_map<juce::String, juce::String>& values)
{
    auto result = text.value;

    if (result.isEmpty() || values.empty())
        return result;

    // Last to first, so that the recorded positions of the earlier occurrences stay valid.
    for (auto it = text.occurrences.rbegin(); it != text.occurrences.rend(); ++it)
    {
        const auto found = values.find (it->name);

        if (found == values.end())
            continue;

        // An occurrence that does not fit the value is left alone rather than trusted.
        if (it->start < 0 || it->length <= 0 || it->start + it->length > result.length())
            continue;

        result = result.replaceSection (it->start, it->length, found->second);
    }

    return result;
}

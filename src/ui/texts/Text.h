#pragma once

#include "core/JuceHeaders.h"

#include <initializer_list>
#include <unordered_set>
#include <vector>

class TextManager;

/** One {name} placeholder found in a text's final value; start and length count characters. */
struct PlaceholderOccurrence
{
    juce::String name;
    int start = 0;
    int length = 0;
};

/** One user-visible text of the catalogue: its key, its current value and its placeholders.

    A text registers itself with its manager when it is built and is given its value
    by every load of the texts. Code reads `value` (a copy) or, for a text with
    placeholders, fills it through TextManager::format. Texts are never copied and are
    destroyed only together with the manager that owns them.
*/
class Text
{
public:
    /** A text without placeholders; registers itself with the manager. */
    Text (TextManager& owner, const char* textKey);

    /** A text whose value the code fills with the given placeholder names. */
    Text (TextManager& owner, const char* textKey, std::initializer_list<const char*> names);

    Text (const Text&) = delete;
    Text& operator= (const Text&) = delete;

    /** The placeholder names in the order in which the text declares them. */
    const std::vector<juce::String>& getDeclaredPlaceholders() const noexcept { return m_declared; }

    TextManager* const manager;
    const juce::String key;
    /** The current text: empty until resolved. */
    juce::String value;
    /** Whether the loaded texts held the key at the last resolution. */
    bool found = false;
    /** The names that the code supplies when it fills the text. */
    const std::unordered_set<juce::String> placeholderNames;
    /** The placeholders that the current value contains, in text order. */
    std::vector<PlaceholderOccurrence> occurrences;

private:
    std::vector<juce::String> m_declared;
};

#pragma once

#include "ui/texts/TextManager.h"

#include <string>
#include <unordered_map>
#include <vector>

/** The text manager: reads a texts file, resolves references and escapes, gives every
    registered Text its value and checks the texts against the registered keys.

    Texts file format: an ID line (an identifier at the start of a line) followed by text lines
    indented by a tab or four blanks, whose trimmed pieces are joined with single blanks
    (directly after a "\n" or "\t" escape). Lines whose first visible character is "#" are
    comments. Inside a value, {@id} inserts the final text of another entry, "\xHH" is one byte,
    "\{", "\}", "\n", "\t" and "\"" are escapes, and {name} is a placeholder that the code fills.

    No locking: construction, loads and registrations must not run at the same time on two
    threads (the catalogue is loaded on the thread that creates the first plug-in instance,
    afterwards on the message thread).
*/
class StandardTextManager : public TextManager
{
public:
    StandardTextManager() = default;
    ~StandardTextManager() override = default;

    StandardTextManager (const StandardTextManager&) = delete;
    StandardTextManager& operator= (const StandardTextManager&) = delete;

    void initialise (const TextSource& source, bool markMissingTexts) override;
    bool isLoaded() const override { return m_loaded; }
    bool isMarkingMissingTexts() const override { return m_markMissingTexts; }
    const TextSource& getSource() const override { return m_source; }
    void registerText (Text& text) override;
    std::vector<Text*> getTexts() const override { return m_texts; }
    void loadTexts() override;
    bool verifyTexts() override;
    const juce::StringArray& getErrors() const override { return m_errors; }

    /** Gives one registered text its value, found flag and placeholder occurrences. */
    void resolveText (Text& text);

    /** The fall-back message when a texts file on disk cannot be read. */
    static const char* const fallbackMessage;

    /** The largest texts file read from disk (the internal texts take about 40 kB); a larger one is not readable. */
    static constexpr juce::int64 maximumFileSize = 1024 * 1024;
    /** How deep references may lead from one text to the next, and how long a text may grow by them: a reference
        past either bound is reported as unresolved and removed (a chain or a doubling of references in a hostile
        file must neither exhaust the stack nor the memory). */
    static constexpr int maximumReferenceDepth = 32;
    static constexpr size_t maximumTextBytes = 64 * 1024;
    /** All texts of a load together, after their references (the internal texts take about 40 kB). */
    static constexpr size_t maximumResolvedBytes = 4 * 1024 * 1024;

private:
    struct TextEntry
    {
        juce::String text;
        bool resolved = false;
        // Set while the entry's references are being expanded; a reference back to it is a cycle.
        bool resolving = false;
    };

    std::unique_ptr<juce::InputStream> openSource();
    void parse (const juce::StringArray& lines);
    const juce::String& resolveEntry (const juce::String& id);

    std::vector<Text*> m_texts;
    std::unordered_map<juce::String, TextEntry> m_table;
    TextSource m_source;
    bool m_markMissingTexts = false;
    bool m_loaded = false;
    juce::StringArray m_errors;
    int m_resolveDepth = 0;
    size_t m_resolvedBytes = 0;
};

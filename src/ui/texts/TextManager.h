#pragma once

#include "ui/texts/TextSource.h"

#include <unordered_map>
#include <vector>

class Text;

/** The interface through which the system reaches its texts.

    Message thread, except the first initialisation, which runs on the thread that
    creates the first plug-in instance. Nothing here throws: problems with texts
    become messages in the error list.
*/
class TextManager
{
public:
    virtual ~TextManager() = default;

    /** Records the source and the marking flag, loads the texts and marks the manager loaded. */
    virtual void initialise (const TextSource& source, bool markMissingTexts) = 0;
    virtual bool isLoaded() const = 0;
    /** When on, texts without a value read "#" followed by their key. */
    virtual bool isMarkingMissingTexts() const = 0;
    virtual const TextSource& getSource() const = 0;
    /** Adds a text for the life of the manager and gives it its value at once. */
    virtual void registerText (Text& text) = 0;
    /** A copy of the registered texts, in registration order. */
    virtual std::vector<Text*> getTexts() const = 0;
    /** Reads the texts from the source again (a file on disk on every call, other sources once). */
    virtual void loadTexts() = 0;
    /** Checks the loaded texts against the registered ones; appends reports and returns true when
        there was nothing to report. False without a report when nothing was loaded yet. */
    virtual bool verifyTexts() = 0;
    /** Messages of the last load, its resolutions and checks. */
    virtual const juce::StringArray& getErrors() const = 0;

    /** The text's value with each placeholder whose name the map holds replaced by its value.

        Placeholders without an entry stay as written; an empty map or an empty value gives the
        value unchanged. Reads only the text, never the manager. Any thread that may read the text.
    */
    static juce::String format (const Text& text, const std::unordered_map<juce::String, juce::String>& values);
};

#pragma once

#include "ui/texts/StandardTextManager.h"
#include "ui/texts/Text.h"

#include <memory>
#include <vector>

/** A small text manager for tests: texts are added by key at run time and owned here. */
class TextsTestCatalogue : public StandardTextManager
{
public:
    Text& add (const char* key, std::initializer_list<const char*> names = {})
    {
        m_owned.push_back (std::make_unique<Text> (*this, key, names));
        return *m_owned.back();
    }

    /** Loads a texts file given as a string. */
    void load (const juce::String& content, bool markMissing = false)
    {
        initialise ({ TextSource::text, content }, markMissing);
    }

private:
    std::vector<std::unique_ptr<Text>> m_owned;
};

#pragma once

#include "core/JuceHeaders.h"

/** The name of one user preference. Keys carry no default: each caller decides what an absent (empty) value
    means. Keys are static objects, built once on first use. Any thread.
*/
class PreferenceKey
{
public:
    explicit PreferenceKey (juce::String keyText)
        : m_keyText (std::move (keyText))
    {
    }

    virtual ~PreferenceKey() = default;

    const juce::String& getKeyText() const noexcept { return m_keyText; }

private:
    juce::String m_keyText;
};

/** A key whose stored text is the name followed by the product version, so its value belongs to this
    version only and reads as absent after an update.
*/
class PreferenceKeyWithVersion : public PreferenceKey
{
public:
    explicit PreferenceKeyWithVersion (const juce::String& name)
        : PreferenceKey (name + getProductVersion())
    {
    }

    /** The version text appended to the name ("3.6.1"). */
    static juce::String getProductVersion() { return KESTRELON_VERSION_STRING; }
};

/** A key stored under the name, the product version and one fixed build suffix, composed once: a new
    product version starts from the defaults for these keys, while plain keys carry over.
*/
class PreferenceKeyWithVersionAndSuffix : public PreferenceKey
{
public:
    explicit PreferenceKeyWithVersionAndSuffix (const juce::String& name)
        : PreferenceKey (name + PreferenceKeyWithVersion::getProductVersion() + getBuildSuffix())
    {
    }

    /** The one suffix shared by every key of this kind. */
    static juce::String getBuildSuffix() { return "-k3"; }
};

#pragma once

#include "core/JuceHeaders.h"

#include <map>

/** Small texts that name the product and digest content. Any thread, no locks. */
namespace ProductTexts
{
/** The plug-in name without its trailing digits and blanks, a blank and the major version (the version text up to
    its first "."); a major version of "1" is left out, so the title then ends in the blank. */
juce::String makeProductTitle (const juce::String& pluginName, const juce::String& version);

/** The title of this build: "Kestrelon 3". It names the product data folder and the user content folders. */
juce::String getProductTitle();

/** MD5 (RFC 1321) of the text's UTF-8 bytes, without a terminating zero, as 32 lowercase hexadecimal digits. */
juce::String md5HexString (const juce::String& text);

/** The parameters the editor adds to the addresses of the maker's web pages, ordered by key: "product" (the
    title), "version" and "system" (the operating system's name and version). */
using WebLinkParameters = std::map<juce::String, juce::String>;

/** Fills an empty map with the web link parameters; a filled map is left as it is. */
void fillWebLinkParameters (WebLinkParameters& parameters);
} // namespace ProductTexts

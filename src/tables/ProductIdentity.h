#pragma once

#include "core/JuceHeaders.h"

/** The product's identity texts and the addresses of the maker's web service.

    The bundle identifier and codes come from the build (cmake/Identity.cmake).
    Web addresses are settings: they derive from one base address, which the
    environment variable KESTRELON_WEB_SERVICE replaces (tests point it at a
    server of their own on loopback). Any thread.
*/
namespace ProductIdentity
{
/** "Kestrelon3": the product name without a blank. */
const juce::String& getProductName();

/** The plug-in's display name, "Kestrelon 3". */
const juce::String& getDisplayName();

/** The 23-character reverse-domain bundle identifier. */
const juce::String& getBundleIdentifier();

/** The product version, "3.6.1". */
const juce::String& getVersion();

/** The product's short code in web queries. */
const juce::String& getShortCode();

/** The base address of the maker's web service, without a trailing slash. */
juce::String getWebServiceBase();

/** The update-check page, with "?product=<code>&version=3.6.1" appended. */
juce::String getUpdateCheckAddress();

/** The maker's tutorials page. */
juce::String getTutorialsAddress();

/** Library hash of the default preset: 32 lowercase hexadecimal digits. */
const juce::String& getDefaultPresetKey();
} // namespace ProductIdentity

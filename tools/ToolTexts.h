#pragma once

#include "tables/DocumentKeys.h"
#include "ui/texts/Texts.h"

/** The texts the tools print where the system has its own. */
namespace ToolTexts
{
/** The text the user would see for an error of the document reading road (StateMigration): the catalogue's text where
    the road names a catalogue key, else the road's own reason. */
inline juce::String documentError (const juce::String& error)
{
    if (error != DocumentKeys::loadFailedBinaryDataText)
        return error;
    auto& catalogue = texts();
    if (! catalogue.isLoaded())
        catalogue.initialise ({ TextSource::internal, {} }, false);
    return catalogue.errorPresetFailedToLoadBinaryData.value;
}
} // namespace ToolTexts

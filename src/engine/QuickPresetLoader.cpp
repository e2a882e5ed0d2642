#include "engine/QuickPresetLoader.h"

#include "document/PresetBankFile.h"
#include "engine/KestrelonStateTransmitter.h"
#include "model/FlexerCatalogue.h"
#include "resources/BinaryObject.h"
#include "tables/DocumentKeys.h"

namespace QuickPresetLoader
{
bool loadQuickPresetDocument (const QuickPresetDescriptor& preset, bool addsFlexer, bool withName)
{
    auto* transmitter = preset.transmitter;
    if (transmitter == nullptr || ! isValidFlexerId (preset.flexerId))
        return false;

    if (preset.bank == nullptr || preset.bank->data == nullptr || preset.bank->size <= PresetBankFile::headerSize)
    {
        // Without a document after the header the load would fall back to the default state of every module.
        PluginStateLoader::Result refused;
        refused.errors.add ("No matching Loader found.");
        refused.message = transmitter->getProduct().getText (DocumentKeys::loadFailedText);
        transmitter->notifyResult (refused);
        return false;
    }

    const auto& config = getFlexerConfig (static_cast<FlexerId> (preset.flexerId));
    auto service = std::make_unique<KestrelonStateTransmitter::QuickPresetService>();
    service->flexerId = preset.flexerId;
    service->presetHash = juce::String (preset.index);
    service->presetName = withName ? config.shortName + " " + preset.name : juce::String();
    service->selectSection = addsFlexer;

    const auto source =
        KestrelonStateTransmitter::makeQuickPresetSource (preset.bank->data + PresetBankFile::headerSize,
                                                          preset.bank->size - PresetBankFile::headerSize,
                                                          std::move (service));
    return transmitter->loadAndTransmit (source);
}
} // namespace QuickPresetLoader

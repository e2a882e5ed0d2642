#include "ui/editor/WaveExchangeFile.h"

#include "core/BoundedInput.h"
#include "document/FxpFile.h"
#include "model/FlexerCatalogue.h"
#include "wave/FactoryWaveLibraries.h"
#include "wave/FlexerFavoriteWaveHandler.h"
#include "wave/WaveStateModel.h"

bool WaveExchangeFile::exchangesModule (int module)
{
    const auto* info = FactoryWaveModules::find (module);
    return info != nullptr && info->hasFactoryWaves && info->offered;
}

juce::String WaveExchangeFile::write (const FlexerFavoriteWaveHandler& favourites)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    for (int module = 0; module < FlexerFavoriteWaveHandler::numModules; ++module)
    {
        if (! exchangesModule (module))
            continue;
        juce::Array<juce::var> slots;
        for (int slot = 0; slot < FlexerFavoriteWaveHandler::numSlots; ++slot)
        {
            const auto* wave = favourites.getFavoriteWave (module, slot);
            slots.add (wave != nullptr ? wave->toJson() : juce::var());
        }
        root->setProperty (getFlexerConfig ((FlexerId) module).name, slots);
    }
    const auto text = juce::JSON::toString (juce::var (root));
    return juce::StringArray::fromLines (text).joinIntoString ("\r\n");
}

juce::Result WaveExchangeFile::exportTo (const FlexerFavoriteWaveHandler& favourites, const juce::File& file)
{
    const auto text = write (favourites);
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return FxpFile::replaceFile (file, bytes);
}

bool WaveExchangeFile::importFrom (FlexerFavoriteWaveHandler& favourites, const juce::File& file)
{
    juce::String text;
    if (BoundedInput::readTextFile (file, maximumFileSize, text) != BoundedInput::ReadOutcome::ok || text.isEmpty())
        return false;
    // The file nests four deep (root, module, slot, point): a deeper text never reaches the recursive parser.
    juce::var root;
    if (BoundedInput::parseJson (text, root, 16).failed() || ! root.isObject())
        return false;
    const auto version = root.getProperty ("version", {});
    if (! version.isInt() || (int) version != 1)
        return false;

    for (int module = 0; module < FlexerFavoriteWaveHandler::numModules; ++module)
    {
        if (! exchangesModule (module))
            continue;
        const auto* slots = root.getProperty (getFlexerConfig ((FlexerId) module).name, {}).getArray();
        if (slots == nullptr || slots->size() != FlexerFavoriteWaveHandler::numSlots)
            continue;
        for (int slot = 0; slot < FlexerFavoriteWaveHandler::numSlots; ++slot)
        {
            const auto& element = slots->getReference (slot);
            // Only null empties a slot; an element that is no wave keeps what the slot holds.
            if (element.isVoid() || element.isUndefined())
            {
                if (favourites.getFavoriteWave (module, slot) != nullptr)
                    favourites.setFavoriteWave (module, slot, nullptr);
                continue;
            }
            if (auto wave = WaveStateModel::fromJson (element))
                favourites.setFavoriteWave (module, slot, std::move (wave));
        }
    }
    return true;
}

#include "ui/lookandfeel/UiResources.h"

#include "KestrelonBinaryData.h"

namespace UiResourcesDetail
{
BinaryObject findByFileName (const juce::String& fileName)
{
    for (int i = 0; i < KestrelonBinaryData::namedResourceListSize; ++i)
    {
        if (juce::String (KestrelonBinaryData::originalFilenames[i]) == fileName)
        {
            int size = 0;
            const auto* data = KestrelonBinaryData::getNamedResource (KestrelonBinaryData::namedResourceList[i], size);
            return { fileName, data, size };
        }
    }
    return { fileName, nullptr, 0 };
}

const BinaryObject* findArt (const juce::String& fileName)
{
#define KESTRELON_ART_ENTRY(record) { Resources::record.name, &Resources::record },
    static const std::map<juce::String, const BinaryObject*> art{ KESTRELON_ART_RESOURCES (KESTRELON_ART_ENTRY) };
#undef KESTRELON_ART_ENTRY
    const auto found = art.find (fileName);
    return found != art.end() ? found->second : nullptr;
}
} // namespace UiResourcesDetail

const BinaryObject& UiResources::menuTickSvg()
{
    return Resources::menu_tick_svg;
}

const BinaryObject& UiResources::subMenuCaretSvg()
{
    return Resources::sub_menu_caret_svg;
}

const BinaryObject& UiResources::sansFont()
{
    return find ("DejaVuSans.ttf");
}

const BinaryObject& UiResources::sansBoldFont()
{
    return find ("DejaVuSans-Bold.ttf");
}

const BinaryObject& UiResources::find (const juce::String& fileName)
{
    if (const auto* art = UiResourcesDetail::findArt (fileName))
        return *art;
    static std::map<juce::String, std::unique_ptr<BinaryObject>> found;
    auto& entry = found[fileName];
    if (entry == nullptr)
        entry = std::make_unique<BinaryObject> (UiResourcesDetail::findByFileName (fileName));
    return *entry;
}

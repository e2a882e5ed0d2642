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
} // namespace UiResourcesDetail

const BinaryObject& UiResources::menuTickSvg()
{
    return find ("menu_tick.svg");
}

const BinaryObject& UiResources::subMenuCaretSvg()
{
    return find ("sub_menu_caret.svg");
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
    static std::map<juce::String, std::unique_ptr<BinaryObject>> found;
    auto& entry = found[fileName];
    if (entry == nullptr)
        entry = std::make_unique<BinaryObject> (UiResourcesDetail::findByFileName (fileName));
    return *entry;
}

#include "ui/lookandfeel/UiResources.h"

#include "KestrelonBinaryData.h"

namespace UiResourcesDetail
{
BinaryObject findByFileName (const char* fileName)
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
    static const auto resource = UiResourcesDetail::findByFileName ("menu_tick.svg");
    return resource;
}

const BinaryObject& UiResources::subMenuCaretSvg()
{
    static const auto resource = UiResourcesDetail::findByFileName ("sub_menu_caret.svg");
    return resource;
}

const BinaryObject& UiResources::sansFont()
{
    static const auto resource = UiResourcesDetail::findByFileName ("DejaVuSans.ttf");
    return resource;
}

const BinaryObject& UiResources::sansBoldFont()
{
    static const auto resource = UiResourcesDetail::findByFileName ("DejaVuSans-Bold.ttf");
    return resource;
}

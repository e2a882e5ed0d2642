#include "ui/svg/UiCache.h"

#include "core/BoundedInput.h"

namespace UiCacheDetail
{
juce::Rectangle<int> roundBoundingBox (const juce::Parallelogram<float>& box)
{
    const auto bottomRight = box.topRight + box.bottomLeft - box.topLeft;
    const auto xs = { box.topLeft.x, box.topRight.x, box.bottomLeft.x, bottomRight.x };
    const auto ys = { box.topLeft.y, box.topRight.y, box.bottomLeft.y, bottomRight.y };
    const auto [minX, maxX] = std::minmax (xs);
    const auto [minY, maxY] = std::minmax (ys);
    return { juce::roundToInt (minX),
             juce::roundToInt (minY),
             juce::roundToInt (maxX - minX),
             juce::roundToInt (maxY - minY) };
}

bool readOpaqueMark (const juce::XmlElement& root)
{
    for (int i = 0; i < root.getNumAttributes(); ++i)
        if (root.getAttributeName (i) == "bxMarkAsOpaque")
            return root.getBoolAttribute (root.getAttributeName (i));
    return false;
}

juce::String readTitle (const juce::XmlElement& root)
{
    for (const auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("title"))
            return child->getAllSubText();
    return {};
}
} // namespace UiCacheDetail

const UiCache::SvgEntry& UiCache::parseSvg (const BinaryObject& resource)
{
    if (const auto found = m_svgEntriesByResource.find (&resource); found != m_svgEntriesByResource.end())
        return *found->second;

    auto entry = std::make_unique<SvgEntry>();
    const auto text = juce::String::createStringFromData (resource.data, juce::jmax (0, resource.size));
    std::unique_ptr<juce::XmlElement> document;
    BoundedInput::parseXml (text, document);
    if (document != nullptr)
    {
        auto drawable = juce::Drawable::createFromSVG (*document);
        if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
        {
            drawable.release();
            entry->drawable.reset (composite);
            entry->bounds = UiCacheDetail::roundBoundingBox (composite->getBoundingBox());
        }
        entry->markedOpaque = UiCacheDetail::readOpaqueMark (*document);
        entry->title = UiCacheDetail::readTitle (*document);
    }

    if (entry->drawable == nullptr)
    {
        juce::Logger::writeToLog ("The picture \"" + resource.name
                                  + "\" is not a valid SVG document; it draws nothing.");
        entry->drawable = std::make_unique<juce::DrawableComposite>();
        entry->bounds = {};
    }

    auto* result = entry.get();
    m_svgEntries.push_back (std::move (entry));
    m_svgEntriesByResource.emplace (&resource, result);
    return *result;
}

std::unique_ptr<Svg> UiCache::getSvg (const BinaryObject& resource)
{
    auto svg = Svg::create (*this, resource, juce::Colour());
    svg->setColourSpace (Svg::IndexedColourSpace::forFileName (resource.name));
    return svg;
}

std::unique_ptr<Svg> UiCache::getSvg (const BinaryObject& resource, const ServiceProvider& provider)
{
    auto* cache = provider.findService<UiCache> (ServiceDomain::editor);
    return cache != nullptr ? cache->getSvg (resource) : nullptr;
}

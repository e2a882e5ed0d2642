#pragma once

#include "core/ServiceProvider.h"
#include "resources/BinaryObject.h"
#include "ui/svg/Svg.h"

/** The editor's cache of parsed pictures ("UiCache", editor domain): each embedded SVG resource is parsed once per
    editor, and every Svg is a copy of the cached drawing. Entries live until the editor closes. Message thread.
*/
class UiCache : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UiCache)

    /** One parsed SVG resource. */
    struct SvgEntry
    {
        /** The parsed drawing; an empty composite when the resource is not a valid SVG document. */
        std::unique_ptr<juce::DrawableComposite> drawable;
        juce::Rectangle<int> bounds;
        juce::String title;
        bool markedOpaque = false;
    };

    /** The cache entry of the resource, parsing it on first use. A resource that does not parse gives an empty
        drawing with empty bounds, and the failure is logged. */
    const SvgEntry& parseSvg (const BinaryObject& resource);

    /** A new Svg of the resource in the colour space its file name selects, with the art's own colours. */
    std::unique_ptr<Svg> getSvg (const BinaryObject& resource);

    /** As above, through the "UiCache" service of the provider's editor domain; null when there is none. */
    static std::unique_ptr<Svg> getSvg (const BinaryObject& resource, const ServiceProvider& provider);

    /** The number of resources parsed so far. */
    size_t getNumParsedSvgs() const noexcept { return m_svgEntries.size(); }

private:
    std::vector<std::unique_ptr<SvgEntry>> m_svgEntries;
    std::unordered_map<const BinaryObject*, SvgEntry*> m_svgEntriesByResource;
};

#include "ui/kit/ImagePanel.h"

#include "resources/BinaryObject.h"
#include "ui/svg/UiCache.h"

namespace ImagePanelDetail
{
bool looksLikeSvg (const BinaryObject& resource)
{
    const auto starts = [&resource] (const char* prefix)
    {
        const auto length = (int) std::strlen (prefix);
        return resource.data != nullptr && resource.size >= length
               && std::memcmp (resource.data, prefix, (size_t) length) == 0;
    };
    return starts ("<?") || starts ("<svg");
}
} // namespace ImagePanelDetail

void ImagePanel::dropDrawable()
{
    if (m_drawable == nullptr)
        return;
    removeChildComponent (m_drawable);
    delete std::exchange (m_drawable, nullptr);
}

void ImagePanel::setImage (const BinaryObject& resource, bool halfSize)
{
    if (ImagePanelDetail::looksLikeSvg (resource))
    {
        if (auto* cache = getServiceProvider().findService<UiCache> (ServiceDomain::editor))
        {
            auto svg = Svg::create (*cache, resource, juce::Colour());
            // A new picture replaces the old one rather than piling up behind it.
            dropDrawable();
            m_image = {};
            const auto bounds = svg->getContentBounds();
            m_drawable = svg.release();
            // A background never changes: drawn once into an image at the screen's scale, then only copied.
            m_drawable->setBufferedToImage (true);
            m_drawable->setVisible (true);
            addChildComponent (m_drawable, 0);
            setSize (bounds.getWidth(), bounds.getHeight());
            return;
        }
    }

    dropDrawable();
    m_image = juce::ImageFileFormat::loadFrom (resource.data, (size_t) std::max (0, resource.size));
    m_halfSize = halfSize;
    const auto w = m_image.isValid() ? m_image.getWidth() : 0;
    const auto h = m_image.isValid() ? m_image.getHeight() : 0;
    setSize (halfSize ? w / 2 : w, halfSize ? h / 2 : h);
}

void ImagePanel::paint (juce::Graphics& g)
{
    if (! m_image.isValid() || g.isClipEmpty())
        return;
    if (m_halfSize)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (m_image, juce::AffineTransform::scale (0.5f));
    }
    else
        g.drawImageAt (m_image, 0, 0);
}

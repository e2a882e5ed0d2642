#include "ui/kit/DatabaseImage.h"

#include "core/BoundedInput.h"
#include "library/LibraryDataFiles.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/svg/Svg.h"
#include "ui/svg/UiCache.h"

#include <cstring>

DatabaseImage::DatabaseImage (const ServiceProvider& serviceProvider, const juce::String& dataFolder)
    : BxComponent (serviceProvider)
    , Control (serviceProvider, this)
    , m_resizeImage (&DatabaseImage::rescaleImage)
    , m_dataFolder (dataFolder)
{
}

DatabaseImage::~DatabaseImage() = default;

juce::Image DatabaseImage::loadStoredPicture (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (const auto outcome = BoundedInput::readFile (file, maxFileBytes, bytes);
        outcome != BoundedInput::ReadOutcome::ok)
    {
        juce::Logger::writeToLog (BoundedInput::describe (outcome, file));
        return {};
    }

    // The signature, then the first chunk, which must be the header: its length (13), "IHDR", width and height.
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                   0,    0,   0,   13,  'I',  'H',  'D',  'R' };
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    if (bytes.getSize() < sizeof (signature) + 8 || std::memcmp (data, signature, sizeof (signature)) != 0)
        return {};
    const auto width = juce::ByteOrder::bigEndianInt (data + sizeof (signature));
    const auto height = juce::ByteOrder::bigEndianInt (data + sizeof (signature) + 4);
    if (width == 0 || height == 0 || width > (juce::uint32) maxPictureSide || height > (juce::uint32) maxPictureSide)
    {
        juce::Logger::writeToLog ("Skipped " + file.getFullPathName() + ": the picture is too large");
        return {};
    }
    juce::MemoryInputStream stream (bytes, false);
    return juce::PNGImageFormat().decodeImage (stream);
}

juce::Image DatabaseImage::rescaleImage (const juce::Image& image, int width, int height)
{
    if (image.getWidth() == width && image.getHeight() == height)
        return image;
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

void DatabaseImage::setPlaceholder (std::unique_ptr<juce::Component> placeholder)
{
    delete std::exchange (m_placeholder, placeholder.release());
    if (m_placeholder != nullptr)
    {
        addChildComponent (m_placeholder);
        m_placeholder->setVisible (! m_image.isValid());
    }
}

void DatabaseImage::centrePlaceholder()
{
    if (auto* svg = dynamic_cast<Svg*> (m_placeholder))
    {
        const auto content = svg->getContentBounds();
        const auto x = (getWidth() - content.getWidth()) / 2;
        const auto y = (getHeight() - content.getHeight()) / 2;
        svg->setOriginWithOriginalSize ({ (float) (x - content.getX()), (float) (y - content.getY()) });
    }
    else if (m_placeholder != nullptr)
        m_placeholder->setCentrePosition (getLocalBounds().getCentre());
}

void DatabaseImage::setImageHash (const juce::String& hash)
{
    m_image = {};
    // Rows reach us from the sync server too: a hash that is not of our own form never becomes a path.
    if (LibraryDataFiles::isContentHash (hash))
    {
        const auto path = LibraryDataFiles::presetDataFilePath (m_dataFolder, hash);
        const juce::File file (path);
        if (path.isNotEmpty() && file.existsAsFile())
        {
            const auto picture = loadStoredPicture (file);
            if (picture.isValid())
                m_image = m_resizeImage ? m_resizeImage (picture, getWidth(), getHeight()) : picture;
        }
    }
    m_imageHash = m_image.isValid() ? hash : juce::String();
    if (m_placeholder != nullptr)
        m_placeholder->setVisible (! m_image.isValid());
    repaint();
}

void DatabaseImage::paint (juce::Graphics& g)
{
    if (m_image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (m_image, 0, 0);
}

//==============================================================================
PackImage::PackImage (const ServiceProvider& serviceProvider, const juce::String& dataFolder)
    : DatabaseImage (serviceProvider, dataFolder)
{
    if (auto* cache = serviceProvider.findService<UiCache> (ServiceDomain::editor))
        setPlaceholder (
            Svg::create (*cache, Resources::pack_image_svg, juce::Colours::white.withAlpha ((juce::uint8) 0x4c)));
}

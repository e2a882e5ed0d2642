#include "Gallery.h"

#include "core/MemoryPreferenceStore.h"
#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/ProductFactory.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditorBase.h"
#include "ui/kit/dialogs/Dialogs.h"

#include <algorithm>

namespace GalleryDetail
{
/** The product with preferences in memory: the gallery never writes the user's configuration. */
class GalleryProductFactory : public ProductFactory
{
public:
    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<MemoryPreferenceStore> m_store = std::make_shared<MemoryPreferenceStore>();
};

std::vector<GalleryPage>& pages()
{
    static std::vector<GalleryPage> registered;
    return registered;
}
} // namespace GalleryDetail

//==============================================================================
struct GallerySession::Product
{
    ::AudioProcessor processor{ std::make_unique<GalleryDetail::GalleryProductFactory>() };
};

GallerySession::GallerySession (bool highContrast)
    : m_product (std::make_unique<Product>())
    , m_highContrast (highContrast)
{
    // Without a screen JUCE knows no display, and popup menus (shown inside the editor) need one to be placed.
    Gallery::ensureDisplay();

    const ServiceProvider& registry = m_product->processor.getProductFactory();
    registry.getService<Preferences> (ServiceDomain::shared)
        ->setValue (PreferenceKeys::colourMode(), highContrast ? "highContrast" : "");

    m_editor.reset (m_product->processor.createEditorIfNeeded());
    if (m_editor == nullptr)
        return;
    // As the host's window shows it (without a window of its own: the gallery paints it off-screen).
    m_editor->setVisible (true);
    m_ready = runUntil (
        [&registry]
        {
            const auto* dialogs = registry.findService<Dialogs> (ServiceDomain::editor);
            return dialogs != nullptr && dialogs->getDialogLayer() != nullptr
                   && registry.findService<AudioEditorBase> (ServiceDomain::editor) != nullptr;
        });
    runPostedCalls();
}

GallerySession::~GallerySession()
{
    juce::PopupMenu::dismissAllActiveMenus();
    m_editor.reset();
    m_product.reset();
}

const ServiceProvider& GallerySession::getProvider() const
{
    return m_product->processor.getProductFactory();
}

Dialogs& GallerySession::getDialogs() const
{
    return *getProvider().getService<Dialogs> (ServiceDomain::editor);
}

juce::Component& GallerySession::getDialogLayer() const
{
    return *getDialogs().getDialogLayer();
}

bool GallerySession::runUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

void GallerySession::runPostedCalls()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    runUntil ([&reached] { return reached; });
}

//==============================================================================
bool Gallery::addPage (const juce::String& name, GalleryPage::Renderer render)
{
    GalleryDetail::pages().push_back ({ name, render });
    return true;
}

std::vector<GalleryPage> Gallery::getPages()
{
    auto pages = GalleryDetail::pages();
    std::stable_sort (pages.begin(), pages.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return pages;
}

void Gallery::ensureDisplay()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (! displays.displays.isEmpty())
        return;
    juce::Displays::Display display;
    display.isMain = true;
    display.totalArea = display.userArea = { 0, 0, 1920, 1080 };
    display.scale = 1.0;
    display.dpi = 96.0;
    displays.displays.add (display);
}

juce::Image Gallery::snapshot (juce::Component& component)
{
    // The software renderer, whatever the platform offers.
    juce::Image image (juce::Image::ARGB,
                       std::max (1, component.getWidth()),
                       std::max (1, component.getHeight()),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image Gallery::snapshotOn (juce::Component& component, juce::Colour backdrop, int margin)
{
    juce::Image image (juce::Image::ARGB,
                       std::max (1, component.getWidth() + 2 * margin),
                       std::max (1, component.getHeight() + 2 * margin),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (backdrop);
    g.setOrigin (margin, margin);
    component.paintEntireComponent (g, true);
    return image;
}

int Gallery::writePictures (const juce::String& page,
                            const std::vector<GalleryPicture>& pictures,
                            const juce::File& folder)
{
    const auto pageFolder = folder.getChildFile (page);
    if (! pageFolder.isDirectory() && ! pageFolder.createDirectory().wasOk())
        return -1;

    int written = 0;
    juce::PNGImageFormat png;
    for (const auto& picture : pictures)
    {
        const auto file = pageFolder.getChildFile (picture.name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! picture.image.isValid() || ! stream.openedOk() || ! png.writeImageToStream (picture.image, stream))
            return -1;
        stream.flush();
        if (stream.getStatus().failed())
            return -1;
        ++written;
    }
    return written;
}

juce::MouseEvent Gallery::mouseEvent (juce::Component& component,
                                      juce::Point<int> at,
                                      juce::Point<int> pressedAt,
                                      juce::ModifierKeys mods)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at.toFloat(),
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             juce::Time (1000),
             pressedAt.toFloat(),
             juce::Time (1000),
             1,
             false };
}

bool Gallery::hasVisiblePixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
                return true;
    return false;
}

#include "Gallery.h"

#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/TaskQueue.h"
#include "ui/kit/BxMouse.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StylesCache.h"
#include "ui/styles/colours/Colours.h"
#include "ui/svg/UiCache.h"
#include "ui/wave/WaveControl.h"
#include "wave/WaveSettingsState.h"

namespace WaveEditorPagesDetail
{
/** The pointer stays where the page puts it and no key is held. */
struct StillMouse : BxMouse
{
    juce::Point<float> getPointerPosition() const override { return pointer; }
    void setPointerPosition (juce::Point<float> position) override { pointer = position; }
    void setPointerHidden (bool) override {}
    juce::ModifierKeys getRealtimeModifiers() const override { return {}; }
    juce::int64 getCurrentTimeMillis() const override { return 0; }
    juce::Point<float> pointer;
};

/** An editor domain with the product's style sheet on one palette. */
struct Registry
{
    explicit Registry (bool highContrast)
    {
        auto ownedDispatcher = std::make_unique<EventDispatcher>();
        auto* dispatcher = ownedDispatcher.get();
        provider.addService<AbstractEventDispatcher> (ServiceDomain::shared, std::move (ownedDispatcher));
        auto factory = std::make_unique<CollectingEventFactory> (dispatcher);
        auto* factoryPointer = factory.get();
        provider.addService<EventFactory> (ServiceDomain::shared, std::move (factory));
        auto queue = std::make_unique<TaskQueue> (64, "wave-gallery");
        queue->linkExternalFactory (factoryPointer);
        provider.addService (ServiceDomain::shared, std::move (queue));
        factoryPointer->flushCollected();

        provider.addExternalService<AbstractEventDispatcher> (ServiceDomain::editor, dispatcher);
        provider.addExternalService<EventFactory> (ServiceDomain::editor, factoryPointer);
        provider.addService<BxMouse> (ServiceDomain::editor, std::make_unique<StillMouse>());
        provider.addService<TimerSlaves> (ServiceDomain::editor, std::make_unique<TimerSlaves> (provider));
        provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
        StylesCache::registerIn (provider);
        auto ownedStyles =
            std::make_unique<ProductStyles> (Colours::createForColourMode (highContrast ? "highContrast" : ""));
        background = ownedStyles->getColours().displayBack;
        provider.addService<StylesBase> (ServiceDomain::editor, std::move (ownedStyles));
    }

    ~Registry() { provider.clearDomain (ServiceDomain::editor); }

    ServiceProvider provider;
    juce::Colour background;
};

/** One wave editor on a fresh wave, laid out as the module editor lays it out. */
struct Page
{
    Page (Registry& r, std::vector<WavePoint> points)
        : registry (r)
    {
        for (const auto& p : points)
            wave.getWaveModifier().addPoint (p, {});
        control = std::make_unique<WaveControl> (registry.provider, wave, settings, pens);
        control->setBounds (0, 0, 560, 200);
        control->setBorders ({ 16, 12, 11, 13 }, juce::BorderSize<int> (0));
        control->applyModuleStyles (FilterFlexerId, Defs::Band::mid);
        control->getCurve().showBorderContinuation = 0;
    }

    ~Page() { control.reset(); }

    juce::MouseEvent event (juce::Point<int> p, juce::ModifierKeys mods = {}) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 p.toFloat(),
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 control.get(),
                 control.get(),
                 juce::Time (1000),
                 pressed.toFloat(),
                 juce::Time (1000),
                 1,
                 false };
    }

    void hover (juce::Point<int> p) { control->mouseMove (event (p)); }

    juce::Image picture() const
    {
        juce::Image image (juce::Image::ARGB,
                           control->getWidth(),
                           control->getHeight(),
                           true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (registry.background);
        control->paintEntireComponent (g, true);
        return image;
    }

    Registry& registry;
    WaveStateModel wave;
    WaveSettingsState settings;
    PenProvider pens;
    std::unique_ptr<WaveControl> control;
    juce::Point<int> pressed;
};

std::vector<WavePoint> demoWave()
{
    return { { 0, -0.6f, WavePoint::hard },    { 1024, 0.75f, WavePoint::soft }, { 2048, 0.1f, WavePoint::medium },
             { 3072, 0.9f, WavePoint::hard },  { 4096, -0.2f, WavePoint::soft }, { 5120, -0.85f, WavePoint::medium },
             { 6144, 0.45f, WavePoint::hard }, { 7168, -0.1f, WavePoint::soft } };
}

} // namespace WaveEditorPagesDetail

namespace WaveEditorPagesDetail
{
/** The wave editor's pictures: points of each kind, a dragged point, a selection with its handles, each pen's
    preview and the note and triplet grids, on the session's palette. */
std::vector<GalleryPicture> renderWaveEditorPictures (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    {
        Registry registry (session.isHighContrast());

        {
            Page page (registry, demoWave());
            page.hover (page.control->getGeometry().toPixel (3072.0f, 0.9f));
            pictures.push_back ({ "wave_points", page.picture() });
        }
        {
            Page page (registry, demoWave());
            const auto at = page.control->getGeometry().toPixel (6144.0f, 0.45f);
            page.hover (at);
            page.pressed = at;
            page.control->mouseDown (page.event (at, juce::ModifierKeys::leftButtonModifier));
            page.control->mouseDrag (
                page.event (at + juce::Point<int> (14, -22), juce::ModifierKeys::leftButtonModifier));
            pictures.push_back ({ "wave_point_drag", page.picture() });
            page.control->mouseUp (
                page.event (at + juce::Point<int> (14, -22), juce::ModifierKeys::leftButtonModifier));
        }
        {
            Page page (registry, demoWave());
            auto& controller = page.control->getSelectionController();
            const auto& geometry = page.control->getGeometry();
            const auto a = geometry.toPixel (900.0f, 1.0f), b = geometry.toPixel (4300.0f, -1.0f);
            auto& selection = controller.replaceSelection (juce::Rectangle<int> (a, b));
            selection.activateForModel (controller.shown, true, false, {});
            pictures.push_back ({ "wave_selection", page.picture() });
        }
        const char* penNames[] = { "wave_pen_line", "wave_pen_triangle", "wave_pen_ducking" };
        for (int mode = 1; mode <= 3; ++mode)
        {
            Page page (registry, { { 0, -0.5f, WavePoint::hard }, { 4096, 0.5f, WavePoint::soft } });
            page.settings.editMode.set (mode);
            page.control->getPen().lastWidth = 0.25f;
            page.control->getPen().lastHeight = -0.5f;
            page.control->getPen().lastPen = mode - 1;
            page.hover (page.control->getGeometry().toPixel (2048.0f, -0.5f));
            pictures.push_back ({ penNames[mode - 1], page.picture() });
        }
        {
            Page page (registry, demoWave());
            page.settings.showNoteGrid.set (true);
            pictures.push_back ({ "wave_note_grid", page.picture() });
        }
        {
            Page page (registry, demoWave());
            page.settings.showTripletGrid.set (true);
            pictures.push_back ({ "wave_triplet_grid", page.picture() });
        }

    }
    return pictures;
}
} // namespace WaveEditorPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", waveEditor, WaveEditorPagesDetail::renderWaveEditorPictures);

#include "Gallery.h"

#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/TaskQueue.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "ui/kit/BxMouse.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleConstants.h"
#include "ui/styles/StylesCache.h"
#include "ui/styles/colours/Colours.h"
#include "ui/svg/UiCache.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveButtons.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveToolButtons.h"
#include "wave/FactoryWaveProvider.h"
#include "wave/WaveClipboardService.h"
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
        auto* queuePointer = queue.get();
        provider.addService (ServiceDomain::shared, std::move (queue));
        provider.addService<WaveClipboardService> (ServiceDomain::shared, std::make_unique<WaveClipboardService>());
        factoryPointer->flushCollected();

        provider.addExternalService<AbstractEventDispatcher> (ServiceDomain::editor, dispatcher);
        provider.addExternalService<EventFactory> (ServiceDomain::editor, factoryPointer);
        provider.addExternalService<TaskQueue> (ServiceDomain::editor, queuePointer);
        provider.addService<BxMouse> (ServiceDomain::editor, std::make_unique<StillMouse>());
        provider.addService<TimerSlaves> (ServiceDomain::editor, std::make_unique<TimerSlaves> (provider));
        provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
        StylesCache::registerIn (provider);
        auto ownedStyles =
            std::make_unique<ProductStyles> (Colours::createForColourMode (highContrast ? "highContrast" : ""));
        background = ownedStyles->getColours().displayBack;
        provider.addService<StylesBase> (ServiceDomain::editor, std::move (ownedStyles));
        keys = new UiModifierState (provider, [] { return juce::ModifierKeys(); });
        provider.addService<UiModifierState> (ServiceDomain::editor, std::unique_ptr<UiModifierState> (keys));
    }

    ~Registry() { provider.clearDomain (ServiceDomain::editor); }

    ServiceProvider provider;
    juce::Colour background;
    UiModifierState* keys = nullptr;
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
        control->setBorders (StyleConstants::waveAreaInsets(), StyleConstants::waveControlInnerInsets());
        control->applyModuleStyles (FilterFlexerId, Defs::Band::mid);
        control->getCurve().showBorderContinuation = 0;
    }

    ~Page() { control.reset(); }

    juce::MouseEvent event (juce::Point<int> p, juce::ModifierKeys mods = {}) const
    {
        return Gallery::mouseEvent (*control, p, pressed, mods);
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

/** The wave editor with its tool bar at the left and its action bar underneath, as the wave panel places them. */
juce::Image toolBarsPicture (Registry& registry, bool shift)
{
    Page page (registry, demoWave());
    const auto& section = getFlexerConfig (FilterFlexerId).sections.front();
    registry.keys->shift.set (false);
    WaveToolButtonsKestrelon tools (registry.provider, Defs::Band::mid, section, *page.control, false);
    WaveToolButtonsKestrelon actions (registry.provider, Defs::Band::mid, section, *page.control, true);
    page.control->getEditUtil().applyModifier (WaveModifier::MoveRight);
    registry.keys->shift.set (shift);

    const int margin = 8;
    const auto waveX = margin + tools.getWidth() + margin;
    juce::Image image (juce::Image::ARGB,
                       waveX + page.control->getWidth() + margin,
                       margin + std::max (tools.getHeight(), page.control->getHeight() + margin + actions.getHeight()) + margin,
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (registry.background);
    const auto draw = [&g] (juce::Component& c, int x, int y)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, y);
        c.paintEntireComponent (g, true);
    };
    draw (tools, margin, margin);
    draw (*page.control, waveX, margin);
    draw (actions, waveX + page.control->getWidth() - actions.getWidth(), margin + page.control->getHeight() + margin);
    registry.keys->shift.set (false);
    return image;
}

/** The wave editor's context menu, drawn item by item with the editor's look-and-feel as its window shows it. */
juce::Image contextMenuPicture (Registry& registry)
{
    Page page (registry, demoWave());
    page.control->popupSetup.withOscilloscopeSection = true;
    BxLookAndFeel lookAndFeel (registry.provider);
    CallbackPopupMenu menu (registry.provider, &lookAndFeel);
    page.control->getEditUtil().buildPopup (menu);

    struct Row
    {
        juce::PopupMenu::Item item;
        int height;
    };
    std::vector<Row> rows;
    int width = 0, height = 6;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, w, h);
        rows.push_back ({ item, h });
        width = std::max (width, w + 30);
        height += h;
    }
    height += 6;
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackground (g, width, height);
    int y = 6;
    int index = 0;
    for (const auto& row : rows)
    {
        const juce::Rectangle<int> area (0, y, width, row.height);
        if (row.item.isSectionHeader)
            lookAndFeel.drawPopupMenuSectionHeader (g, area, row.item.text);
        else
            lookAndFeel.drawPopupMenuItem (g,
                                           area,
                                           row.item.isSeparator,
                                           row.item.isEnabled,
                                           index == 3, // the pointer rests on "Flip vertical"
                                           row.item.isTicked,
                                           false,
                                           row.item.text,
                                           {},
                                           nullptr,
                                           nullptr);
        if (! row.item.isSectionHeader && row.item.itemID > 0)
            ++index;
        y += row.height;
    }
    return image;
}

/** The strip of wave buttons under the Filter module's cutoff wave, on a factory tab or on the favourites tab. */
juce::Image waveStripPicture (Registry& registry, bool favouritesTab)
{
    static const DefaultFactoryWaveProvider factoryWaves;
    const auto folder = juce::File::createTempFile ("wave-gallery-favourites");
    folder.createDirectory();
    PluginState state (registry.provider);
    FlexerFavoriteWaveHandler favourites (folder);
    const std::vector<std::vector<WavePoint>> stored{
        demoWave(),
        { { 0, -1.0f, 3 }, { 2048, 1.0f, 3 }, { 4096, -1.0f, 3 }, { 6144, 1.0f, 1 } },
        { { 0, 1.0f, 1 }, { 4096, -1.0f, 1 } },
    };
    for (size_t i = 0; i < stored.size(); ++i)
    {
        auto wave = WaveStateModel::createEmpty();
        wave->setPointValues (stored[i]);
        favourites.setFavoriteWave (FilterFlexerId, (int) i, std::move (wave));
    }
    auto& user = state.userWaves.get (1);
    user.waveStateModel.setPointValues (stored[1]);
    user.targetedWaveStatus.set ({ FilterFlexerId, 0, Defs::Band::mid });
    state.userWaves.get (4).waveStateModel.setPointValues (stored[2]);
    state.userWaves.get (4).targetedWaveStatus.set ({ FilterFlexerId, 1, Defs::Band::mid });
    state.fireWavesViaMidi.set (true);

    auto& lfo = state.filter.getBandState (Defs::Band::mid)->getSection (0)->lfo;
    juce::Image image;
    {
        WaveButtons strip (registry.provider, lfo.wave, state, favourites, factoryWaves, Defs::Band::mid, { FilterFlexerId, 0 });
        strip.setSize (1040, WaveButtons::height);
        if (favouritesTab)
        {
            strip.tabState.set (WaveButtons::favouritesTab);
            strip.favouriteButtons[1]->click ({});
        }
        else
        {
            strip.tabState.set (1);
            if (strip.factoryContainer->getNumChildComponents() > 2)
                if (auto* button = dynamic_cast<WaveButtons::WaveButton*> (strip.factoryContainer->getChildComponent (2)))
                    button->click ({});
        }
        image = juce::Image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (registry.background);
        strip.paintEntireComponent (g, true);
    }
    folder.deleteRecursively();
    return image;
}

/** The Time editor's read-out while the host plays: the audio trace, the position and the delayed pointer's band. */
juce::Image timeReadoutPicture (Registry& registry, float speed)
{
    WaveTimeOffset readout (registry.provider);
    readout.setStyle (StyleWrapper (&ProductStyles::createWaveTimeOffset));
    readout.setBounds (0, 0, 220, 46);
    std::vector<float> minima (256), maxima (256);
    for (size_t i = 0; i < minima.size(); ++i)
    {
        const auto envelope = 0.25f + 0.6f * std::abs (std::sin ((float) i * 0.045f));
        const auto wobble = 0.15f * std::sin ((float) i * 0.7f);
        maxima[i] = envelope + wobble * 0.3f;
        minima[i] = -envelope + wobble * 0.2f;
    }
    WaveTimeOffset::Trace trace;
    trace.enabled = true;
    trace.minima[0] = trace.minima[1] = minima.data();
    trace.maxima[0] = trace.maxima[1] = maxima.data();
    trace.count = (int) minima.size();
    float phase = 0.62f, offset = 0.55f;
    bool hidden = false;
    readout.trace = [&trace] { return &trace; };
    readout.isPlaying = [] { return true; };
    readout.phase = &phase;
    readout.offset = &offset;
    readout.speed = &speed;
    readout.pointersHidden = &hidden;
    readout.ratio = 1.0f;

    juce::Image image (juce::Image::ARGB, 240, 66, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (registry.background);
    g.setOrigin (10, 10);
    for (int frame = 0; frame < 6; ++frame)
    {
        phase += 0.01f;
        readout.paintEntireComponent (g, true);
    }
    return image;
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

        pictures.push_back ({ "wave_tool_bars", toolBarsPicture (registry, false) });
        pictures.push_back ({ "wave_tool_bars_shift", toolBarsPicture (registry, true) });
        pictures.push_back ({ "wave_context_menu", contextMenuPicture (registry) });
        pictures.push_back ({ "wave_strip_factory", waveStripPicture (registry, false) });
        pictures.push_back ({ "wave_strip_favourites", waveStripPicture (registry, true) });
        pictures.push_back ({ "wave_time_readout", timeReadoutPicture (registry, 0.0f) });
        pictures.push_back ({ "wave_time_readout_fast", timeReadoutPicture (registry, 2000.0f) });
    }
    return pictures;
}
} // namespace WaveEditorPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", waveEditor, WaveEditorPagesDetail::renderWaveEditorPictures);

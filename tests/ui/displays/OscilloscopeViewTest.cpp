#include "DisplaysFixture.h"

#include "dsp/analysis/OscilloscopeTrace.h"
#include "ui/displays/OscilloscopeView.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/styles/OscilloscopeFader.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "wave/WaveSettingsState.h"

namespace
{
/** A view with one layer on its own two-channel trace, the layer white. */
struct ScopeRig
{
    explicit ScopeRig (const ServiceProvider& services, int width = 300, int height = 100)
        : view (services)
    {
        trace.init (true);
        auto& layer = view.addLayer (trace, StyleWrapper());
        setLayerColourAttribute (layer.getSelectedList(), LayerAttributes::get().COLOUR, juce::Colours::white);
        view.setDrawLeftChannel (true);
        view.setDrawRightChannel (true);
        view.setBounds (0, 0, width, height);
        trace.m_clear = false;
        view.tick();
    }

    /** Every column of both channels at (lo, hi), fully bright. */
    void fill (float lo, float hi)
    {
        for (int i = 0; i < OscilloscopeTrace::maxColumns; ++i)
        {
            trace.m_left[(size_t) i].set (lo, hi, 1.0f);
            trace.m_right[(size_t) i].set (lo, hi, 1.0f);
        }
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, std::max (1, view.getWidth()), std::max (1, view.getHeight()), true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    }

    OscilloscopeTrace trace;
    OscilloscopeView view;
};
} // namespace

using OscilloscopeViewTest = DisplaysFixture;

TEST_F (OscilloscopeViewTest, DisplayColumnsStartAtTheWriteHeadOnlyWhenNotLooped)
{
    struct Case
    {
        int x, columns, head;
        bool looped;
        int expected;
    };
    for (const auto& c : { Case{ 0, 301, 120, false, 120 },
                           Case{ 0, 301, 120, true, 0 },
                           Case{ 181, 301, 120, false, 0 },
                           Case{ 5, 301, -3, false, 303 % 301 },
                           Case{ 300, 301, 0, true, 300 } })
        EXPECT_EQ (OscilloscopeView::traceColumnFor (c.x, c.columns, c.head, c.looped), c.expected)
            << c.x << " " << c.head << " " << c.looped;

    // 0 dB at the top and -60 dB at the bottom, within the fast logarithm's error.
    EXPECT_NEAR (OscilloscopeView::decibelPosition (1.0f), 1.0f, 0.002f);
    EXPECT_NEAR (OscilloscopeView::decibelPosition (std::pow (2.0f, -10.0f)), 0.0f, 0.002f);
    EXPECT_NEAR (OscilloscopeView::decibelPosition (0.5f), 0.9f, 0.002f);
}

TEST_F (OscilloscopeViewTest, LineLayersFadeBelowTenHertzOnly)
{
    struct Case
    {
        float hertz;
        float factorPerPaint;
    };
    for (const auto& c : { Case{ 12.0f, 1.0f }, Case{ 10.0f, 0.5f }, Case{ 2.0f, 0.9f } })
    {
        SCOPED_TRACE (c.hertz);
        ScopeRig rig (services());
        rig.view.getLayer (0).m_lineMode = true;
        rig.fill (0.2f, 0.4f);
        rig.trace.m_frequency = c.hertz;
        rig.paint();
        EXPECT_NEAR (rig.trace.m_left[10].intensity.load(), c.factorPerPaint, 1.0e-6f);
        rig.paint();
        EXPECT_NEAR (rig.trace.m_left[10].intensity.load(), c.factorPerPaint * c.factorPerPaint, 1.0e-6f);
    }
}

TEST_F (OscilloscopeViewTest, SilentColumnsDrawNothingUnlessTheLayerAsksForALine)
{
    ScopeRig rig (services());
    rig.view.setViewMode (1);
    rig.fill (0.0f, 0.0f);
    EXPECT_EQ (paintedPixels (rig.paint(), { 0, 0, 300, 100 }), 0);

    rig.view.getLayer (0).getSelectedList().set (LayerAttributes::get().DRAW_LINE_WHEN_CLEAR, true);
    const auto image = rig.paint();
    // A one-pixel line at the lane centre (50), nothing far from it.
    EXPECT_GT (paintedPixels (image, { 0, 49, 300, 2 }), 250);
    EXPECT_EQ (paintedPixels (image, { 0, 0, 300, 45 }), 0);
    EXPECT_EQ (paintedPixels (image, { 0, 55, 300, 45 }), 0);
}

TEST_F (OscilloscopeViewTest, ViewModesPlaceTheChannelsInTheirLanes)
{
    ScopeRig rig (services(), 300, 200);
    for (int i = 0; i < OscilloscopeTrace::maxColumns; ++i)
    {
        rig.trace.m_left[(size_t) i].set (0.5f, 0.9f, 1.0f);    // above the lane centre
        rig.trace.m_right[(size_t) i].set (-0.9f, -0.5f, 1.0f); // below it
    }
    // Two lanes: the first channel above 50 (upper lane centre), the second below 150.
    auto image = rig.paint();
    EXPECT_GT (paintedPixels (image, { 0, 10, 300, 35 }), 3000);
    EXPECT_GT (paintedPixels (image, { 0, 155, 300, 35 }), 3000);
    EXPECT_EQ (paintedPixels (image, { 0, 60, 300, 80 }), 0);

    // Only the first channel: one lane centred at 100, even in view mode 0.
    rig.view.setDrawRightChannel (false);
    image = rig.paint();
    EXPECT_GT (paintedPixels (image, { 0, 15, 300, 35 }), 5000);
    EXPECT_EQ (paintedPixels (image, { 0, 105, 300, 95 }), 0);

    // Envelope: both channels' peak (0.9) filled from the bottom.
    rig.view.setDrawRightChannel (true);
    rig.view.setViewMode (2);
    image = rig.paint();
    EXPECT_GT (paintedPixels (image, { 0, 30, 300, 170 }), 300 * 160);
    EXPECT_EQ (paintedPixels (image, { 0, 0, 300, 15 }), 0);
}

TEST_F (OscilloscopeViewTest, AResizeAsksForAColumnPerPixelAndAClearWithinTheTraceCapacity)
{
    struct Case
    {
        int width;
        int columns;
    };
    for (const auto& c :
         { Case{ 300, 301 }, Case{ 400, 401 }, Case{ 1018, 1019 }, Case{ 1500, 1019 }, Case{ 2080, 1019 } })
    {
        SCOPED_TRACE (c.width);
        ScopeRig rig (services(), 100);
        rig.fill (-0.5f, 0.5f);
        rig.view.setSize (c.width, 120);
        EXPECT_EQ (rig.trace.m_numColumns.load(), c.columns);
        EXPECT_TRUE (rig.trace.m_clear.load());

        // Until the audio side clears the trace, an area layer draws nothing.
        EXPECT_EQ (paintedPixels (rig.paint(), rig.view.getLocalBounds()), 0);

        // Cleared: the columns it has spread over the whole width, reading none past the trace.
        rig.trace.m_clear = false;
        const auto image = rig.paint();
        EXPECT_GT (paintedPixels (image, { c.width - 20, 0, 20, 120 }), 20 * 20) << "the right edge is drawn";
    }
}

TEST_F (OscilloscopeViewTest, TheFaderRecoloursTheLayersItHas)
{
    ScopeRig rig (services());
    auto* styles = dynamic_cast<ProductStyles*> (services().findService<StylesBase> (ServiceDomain::editor));
    ASSERT_NE (styles, nullptr);
    const auto before = rig.view.getLayer (0).getStyle().getOrFallback (LayerAttributes::get().COLOUR).colour;
    styles->createOscFader (PanFlexerId, Defs::Band::mid) (&rig.view, 1.0f, 0.0f);
    EXPECT_NE (rig.view.getLayer (0).getStyle().getOrFallback (LayerAttributes::get().COLOUR).colour, before);
}

TEST_F (OscilloscopeViewTest, TheWavePanelShowsASinesTraceUnderItsWave)
{
    auto* panel = openModule (PanFlexerId);
    ASSERT_NE (panel, nullptr);
    auto* view = panel->getOscilloscope();
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->getNumLayers(), 5);
    EXPECT_EQ (view->getBounds(),
               panel->getWaveControl()
                   ->getLocalBounds()
                   .withTrimmedLeft (12)
                   .withTrimmedTop (16)
                   .withTrimmedRight (13)
                   .withTrimmedBottom (11));
    EXPECT_FALSE (view->getLayer (2).m_visible) << "the sidechain layer starts hidden";
    EXPECT_TRUE (view->getLayer (4).m_lineMode);

    play (sine (0.8f, 1000.0f), 48000);
    tickEditor();
    const auto& input = shared().traces[0];
    float peak = 0.0f;
    for (int i = 0; i < input.getNumColumns(); ++i)
        peak = std::max (peak, input.m_left[(size_t) i].max.load());
    EXPECT_GT (peak, 0.6f) << "the band input trace holds the sine";
    EXPECT_LT (peak, 1.0f);

    ASSERT_TRUE (view->isDrawing());
    const auto image = render (*view);
    EXPECT_GT (paintedPixels (image, view->getLocalBounds()), view->getWidth() * 20) << "the trace is drawn";
}

TEST_F (OscilloscopeViewTest, TheWavePanelsScopeIsDrawnThroughACachedImageThatEveryTickRenews)
{
    auto* panel = openModule (PanFlexerId);
    ASSERT_NE (panel, nullptr);
    auto* view = panel->getOscilloscope();
    ASSERT_NE (view, nullptr);
    EXPECT_NE (view->getCachedComponentImage(), nullptr) << "the editor draws the scope through a cached image";

    // The picture the user sees is the wave editor's, itself cached, with the scope in it.
    auto& waveEditor = *panel->getWaveControl();
    const auto scopeArea = view->getBounds();
    const auto scopePixels = [&]
    {
        const auto image = render (waveEditor);
        std::vector<juce::Colour> pixels;
        for (int y = scopeArea.getY(); y < scopeArea.getBottom(); ++y)
            for (int x = scopeArea.getX(); x < scopeArea.getRight(); ++x)
                pixels.push_back (image.getPixelAt (x, y));
        return pixels;
    };

    play (sine (0.8f, 1000.0f), 48000);
    tickEditor();
    const auto loud = scopePixels();
    EXPECT_EQ (scopePixels(), loud) << "no tick, the same picture";

    play (sine (0.05f, 1000.0f), 48000);
    tickEditor();
    const auto quiet = scopePixels();
    ASSERT_EQ (quiet.size(), loud.size());
    int changed = 0;
    for (size_t i = 0; i < loud.size(); ++i)
        changed += quiet[i] != loud[i] ? 1 : 0;
    EXPECT_GT (changed, scopeArea.getWidth() * 10) << "each tick draws the scope anew through both cached images";
}

TEST_F (OscilloscopeViewTest, TheWavePanelFollowsTheViewModeAndTheSidechainFlag)
{
    struct Case
    {
        FlexerId id;
        OscilloscopeViewMode stored;
        int shown;
    };
    for (const auto& c : { Case{ PanFlexerId, OscilloscopeViewMode::byModule, 0 },
                           Case{ VolumeFlexerId, OscilloscopeViewMode::byModule, 1 },
                           Case{ DriveFlexerId, OscilloscopeViewMode::byModule, 2 },
                           Case{ DriveFlexerId, (OscilloscopeViewMode) 1, 1 } })
    {
        SCOPED_TRACE (getFlexerConfig (c.id).name.toStdString());
        state().waveSettings.oscilloscopeViewMode.set (c.stored);
        auto* panel = openModule (c.id);
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->getOscilloscope(), nullptr);
        EXPECT_EQ (panel->getOscilloscope()->getViewMode(), c.shown);
    }

    auto* view = openModule (PanFlexerId)->getOscilloscope();
    state().waveSettings.oscilloscopeViewMode.set ((OscilloscopeViewMode) 2);
    EXPECT_EQ (view->getViewMode(), 2);
    EXPECT_FALSE (view->getLayer (3).m_visible);
    state().showFilteredSidechain.set (true);
    EXPECT_TRUE (view->getLayer (3).m_visible);
    state().showFilteredSidechain.set (false);
    EXPECT_FALSE (view->getLayer (3).m_visible);
}

TEST_F (OscilloscopeViewTest, AWideScaledEditorNeverMakesEitherSideIndexPastTheTraces)
{
    shell->applyScale (200);
    auto* panel = openModule (PanFlexerId);
    ASSERT_NE (panel, nullptr);
    auto* view = panel->getOscilloscope();
    ASSERT_NE (view, nullptr);

    // Wider than the traces' 1,019 columns: both the audio side and the drawing stay inside the arrays (the address
    // sanitizer build checks every access).
    for (const auto width : { 1200, 2100 })
    {
        view->setSize (width, view->getHeight());
        for (const auto& trace : shared().traces)
            EXPECT_LE (trace.m_numColumns.load(), OscilloscopeTrace::maxColumns);
        for (const auto mode : { 0, 1, 2 })
        {
            view->setViewMode (mode);
            play (sine (1.2f), 9600);
            tickEditor();
            const auto image = render (*view);
            EXPECT_GT (paintedPixels (image, view->getLocalBounds()), 0);
        }
    }
}

namespace
{
/** The oscilloscope colours of one palette, as the palette table gives them. */
struct ScopePalette
{
    const char* colourMode;
    juce::uint32 main, mainFrozen, clipping, sidechain, sidechainFrozen;
};

/** Pixels of `image` within 2 of `colour` in each channel, alpha included. */
int pixelsOfColour (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
            if (near (p.getAlpha(), colour.getAlpha()) && near (p.getRed(), colour.getRed())
                && near (p.getGreen(), colour.getGreen()) && near (p.getBlue(), colour.getBlue()))
                ++count;
        }
    return count;
}

/** The button of `root` whose label reads `text`. */
ClickControl* buttonOf (juce::Component& root, const juce::String& text)
{
    if (auto* control = dynamic_cast<ClickControl*> (&root))
        if (auto* label = dynamic_cast<LabelElement*> (control->findPart (PartKeys::LABEL));
            label != nullptr && label->getCurrentText() == text)
            return control;
    for (auto* child : root.getChildren())
        if (auto* found = buttonOf (*child, text))
            return found;
    return nullptr;
}
} // namespace

TEST_F (OscilloscopeViewTest, TheScopeModuleDrawsItsTracesInThePaletteColours)
{
    // Main trace, its frozen look and clip marks; the sidechain trace and its frozen look.
    for (const auto& palette :
         { ScopePalette{ "default", 0xccbababe, 0xdcb5c4cc, 0xffff4040, 0xccec7811, 0xcfe77e1f },
           ScopePalette{ "highContrast", 0xccf5f5fa, 0xe6cce4ee, 0xffff4040, 0xccec7811, 0xd4e08a38 } })
    {
        SCOPED_TRACE (palette.colourMode);
        reopen ({ { "ColourMode", palette.colourMode } });
        // The sidechain input in use, as a host connects it.
        instance.processor->enableAllBuses();
        instance.processor->prepareToPlay (48000.0, 512);
        auto& scope = state().oscilloscope;
        scope.gain.set (0.25f); // 0 dB: the traces at their own level
        auto* panel = openModule (OscilloscopeFlexerId);
        ASSERT_NE (panel, nullptr);
        auto* view = panel->getOscilloscope();
        ASSERT_NE (view, nullptr);

        const auto& attributes = LayerAttributes::get();
        const auto layerColour = [view] (int layer, const auto& attribute)
        {
            const auto* value = view->getLayer (layer).getStyle().get (attribute);
            return value != nullptr ? value->colour.getARGB() : 0u;
        };
        EXPECT_EQ (layerColour (1, attributes.COLOUR), palette.main);
        EXPECT_EQ (layerColour (1, attributes.FROZEN_COLOUR), palette.mainFrozen);
        const auto* clipping = view->getLayer (1).getStyle().get (attributes.CLIPPING_COLOUR);
        ASSERT_NE (clipping, nullptr);
        EXPECT_EQ (clipping->getARGB(), palette.clipping);
        EXPECT_EQ (layerColour (2, attributes.COLOUR), palette.sidechain);
        EXPECT_EQ (layerColour (2, attributes.FROZEN_COLOUR), palette.sidechainFrozen);
        // Neither the band input nor the detector's input is drawn, whatever the filtered-sidechain flag says.
        state().showFilteredSidechain.set (true);
        EXPECT_FALSE (view->getLayer (0).m_visible);
        EXPECT_FALSE (view->getLayer (3).m_visible);
        state().showFilteredSidechain.set (false);

        // The split view draws the left channel in the upper lane and the right one in the lower lane: the signal on
        // the left and the sidechain on the right each show alone in their lane. Each run is a whole sweep of the
        // display (and a block more), so that every column shows it.
        const auto playBoth = [this] (float left, float sidechainRight)
        {
            for (int start = played, sweep = 48000; played - start < sweep + 512;)
            {
                juce::AudioBuffer<float> buffer (4, 512);
                buffer.clear();
                for (int i = 0; i < 512; ++i, ++played)
                {
                    const auto wave =
                        std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) played / 48000.0f);
                    buffer.setSample (0, i, left * wave);
                    buffer.setSample (3, i, sidechainRight * wave);
                }
                juce::MidiBuffer midi;
                instance.processor->processBlock (buffer, midi);
                const auto hertz = shared().traces[1].m_frequency.load();
                sweep = hertz > 0.05f ? (int) std::ceil (48000.0f / hertz) : sweep;
            }
            tickEditor();
        };
        playBoth (0.9f, 0.9f);
        auto image = render (*view);
        const auto enough = view->getWidth() * 10;
        EXPECT_GT (pixelsOfColour (image, juce::Colour (palette.main)), enough) << "the main trace";
        EXPECT_GT (pixelsOfColour (image, juce::Colour (palette.sidechain)), enough) << "the sidechain trace";
        EXPECT_EQ (pixelsOfColour (image, juce::Colour (palette.clipping)), 0) << "nothing clips";

        // Past full scale the main trace gets clip marks along the edges of its lane.
        playBoth (1.5f, 0.0f);
        image = render (*view);
        EXPECT_GT (pixelsOfColour (image, juce::Colour (palette.clipping)), view->getWidth()) << "clip marks";

        // "Show SC" off hides the sidechain trace.
        playBoth (0.9f, 0.9f);
        auto* showSidechain = buttonOf (*panel, "Show SC");
        ASSERT_NE (showSidechain, nullptr);
        click (*showSidechain);
        ASSERT_FALSE (scope.showSidechain.getValue());
        image = render (*view);
        EXPECT_EQ (pixelsOfColour (image, juce::Colour (palette.sidechain)), 0);
        click (*showSidechain);
        ASSERT_TRUE (scope.showSidechain.getValue());

        // "Freeze" keeps the traces and draws them in the frozen colours.
        auto* freeze = buttonOf (*panel, "Freeze");
        ASSERT_NE (freeze, nullptr);
        click (*freeze);
        ASSERT_TRUE (scope.frozen.getValue());
        playBoth (0.0f, 0.0f); // not drawn: the display holds what it had
        image = render (*view);
        EXPECT_GT (pixelsOfColour (image, juce::Colour (palette.mainFrozen)), enough) << "the frozen main trace";
        EXPECT_GT (pixelsOfColour (image, juce::Colour (palette.sidechainFrozen)), enough)
            << "the frozen sidechain trace";
        EXPECT_EQ (pixelsOfColour (image, juce::Colour (palette.main)), 0);
        EXPECT_EQ (pixelsOfColour (image, juce::Colour (palette.sidechain)), 0);
    }
}

TEST_F (OscilloscopeViewTest, TheScopeModuleDrawsAClickWhereItFellInTheSweep)
{
    // The scope sweeps: a column stays at its place in the LFO cycle, so a click on the cycle's start is drawn at the
    // left edge however far the sweep has gone on since.
    state().oscilloscope.gain.set (0.25f);
    auto* panel = openModule (OscilloscopeFlexerId);
    ASSERT_NE (panel, nullptr);
    auto* view = panel->getOscilloscope();
    ASSERT_NE (view, nullptr);
    auto& trace = shared().traces[1];
    const auto silence = [] (int) { return 0.0f; };

    // Silence until the sweep starts again; then the click, at the first sample of the next block.
    play (silence, 512);
    const int columns = trace.getNumColumns();
    ASSERT_GT (columns, 100);
    int head = trace.m_writeHead.load();
    for (int block = 0; block < 2000; ++block)
    {
        play (silence, 512);
        const int next = trace.m_writeHead.load();
        const bool wrapped = next < head;
        head = next;
        if (wrapped)
            break;
    }
    ASSERT_LT (head, columns / 10) << "the sweep started again";
    const int clickColumn = head;
    const int clickAt = played;
    play ([clickAt] (int i) { return i == clickAt ? 0.9f : 0.0f; }, 512);

    // On to 70 % of the sweep.
    for (int block = 0; block < 2000 && trace.m_writeHead.load() < columns * 7 / 10; ++block)
        play (silence, 512);
    ASSERT_GE (trace.m_writeHead.load(), columns * 7 / 10);
    tickEditor();
    const auto image = render (*view);
    int tallest = -1, tallestInk = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const int ink = paintedPixels (image, { x, 0, 1, image.getHeight() });
        if (ink > tallestInk)
        {
            tallestInk = ink;
            tallest = x;
        }
    }
    ASSERT_GT (tallestInk, image.getHeight() / 4) << "the click is drawn";
    const float expected = (float) clickColumn * (float) view->getWidth() / (float) columns;
    EXPECT_NEAR ((float) tallest, expected, 4.0f)
        << "drawn at " << (float) tallest / (float) view->getWidth() << " of the sweep";
}

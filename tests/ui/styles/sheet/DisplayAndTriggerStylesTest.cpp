#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <gtest/gtest.h>

TEST (DisplayAndTriggerStyles, ReadOutsUseTheModuleBandColour)
{
    BothPalettes sheets;
    const auto& styles = sheets.standard;
    const auto& display = FilterTransferFunctionDisplayAttributes::get();
    const auto filter = styles.createFilterTransferFunctionDisplay (FilterFlexerId, Defs::Band::low);
    EXPECT_EQ (colourIn (filter, display.AREA).getAlpha(), 0x33);
    EXPECT_EQ (colourIn (filter, display.OUTLINE).getAlpha(), 0xff);

    const auto& scope = VectorScopeViewAttributes::get();
    EXPECT_EQ (colourIn (styles.createVectorScopeView (NoFlexerId, Defs::Band::low), scope.TRACE_FADED),
               styles.getColours().text);
    EXPECT_EQ (colourIn (styles.createVectorScopeView (NoFlexerId, Defs::Band::high), scope.TRACE_FADED).getARGB(),
               0xffec7811u);

    const auto noBand = static_cast<Defs::Band> (3);
    EXPECT_EQ (colourIn (styles.createVectorScopeView (WidthFlexerId, noBand), scope.TRACE_FADED),
               juce::Colour (getFlexerConfig (WidthFlexerId).colours[4]))
        << "band 3 of a real module reads slot 4";

    const auto& view = ImpulseResponseViewAttributes::get();
    const auto impulse = styles.createImpulseResponseView();
    EXPECT_EQ (impulse.get (view.BORDERS)->getRight(), -1.0f);
    EXPECT_EQ (colourIn (impulse, view.IR), styles.getColours().panelBack.brighter (0.4f));

    for (const auto* sheet : sheets.both())
    {
        const auto offset = sheet->createWaveTimeOffset();
        EXPECT_EQ (colourIn (offset, WaveTimeOffsetAttributes::get().CURRENT_POSITION).getARGB(), 0xffccccccu);
    }
    EXPECT_EQ (colourIn (sheets.standard.createFlexerUi(), FlexerUiAttributes::get().INACTIVE_OVERLAY).getARGB(),
               0xb22e2e32u);
}

TEST (DisplayAndTriggerStyles, ScopeSelectorCornersByTarget)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& back = BackgroundElementAttributes::get();
    const std::pair<int, Corners> cases[] = {
        { 0, { 3.0f, true, true, false, false } },   { 1, { 3.0f, false, true, true, false } },
        { 2, { 3.0f, false, false, true, true } },   { 3, { 3.0f, true, false, false, true } },
        { 4, { 3.0f, false, false, false, false } }, { 5, { 3.0f, true, true, true, true } },
        { 7, { 3.0f, true, true, true, true } },
    };
    for (const auto& [target, corners] : cases)
    {
        const auto list = styles.createScopeSelectorBack (static_cast<Corners::Target> (target));
        EXPECT_EQ (*list.get (back.CORNERS), corners) << target;
        EXPECT_EQ (list.get (back.ON_OVER), nullptr);
        EXPECT_EQ (list.get (back.ON_DOWN), nullptr);
    }
    const auto& label = LabelElementAttributes::get();
    const auto scopeLabel = styles.createScopeSelectorLabel (OscilloscopeFlexerId, Defs::Band::low);
    EXPECT_EQ (scopeLabel.get (label.ON_DOWN), nullptr);
    EXPECT_EQ (colourIn (scopeLabel, label.DISABLED), styles.getColours().dimText);

    ServiceProvider provider;
    StylesCache::registerIn (provider);
    provider.addService<StylesBase> (ServiceDomain::editor,
                                     std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})));
    const auto& top =
        StyleWrapper (&ProductStyles::createScopeSelectorBack, { Corners::Target::top }).resolve (provider);
    EXPECT_EQ (*top[0].get (back.CORNERS), (Corners{ 3.0f, true, true, false, false }));
}

TEST (DisplayAndTriggerStyles, TriggerPanelAndMasterSlider)
{
    BothPalettes sheets;
    const auto& back = BackgroundElementAttributes::get();
    EXPECT_EQ (colourIn (sheets.standard.createMasterSliderSlot (false), back.NORMAL).getARGB(), 0xff2d2d30u);
    EXPECT_EQ (colourIn (sheets.high.createMasterSliderSlot (false), back.NORMAL).getARGB(), 0xff353538u);
    EXPECT_EQ (colourIn (sheets.high.createMasterSliderSlot (true), back.NORMAL).getARGB(), 0xff000000u);

    const auto& label = LabelElementAttributes::get();
    const auto& styles = sheets.standard;
    EXPECT_EQ (styles.createMasterSliderCaption (NoFlexerId, Defs::Band::low, false),
               styles.createMasterSliderCaption (VolumeFlexerId, Defs::Band::high, false));
    const auto caption = styles.createMasterSliderCaption (NoFlexerId, Defs::Band::mid, true);
    EXPECT_EQ (colourIn (caption, label.DOWN).getARGB(), 0xffec7811u);
    EXPECT_EQ (colourIn (caption, label.ON_DOWN).getARGB(), 0xffec7811u);

    const auto masterBack = styles.createMasterSliderBack();
    EXPECT_EQ (colourIn (masterBack, back.NORMAL), styles.getColours().buttonBack);
    EXPECT_EQ (colourIn (masterBack, back.ON_OVER), styles.getColours().backgroundLight);
    EXPECT_EQ (*masterBack.get (back.CORNERS), Corners{});

    const auto subdued = styles.createMasterSliderValue (VolumeFlexerId, Defs::Band::low, false);
    EXPECT_EQ (colourIn (subdued, label.OVER), styles.getColours().mutedTextOver);
    EXPECT_FLOAT_EQ (fontHeightIn (subdued, label.FONT), 13.2f);

    const auto& graph = AudioTriggerSnapshotGraphAttributes::get();
    EXPECT_EQ (colourIn (styles.createAudioTriggerSnapshotGraph(), graph.FLASH_FRAME).getARGB(), 0xffec7811u);
    EXPECT_EQ (colourIn (sheets.high.createAudioTriggerPanelTitle(), label.NORMAL).getARGB(), 0xffbababeu);
}

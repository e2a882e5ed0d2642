#include "ui/modules/PitchFlexerUi.h"

#include "model/PluginState.h"
#include "state/ValueTexts.h"
#include "ui/editor/MenuItemWithHintComponent.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/ModuleControlRow.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveAxisLabels.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveCurve.h"

PitchFlexerUi::PitchFlexerUi (const FlexerUiContext& context)
    : FlexerUiBandSplitted (context)
{
    auto& mode = m_pluginState->pitch.mode;
    m_editorListeners.push_back (mode.createSimpleListener (
        [this, &mode]
        {
            markDirty (false, true, false);
            const auto value = static_cast<int> (mode.getValue());
            auto& selected = m_pluginState->selectedSection;
            const auto current = selected.getValue();
            if ((value == 0 || value == 3) && current.flexerId == PitchFlexerId && current.localSectionIndex == 1)
                selected.set (SectionId{ PitchFlexerId, 0 }, StateUpdateContext::make (selected.getDefaultChangeKind()));
        }));
}

PitchFlexerUi::~PitchFlexerUi() = default;

juce::String PitchFlexerUi::pitchText (const WaveStateModel& wave)
{
    auto whole = true;
    for (const auto& point : wave.getPoints())
    {
        // y in -1..1 stands for -24..24 semitones: a point on a semitone has 24 y (= 48 v - 24) whole.
        const auto semitones = 24.0f * point->y;
        whole = whole && std::abs (semitones - std::round (semitones)) <= 0.00001f;
    }
    const auto value = (SliderWaveConnector::levelOf (wave) + 1.0f) * 0.5f;
    return whole ? semitonesIntegerToText (value) : semitonesToText (value);
}

juce::PopupMenu PitchFlexerUi::createModeMenu (const ServiceProvider& provider, const ValueAdapter& modes)
{
    const Text* hints[] = { &texts().kestrelonPitchModeMenuEntryWsolaHint, &texts().kestrelonPitchModeMenuEntryPsolaVocalsHint,
                            &texts().kestrelonPitchModeMenuEntryPsolaDrumsHint, &texts().kestrelonPitchModeMenuEntryCyclicHint };
    juce::PopupMenu menu;
    MenuBuilder builder (provider, {}, menu);
    builder.addTopMarker();
    for (int value = 0; value < 4; ++value)
        menu.addCustomItem (value + 1, std::make_unique<MenuItemWithHintComponent> (modes.getTextForIndex (value), hints[value]->value), nullptr, modes.getTextForIndex (value));
    builder.addSpacer (8);
    menu.addSeparator();
    builder.addSpacer (4);
    builder.addTextBlock (texts().kestrelonPitchModeMenuEntryHint.value);
    builder.addBottomMarker();
    return menu;
}

void PitchFlexerUi::createControls (Box&, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners)
{
    auto& pitch = m_pluginState->pitch;
    auto* band = pitch.getBand (factory.getBand());
    if (band == nullptr)
        return;
    ModuleControlRow row (layout);
    const auto all = rowCorners (true, true, true, true);
    const auto mode = pitch.mode.getValueIndex();
    const auto psola = mode == 1 || mode == 2;

    auto* menu = factory.addMenu (row.beside (128 + row.gapX(), 46), all, pitch.mode, "Mode", texts().kestrelonPitchMode.value);
    menu->setMenu (createModeMenu (getServiceProvider(), pitch.mode));
    const auto anchor = row.last();
    MoveControl* density = nullptr;
    if (psola)
    {
        factory.createFlipButton (row.below (64, 46), all, 0, band->linkFormant, false, "Formant\nLink", texts().kestrelonPitchLinkFormant.value);
        density = factory.addHorizontalSlider (row.besideGap (64, 46), all, 0, band->fillGaps, false, "Density", texts().kestrelonPitchFillGaps.value);
    }
    else if (mode == 3)
        factory.addHorizontalSlider (row.below (anchor.getWidth(), 46), all, 0, band->grainSizeCyclic, false, "Grain Size", texts().kestrelonPitchGrainSizeCyclic.value);
    else if (mode == 0)
        factory.addHorizontalValuesSlider (row.below (anchor.getWidth(), 46), all, 0, band->grainSizeWsola, { "Short", "Med", "Long" }, "Grain Size",
                                           texts().kestrelonPitchGrainSizeWsola.value);

    const auto pitchX = std::max (anchor.getRight(), row.last().getRight()) + row.gapX();
    addSectionSlider ({ pitchX, 0 }, { 77, row.height() }, all, 0, 0, true,
                      [] (const WaveStateModel& wave, const BoolState*) { return pitchText (wave); }, texts().kestrelonPitchSectionPitch.value, true,
                      pitchDragStep);
    if (psola)
    {
        auto* formant = addSectionSlider (row.column (77).getPosition(), { 77, row.height() }, all, 0, 1, true, sectionValueText (&semitonesToText),
                                          texts().kestrelonPitchSectionFormant.value, false)
                            .first;
        // With the formant linked to the pitch, the density and the formant lane look inactive.
        listeners.push_back (ModuleStateListener::callNow (
            [&factory, band, density, formant]
            {
                const auto free = ! band->linkFormant.getValue();
                if (density != nullptr)
                    factory.styleSlider (*density, 1, free);
                factory.styleSlider (*formant, 0, free);
                formant->repaint();
            },
            { &band->linkFormant }));
    }
}

namespace PitchFlexerUiDetail
{
/** Swaps the global snap setting with the Pitch module's own for the life of the panel. */
template <typename Base>
class PitchFlexerWaveUi final : public Base
{
public:
    PitchFlexerWaveUi (const FlexerUiContext& context, Defs::Band band, const FlexerSectionConfig& row, bool bigWave, const std::function<void()>& toggle)
        : Base (context, band, row, bigWave, toggle)
        , m_global (this->m_pluginState->waveSettings.isSnapped)
        , m_own (this->m_pluginState->pitch.waveIsSnapped)
        , m_saved (m_global.getValue())
    {
        m_global.set (m_own.getValue(), StateUpdateContext::make (m_global.getDefaultChangeKind()));
    }

    ~PitchFlexerWaveUi() override
    {
        m_own.set (m_global.getValue(), StateUpdateContext::make (m_own.getDefaultChangeKind()));
        m_global.set (m_saved, StateUpdateContext::make (m_global.getDefaultChangeKind()));
    }

    /** The pitch and formant lanes show semitones: a grid line per semitone, a stronger one every octave, the
        lines a perfect fifth above each octave, and the value labels at the octaves. */
    void createUi() override
    {
        Base::createUi();
        const auto lane = this->m_row.sectionId.localSectionIndex;
        auto* wave = this->m_waveControl;
        if ((lane != 0 && lane != 1) || wave == nullptr)
            return;
        // A dragged or hovered point shows its transposition beside it, in the lane's own unit.
        if (const auto formatter = this->m_row.display.formatter)
            wave->hoverLabel = [formatter] (juce::Point<float> position)
            { return formatter (0.5f * position.y + 0.5f); };
        auto& grid = wave->getGrid();
        grid.m1 = 1;
        grid.m2 = 4;
        grid.m3 = 12;
        auto& gridComponent = wave->getGridComponent();
        gridComponent.setStyle (StyleWrapper (&ProductStyles::createPitchWaveGrid));
        gridComponent.repaint();
        if (auto* labels = this->m_yLabels)
        {
            juce::StringArray texts;
            for (int i = 0; i <= 4; ++i)
                texts.add (PitchFlexerUi::semitoneLabel (1.0f - (float) i / 4.0f));
            labels->setLabels (texts);
        }
    }

private:
    BoolState& m_global;
    BoolState& m_own;
    bool m_saved;
};
} // namespace PitchFlexerUiDetail

FlexerWaveUi* PitchFlexerUi::createWaveUi (StateListenerList&, const std::function<void()>& toggleBigWave)
{
    using PitchFlexerUiDetail::PitchFlexerWaveUi;
    if (m_selectedSectionConfig->hasEnvelopeFollower)
        return new PitchFlexerWaveUi<EnvelopeFollowerFlexerWaveUi> (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
    return new PitchFlexerWaveUi<FlexerWaveUi> (m_context, m_controlBand, *m_selectedSectionConfig, m_bigWave, toggleBigWave);
}

juce::String PitchFlexerUi::semitoneLabel (float v)
{
    auto text = juce::String (48.0f * v - 24.0f, 1);
    if (text.endsWith (".0"))
        text = text.dropLastCharacters (2);
    return text == "-0" ? juce::String ("0") : text;
}

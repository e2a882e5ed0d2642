#include "ui/displays/SpectrumUi.h"

#include "model/BandSplitState.h"
#include "model/FlexerStateBase.h"
#include "model/PluginState.h"
#include "state/MultiStateListener.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

SpectrumUi::SpectrumUi (const ServiceProvider& provider,
                        BandSplitState& split,
                        FlexerId flexerId,
                        SpectrumView::Source spectrum,
                        std::function<void()> bandChanged)
    : Box (provider, {})
    , m_split (split)
    , m_flexerId (flexerId)
    , m_spectrum (spectrum)
    , m_bandChanged (std::move (bandChanged))
{
}

SpectrumUi::~SpectrumUi()
{
    m_listeners.clear();
    m_bandChanged = nullptr;
    deleteOwnedChildren();
}

Defs::Band SpectrumUi::getEffectiveBand (const BandSplitState& split)
{
    const auto band = split.selectedBand.getValue();
    if (band == Defs::Band::low && ! (split.lowFrequencyParameter.getValue() > 0.0f))
        return Defs::Band::mid;
    if (band == Defs::Band::high && ! (split.highFrequencyParameter.getValue() < 1.0f))
        return Defs::Band::mid;
    return band;
}

void SpectrumUi::resized()
{
    Box::resized();
    repaint();
    const int w = getWidth(), h = getHeight();
    if (m_crossover != nullptr)
    {
        // Built once; a later resize only re-places the content.
        m_crossover->setBounds (0, 0, w, h - 16);
        return;
    }
    const auto& sp = getServiceProvider();

    m_crossover = new BandsplitControl (sp, m_split, m_flexerId, m_spectrum);
    m_crossover->place (*this, Bounds (0, 0, w, h - 16));
    m_crossover->showSelectedBand ((int) getEffectiveBand (m_split));

    m_label = new LabelElement (sp, LabelText ("Bands"), StyleWrapper (&ProductStyles::createCaptionLabel, { (juce::Justification::Flags) 33 }));
    m_label->place (*this, TopCenterHeight ((w - 44) / 2, h - 21, 21));
    // The measured glyphs can come out a pixel short of what drawing the text needs: never cut the caption.
    if (const int needed = m_label->getFont().getStringWidth ("Bands") + 2; m_label->getWidth() < needed)
    {
        m_label->setSize (needed, m_label->getHeight());
        TopCenterHeight ((w - 44) / 2, h - 21, 21).apply (*m_label);
    }

    m_solo = new FlipControl (sp, ValueAdapterCarrier (m_split.soloSelectedBand));
    m_solo->addPart (PartKeys::BACK, new BackgroundElement (sp, {}));
    m_solo->addPart (PartKeys::FRONT,
                     new SvgElement (sp, UiResources::find ("icon_bands_solo.1a.svg"), StyleWrapper (&ProductStyles::createModuleToggleIcon)));
    m_solo->setTip (texts().kestrelonBandsplitSoloSelected.value);
    m_solo->place (*this, TopLeft (m_label->getRight() + 3, m_label->getY() + 2));

    m_displayedBand = (int) getEffectiveBand (m_split);
    applyBandStyle();
}

void SpectrumUi::registerListeners()
{
    // A loaded document (kind 5) is followed once, through the module's own state, not leaf by leaf; the gesture
    // notices of a drag carry no new value.
    m_listeners.push_back (makeMultiStateListener (
        [this] (StateUpdateContext context)
        {
            const auto phase = context.getPhase();
            if (context.getKind() == StateUpdateContext::forced
                || (phase >= StateUpdateContext::gestureBegin && phase <= StateUpdateContext::sliderDragEnd))
                return;
            updateSelectedBand();
        },
        m_split.selectedBand,
        m_split.lowFrequencyParameter,
        m_split.highFrequencyParameter));

    auto* state =
        dynamic_cast<PluginState*> (getServiceProvider().findService<PluginStateBase> (ServiceDomain::editor));
    if (auto* module = state != nullptr ? state->getFlexerState (m_flexerId) : nullptr)
        m_listeners.push_back (module->createFunctionListener (
            [this, module] (StateUpdateContext context)
            {
                if (context.getKind() == StateUpdateContext::forced && module->on.getValue())
                    updateSelectedBand();
            }));
}

void SpectrumUi::updateSelectedBand()
{
    auto band = m_split.selectedBand.getValue();
    const auto effective = getEffectiveBand (m_split);
    if (effective != band)
    {
        m_split.selectedBand.set (effective, StateUpdateContext::make (m_split.selectedBand.getDefaultChangeKind()));
        band = effective;
    }
    if ((int) band == m_displayedBand)
        return;
    m_displayedBand = (int) band;
    if (m_solo == nullptr)
        return;
    applyBandStyle();
    m_crossover->showSelectedBand (m_displayedBand);
    m_bandChanged();
}

void SpectrumUi::applyBandStyle()
{
    if (m_solo == nullptr)
        return;
    if (auto* back = dynamic_cast<ConfigurableElement*> (m_solo->findPart (PartKeys::BACK)))
        back->setStyle (StyleWrapper (&ProductStyles::createModuleToggleBackground, { m_flexerId, (Defs::Band) std::clamp (m_displayedBand, 0, 2) }));
    m_solo->repaint();
}

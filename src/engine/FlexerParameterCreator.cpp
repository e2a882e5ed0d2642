#include "engine/FlexerParameterCreator.h"

#include "dsp/AbstractValueSmootherProcessor.h"
#include "engine/AllPorts.h"
#include "engine/DawParameterHandler.h"
#include "model/AllFlexerStates.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerPorts.h"
#include "model/FlexerSectionEnvState.h"
#include "tables/NameTables.h"

namespace
{
constexpr Defs::Band parameterBands[] = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };

template <class State>
State& moduleStateAs (FlexerParameterCreator& creator)
{
    return static_cast<State&> (creator.getModuleState());
}
} // namespace

FlexerParameterCreator::FlexerParameterCreator (DawParameterHandler& handler,
                                                FlexerStateBase& moduleState,
                                                AbstractValueSmootherProcessor* valueSmoothers,
                                                FlexerPorts* ports,
                                                SmoothedPort* masterMixPort)
    : m_handler (&handler)
    , m_ports (ports)
    , m_modulePorts (dynamic_cast<ModulePorts*> (ports))
    , m_moduleState (&moduleState)
    , m_valueSmoothers (valueSmoothers)
    , m_masterMixPort (masterMixPort)
    , m_config (&getFlexerConfig (moduleState.getFlexerId()))
{
}

FlexerParameterCreator::~FlexerParameterCreator() = default;

juce::String FlexerParameterCreator::getBandName (Defs::Band band)
{
    return NameTables::getBandName (static_cast<int> (band));
}

SmoothedPort* FlexerParameterCreator::getEnvelopePorts (Defs::Band band, int sectionIndex) const noexcept
{
    if (m_modulePorts == nullptr)
        return nullptr;
    const auto& sections = m_modulePorts->band (static_cast<int> (band)).sections;
    if (! juce::isPositiveAndBelow (sectionIndex, static_cast<int> (sections.size())))
        return nullptr;
    return sections[static_cast<size_t> (sectionIndex)]->getEnvelopePorts();
}

bool FlexerParameterCreator::hasFlag (int flag) const noexcept
{
    return (m_config->parameterFlags & flag) != 0;
}

void FlexerParameterCreator::addPlaceholders (int count)
{
    for (int i = 0; i < count; ++i)
        m_handler->addPlaceholder();
}

namespace FlexerParameterCreatorDetail
{
/** Owns a value's change listener on behalf of the smoother set. */
struct ListenerHolder final : Deletable
{
    std::unique_ptr<StateModel::Broadcaster::Listener> listener;
};
} // namespace FlexerParameterCreatorDetail

ValueSmoother* FlexerParameterCreator::registerSmoothedPort (AbstractValueSmootherProcessor& smoothers,
                                                             SmoothedPort& port,
                                                             float smoothingSpeed)
{
    if (port.source == nullptr)
        return nullptr;

    auto* smoother =
        smoothers.addValue (port.source->getValue(), port.buffer, ValueSmoother::Parameters{ smoothingSpeed });
    auto holder = std::make_unique<FlexerParameterCreatorDetail::ListenerHolder>();
    holder->listener = port.source->createFunctionListener ([&smoothers, smoother] { smoothers.activate (smoother); });
    smoothers.keepWithSmoothers (std::move (holder));
    return smoother;
}

void FlexerParameterCreator::registerSmoothed (SmoothedPort* port, float smoothingSpeed)
{
    if (m_valueSmoothers != nullptr && port != nullptr)
        registerSmoothedPort (*m_valueSmoothers, *port, smoothingSpeed);
}

SmoothedPort* FlexerParameterCreator::getBandPort (Defs::Band band, const char* key) const noexcept
{
    return m_modulePorts != nullptr ? m_modulePorts->getParameterPort (static_cast<int> (band), key) : nullptr;
}

void FlexerParameterCreator::addBandParameter (
    Defs::Band band, const char* suffix, ValueAdapter& value, SmoothedPort* port, float smoothingSpeed)
{
    m_handler->addParameter (m_config->name + " " + getBandName (band) + " " + suffix, value);
    registerSmoothed (port, smoothingSpeed);
}

void FlexerParameterCreator::addModuleParameters()
{
    if (hasFlag (FlexerConfig::noParameters))
        return;

    while (m_handler->getCount() % 4 != 0)
        m_handler->addPlaceholder();

    registerSmoothed (m_masterMixPort);

    if (hasFlag (FlexerConfig::onOffParameter))
        m_handler->addParameter (m_config->parameterName + " On", m_moduleState->on);
    else
        m_handler->addPlaceholder();

    for (auto band : parameterBands)
    {
        if (hasFlag (FlexerConfig::bandMixParameters))
            m_handler->addParameter (m_config->name + " " + getBandName (band) + " Mix",
                                     m_moduleState->getBandState (band)->mix);
        else
            m_handler->addPlaceholder();

        if (m_ports != nullptr)
            registerSmoothed (&m_ports->bandMixPorts[(size_t) band]);
    }

    if (hasFlag (FlexerConfig::splitParameters))
    {
        m_handler->addParameter (m_config->name + " Low Split", m_moduleState->split.lowFrequencyParameter);
        m_handler->addParameter (m_config->name + " High Split", m_moduleState->split.highFrequencyParameter);
        addPlaceholders (2);
    }
    else
    {
        addPlaceholders (4);
    }

    if (m_ports != nullptr)
    {
        registerSmoothed (&m_ports->bandSplitPorts.lowPort);
        registerSmoothed (&m_ports->bandSplitPorts.highPort);
    }
}

void FlexerParameterCreator::addSectionParameters (int sectionIndex)
{
    if (hasFlag (FlexerConfig::noParameters))
        return;

    const auto& row = m_config->sections.at ((size_t) sectionIndex);
    m_sectionStart = m_handler->getCount();

    for (auto band : parameterBands)
    {
        auto* section = m_moduleState->getBandState (band)->getSection (sectionIndex);
        jassert (section != nullptr);
        auto& lfo = section->lfo;
        const auto prefix = m_config->name + " " + row.parameterPrefix + getBandName (band) + " ";

        if (hasFlag (FlexerConfig::sectionParameters))
        {
            m_handler->addParameter (prefix + "Length", lfo.length);
            m_handler->addParameter (prefix + "Speed", lfo.speed);
            m_handler->addParameter (prefix + "Wave", lfo.automatedWaveButton);
            m_handler->addParameter (prefix + "Smooth", lfo.smoothing);
            m_handler->addParameter (prefix + "Timing Mode", lfo.timingMode);
            addPlaceholders (3);
        }
        else
        {
            addPlaceholders (8);
        }

        auto* follower = row.hasEnvelopeFollower ? section->getEnvelopeFollowerState() : nullptr;
        if (follower != nullptr)
        {
            const auto env = m_config->name + " " + row.parameterPrefix + getBandName (band) + " Env ";
            m_handler->addParameter (env + "Active", follower->active);
            addPlaceholders (1);
            if (row.envelopeFilter)
            {
                m_handler->addParameter (env + "HP", follower->hpCutoff);
                m_handler->addParameter (env + "LP", follower->lpCutoff);
            }
            auto* envelopePorts = getEnvelopePorts (band, sectionIndex);
            const auto smoothEnvelope = [this, envelopePorts] (int index)
            {
                if (envelopePorts != nullptr)
                    registerSmoothed (&envelopePorts[index]);
            };
            m_handler->addParameter (env + "Threshold", follower->threshold);
            smoothEnvelope (0);
            m_handler->addParameter (env + "Amount", follower->amount);
            smoothEnvelope (1);
            m_handler->addParameter (env + "Depth", follower->depth);
            m_handler->addParameter (env + "Attack", follower->attack);
            m_handler->addParameter (env + "Hold", follower->hold);
            m_handler->addParameter (env + "Release", follower->release);
            if (row.envelopeShift)
                m_handler->addParameter (env + "Shift", follower->offset);
            // The shift ("offset") is smoothed whether or not the host sees it.
            smoothEnvelope (2);
            if (row.envelopeMakeup)
            {
                m_handler->addParameter (env + "Makeup ", follower->makeup);
                smoothEnvelope (3);
            }
            else
                follower->autoMakeup.setValueIndex (0, StateUpdateContext::make (StateUpdateContext::unspecified));
            addPlaceholders (2);
        }

        if (m_handler->getCount() % 2 != 0)
            m_handler->addPlaceholder();
    }
}

void FlexerParameterCreator::finishModule()
{
    if (hasFlag (FlexerConfig::noParameters))
        return;

    addPlaceholders (m_handler->getCount() - m_sectionStart);
    addPlaceholders (8);

    // An empty factory throws std::bad_function_call, as any empty std::function does.
    m_config->declareParameters (*this);

    addPlaceholders (8);
    while (m_handler->getCount() % 4 != 0)
        m_handler->addPlaceholder();
}

//==============================================================================
void declareFlexerParameters (FlexerId id, FlexerParameterCreator& creator)
{
    switch (id)
    {
        case TimeFlexerId:
            creator.addPlaceholders (16);
            break;

        case DriveFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<DriveFlexerState> (creator).getBand (band);
                creator.addBandParameter (band, "Push", b.push, creator.getBandPort (band, "push"));
                creator.addBandParameter (band, "Grip", b.grip, creator.getBandPort (band, "grip"));
                creator.addBandParameter (band, "Tone", b.tone, creator.getBandPort (band, "tone"));
                creator.addBandParameter (band, "Accent", b.accent, creator.getBandPort (band, "accent"));
                creator.addBandParameter (band, "Input Gain", b.inputGain, creator.getBandPort (band, "inputGain"));
                creator.addBandParameter (band, "Output Gain", b.outputGain, creator.getBandPort (band, "outputGain"));
                creator.addPlaceholders (2);
            }
            break;

        case NoiseFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<NoiseFlexerState> (creator).getBand (band);
                // The trim and the cut-offs glide slowly (about 11.46 Hz), so that a jump neither clicks nor sweeps.
                creator.addBandParameter (band, "Mono", b.isMono);
                creator.addBandParameter (band, "Gain", b.gain, creator.getBandPort (band, "gain"));
                creator.addBandParameter (band, "Solo", b.solo);
                creator.addBandParameter (band, "HP", b.hpCutoff, creator.getBandPort (band, "hpCutoff"));
                creator.addBandParameter (band, "LP", b.lpCutoff, creator.getBandPort (band, "lpCutoff"));
                creator.addPlaceholders (1);
            }
            break;

        case FilterFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<FilterFlexerState> (creator).getBand (band);
                // The stereo offset glides slowly (about 11.46 Hz), as the filter sweep would click otherwise.
                creator.addBandParameter (band,
                                          "Stereo Offset",
                                          b.stereoOffset,
                                          creator.getBandPort (band, "stereoOffset"));
                creator.addBandParameter (band, "Res. Dist", b.drive);
            }
            break;

        case LiquidFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<LiquidFlexerState> (creator).getBand (band);
                creator.addBandParameter (band, "Mode", b.mode);
                creator.addBandParameter (band, "Stages", b.phaserStages);
                // The stereo offset glides slowly (about 11.46 Hz), as the filter sweep would click otherwise.
                creator.addBandParameter (band,
                                          "Stereo Offset",
                                          b.stereoOffset,
                                          creator.getBandPort (band, "stereoOffset"));
                creator.addPlaceholders (1);
            }
            break;

        case CrushFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<CrushFlexerState> (creator).getBand (band);
                // The push, the jitter and the treble glide slowly (about 11.46 Hz), like every smoother of the
                // modules, so that a jump does not click.
                creator.addBandParameter (band,
                                          "Bits Push",
                                          b.bitsDcOffset,
                                          creator.getBandPort (band, "bitsDcOffset"));
                creator.addBandParameter (band, "Bits Dither", b.dither);
                creator.addBandParameter (band, "Resample Jitter", b.jitter, creator.getBandPort (band, "jitter"));
                creator.addBandParameter (band, "Resample Pre-Filter", b.damp);
                creator.addBandParameter (band, "Treble", b.treble, creator.getBandPort (band, "treble"));
                creator.addPlaceholders (3);
            }
            break;

        case VolumeFlexerId:
            for (auto band : parameterBands)
            {
                // The trim glides slowly (about 11.46 Hz), so that a jump neither clicks nor pumps.
                creator.addBandParameter (band,
                                          "Gain",
                                          moduleStateAs<VolumeFlexerState> (creator).getBand (band)->gain,
                                          creator.getBandPort (band, "gain"));
                creator.addPlaceholders (1);
            }
            break;

        case PanFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<PanFlexerState> (creator).getBand (band);
                creator.addBandParameter (band, "Haas Time", b.haasTime);
                // The Haas Mix glides slowly (about 11.46 Hz); the Haas Time is read once per block as it is.
                creator.addBandParameter (band, "Haas Mix", b.haasMix, creator.getBandPort (band, "haasMix"));
                creator.addPlaceholders (2);
            }
            break;

        case WidthFlexerId:
            for (auto band : parameterBands)
            {
                creator.addBandParameter (band, "Gain", moduleStateAs<WidthFlexerState> (creator).getBand (band)->gain);
                creator.addPlaceholders (1);
            }
            break;

        case PitchFlexerId:
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<PitchFlexerState> (creator).getBand (band);
                creator.addBandParameter (band, "Complex Grain Size", b.grainSizeWsola);
                creator.addBandParameter (band,
                                          "Vintage Grain Size",
                                          b.grainSizeCyclic,
                                          creator.getBandPort (band, "grainSizeCyclic"));
                creator.addBandParameter (band, "Formant Link", b.linkFormant);
                creator.addBandParameter (band, "Density", b.fillGaps);
                creator.addPlaceholders (8);
            }
            break;

        case ReverbFlexerId:
            // No host parameters; the width of each band glides all the same (about 11.46 Hz).
            for (auto band : parameterBands)
                creator.registerSmoothed (creator.getBandPort (band, "width"),
                                          FlexerParameterCreator::moduleParameterSmoothing);
            break;

        case DelayFlexerId:
            // Declared for completeness: the module is not offered, so the product never calls this.
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<DelayFlexerState> (creator).getBand (band);
                creator.addBandParameter (band, "Time", b.delayTimeCenter);
                creator.addBandParameter (band, "Modulation", b.modulationIntensity);
                creator.addBandParameter (band, "Feedback", b.feedback);
                creator.addBandParameter (band, "LP", b.feedbackLp, creator.getBandPort (band, "feedbackLp"));
                creator.addBandParameter (band, "HP", b.feedbackHp, creator.getBandPort (band, "feedbackHp"));
            }
            break;

        case ShiftFlexerId:
            // Not offered either: the spread glides, and each band keeps one reserved index.
            for (auto band : parameterBands)
            {
                creator.registerSmoothed (creator.getBandPort (band, "spread"),
                                          FlexerParameterCreator::moduleParameterSmoothing);
                creator.addPlaceholders (1);
            }
            break;

        case LimiterFlexerId:
            // Not offered in the product; when built, each band's threshold glides into its port at about 11.46 Hz.
            for (auto band : parameterBands)
            {
                auto& b = *moduleStateAs<LimiterFlexerState> (creator).getBand (band);
                creator.addBandParameter (band, "Threshold", b.threshold, creator.getBandPort (band, "threshold"));
            }
            break;

        case DynamicsFlexerId:
        case OscilloscopeFlexerId:
        case NoFlexerId:
        default:
            break;
    }
}

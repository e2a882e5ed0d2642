#include "engine/DawParameterHandler.h"

#include "core/MessageThreadHold.h"
#include "dsp/AbstractValueSmootherProcessor.h"
#include "engine/DawParameter.h"
#include "engine/DawParameterUpdateFactory.h"
#include "engine/FlexerParameterCreator.h"
#include "engine/ParameterQuantification.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerPorts.h"
#include "state/StateModel.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/ValueAdapter.h"
#include "tables/SharedConstants.h"

#include <map>

const char* const DawParameterHandler::placeholderName = SharedConstants::reservedParameterName;

DawParameterHandler::DawParameterHandler (juce::AudioProcessor& processor,
                                          int parameterCount,
                                          const AbstractQuantification& quantification,
                                          DawParameterUpdateFactory& updateFactory)
    : m_juceProcessor (&processor)
    , m_parameterCount (parameterCount)
    , m_quantification (&quantification)
    , m_updateFactory (&updateFactory)
{
    m_parameterIndexByModelId.max_load_factor (1.0f);
    m_parameters.reserve ((size_t) std::max (0, parameterCount));
}

DawParameterHandler::~DawParameterHandler() = default;

void DawParameterHandler::adopt (std::unique_ptr<DawParameter> parameter)
{
    m_parameters.push_back (parameter.get());
    m_juceProcessor->addParameter (parameter.release());
    ++m_count;
}

void DawParameterHandler::addParameter (const juce::String& name, ValueAdapter& value)
{
    auto parameter = std::make_unique<DawParameter> (m_count, name, m_updateFactory);
    parameter->connectWith (*m_quantification, value, m_targetProvider);

    const auto modelId = value.getStateModel().getId();
    const auto index = m_count;
    adopt (std::move (parameter));
    m_parameterIndexByModelId.emplace (modelId, index);
}

void DawParameterHandler::addPlaceholder()
{
    auto parameter = std::make_unique<DawParameter> (m_count, placeholderName, m_updateFactory);
    parameter->setAutomatable (false);
    adopt (std::move (parameter));
}

void DawParameterHandler::fillWithPlaceholders (int count)
{
    while (m_count < count)
        addPlaceholder();
}

std::optional<int> DawParameterHandler::findParameterForModel (ValueAdapter& value) const
{
    return findParameterForModelId (value.getStateModel().getId());
}

std::optional<int> DawParameterHandler::findParameterForModelId (int modelId) const
{
    if (m_parameterIndexByModelId.empty())
        return std::nullopt;

    const auto found = m_parameterIndexByModelId.find (modelId);
    if (found == m_parameterIndexByModelId.end())
        return std::nullopt;

    return found->second;
}

DawParameter* DawParameterHandler::getParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) m_parameters.size()) ? m_parameters[(size_t) index] : nullptr;
}

juce::AudioProcessorParameter* DawParameterHandler::getBypassParameter() const noexcept
{
    return m_hasBypass ? getParameter (m_bypassIndex) : nullptr;
}

void DawParameterHandler::markBypassAtCurrentIndex() noexcept
{
    m_bypassIndex = m_count;
    m_hasBypass = true;
}

void DawParameterHandler::reportProgramNameChange (StateUpdateContext context, int loadingRequester)
{
    const auto kind = context.getKind();
    if (kind == StateUpdateContext::hostParameter)
        return;
    if (kind == StateUpdateContext::forced && loadingRequester < 2)
        return;

    // Listeners are told from the last to the first; the processor holds its listener lock only while it fetches each.
    const MessageThreadHold::HostCall hostCall;
    m_juceProcessor->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void DawParameterHandler::takeValuesFromState (bool asDefaults)
{
    for (auto* parameter : m_parameters)
    {
        if (! parameter->isConnected())
            continue;

        // The value the host should show for the state's current value, whatever it showed before.
        const auto value = parameter->getSendValue (-1.0f);
        parameter->setValueSilently (value);
        if (asDefaults)
            parameter->setDefaultValue (value);
    }
}

namespace DawParameterHandlerDetail
{
/** Every model of a tree under its path of member names. */
class PathCollector final : public StateModelVisitor
{
public:
    bool enter (StateModel& member, const juce::String& name, const AbstractMember*) override
    {
        m_path.add (name);
        paths[&member] = m_path.joinIntoString ("/");
        return true;
    }

    void leave (StateModel&, const juce::String&, const AbstractMember*) override { m_path.remove (m_path.size() - 1); }

    std::unordered_map<const StateModel*, juce::String> paths;

private:
    juce::StringArray m_path;
};
} // namespace DawParameterHandlerDetail

void DawParameterHandler::takeDefaultsFrom (StateModel& bound, StateModel& defaults)
{
    DawParameterHandlerDetail::PathCollector boundPaths, defaultPaths;
    bound.accept (boundPaths);
    defaults.accept (defaultPaths);
    std::map<juce::String, const StateModel*> byPath;
    for (const auto& [model, path] : defaultPaths.paths)
        byPath[path] = model;

    for (auto* parameter : m_parameters)
    {
        if (! parameter->isConnected())
            continue;
        const auto path = boundPaths.paths.find (parameter->getModel());
        if (path == boundPaths.paths.end())
            continue;
        const auto found = byPath.find (path->second);
        if (found == byPath.end())
            continue;
        if (const auto* adapter = dynamic_cast<const ValueAdapter*> (found->second))
            parameter->setDefaultValue (parameter->getSendValueOf (*adapter));
    }
}

void DawParameterHandler::writeHostValuesToMessageState()
{
    for (auto* parameter : m_parameters)
        parameter->writeHostValueToWatched();
}

juce::uint32 DawParameterHandler::beginRestore()
{
    return m_updateFactory->beginRestore();
}

void DawParameterHandler::finishRestore (juce::uint32 epoch)
{
    m_updateFactory->postRestoreBarrier (epoch);
    // A VST3 host reads every value back after its restore (`setComponentState`, which JUCE's wrapper answers from
    // the host values a restore from a host thread stored already), and JUCE's wrapper passes on no value change
    // during its own restore. Told again here, a value would reach the host as an edit, written into the wrapper's
    // controller from this thread while the host's thread may be reading them all back.
    const bool reportStored = m_juceProcessor->wrapperType != juce::AudioProcessor::wrapperType_VST3;
    for (auto* parameter : m_parameters)
    {
        parameter->takeValueFromWatched (epoch, reportStored);
        // Taken down while the host was told this value (after the last resort): the handler is gone.
        if (MessageThreadHold::isJobAbandoned())
            return;
    }
    m_updateFactory->endRestore (epoch);
}

void DawParameterHandler::takeRestoredValues (const StateModelTreeTargetProvider& loaded, juce::uint32 epoch)
{
    for (auto* parameter : m_parameters)
    {
        auto* model = parameter->isConnected() ? parameter->getModel() : nullptr;
        if (model == nullptr)
            continue;
        if (const auto* restored = dynamic_cast<const ValueAdapter*> (loaded.findModel (model->getId())))
            parameter->takeRestoredValue (*restored, epoch);
    }
}

void DawParameterHandler::createParameters (const DawParameterTargets& targets)
{
    jassert (targets.bypassed != nullptr && targets.masterMix != nullptr);

    addPlaceholder();
    addPlaceholder();

    markBypassAtCurrentIndex();
    addParameter ("Bypass", *targets.bypassed);
    addParameter ("Master Mix", *targets.masterMix);
    if (targets.valueSmoothers != nullptr && targets.masterMixPort != nullptr)
        FlexerParameterCreator::registerSmoothedPort (*targets.valueSmoothers, *targets.masterMixPort);

    for (int i = 0; i < 12; ++i)
        addPlaceholder();

    auto makeCreator = [this, &targets] (FlexerId id) -> std::unique_ptr<FlexerParameterCreator>
    {
        auto* state = targets.modules[(size_t) id];
        if (state == nullptr || ! getFlexerConfig (id).available)
            return {};
        return std::make_unique<FlexerParameterCreator> (*this,
                                                         *state,
                                                         targets.moduleValueSmoothers[(size_t) id],
                                                         targets.modulePorts[(size_t) id],
                                                         targets.masterMixPort);
    };

    auto createModule = [] (FlexerParameterCreator& creator)
    {
        creator.addModuleParameters();
        for (int i = 0; i < (int) creator.getConfig().sections.size(); ++i)
            creator.addSectionParameters (i);
        creator.finishModule();
    };

    const FlexerId firstPart[] = { TimeFlexerId,   DriveFlexerId,    NoiseFlexerId,       FilterFlexerId,
                                   LiquidFlexerId, CrushFlexerId,    VolumeFlexerId,      PanFlexerId,
                                   WidthFlexerId,  DynamicsFlexerId, OscilloscopeFlexerId };

    std::unique_ptr<FlexerParameterCreator> noise;
    for (auto id : firstPart)
    {
        auto creator = makeCreator (id);
        if (creator == nullptr)
            continue;

        if (id == NoiseFlexerId)
        {
            // Noise's pitch section block has its fixed place after Oscilloscope's.
            creator->addModuleParameters();
            creator->addSectionParameters (0);
            creator->finishModule();
            noise = std::move (creator);
            continue;
        }

        createModule (*creator);
    }

    if (noise != nullptr)
        noise->addSectionParameters (1);

    for (auto id : { ReverbFlexerId, PitchFlexerId })
        if (auto creator = makeCreator (id))
            createModule (*creator);

    fillWithPlaceholders (m_parameterCount);
}

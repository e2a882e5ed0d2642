#include "model/FlexerBandStateBase.h"

#include "model/FlexerCatalogue.h"
#include "model/ModuleValueTexts.h"
#include "state/ValueTexts.h"

namespace
{
std::shared_ptr<const FloatStateStringConverter> mixConverterOf (FlexerId flexerId)
{
    initFlexerConfigTable();
    const bool dryWet = isValidFlexerId (flexerId) && getFlexerConfig (flexerId).mixIsDryWet;
    return StringConverterFactory::createForFloat (dryWet ? &ModuleValueTexts::dryWetToText : &percentToText);
}
} // namespace

FlexerBandStateBase::FlexerBandStateBase (FlexerId flexerId)
    : mix (1.0f, mixConverterOf (flexerId))
    , m_flexerId (flexerId)
{
}

FlexerBandStateBase::~FlexerBandStateBase() = default;

FlexerSectionState* FlexerBandStateBase::getSection (int localSectionIndex) const noexcept
{
    return juce::isPositiveAndBelow (localSectionIndex, (int)m_sections.size()) ? m_sections[(size_t)localSectionIndex]
                                                                                : nullptr;
}

void FlexerBandStateBase::addSection (FlexerSectionState* section)
{
    m_sections.push_back (section);
}

ClassDescriptorBuilder<FlexerBandStateBase, ComplexStateModelDescriptor<FlexerBandStateBase>>
FlexerBandStateBase::buildDescriptor()
{
    ClassDescriptorBuilder<FlexerBandStateBase, ComplexStateModelDescriptor<FlexerBandStateBase>> builder (
        "FlexerBandStateBase");
    builder.withMember ("mix", &FlexerBandStateBase::mix);
    return builder;
}

const TypeDescriptor& FlexerBandStateBase::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (buildDescriptor());
    return *descriptor;
}

#include "library/filter/FilterStates.h"

#include "state/EmptyTypeDescriptor.h"

const juce::StringArray& PackFilter::getKindNames()
{
    static const juce::StringArray names{ "ALL", "USER", "NORMAL", "CATEGORY" };
    return names;
}

PackFilter::Kind PackFilter::kindFromName (const juce::String& name)
{
    static const std::map<juce::String, Kind> kinds{ { "ALL", ALL },
                                                     { "USER", USER },
                                                     { "NORMAL", NORMAL },
                                                     { "CATEGORY", CATEGORY } };
    const auto found = kinds.find (name);
    return found != kinds.end() ? found->second : ALL;
}

template <>
const TypeDescriptor& SimpleStateModel<PackFilter>::getStaticDescriptor()
{
    static const EmptyTypeDescriptor descriptor ("PackFilter");
    return descriptor;
}

template <>
const TypeDescriptor& SimpleStateModel<FlexerIdSet>::getStaticDescriptor()
{
    static const EmptyTypeDescriptor descriptor ("");
    return descriptor;
}

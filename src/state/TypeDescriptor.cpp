#include "state/TypeDescriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
const TypeDescriptor::Flag transientFlagInstance;
const TypeDescriptor::Flag noDirtyFlagInstance;
const TypeDescriptor::Flag optionalMemberTagInstance;
} // namespace

const TypeDescriptor::Flag& TransientFlag = transientFlagInstance;
const TypeDescriptor::Flag& NoDirtyFlag = noDirtyFlagInstance;
const TypeDescriptor::Flag& OptionalMemberTag = optionalMemberTagInstance;

int PrimitiveText::parseInt (const juce::String& text)
{
    return std::atoi (text.toRawUTF8());
}

int PrimitiveText::varToInt (const juce::var& source)
{
    if (source.isDouble())
    {
        const auto number = static_cast<double> (source);
        if (std::isnan (number))
            return 0;
        return static_cast<int> (std::clamp (number,
                                             static_cast<double> (std::numeric_limits<int>::min()),
                                             static_cast<double> (std::numeric_limits<int>::max())));
    }
    return static_cast<int> (source);
}

juce::String PrimitiveText::varToString (const juce::var& source)
{
    // JUCE's own conversion of a NaN casts it to int first.
    if (source.isDouble() && std::isnan (static_cast<double> (source)))
        return "nan";
    return source.toString();
}

bool PrimitiveText::parseBool (const juce::String& text)
{
    const auto c = text[0];
    return c == 't' || c == 'T' || c == 'y' || c == 'Y' || c == '1';
}

template class ConcretePrimitiveTypeDescriptor<int>;
template class ConcretePrimitiveTypeDescriptor<float>;
template class ConcretePrimitiveTypeDescriptor<bool>;
template class ConcretePrimitiveTypeDescriptor<juce::String>;

#include "state/TypeDescriptor.h"

#include <cstdlib>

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

bool PrimitiveText::parseBool (const juce::String& text)
{
    const auto c = text[0];
    return c == 't' || c == 'T' || c == 'y' || c == 'Y' || c == '1';
}

template class ConcretePrimitiveTypeDescriptor<int>;
template class ConcretePrimitiveTypeDescriptor<float>;
template class ConcretePrimitiveTypeDescriptor<bool>;
template class ConcretePrimitiveTypeDescriptor<juce::String>;

#include "ui/kit/elements/LabelText.h"

#include "state/ValueAdapter.h"

LabelText::LabelText (const juce::String& text)
    : m_text (text)
{
}

LabelText::LabelText (const char* text)
    : m_text (text)
{
}

LabelText::LabelText (std::function<juce::String (int)> fromIndex)
    : m_kind (fromIndex ? fromProvider : valueText)
{
    if (fromIndex)
        m_provider = [fromIndex] (const ValueAdapter& adapter) { return fromIndex (adapter.getValueIndex()); };
}

LabelText::LabelText (std::function<juce::String (float)> fromValue)
    : m_kind (fromValue ? fromProvider : valueText)
{
    if (fromValue)
        m_provider = [fromValue] (const ValueAdapter& adapter) { return fromValue (adapter.getValueNormalised()); };
}

juce::String LabelText::getText (const ValueAdapter* adapter) const
{
    switch (m_kind)
    {
        case fixed:
            return m_text;
        case fromProvider:
            return adapter != nullptr ? m_provider (*adapter) : juce::String();
        case valueText:
            return adapter != nullptr ? adapter->getValueText() : juce::String();
        default:
            return {};
    }
}

#include "document/FileStateModel.h"

#include <cmath>

std::unique_ptr<StateListener> FileStateModel::createValueAdapterListener (bool callNow, ValueAdapterFunction function)
{
    auto listener = createSimpleListener ([this, function] (StateUpdateContext context) { function (*this, context); });
    if (callNow)
        function (*this, StateUpdateContext::make (getDefaultChangeKind()));
    return listener;
}

int FileStateModel::getNumChoices() const
{
    return (m_provider != nullptr ? m_provider->getNextIndex() : 0) + 1;
}

float FileStateModel::getDefaultNormalised() const
{
    const auto n = getNumChoices();
    return n < 2 ? 0.0f : (float) getDefaultIndex() / (float) (n - 1);
}

float FileStateModel::getValueNormalised() const
{
    const auto n = getNumChoices();
    return n < 2 ? 0.0f : (float) getValueIndex() / (float) (n - 1);
}

int FileStateModel::indexForNormalised (float value) const
{
    const auto n = getNumChoices();
    if (! std::isfinite (value))
        return 0;
    return juce::jmax (0, juce::jmin (n - 1, (int) ((float) (n - 1) * value + 0.5f)));
}

void FileStateModel::setValueNormalised (StateUpdateContext context, float value)
{
    setValueIndex (indexForNormalised (value), context);
}

juce::String FileStateModel::getTextForNormalised (float value) const
{
    return getTextForIndex (indexForNormalised (value));
}

int FileStateModel::getValueIndex() const
{
    if (m_provider == nullptr)
        return 0;
    auto* entry = m_provider->findEntry (getValue());
    return entry != nullptr ? juce::jmax (0, entry->index + 1) : 0;
}

void FileStateModel::setValueIndex (int index, StateUpdateContext context)
{
    juce::String path;
    if (m_provider != nullptr && index >= 1 && index - 1 < m_provider->getNextIndex())
        if (auto* entry = m_provider->findIndexedEntry (index - 1))
            path = entry->path;
    set (path, context);
}

int FileStateModel::getNextIndex() const
{
    return (getValueIndex() + 1) % getNumChoices();
}

int FileStateModel::getPreviousIndex() const
{
    const auto n = getNumChoices();
    return (n + getValueIndex() - 1) % n;
}

juce::String FileStateModel::getTextForIndex (int index) const
{
    if (m_provider == nullptr || index <= 0 || index > m_provider->getNextIndex())
        return {};
    auto* entry = m_provider->findIndexedEntry (index - 1);
    return entry != nullptr ? entry->name : juce::String();
}

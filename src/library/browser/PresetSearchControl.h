#pragma once

#include "ui/kit/Box.h"

class PresetFilter;
class SearchControl;
class StateListener;

/** The preset browser's search box: a framed `SearchControl` on the preset filter's search text (typing narrows the
    list at once), with the placeholder "Search" and the preset-name characters and length. It also keeps the
    filter's selection switch and selection text from contradicting each other. Message thread. */
class PresetSearchControl : public Box
{
public:
    PresetSearchControl (const ServiceProvider& serviceProvider, PresetFilter& filter, int maxLength);
    ~PresetSearchControl() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    SearchControl* getSearchControl() const noexcept { return m_search; }

private:
    void registerListeners();

    PresetFilter& m_filter;
    SearchControl* m_search = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};

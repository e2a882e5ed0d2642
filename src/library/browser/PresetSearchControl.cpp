#include "library/browser/PresetSearchControl.h"

#include "library/browser/PresetLine.h"

#include "library/filter/PresetFilter.h"
#include "ui/kit/SearchControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/BaseStyles.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

PresetSearchControl::PresetSearchControl (const ServiceProvider& serviceProvider, PresetFilter& filter, int maxLength)
    : Box (serviceProvider, StyleWrapper())
    , m_filter (filter)
{
    m_search = new SearchControl (serviceProvider, filter.m_searchText);
    m_search->m_styles = { StyleWrapper (&BaseStyles::createSearchField),
                           StyleWrapper (&BaseStyles::createSearchFieldHint),
                           StyleWrapper (&LibraryBaseStyles::createSearchResetButtonBackground) };
    m_search->createUi (nullptr, "Search", maxLength);
    if (auto* clear = m_search->getClearButton())
    {
        clear->addPart (PartKeys::FRONT,
                        new SvgElement (serviceProvider,
                                        UiResources::find ("button_reset.1a.svg"),
                                        StyleWrapper (&LibraryBaseStyles::createSearchResetButtonIcon)));
        sizeToPartsOr (*clear, { clear->getWidth(), clear->getHeight() });
    }
    addAndMakeVisible (m_search);
    registerListeners();
    setStyle (StyleWrapper (&LibraryBaseStyles::createSearchControl));
}

PresetSearchControl::~PresetSearchControl()
{
    m_listeners.clear();
}

void PresetSearchControl::registerListeners()
{
    auto& selection = m_filter.m_selectionFilter;
    auto& text = m_filter.m_auxiliaryText;
    const auto textChanged = [&selection, &text]
    {
        if (selection.getValue() == PresetSelectionFilter::ON && text.getValue().isNotEmpty())
            selection.set (PresetSelectionFilter::OFF);
    };
    const auto selectionChanged = [&selection, &text]
    {
        if (selection.getValue() == PresetSelectionFilter::ON)
            text.set ({});
    };
    m_listeners.push_back (text.createSimpleListener (textChanged));
    textChanged();
    m_listeners.push_back (selection.createSimpleListener (selectionChanged));
    selectionChanged();
}

const ConfigurableClass& PresetSearchControl::getConfigurableClass() const
{
    return PresetSearchControlAttributes::getEffectiveClass();
}

void PresetSearchControl::resized()
{
    Box::resized();
    repaint();
    if (m_search != nullptr)
        m_search->setBounds (3, 0, getWidth() - 3, getHeight());
}

void PresetSearchControl::paint (juce::Graphics& g)
{
    Box::paint (g);
    const auto& attributes = PresetSearchControlAttributes::get();
    const auto* colour = getStyle().get (attributes.FRAME);
    const auto* thickness = getStyle().get (attributes.FRAME_THICKNESS);
    g.setColour (colour != nullptr ? *colour : juce::Colour());
    const auto width = thickness != nullptr ? *thickness : 2.0f;
    const auto& shape = getShape();
    if (! shape.isEmpty())
        g.strokePath (shape, juce::PathStrokeType (width));
    else
        g.drawRect (getLocalBounds().toFloat(), width);
}

#include "ui/editor/FlexerLine.h"

#include "document/PluginStateMetaData.h"
#include "engine/KestrelonStateTransmitter.h"
#include "engine/ProcessingOrder.h"
#include "library/PresetManager.h"
#include "library/browser/LibraryView.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerLookups.h"
#include "model/PluginState.h"
#include "ui/editor/FlexerScreen.h"
#include "ui/editor/StateChangeListener.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <algorithm>

namespace FlexerLineDetail
{
StateUpdateContext userEdit()
{
    return StateUpdateContext::make (StateUpdateContext::userEdit);
}
} // namespace FlexerLineDetail

FlexerLine::FlexerLine (const ServiceProvider& provider,
                        FlexerScreen& screen,
                        LibraryView* browser,
                        juce::Component* triggerPanel)
    : Box (provider, StyleWrapper (&ProductStyles::flexerLineBoxStyle))
    , m_screen (screen)
    , m_browser (browser)
    , m_triggerPanel (triggerPanel)
{
    using namespace FlexerLineDetail;
    m_state = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::editor));

    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto* button = new FlexerButton (provider, *this, id);
        addChildComponent (button);
        m_buttons[(size_t) id] = button;
    }

    auto* add = new ClickControl (provider);
    add->addPart (PartKeys::BACK, new BackgroundElement (provider, StyleWrapper (&ProductStyles::createFlexerLineAddBackground)));
    add->addPart (PartKeys::FRONT,
                  new SvgElement (provider, UiResources::find ("flexer_button_add.1a.svg"), StyleWrapper (&ProductStyles::createFlexerLineAddIcon)));
    add->setSize (maxAddWidth, 42);
    add->setOnClick (
        [this]
        {
            m_screen.setVisible (true);
            hideBrowser();
            hideTriggerPanel();
            updateVisibility();
        });
    addChildComponent (add);
    m_addButton = add;

    m_screenAlive = &screen;
    m_screen.addComponentListener (this);
    if (m_browser != nullptr)
        m_browser->addComponentListener (this);
    if (m_triggerPanel != nullptr)
        m_triggerPanel->addComponentListener (this);
    if (m_state != nullptr)
    {
        auto bypass = std::make_unique<StateChangeListener> ([this] (StateUpdateContext) { repaint(); });
        m_state->bypassed.attach (bypass.get());
        m_listeners.push_back (std::move (bypass));

        auto layout = std::make_unique<StateChangeListener> ([this] (StateUpdateContext) { updateLayout(); });
        m_state->selectedSection.attach (layout.get());
        for (int slot = 0; slot < PluginState::numModuleSlots; ++slot)
            m_state->moduleSlots[slot].attach (layout.get());
        for (const auto id : ProcessingOrder::getStandardIds())
            if (auto* module = m_state->getFlexerState (id))
                module->visible.attach (layout.get());
        m_listeners.push_back (std::move (layout));
    }
    updateLayout();
}

FlexerLine::~FlexerLine()
{
    for (auto* watched : { m_screenAlive.getComponent(),
                           static_cast<juce::Component*> (m_browser.getComponent()),
                           m_triggerPanel.getComponent() })
        if (watched != nullptr)
            watched->removeComponentListener (this);
    while (! m_listeners.empty())
        m_listeners.pop_back();
    deleteAllChildren();
}

int FlexerLine::buttonWidthFor (int chainLength) noexcept
{
    const int n = juce::jmin (chainLength + 1, 13);
    return n >= 14 ? 72 : (n == 13 ? 79 : 87);
}

int FlexerLine::dropIndexFor (int x, int stride, int n) noexcept
{
    if (n <= 0 || stride <= 0)
        return 0;
    return juce::jlimit (0, n - 1, (x + stride / 2 - originX) / stride);
}

std::array<FlexerId, 16> FlexerLine::reorder (const std::vector<FlexerId>& visible, FlexerId id, int index)
{
    std::vector<FlexerId> order (visible);
    order.erase (std::remove (order.begin(), order.end(), id), order.end());
    order.insert (order.begin() + juce::jlimit (0, (int) order.size(), index), id);
    for (int k = 0; k < numFlexerIds; ++k)
        if (std::find (order.begin(), order.end(), (FlexerId) k) == order.end())
            order.push_back ((FlexerId) k);
    std::array<FlexerId, 16> slots{};
    for (size_t k = 0; k < slots.size(); ++k)
        slots[k] = order[k];
    return slots;
}

FlexerButton* FlexerLine::getButton (FlexerId id) const noexcept
{
    return isValidFlexerId (id) ? m_buttons[(size_t) id] : nullptr;
}

bool FlexerLine::anyInChain() const
{
    return m_state != nullptr && ! ProcessingOrder::getProcessingOrder (*m_state).empty();
}

FlexerId FlexerLine::selectedModule() const
{
    if (! anyInChain())
        return NoFlexerId;
    return (FlexerId) getFlexerSectionConfig (m_state->selectedSection.getValue()).sectionId.flexerId;
}

bool FlexerLine::hasUnavailableModule() const
{
    if (m_state == nullptr)
        return false;
    for (const auto id : ProcessingOrder::getStandardIds())
        if (auto* module = m_state->getFlexerState (id); module != nullptr && ! module->visible.getValue())
            return true;
    return false;
}

void FlexerLine::updateLayout()
{
    m_visible.clear();
    if (m_state == nullptr)
        return;
    const auto selected = selectedModule();
    auto order = ProcessingOrder::getProcessingOrder (*m_state);
    const int chainLength = (int) order.size();
    for (int k = 0; k < numFlexerIds; ++k)
        if (std::find (order.begin(), order.end(), (FlexerId) k) == order.end())
            order.push_back ((FlexerId) k);
    const int w = buttonWidthFor (chainLength);

    int x = originX;
    for (const auto id : order)
    {
        auto* button = getButton (id);
        if (button == nullptr)
            continue;
        button->width = w;
        button->setSize (button->getPreferredWidth(), FlexerButton::height);
        auto* module = m_state->getFlexerState (id);
        const bool inChain = module != nullptr && module->visible.getValue() && getFlexerConfig (id).available;
        button->setVisible (inChain);
        if (! inChain)
            continue;
        m_visible.push_back (id);
        button->selected = id == selected && chainLength > 0;
        button->updateControlState();
        button->repaint();
        if (! button->isDragging())
            button->setTopLeftPosition (x, 0);
        x += button->getWidth() + gap;
    }
    for (auto* button : m_buttons)
        if (button != nullptr)
            button->maxX = x + gap - button->getWidth();

    m_addButton->setTopLeftPosition (x, 3);
    m_addButton->setSize (juce::jmin (getWidth() - x - 3, maxAddWidth), m_addButton->getHeight());
    updateVisibility();
}

bool FlexerLine::isBrowserVisible() const
{
    return m_browser != nullptr && m_browser->isVisible();
}

void FlexerLine::updateVisibility()
{
    m_addButton->setVisible (hasUnavailableModule() && (! m_screen.isVisible() || isBrowserVisible()));
    setVisible (isBrowserVisible() || m_triggerPanel == nullptr || ! m_triggerPanel->isVisible());
    repaint();
}

void FlexerLine::hideBrowser()
{
    if (isBrowserVisible())
        m_browser->setLibraryVisible (false);
}

void FlexerLine::hideTriggerPanel()
{
    if (m_state == nullptr || m_triggerPanel == nullptr || ! m_triggerPanel->isVisible())
        return;
    // The panel follows its state flag, as its own close button sets it.
    auto& visible = m_state->audioTriggering.setupIsVisible;
    visible.set (false, StateUpdateContext::make (visible.getDefaultChangeKind()));
}

void FlexerLine::showModuleEditor()
{
    m_screen.fadeOut();
    hideBrowser();
    m_screen.setVisible (false);
}

void FlexerLine::selectLastSectionOf (FlexerId id)
{
    if (selectedModule() != id)
        m_state->selectedSection.set (m_screen.getLastSection (id), FlexerLineDetail::userEdit());
}

void FlexerLine::moveModule (FlexerId id, int x)
{
    if (m_state == nullptr)
        return;
    selectLastSectionOf (id);
    showModuleEditor();

    const int n = (int) m_visible.size();
    auto* time = getButton (TimeFlexerId);
    const int stride = gap + (time != nullptr ? time->getWidth() : 87);
    const int index = dropIndexFor (x, stride, n);
    const auto at = std::find (m_visible.begin(), m_visible.end(), id);
    if (at == m_visible.end() || (int) (at - m_visible.begin()) == index)
        return;

    const auto slots = reorder (m_visible, id, index);
    for (int k = 0; k < (int) slots.size(); ++k)
        if (m_state->moduleSlots[k].getValue() != slots[(size_t) k])
            m_state->moduleSlots[k].set (slots[(size_t) k], FlexerLineDetail::userEdit());
    updateLayout();
}

void FlexerLine::dragStarted (FlexerId, int)
{
    if (m_state == nullptr)
        return;
    m_dragStartOrder = ProcessingOrder::getProcessingOrder (*m_state);
    m_dragStartDirty = m_state->metaData.pluginStateDirty.getValue();
}

void FlexerLine::dragEnded (FlexerId, int)
{
    updateLayout();
    if (m_state == nullptr)
        return;
    // The chain is reordered live; a drag that lets go in the order it began changed nothing in the document.
    auto& dirty = m_state->metaData.pluginStateDirty;
    if (! m_dragStartDirty && dirty.getValue() && ProcessingOrder::getProcessingOrder (*m_state) == m_dragStartOrder)
        dirty.set (false, StateUpdateContext (StateUpdateContext::noDirtyBit));
}

void FlexerLine::selectModule (FlexerId id)
{
    if (m_state == nullptr)
        return;
    selectLastSectionOf (id);
    showModuleEditor();
}

void FlexerLine::removeModule (FlexerId id)
{
    if (m_state == nullptr)
        return;
    const auto& provider = getServiceProvider();
    if (id == selectedModule() && m_visible.size() > 1)
    {
        const auto at = std::find (m_visible.begin(), m_visible.end(), id);
        if (at != m_visible.end())
        {
            const auto next = std::next (at) != m_visible.end() ? *std::next (at) : m_visible.front();
            if (next != selectedModule())
                m_state->selectedSection.set (m_screen.getLastSection (next), FlexerLineDetail::userEdit());
        }
    }

    if (auto* transmitter = provider.findService<PluginStateTransmitter> (ServiceDomain::shared))
    {
        auto service = std::make_unique<KestrelonStateTransmitter::QuickPresetService>();
        service->flexerId = id;
        service->removeFromChain = true;
        transmitter->loadAndTransmit (KestrelonStateTransmitter::makeQuickPresetSource (nullptr, 0, std::move (service)));
    }

    if (! anyInChain())
    {
        auto& meta = m_state->metaData;
        const StateUpdateContext quiet (StateUpdateContext::noDirtyBit);
        meta.programName.set ("Init", quiet);
        meta.pluginStateDirty.set (false, quiet);
        // The library's current preset no longer stands for what plays.
        if (auto* manager = provider.findService<PresetManager> (ServiceDomain::shared))
            manager->setCurrentPreset ({}, PackFilter{});
    }
    updateLayout();
}

void FlexerLine::paintOverChildren (juce::Graphics& g)
{
    if (m_state == nullptr || ! m_state->bypassed.getValue())
        return;
    if (const auto* overlay = getStyle().get (FlexerLineAttributes::get().BYPASS_OVERLAY))
    {
        g.setColour (*overlay);
        g.fillAll();
    }
}

void FlexerLine::resized()
{
    Box::resized();
    if (m_addButton != nullptr)
        m_addButton->setSize (juce::jmin (getWidth() - m_addButton->getX() - 3, 97), m_addButton->getHeight());
}

#include "ui/wave/WaveButtons.h"

#include "core/EventFactory.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerLookups.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "model/UserWaveStateModel.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/elements/WaveElement.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveCurveSampler.h"
#include "ui/wave/WaveEdits.h"
#include "wave/FactoryWaveProvider.h"
#include "wave/WaveScaling.h"

#include <cmath>

int waveButtonCode (const SelectedWaveId& id) noexcept
{
    return id.group >= 0 && id.localIndex >= 0 ? id.group * 1000 + id.localIndex + 1 : 0;
}

namespace WaveButtonsDetail
{
/** Sets a state through its current modifier with its own default change kind. */
template <typename State, typename Value>
void setState (State& state, const Value& value)
{
    state.set (value);
}

/** Gives the target the wave's points in one change marked as an echo, so the strip keeps its selection. */
void assignEcho (WaveStateModel& target, const WaveStateModel& wave)
{
    auto context = StateUpdateContext().withFlags (StateUpdateContext::replyBit);
    target.getWaveModifier().assign (wave, context);
}

void postTip (const ServiceProvider& provider, const juce::String& text)
{
    if (auto* events = provider.findService<EventFactory> (ServiceDomain::editor))
        events->post (StringEvent (EventIds::statusText, text), nullptr);
}

/** The save/delete drop-down of a slot: it owns its two buttons, so they go with it on every path (closed, or the
    slot or the screen that hosts it deleted while it is open). */
class DropDownBox final : public juce::Component
{
public:
    ~DropDownBox() override { deleteAllChildren(); }
};
} // namespace WaveButtonsDetail

//==============================================================================
WaveButtons::WaveButton::WaveButton (WaveButtons& owner, const SelectedWaveId& waveId)
    : SetControl (owner.getServiceProvider(), ValueAdapterCarrier (owner.highlightState), nullptr, waveButtonCode (waveId))
    , id (waveId)
    , m_owner (owner)
{
    auto& sp = owner.getServiceProvider();
    addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&ProductStyles::createWaveButtonBackground)));
    m_preview = new WaveElement (sp, StyleWrapper (&ProductStyles::createWaveButtonPreview, { owner.getModule(), owner.getBand() }));
    addPart (PartKeys::FRONT, m_preview);
    setSize (buttonWidth, buttonHeight);
    m_onClick = [this] (juce::ModifierKeys mods) { applyWave (mods.isShiftDown()); };
}

int WaveButtons::WaveButton::place (juce::Component& parent, int x, int y)
{
    setBounds (x, y, buttonWidth, buttonHeight);
    parent.addAndMakeVisible (this);
    return x + buttonWidth + 3;
}

void WaveButtons::WaveButton::setWave (const WaveStateModel* wave)
{
    m_preview->setVisible (wave != nullptr);
    setWavePreview (*m_preview, wave);
    update();
}

void WaveButtons::WaveButton::applyWave (bool shift)
{
    const auto* wave = getWave();
    if (wave == nullptr)
        return;
    auto& target = m_owner.getEditedWave();
    if (shift)
    {
        const auto [lo, hi] = waveValueRange (target);
        if (auto scaled = makeScaledWave (*wave, lo, hi))
        {
            WaveButtonsDetail::assignEcho (target, *scaled);
            m_owner.getLfo().selectedWaveButton.set (SelectedWaveId::none());
            m_owner.highlightState.set (0);
            return;
        }
    }
    WaveButtonsDetail::assignEcho (target, *wave);
    m_owner.getLfo().selectedWaveButton.set (id);
    m_owner.highlightState.set (waveButtonCode (id));
}

void WaveButtons::WaveButton::setWavePreview (WaveElement& element, const WaveStateModel* wave)
{
    if (wave == nullptr)
    {
        element.setOutline ({});
        element.repaint();
        return;
    }
    std::vector<float> samples ((size_t) WavePoint::waveSize, 0.0f);
    if (! wave->getPoints().empty())
    {
        const auto values = wave->getPointValues();
        WaveCurveSampler sampler;
        sampler.setPoints (values, nullptr);
        for (int i = 0; i < WavePoint::waveSize; ++i)
            samples[(size_t) i] = sampler.valueAt (i);
    }
    element.setSamples (samples.data(), (int) samples.size());
    element.repaint();
}

//==============================================================================
WaveButtons::FactoryWaveButton::FactoryWaveButton (WaveButtons& owner, const SelectedWaveId& waveId, const WaveStateModel* wave)
    : WaveButton (owner, waveId)
    , m_wave (wave)
{
}

//==============================================================================
WaveButtons::ModifiableWaveButton::ModifiableWaveButton (WaveButtons& owner, const SelectedWaveId& waveId)
    : WaveButton (owner, waveId)
{
    auto& sp = owner.getServiceProvider();
    const auto& icon = UiResources::find ("user_wave_save.1a.svg");
    if (icon.size > 0)
    {
        m_saveIcon = new SvgElement (sp, icon, StyleWrapper (&ProductStyles::createUserWaveSaveIcon));
        addPart (PartKeys::FRONT1, m_saveIcon);
    }
    m_onClick = [this] (juce::ModifierKeys mods) { clickedModifiable (mods); };
    m_hoverGroup = { this };
    m_mouseStateCallback = [this] (MouseState) { updateHoverState(); };
}

WaveButtons::ModifiableWaveButton::~ModifiableWaveButton()
{
    ++m_hoverToken;
    if (m_dropDown != nullptr)
        m_dropDown->removeComponentListener (this);
    m_dropDown.reset();
}

void WaveButtons::ModifiableWaveButton::clickedModifiable (juce::ModifierKeys mods)
{
    if (getWave() != nullptr)
    {
        applyWave (mods.isShiftDown());
        return;
    }
    auto& edited = m_owner.getEditedWave();
    storeWave (&edited);
    m_owner.getLfo().selectedWaveButton.set (id);
    setWave (getWave());
}

void WaveButtons::ModifiableWaveButton::setWave (const WaveStateModel* wave)
{
    if (m_saveIcon != nullptr)
        m_saveIcon->setVisible (wave == nullptr);
    WaveButton::setWave (wave);
}

void WaveButtons::ModifiableWaveButton::componentBeingDeleted (juce::Component& component)
{
    if (&component == m_dropDown.get())
    {
        (void) m_dropDown.release();
        m_hoverGroup = { this };
    }
}

void WaveButtons::ModifiableWaveButton::updateHoverState()
{
    if (m_checkPending)
        return;
    m_checkPending = true;
    juce::Component::SafePointer<ModifiableWaveButton> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self == nullptr)
                return;
            self->m_checkPending = false;
            bool hovered = false;
            for (auto* control : self->m_hoverGroup)
                hovered = hovered || control->getMouseState() != MouseState::NONE;
            hovered = hovered && self->getWave() != nullptr;
            if (self->m_hoverState == 0 && hovered)
            {
                const auto token = ++self->m_hoverToken;
                self->m_hoverState = 1;
                juce::Timer::callAfterDelay (100,
                                             [self, token]
                                             {
                                                 if (self != nullptr && self->m_hoverToken == token)
                                                     self->innerUpdateHoverState();
                                             });
            }
            else if (! hovered)
            {
                ++self->m_hoverToken;
                self->closeDropDown();
                self->m_hoverState = 0;
            }
        });
}

void WaveButtons::ModifiableWaveButton::innerUpdateHoverState()
{
    openDropDown();
}

void WaveButtons::ModifiableWaveButton::openDropDown()
{
    m_hoverGroup = { this };
    if (m_dropDown != nullptr)
        m_dropDown->removeComponentListener (this);
    m_dropDown = std::make_unique<WaveButtonsDetail::DropDownBox>();
    m_dropDown->addComponentListener (this);

    // Under the button's face, on the main screen: the layer that carries the editor's scale, so that the box is
    // scaled with the button. Without a main screen (a button shown on its own) the top-level component holds it.
    static const juce::Identifier mainScreen ("MainScreen");
    auto* host = dynamic_cast<juce::Component*> (
        getServiceProvider().findServiceWithIdentifier (ServiceDomain::editor, mainScreen));
    if (host == nullptr || ! host->isParentOf (this))
        host = getTopLevelComponent();
    const auto area = host != nullptr && host != this
                          ? host->getLocalArea (this, juce::Rectangle<int> (0, buttonHeight, getWidth(), 16))
                          : juce::Rectangle<int> (0, buttonHeight, getWidth(), 16);
    m_dropDown->setBounds (area);
    if (host != nullptr && host != this)
        host->addAndMakeVisible (m_dropDown.get());
    m_dropDown->toFront (false);

    auto& sp = getServiceProvider();
    const auto makeButton = [&] (const char* iconName,
                                 StyleWrapper back,
                                 StyleWrapper icon,
                                 juce::Rectangle<int> bounds,
                                 std::function<void()> action)
    {
        auto* button = new ClickControl (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, back));
        const auto& resource = UiResources::find (iconName);
        if (resource.size > 0)
            button->addPart (PartKeys::FRONT, new SvgElement (sp, resource, icon));
        button->setBounds (bounds);
        button->setOnClick (std::move (action));
        button->m_mouseStateCallback = [this] (MouseState) { updateHoverState(); };
        m_dropDown->addAndMakeVisible (button);
        m_hoverGroup.push_back (button);
    };
    makeButton ("user_wave_delete.1a.svg",
                StyleWrapper (&ProductStyles::createWaveDropDownDeleteBackground),
                StyleWrapper (&ProductStyles::createWaveDropDownDeleteIcon),
                { 35, 0, 16, 16 },
                [this] { deleteAction(); });
    makeButton ("user_wave_save.1a.svg",
                StyleWrapper (&ProductStyles::createWaveDropDownSaveBackground),
                StyleWrapper (&ProductStyles::createWaveDropDownSaveIcon),
                { 0, 0, 35, 16 },
                [this] { saveAction(); });
    if (getNumStyles() > 1)
        selectStyle (1);
    for (auto* part : getParts())
        if (part->getNumStyles() > 1)
            part->selectStyle (1);
}

void WaveButtons::ModifiableWaveButton::closeDropDown()
{
    if (m_dropDown != nullptr)
    {
        m_dropDown->removeComponentListener (this);
        for (auto* child : m_dropDown->getChildren())
            child->setVisible (false);
        m_dropDown.reset();
    }
    m_hoverGroup = { this };
    for (auto* part : getParts())
        if (part->getNumStyles() > 1)
            part->selectStyle (0);
}

void WaveButtons::ModifiableWaveButton::saveAction()
{
    storeWave (&m_owner.getEditedWave());
    m_owner.getLfo().selectedWaveButton.set (id);
    setWave (getWave());
}

void WaveButtons::ModifiableWaveButton::deleteAction()
{
    storeWave (nullptr);
    if (m_owner.getLfo().selectedWaveButton.getValue() == id)
        m_owner.getLfo().selectedWaveButton.set (SelectedWaveId::none());
    setWave (nullptr);
    juce::Component::SafePointer<ModifiableWaveButton> self (this);
    // The drop-down holds the clicked button: close it once its click has returned.
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->closeDropDown();
        });
}

//==============================================================================
WaveButtons::FavoriteWaveButton::FavoriteWaveButton (WaveButtons& owner, int favouriteSlot)
    : ModifiableWaveButton (owner, { SelectedWaveId::favouriteGroup, favouriteSlot })
    , slot (favouriteSlot)
{
}

const WaveStateModel* WaveButtons::FavoriteWaveButton::getWave() const
{
    return m_owner.getFavourites().getFavoriteWave (m_owner.getModule(), slot);
}

void WaveButtons::FavoriteWaveButton::storeWave (const WaveStateModel* wave)
{
    std::unique_ptr<WaveStateModel> copy;
    if (wave != nullptr)
    {
        copy.reset (static_cast<WaveStateModel*> (wave->clone()));
        copy->getWaveModifier().setSelection (nullptr, {});
    }
    // A slot whose file cannot be written keeps its old wave: say so rather than show a favourite that would be
    // gone at the next start.
    if (! m_owner.getFavourites().setFavoriteWave (m_owner.getModule(), slot, std::move (copy)))
        WaveButtonsDetail::postTip (getServiceProvider(),
                                    TextManager::format (texts().kestrelonWaveButtonFavoriteWriteFailed,
                                                         { { "index", juce::String (slot + 1) } }));
    update();
}

void WaveButtons::FavoriteWaveButton::update()
{
    const auto& text = getWave() != nullptr ? texts().kestrelonWaveButtonFavorite : texts().kestrelonWaveButtonFavoriteEmpty;
    setTip (TextManager::format (text,
                                 { { "flexer", getFlexerConfig (m_owner.getModule()).productName },
                                   { "index", juce::String (slot + 1) } }));
}

void WaveButtons::FavoriteWaveButton::favoriteFileChanged()
{
    const auto* wave = getWave();
    setWave (wave);
    auto* module = m_owner.getPluginState().getFlexerState (m_owner.getModule());
    if (module == nullptr)
        return;
    const auto& config = getFlexerConfig (m_owner.getModule());
    for (const auto& section : config.sections)
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            if (auto* bandState = module->getBandState (band))
                if (auto* sectionState = bandState->getSection (section.sectionId.localSectionIndex))
                {
                    auto& lfo = sectionState->lfo;
                    if (lfo.selectedWaveButton.getValue() != id)
                        continue;
                    if (wave == nullptr || ! sameWavePoints (lfo.wave, *wave))
                        lfo.selectedWaveButton.set (SelectedWaveId::none());
                }
}

//==============================================================================
juce::String WaveButtons::UserWaveButton::noteName (int slot)
{
    static const juce::StringArray names{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[(slot + 1) % 12];
}

WaveButtons::UserWaveButton::UserWaveButton (WaveButtons& owner, int userSlot, UserWaveStateModel& wave)
    : ModifiableWaveButton (owner, { SelectedWaveId::userWaveGroup, userSlot })
    , slot (userSlot)
    , userWave (wave)
{
    auto& sp = owner.getServiceProvider();
    badge = new CompositeControl (sp, {});
    const auto note = noteName (slot);
    badge->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&ProductStyles::createMidiTagShade, { NoFlexerId, Defs::Band::mid })));
    badge->addPart (PartKeys::BACK1, new BackgroundElement (sp, StyleWrapper (&ProductStyles::createMidiTagBack, { NoFlexerId, Defs::Band::mid })));
    badge->addPart (PartKeys::LABEL, new LabelElement (sp, LabelText (note), StyleWrapper (&ProductStyles::createMidiTagText, { NoFlexerId, Defs::Band::mid })));
    badge->addPart (PartKeys::LABEL1, new LabelElement (sp, LabelText (note), StyleWrapper (&ProductStyles::createMidiTagTextDark, { NoFlexerId, Defs::Band::mid })));
    badge->findPart (PartKeys::BACK1)->setVisible (false);
    badge->findPart (PartKeys::LABEL1)->setVisible (false);
    badge->setInterceptsMouseClicks (false, false);
    badge->setBounds (10, 17, 31, 12);
    addAndMakeVisible (badge);

    m_listeners.push_back (userWave.targetedWaveStatus.createFunctionListener ([this] { update(); }));
    m_listeners.push_back (userWave.triggerIndicator.createFunctionListener ([this] { flashLevel = 1.0f; }));
    m_listeners.push_back (owner.getLfo().selectedWaveButton.createFunctionListener ([this] { updateTips(); }));
}

WaveButtons::UserWaveButton::~UserWaveButton()
{
    m_listeners.clear();
}

int WaveButtons::UserWaveButton::place (juce::Component& parent, int x, int y)
{
    setBounds (x, y, buttonWidth, 29);
    parent.addAndMakeVisible (this);
    for (auto* part : getParts())
        part->setBounds (0, 0, buttonWidth, buttonHeight);
    applyMidiSwitchState();
    updateTips();
    return x + buttonWidth + 3;
}

bool WaveButtons::UserWaveButton::hitTest (int x, int y)
{
    return midiSwitch ? outline.contains ((float) x, (float) y) : y < buttonHeight;
}

const WaveStateModel* WaveButtons::UserWaveButton::getWave() const
{
    return userWave.targetedWaveStatus.getValue().holdsWave() ? &userWave.waveStateModel : nullptr;
}

void WaveButtons::UserWaveButton::storeWave (const WaveStateModel* wave)
{
    if (wave != nullptr)
    {
        StateUpdateContext context;
        userWave.waveStateModel.getWaveModifier().assign (*wave, context);
        userWave.waveStateModel.getWaveModifier().setSelection (nullptr, {});
        userWave.targetedWaveStatus.set ({ m_owner.getModule(), m_owner.getSection().localSectionIndex, m_owner.getBand() });
    }
    else
    {
        userWave.targetedWaveStatus.set ({ TimeFlexerId, TargetedWaveStatus::emptySlot, Defs::Band::mid });
    }
    update();
}

void WaveButtons::UserWaveButton::update()
{
    const auto& status = userWave.targetedWaveStatus.getValue();
    const auto assigned = status.localSectionIndex >= 0;
    const auto module = assigned ? status.flexerId : NoFlexerId;
    const auto band = assigned ? status.band : Defs::Band::mid;
    badge->findPart (PartKeys::BACK)->setStyle (StyleWrapper (&ProductStyles::createMidiTagShade, { module, band }));
    badge->findPart (PartKeys::BACK1)->setStyle (StyleWrapper (&ProductStyles::createMidiTagBack, { module, band }));
    badge->findPart (PartKeys::LABEL)->setStyle (StyleWrapper (&ProductStyles::createMidiTagText, { module, band }));
    badge->findPart (PartKeys::LABEL1)->setStyle (StyleWrapper (&ProductStyles::createMidiTagTextDark, { module, band }));
    applyMidiSwitchState();
    updateTips();
}

void WaveButtons::UserWaveButton::applyMidiSwitchState()
{
    midiSwitch = m_owner.getPluginState().fireWavesViaMidi.getValue();
    badge->setVisible (midiSwitch && m_dropDown == nullptr);
    outline.clear();
    if (midiSwitch)
    {
        static constexpr int corners[][2] = { { 51, 0 }, { 51, 23 }, { 41, 23 }, { 41, 29 }, { 10, 29 }, { 10, 23 }, { 0, 23 } };
        outline.startNewSubPath (0, 0);
        for (const auto& corner : corners)
            outline.lineTo ((float) corner[0], (float) corner[1]);
        outline.closeSubPath();
    }
    else
    {
        outline.addRectangle (0.0f, 0.0f, (float) buttonWidth, (float) buttonHeight);
    }
}

void WaveButtons::UserWaveButton::updateTips()
{
    const auto& status = userWave.targetedWaveStatus.getValue();
    const auto note = noteName (slot);
    const auto own = sectionName (m_owner.getModule(), m_owner.getSection().localSectionIndex, m_owner.getBand());
    juce::String tip;
    if (m_owner.getPluginState().fireWavesViaMidi.getValue())
    {
        if (status.localSectionIndex >= 0)
            tip = TextManager::format (texts().kestrelonWaveButtonUserAssignedMidiSwitchOn,
                                       { { "note", note }, { "section", sectionName (status.flexerId, status.localSectionIndex, status.band) } });
        else if (status.localSectionIndex == TargetedWaveStatus::unassignedWave)
            tip = TextManager::format (texts().kestrelonWaveButtonUserMidiSwitchOn, { { "note", note }, { "section", own } });
        else
            tip = TextManager::format (texts().kestrelonWaveButtonUserEmptyMidiSwitchOn, { { "note", note }, { "section", own } });
    }
    else
    {
        tip = status.holdsWave() ? texts().kestrelonWaveButtonUserMidiSwitchOff.value
                                 : texts().kestrelonWaveButtonUserEmptyMidiSwitchOff.value;
    }
    setTip (tip);
    badge->setTip (tip);
}

void WaveButtons::UserWaveButton::openDropDown()
{
    ModifiableWaveButton::openDropDown();
    badge->setVisible (false);
}

void WaveButtons::UserWaveButton::closeDropDown()
{
    ModifiableWaveButton::closeDropDown();
    badge->setVisible (midiSwitch);
}

//==============================================================================
WaveButtons::WaveButtons (const ServiceProvider& serviceProvider,
                          WaveStateModel& editedWave,
                          PluginState& pluginState,
                          FlexerFavoriteWaveHandler& favourites,
                          const FactoryWaveProvider& factoryWaves,
                          Defs::Band band,
                          SectionId section)
    : Box (serviceProvider, StyleWrapper (&ProductStyles::createWaveButtonsPanel))
    , TimerSlave (serviceProvider)
    , m_edited (editedWave)
    , m_pluginState (pluginState)
    , m_favourites (favourites)
    , m_factoryWaves (factoryWaves)
    , m_module ((FlexerId) section.flexerId)
    , m_band (band)
    , m_section (section)
{
    m_favourites.attach (this);
    m_moduleState = m_pluginState.getFlexerState (m_module);
    if (m_moduleState != nullptr)
        if (auto* bandState = m_moduleState->getBandState (band))
            if (auto* sectionState = bandState->getSection (section.localSectionIndex))
                m_lfo = &sectionState->lfo;
    jassert (m_lfo != nullptr);
    setSize (1040, height);
    createUi();
    registerListeners();
    showWaveGroup (tabState.getValue());
}

WaveButtons::~WaveButtons()
{
    m_listeners.clear();
    for (auto* container : { factoryContainer, favouritesContainer })
        if (container != nullptr)
            container->deleteAllChildren();
    deleteOwnedChildren();
}

juce::String WaveButtons::sectionName (FlexerId module, int sectionIndex, Defs::Band band)
{
    juce::String name;
    createBandMenuNames (name, { { module, sectionIndex }, band });
    return name;
}

void WaveButtons::createUi()
{
    auto& sp = getServiceProvider();
    paletteLabel =
        new LabelElement (sp, LabelText ("Wave Palette"), StyleWrapper (&ProductStyles::createWavePanelLabel));
    paletteLabel->setInterceptsMouseClicks (false, false);
    paletteLabel->setBounds (554, 6, 200, 12);
    addAndMakeVisible (paletteLabel);
    FlexerControlFactory factory (sp, m_module, m_band, this);
    for (int s = 0; s < PluginState::numUserWaves; ++s)
    {
        auto* button = new UserWaveButton (*this, s, m_pluginState.userWaves.get (s));
        // The user buttons stand for the section's host-automatable wave choice: the host's menus on a button reach
        // that parameter, and the marker shows it while Ctrl, Alt and Cmd are held.
        factory.attachParameter (*button, &m_lfo->automatedWaveButton, TopLeft (2, 2));
        button->setWave (button->getWave());
        button->place (*this, 550 + 54 * s, 22);
        userButtons.push_back (button);
    }

    midiSetupButton = new ClickControl (sp);
    midiSetupButton->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&ProductStyles::createMidiSwitchBackground)));
    if (const auto& icon = UiResources::find ("icon_midi.1a.svg"); icon.size > 0)
        midiSetupButton->addPart (PartKeys::FRONT, new SvgElement (sp, icon, StyleWrapper (&ProductStyles::createMidiSwitchIcon)));
    midiSetupButton->setBounds (1033 - 20, 3, 20, 16);
    midiSetupButton->setOnClick ([this] {
        if (onMidiSetup)
            onMidiSetup();
    });
    addAndMakeVisible (midiSetupButton);

    FlexerControlFactory plainFactory (sp, NoFlexerId, Defs::Band::mid, this);
    midiSwitchButton = plainFactory.createFlipButton ({ midiSetupButton->getX() - 77, 3, 75, 16 },
                                                      Corners{ 3.0f, true, true, true, true },
                                                      1,
                                                      m_pluginState.fireWavesViaMidi,
                                                      false,
                                                      "MIDI Switch",
                                                      texts().kestrelonWaveButtonsMidiSwitch.value);

    // The tabs: one per factory category, then the favourites, each starting where the previous one ends.
    const auto categories = m_factoryWaves.getNumCategories (m_module, m_section.localSectionIndex);
    int x = 7;
    const auto addTab = [&] (int value, const juce::String& label, const juce::String& tip)
    {
        auto* tab = factory.createIconSelector (*this, TopLeft (x, 3), ValueAdapterCarrier (tabState), value, label, tip, true);
        tabs.push_back (tab);
        x = tab->getRight();
    };
    for (int i = 0; i < categories; ++i)
        addTab (i, m_factoryWaves.getCategory (m_module, m_section.localSectionIndex, i).name, {});
    addTab (favouritesTab,
            "Favorites",
            TextManager::format (texts().kestrelonWaveButtonFavoriteHeadline,
                                 { { "flexer", getFlexerConfig (m_module).productName } }));

    factoryContainer = new juce::Component();
    factoryContainer->setBounds (0, 22, 490, buttonHeight);
    addAndMakeVisible (factoryContainer);
    favouritesContainer = new juce::Component();
    favouritesContainer->setBounds (0, 22, 490, buttonHeight);
    addChildComponent (favouritesContainer);

    for (int s = 0; s < FlexerFavoriteWaveHandler::numSlots; ++s)
    {
        auto* button = new FavoriteWaveButton (*this, s);
        button->setWave (button->getWave());
        button->place (*favouritesContainer, 7 + 54 * s, 0);
        favouriteButtons.push_back (button);
    }
}

void WaveButtons::registerListeners()
{
    const auto midiSwitchChanged = [this]
    {
        const auto on = m_pluginState.fireWavesViaMidi.getValue() ? 1 : 0;
        for (auto* part : midiSetupButton->getParts())
            if (part->getNumStyles() > on)
                part->selectStyle (on);
        for (auto* button : userButtons)
        {
            button->applyMidiSwitchState();
            button->updateTips();
        }
    };
    m_listeners.push_back (m_pluginState.fireWavesViaMidi.createFunctionListener (midiSwitchChanged));
    midiSwitchChanged();

    m_listeners.push_back (m_edited.createFunctionListener (
        [this] (StateUpdateContext context)
        {
            if (context.isReply())
                return;
            const auto selected = m_lfo->selectedWaveButton.getValue();
            if (selected.group >= 0 && selected.localIndex >= 0 && context.getKind() != StateUpdateContext::audioSide && context.getKind() != StateUpdateContext::forced)
                m_lfo->selectedWaveButton.set (SelectedWaveId::none());
        }));

    const auto selectedChanged = [this] { highlightState.set (waveButtonCode (m_lfo->selectedWaveButton.getValue())); };
    m_listeners.push_back (m_lfo->selectedWaveButton.createFunctionListener (selectedChanged));
    selectedChanged();

    const auto groupChanged = [this]
    {
        if (m_moduleState == nullptr)
            return;
        const auto v = m_moduleState->selectedWaveGroup.getValue();
        const auto n = m_factoryWaves.getNumCategories (m_module, m_section.localSectionIndex);
        tabState.set (v == favouritesTab || (v >= 0 && v < n) ? v : 0);
    };
    if (m_moduleState != nullptr)
        m_listeners.push_back (m_moduleState->selectedWaveGroup.createFunctionListener (groupChanged));
    groupChanged();

    m_listeners.push_back (tabState.createFunctionListener (
        [this]
        {
            const auto v = tabState.getValue();
            showWaveGroup (v);
            if (m_moduleState != nullptr && m_moduleState->selectedWaveGroup.getValue() != v)
                m_moduleState->selectedWaveGroup.set (v);
        }));
}

void WaveButtons::showWaveGroup (int tab)
{
    while (factoryContainer->getNumChildComponents() > 0)
        delete factoryContainer->getChildComponent (factoryContainer->getNumChildComponents() - 1);
    favouritesContainer->setVisible (tab == favouritesTab);
    factoryContainer->setVisible (tab != favouritesTab);
    if (tab == favouritesTab)
        return;
    const auto count = m_factoryWaves.getNumWaves (m_module, m_section.localSectionIndex, tab);
    int x = 7;
    for (int i = 0; i < count; ++i)
    {
        const auto* wave = m_factoryWaves.getWave (m_module, m_section.localSectionIndex, tab, i);
        auto* button = new FactoryWaveButton (*this, { tab + 1, i }, wave);
        button->setTip (m_factoryWaves.getWaveName (m_module, m_section.localSectionIndex, tab, i));
        button->setWave (wave);
        x = button->place (*factoryContainer, x, 0);
    }
}

void WaveButtons::favoriteWaveFileChanged (int module, int slot)
{
    if (module != m_module || ! juce::isPositiveAndBelow (slot, (int) favouriteButtons.size()))
        return;
    favouriteButtons[(size_t) slot]->favoriteFileChanged();
}

void WaveButtons::tick()
{
    for (auto* button : userButtons)
    {
        if (button->flashLevel <= 0.001f)
            continue;
        button->flashLevel *= 0.75f;
        const auto level = button->flashLevel;
        const auto visible = level >= 0.001f;
        const auto alpha = std::round (level * level * 255.0f) / 255.0f;
        for (const auto* key : { &PartKeys::BACK1, &PartKeys::LABEL1 })
            if (auto* part = button->badge->findPart (*key))
            {
                part->setAlpha (alpha);
                part->setVisible (visible);
            }
        if (! visible)
            button->flashLevel = 0.0f;
    }
}

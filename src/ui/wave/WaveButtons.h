#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "model/SelectedWaveId.h"
#include "state/IntBasedState.h"
#include "ui/kit/Box.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/menus/FlipControl.h"
#include "wave/FlexerFavoriteWaveHandler.h"

#include <functional>
#include <memory>
#include <vector>

class ClickControl;
class CompositeControl;
class FactoryWaveProvider;
class FlexerLfoState;
class FlexerStateBase;
class LabelElement;
class PluginState;
class UserWaveStateModel;
class WaveElement;
class WaveStateModel;

/** The code under which the strip highlights a wave button: group * 1000 + index + 1, or 0 (none) when either is
    negative. Favourite codes lie above the highlight state's steps; only equality is ever tested on them. */
int waveButtonCode (const SelectedWaveId& id) noexcept;

/** The strip of wave buttons under a module section's wave editor: tabs of the section's factory wave categories and
    of the module's favourites, the buttons of the chosen tab, the nine user wave slots (which MIDI notes can switch),
    the "MIDI Switch" button and the MIDI set-up button. It highlights the button of the wave the section's LFO selected,
    keeps the chosen tab in the module's state, drops the selection when the wave is edited, follows the favourite
    files (also when another instance writes them) and flashes the user buttons that MIDI fires. The strip is a box in
    the panel background. Message thread. */
class WaveButtons : public Box,
                    public AbstractBroadcaster<FlexerFavoriteWaveFileChangeListener>::Listener,
                    public TimerSlave
{
public:
    static constexpr int height = 52;
    static constexpr int buttonWidth = 51;
    static constexpr int buttonHeight = 23;
    static constexpr int favouritesTab = 1000;

    /** One wave button: a set control on the strip's highlight state that draws a miniature of its wave and, when
        clicked, gives the edited wave its points (fitted into the edited wave's value range with Shift). */
    class WaveButton : public SetControl
    {
    public:
        WaveButton (WaveButtons& owner, const SelectedWaveId& id);

        using SetControl::place;
        /** Places the button at (x, y) and answers the next button's x. */
        virtual int place (juce::Component& parent, int x, int y);
        /** Shows a wave (or none). */
        virtual void setWave (const WaveStateModel* wave);
        virtual void applyWave (bool shift);
        virtual void update() = 0;
        virtual const WaveStateModel* getWave() const = 0;

        /** Draws the miniature of a wave (or clears it). */
        static void setWavePreview (WaveElement& element, const WaveStateModel* wave);

        const SelectedWaveId id;
        WaveElement* getPreview() const noexcept { return m_preview; }

    protected:
        WaveButtons& m_owner;
        WaveElement* m_preview = nullptr;
    };

    /** A built-in wave of the section's factory library. */
    class FactoryWaveButton : public WaveButton
    {
    public:
        FactoryWaveButton (WaveButtons& owner, const SelectedWaveId& id, const WaveStateModel* wave);
        void update() override {}
        const WaveStateModel* getWave() const override { return m_wave; }

    private:
        const WaveStateModel* m_wave;
    };

    /** A slot the user fills: a click on an empty slot stores the edited wave; hovering a full one opens a drop-down
        with save and delete. */
    class ModifiableWaveButton : public WaveButton, public juce::ComponentListener
    {
    public:
        ModifiableWaveButton (WaveButtons& owner, const SelectedWaveId& id);
        ~ModifiableWaveButton() override;

        void setWave (const WaveStateModel* wave) override;
        void componentBeingDeleted (juce::Component& component) override;
        virtual void openDropDown();
        virtual void closeDropDown();
        /** Keeps the wave (or clears the slot with null). */
        virtual void storeWave (const WaveStateModel* wave) = 0;

        void updateHoverState();
        void saveAction();
        void deleteAction();
        juce::Component* getDropDown() const noexcept { return m_dropDown.get(); }
        int getHoverState() const noexcept { return m_hoverState; }

    protected:
        void clickedModifiable (juce::ModifierKeys mods);
        void innerUpdateHoverState();

        int m_hoverState = 0;
        int m_hoverToken = 0;
        bool m_checkPending = false;
        std::unique_ptr<juce::Component> m_dropDown;
        std::vector<ControlElement*> m_hoverGroup;
        ControlElement* m_saveIcon = nullptr;
    };

    /** One of the module's nine favourite files. */
    class FavoriteWaveButton : public ModifiableWaveButton
    {
    public:
        FavoriteWaveButton (WaveButtons& owner, int slot);
        const WaveStateModel* getWave() const override;
        void storeWave (const WaveStateModel* wave) override;
        void update() override;
        /** The file of this slot changed (here or elsewhere): shows it and deselects sections that no longer play it. */
        void favoriteFileChanged();

        const int slot;
    };

    /** One of the plug-in's nine user wave slots, with the badge of the MIDI note that fires it. */
    class UserWaveButton : public ModifiableWaveButton
    {
    public:
        UserWaveButton (WaveButtons& owner, int slot, UserWaveStateModel& userWave);
        ~UserWaveButton() override;

        int place (juce::Component& parent, int x, int y) override;
        const WaveStateModel* getWave() const override;
        void storeWave (const WaveStateModel* wave) override;
        void update() override;
        void openDropDown() override;
        void closeDropDown() override;
        void applyMidiSwitchState();
        void updateTips();
        bool hitTest (int x, int y) override;

        static juce::String noteName (int slot);

        const int slot;
        UserWaveStateModel& userWave;
        CompositeControl* badge = nullptr;
        float flashLevel = 0.0f;
        bool midiSwitch = false;
        juce::Path outline;

    private:
        std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
    };

    WaveButtons (const ServiceProvider& serviceProvider,
                 WaveStateModel& editedWave,
                 PluginState& pluginState,
                 FlexerFavoriteWaveHandler& favourites,
                 const FactoryWaveProvider& factoryWaves,
                 Defs::Band band,
                 SectionId section);
    ~WaveButtons() override;

    void favoriteWaveFileChanged (int module, int slot) override;
    void tick() override;

    /** Deletes the factory buttons and shows the tab's buttons. */
    void showWaveGroup (int tab);

    FlexerId getModule() const noexcept { return m_module; }
    Defs::Band getBand() const noexcept { return m_band; }
    SectionId getSection() const noexcept { return m_section; }
    WaveStateModel& getEditedWave() const noexcept { return m_edited; }
    FlexerLfoState& getLfo() const noexcept { return *m_lfo; }
    PluginState& getPluginState() const noexcept { return m_pluginState; }
    FlexerFavoriteWaveHandler& getFavourites() const noexcept { return m_favourites; }

    IntState<1001> tabState{ 0 };
    IntState<1000000> highlightState{ 0 };

    std::vector<ClickControl*> tabs;
    std::vector<FavoriteWaveButton*> favouriteButtons;
    std::vector<UserWaveButton*> userButtons;
    juce::Component* factoryContainer = nullptr;
    juce::Component* favouritesContainer = nullptr;
    ClickControl* midiSetupButton = nullptr;
    FlipControl* midiSwitchButton = nullptr;
    /** "Wave Palette" over the user buttons. */
    LabelElement* paletteLabel = nullptr;
    /** Opens the MIDI set-up dialog; the editor sets it. */
    std::function<void()> onMidiSetup;

    /** The name of a section as band menus write it ("Filter Cutoff (mid band)"). */
    static juce::String sectionName (FlexerId module, int sectionIndex, Defs::Band band);

private:
    void createUi();
    void registerListeners();

    WaveStateModel& m_edited;
    PluginState& m_pluginState;
    FlexerFavoriteWaveHandler& m_favourites;
    const FactoryWaveProvider& m_factoryWaves;
    FlexerId m_module;
    Defs::Band m_band;
    SectionId m_section;
    FlexerStateBase* m_moduleState = nullptr;
    FlexerLfoState* m_lfo = nullptr;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
};

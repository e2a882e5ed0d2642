#pragma once

#include "model/FlexerCatalogue.h"
#include "model/ModuleDefs.h"
#include "state/StateListener.h"
#include "ui/kit/Box.h"
#include "ui/modules/FlexerUiContext.h"

class AttachLayout;
class BoolState;
class WaveStateModel;
class BandSplitState;
class FlexerControlFactory;
class FlexerStateBase;
class FlexerWaveUi;
class Flexers;
class FloatState;
class MoveControl;
class PluginState;
class SetControl;
class SharedObjects;
class SpectrumView;
class SpectrumUi;
class StyleWrapper;

using StateListenerList = std::vector<std::unique_ptr<StateListener>>;

/** The frame of every module editor: a 1040 x 517 box that paints the inactive overlay while the module is off and
    the bypass overlay while the plug-in is bypassed, and that rebuilds its contents lazily: listeners only mark
    parts dirty, the editor's 50 ms tick calls `updateIfNeeded`. Message thread. */
class FlexerUi : public Box
{
public:
    static constexpr int width = 1040;
    static constexpr int height = 517;

    /** Which colour attribute paints over the children. */
    enum class Overlay
    {
        none,
        inactive,
        bypass
    };

    explicit FlexerUi (const FlexerUiContext& context);
    ~FlexerUi() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paintOverChildren (juce::Graphics& g) override;

    virtual void setSelectorsVisible (bool) {}
    virtual void collapseWaveUi() {}
    /** Runs the update pass when one is due. */
    virtual void updateIfNeeded();
    virtual void updateUi() {}

    FlexerId getFlexerId() const noexcept { return m_flexerId; }
    const FlexerUiContext& getContext() const noexcept { return m_context; }
    Overlay getOverlay() const noexcept { return m_overlay; }
    bool isUpdateDue() const noexcept { return m_needsUpdate; }
    bool isSizeExpanded() const noexcept { return m_sizeExpanded; }

protected:
    SharedObjects* m_sharedObjects = nullptr;
    Flexers* m_flexers = nullptr;
    PluginState* m_pluginState = nullptr;
    FlexerUiContext m_context;
    FlexerId m_flexerId;
    FlexerStateBase* m_flexerState = nullptr;
    bool m_needsUpdate = true;
    bool m_sizeExpanded = false;
    Overlay m_overlay = Overlay::none;
    std::unique_ptr<StateListener> m_overlayListener;
};

/** The band-split module editor: the spectrum area (top left, 360 x 122), the controls area (top right, 122 high,
    with the module's controls, the Mix or Dry/Wet slider and the section sliders' selectors) and the wave panel of
    the selected section below (y 122, 395 high), which big-wave mode enlarges to the whole editor. Each area is
    rebuilt on the next tick after the state it follows changes: the selected section (spectrum and wave), the
    effective band (controls and wave) and the big-wave toggle (all three). Module editors supply
    `createControls`. Message thread. */
class FlexerUiBandSplitted : public FlexerUi
{
public:
    static constexpr int stripHeight = 122;
    static constexpr int spectrumWidth = 360;
    static constexpr int waveHeight = 395;

    explicit FlexerUiBandSplitted (const FlexerUiContext& context);
    ~FlexerUiBandSplitted() override;

    void setSelectorsVisible (bool visible) override;
    void collapseWaveUi() override;
    void updateUi() override;

    virtual void createControls (Box& parent, FlexerControlFactory& factory, AttachLayout& layout, StateListenerList& listeners);
    virtual void addMixControl (Box& parent, FlexerControlFactory& factory);
    virtual FlexerWaveUi* createWaveUi (StateListenerList& listeners, const std::function<void()>& toggleBigWave);
    virtual void placeWaveUi (StateListenerList& listeners);
    /** The look of the box behind the spectrum panel: the panel background unless the module has its own. */
    virtual StyleWrapper createSpectrumPanelStyle() const;
    virtual void removeControlsUi();

    void updateSpectrumUi();
    void updateControlsUi();
    void updateWaveUi();
    /** Enters or leaves big-wave mode (the wave panel's zoom button); the areas are rebuilt on the next tick. */
    void toggleBigWave();

    /** A section's slider with its selector button (placed in the editor below the slider). With `snap` and a
        `snapStep` above 0, a drag moves the lane's level in whole steps (of the wave's -1..1 range) unless the
        slider's fine mode is on. */
    std::pair<MoveControl*, SetControl*> addSectionSlider (juce::Point<int> position,
                                                           juce::Point<int> size,
                                                           const Corners& corners,
                                                           int kind,
                                                           int sectionIndex,
                                                           bool fromCentre,
                                                           std::function<juce::String (const WaveStateModel&, const BoolState*)> display,
                                                           const juce::String& hint,
                                                           bool snap,
                                                           float snapStep = 0.0f);
    /** The selector button of a section slider: on while the section is selected; a click selects it. */
    SetControl* addSelector (MoveControl& slider, const FlexerSectionConfig& section);

    /** The selected band, except that a band the split leaves out counts as the mid band. */
    Defs::Band getEffectiveBand() const;

    bool isBigWave() const noexcept { return m_bigWave; }
    Defs::Band getControlBand() const noexcept { return m_controlBand; }
    const FlexerSectionConfig& getSelectedSectionConfig() const noexcept { return *m_selectedSectionConfig; }
    Box* getSpectrumBox() const noexcept { return m_spectrumBox; }
    SpectrumView* getSpectrumView() const noexcept { return m_spectrumView; }
    SpectrumUi* getSpectrumUi() const noexcept { return m_spectrumUi; }
    Box* getControlBox() const noexcept { return m_controlBox; }
    FlexerWaveUi* getWaveUi() const noexcept { return m_waveUi; }
    FlexerControlFactory* getFactory() const noexcept { return m_factory.get(); }
    const std::vector<SetControl*>& getSelectorButtons() const noexcept { return m_selectorButtons; }
    bool isSpectrumDirty() const noexcept { return m_spectrumDirty; }
    bool isControlsDirty() const noexcept { return m_controlsDirty; }
    bool isWaveDirty() const noexcept { return m_waveDirty; }

protected:
    /** Marks areas dirty and the update pass due. */
    void markDirty (bool spectrum, bool controls, bool wave);

    std::unique_ptr<FlexerControlFactory> m_factory;
    const std::vector<FlexerSectionConfig>& m_sections;
    BandSplitState* m_split = nullptr;
    Box* m_spectrumBox = nullptr;
    SpectrumView* m_spectrumView = nullptr;
    SpectrumUi* m_spectrumUi = nullptr;
    Box* m_controlBox = nullptr;
    Defs::Band m_controlBand = Defs::Band::mid;
    const FlexerSectionConfig* m_selectedSectionConfig = nullptr;
    FlexerWaveUi* m_waveUi = nullptr;
    std::vector<SetControl*> m_selectorButtons;
    StateListenerList m_controlListeners;
    StateListenerList m_waveListeners;
    StateListenerList m_editorListeners;
    bool m_bigWave = false;
    bool m_spectrumDirty = true;
    bool m_controlsDirty = true;
    bool m_waveDirty = true;
};

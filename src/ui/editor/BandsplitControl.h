#pragma once

#include "model/FlexerId.h"
#include "state/StateListener.h"
#include "ui/kit/BxComponent.h"
#include "ui/modules/SpectrumView.h"

#include <array>
#include <memory>
#include <vector>

class BandSplitState;
class BandsplitBand;
class BandsplitHandle;
class BandsplitSlope;
class CompositeControl;
class MouseMovable;
class SelectControl;

/** The crossover editor of a band-split module, laid over the module's live spectrum: its three bands side by side,
    separated by the module's two splits. A split follows a drag of its handle or of the outer band next to it, the
    middle band moves both splits, a click selects a band, and each active split shows its frequency under it and,
    while the pointer is over the editor, a selector of its slope (6, 12 or 24 dB per octave). Every drag is one
    change gesture of the split it moves. Message thread. */
class BandsplitControl : public BxComponent
{
public:
    BandsplitControl (const ServiceProvider& provider,
                      BandSplitState& split,
                      FlexerId flexerId = NoFlexerId,
                      SpectrumView::Source spectrum = {});
    ~BandsplitControl() override;

    void resized() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /** Places every child from the split values and slopes. */
    void layoutBands();
    /** Shows or hides the slope selectors and frequency read-outs and sets the handles' pressed look. */
    void updateHandleStates();
    /** Marks band b (0 to 2) active and shows its slope shape while the pointer is over the editor. */
    void showSelectedBand (int band);
    int getDisplayedBand() const noexcept { return m_displayedBand; }

    juce::Component& getBand (int index) const;
    juce::Component& getHandle (int index) const;
    juce::Component& getSlope (int index) const;
    SelectControl& getSlopeSelector (int index) const { return *m_selectors[(size_t) index]; }
    CompositeControl& getFrequencyDisplay (int index) const { return *m_frequencyDisplays[(size_t) index]; }
    SpectrumView& getSpectrumView() const { return *m_spectrum; }
    MouseMovable& getSplitMovable (int index) const { return *m_splitMovables[(size_t) index]; }
    MouseMovable& getCentreMovable() const { return *m_centreMovable; }
    BandSplitState& getSplit() const noexcept { return m_split; }
    FlexerId getFlexerId() const noexcept { return m_flexerId; }
    bool isCentreDragging() const noexcept { return m_centreDrag; }
    bool isHovered() const noexcept { return m_hover || m_splitDrag || m_centreDrag; }
    bool isBandActive (int index) const;

    class SplitMovable;
    class CentreMovable;

private:
    friend class CentreMovable;
    friend class SplitMovable;
    void createSelectors();
    void createFrequencyDisplays();
    bool isPointerInside() const;

    BandSplitState& m_split;
    FlexerId m_flexerId;
    int m_displayedBand = 3;
    bool m_centreDrag = false;
    bool m_splitDrag = false;
    bool m_hover = false;
    SpectrumView* m_spectrum = nullptr;
    std::array<BandsplitSlope*, 3> m_slopes{};
    std::array<BandsplitBand*, 3> m_bands{};
    std::array<BandsplitHandle*, 2> m_handles{};
    std::array<SelectControl*, 2> m_selectors{};
    std::array<CompositeControl*, 2> m_frequencyDisplays{};
    std::vector<std::unique_ptr<MouseMovable>> m_splitMovables;
    std::unique_ptr<MouseMovable> m_centreMovable;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};

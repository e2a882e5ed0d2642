#pragma once

#include "state/StateListener.h"
#include "ui/kit/BxComponent.h"

#include <array>
#include <memory>
#include <vector>

class BandSplitState;
class MouseMovable;

/** The crossover editor of a band-split module: its three bands side by side, separated by the module's two
    splits. A split follows a drag of its handle or of the outer band next to it, the middle band moves both splits,
    and a click selects a band. Every drag is one change gesture of the split it moves. Message thread. */
class BandsplitControl : public BxComponent
{
public:
    BandsplitControl (const ServiceProvider& provider, BandSplitState& split);
    ~BandsplitControl() override;

    void resized() override;
    void layoutBands();

    juce::Component& getBand (int index) const;
    juce::Component& getHandle (int index) const;
    juce::Component& getSlope (int index) const;
    MouseMovable& getSplitMovable (int index) const { return *m_splitMovables[(size_t) index]; }
    MouseMovable& getCentreMovable() const { return *m_centreMovable; }
    BandSplitState& getSplit() const noexcept { return m_split; }
    bool isCentreDragging() const noexcept { return m_centreDrag; }

    class Band;
    class Handle;
    class Slope;
    class SplitMovable;
    class CentreMovable;

private:
    friend class CentreMovable;
    BandSplitState& m_split;
    bool m_centreDrag = false;
    std::array<Slope*, 3> m_slopes{};
    std::array<Band*, 3> m_bands{};
    std::array<Handle*, 2> m_handles{};
    std::vector<std::unique_ptr<MouseMovable>> m_splitMovables;
    std::unique_ptr<MouseMovable> m_centreMovable;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};

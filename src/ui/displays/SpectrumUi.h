#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "state/StateModel.h"
#include "ui/kit/Box.h"
#include "ui/modules/SpectrumView.h"

#include <functional>
#include <memory>
#include <vector>

class BandSplitState;
class BandsplitControl;
class FlipControl;
class LabelElement;

/** The spectrum panel of every band-split module editor: the module's live spectrum under the crossover editor
    (`BandsplitControl`), and below them a "Bands" caption with a toggle that solos the selected band. It follows
    the module's band split: a selected band that the splits leave out falls back to the mid band (written into the
    state), and every change of the effective band restyles the toggle, marks the crossover's active band and calls
    the module editor back. The content is built when the panel is first sized. Message thread. */
class SpectrumUi : public Box
{
public:
    SpectrumUi (const ServiceProvider& provider,
                BandSplitState& split,
                FlexerId flexerId,
                SpectrumView::Source spectrum,
                std::function<void()> bandChanged);
    ~SpectrumUi() override;

    void resized() override;

    /** Follows "selectedBand" and both split values as they are edited, and a whole document loaded into the
        module (once, and only while the module is on). */
    void registerListeners();
    /** The effective band, written back to mid when the selected band does not exist; on a change restyles and
        calls the module editor back. */
    void updateSelectedBand();
    /** Styles the solo toggle for the module and the displayed band. */
    void applyBandStyle();

    /** The band a split state lets the module use: "selectedBand", or mid for a low or high band that is off. */
    static Defs::Band getEffectiveBand (const BandSplitState& split);

    BandsplitControl* getCrossover() const noexcept { return m_crossover; }
    FlipControl* getSoloToggle() const noexcept { return m_solo; }
    LabelElement* getBandsLabel() const noexcept { return m_label; }
    int getDisplayedBand() const noexcept { return m_displayedBand; }

private:
    BandSplitState& m_split;
    FlexerId m_flexerId;
    FlipControl* m_solo = nullptr;
    SpectrumView::Source m_spectrum;
    BandsplitControl* m_crossover = nullptr;
    LabelElement* m_label = nullptr;
    int m_displayedBand = 3;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
    std::function<void()> m_bandChanged;
};

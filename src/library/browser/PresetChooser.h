#pragma once

#include "library/PresetViewState.h"
#include "ui/kit/Box.h"

class BoolState;
class ClickControl;
class DatabaseController;
class FlipControl;
class LabelElement;
class StateListener;

/** The strip in the top bar that names the loaded preset (with " *" while the state is changed since the load),
    opens and closes the browser from the name, likes the loaded preset and steps to the previous or next preset of
    the browser's list, in the list's order, without wrapping. Message thread. */
class PresetChooser : public Box, public AbstractBroadcaster<DatabaseDynamicFilterListener>::SingleListener
{
public:
    PresetChooser (const ServiceProvider& serviceProvider,
                   PresetViewState& viewState,
                   SimpleStateModel<bool>& modified,
                   SimpleStateModel<juce::String>& programName,
                   std::function<void()> browseAction,
                   bool createChildren);
    ~PresetChooser() override;

    /** The heart's square and the arrows' cells: the strip's full height, whatever size their icons have (the icons
        sit centred in them). */
    static constexpr ElementSize likeButtonSize{ 30, 30 };
    static constexpr ElementSize stepButtonSize{ 20, 30 };

    void createUi (std::function<void()> browseAction);
    void registerListeners();

    /** Re-reads the like state of the current preset; disables the heart without one. */
    void updateLikeState();
    /** Loads the preset d rows from the current one in the list (-1 previous, +1 next). Reads the library briefly:
        false, with nothing loaded and nothing reported, when the library is held elsewhere. */
    bool step (int d);

    void resized() override;
    void filterChanged (DatabaseDynamicTableFilter&, int) override { updateLikeState(); }

    ClickControl* getNameControl() const noexcept { return m_nameControl; }
    LabelElement* getNameLabel() const noexcept { return m_nameLabel; }
    FlipControl* getLikeButton() const noexcept { return m_likeButton; }
    ClickControl* getPreviousButton() const noexcept { return m_previousButton; }
    ClickControl* getNextButton() const noexcept { return m_nextButton; }

protected:
    void updateName();
    void storeLike();

    DatabaseController& m_controller;
    PresetViewState& m_viewState;
    ClickControl* m_nameControl = nullptr;
    LabelElement* m_nameLabel = nullptr;
    FlipControl* m_likeButton = nullptr;
    ClickControl* m_previousButton = nullptr;
    ClickControl* m_nextButton = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
    SimpleStateModel<bool>& m_modified;
    SimpleStateModel<juce::String>& m_programName;
    std::unique_ptr<BoolState> m_likeState;

private:
    /** Looks at the like state again a moment after the library was held elsewhere; goes with the chooser. */
    class LikeRetry;
    std::unique_ptr<LikeRetry> m_likeRetry;
};

/** The product's chooser: the heart rounded on the left, an edge strip rounded on the right, the buttons at the
    top of the strip and the name 30 pixels high. Message thread. */
class PresetChooserKestrelon : public PresetChooser
{
public:
    PresetChooserKestrelon (const ServiceProvider& serviceProvider,
                            PresetViewState& viewState,
                            SimpleStateModel<bool>& modified,
                            SimpleStateModel<juce::String>& programName,
                            std::function<void()> browseAction);

    void resized() override;
    Box* getEdgeStrip() const noexcept { return m_edge; }

private:
    Box* m_edge = nullptr;
};

#include "library/browser/PresetChooser.h"

#include "library/DatabaseController.h"
#include "library/browser/PresetLine.h"
#include "library/browser/PresetListLocator.h"
#include "library/browser/PresetTableView.h"
#include "library/database/DatabaseRows.h"
#include "state/IntBasedState.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

class PresetChooser::LikeRetry final : public juce::Timer
{
public:
    explicit LikeRetry (PresetChooser& chooser)
        : m_chooser (chooser)
    {
    }

    void timerCallback() override
    {
        stopTimer();
        m_chooser.updateLikeState();
    }

private:
    PresetChooser& m_chooser;
};

PresetChooser::PresetChooser (const ServiceProvider& serviceProvider,
                              PresetViewState& viewState,
                              SimpleStateModel<bool>& modified,
                              SimpleStateModel<juce::String>& programName,
                              std::function<void()> browseAction,
                              bool createChildren)
    : Box (serviceProvider, StyleWrapper (&LibraryBaseStyles::createPresetChooser))
    , m_controller (*serviceProvider.getService<DatabaseController> (ServiceDomain::shared))
    , m_viewState (viewState)
    , m_modified (modified)
    , m_programName (programName)
{
    setInterceptsMouseClicks (false, true);
    if (createChildren)
    {
        createUi (std::move (browseAction));
        registerListeners();
    }
}

PresetChooser::~PresetChooser()
{
    m_likeRetry.reset();
    while (! m_listeners.empty())
        m_listeners.pop_back();
    deleteOwnedChildren();
}

void PresetChooser::createUi (std::function<void()> browseAction)
{
    const auto& sp = getServiceProvider();
    m_nameControl = new ClickControl (sp);
    m_nameControl->addPart (
        PartKeys::BACK,
        new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createPresetChooserButtonBackground)));
    m_nameLabel = new LabelElement (sp, LabelText(), StyleWrapper (&LibraryBaseStyles::createPresetChooserButtonLabel));
    m_nameControl->addPart (PartKeys::LABEL, m_nameLabel);
    m_nameControl->setOnClick (std::move (browseAction));
    m_nameControl->setTip (texts().toggleLibrary.value);
    m_nameControl->setSize (100, 30);
    addAndMakeVisible (m_nameControl);

    m_likeState = std::make_unique<BoolState> (false);
    m_likeButton = new FlipControl (sp, ValueAdapterCarrier (*m_likeState));
    m_likeButton->addPart (
        PartKeys::BACK,
        new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createPresetChooserButtonBackground)));
    m_likeButton->addPart (PartKeys::FRONT,
                           new SvgElement (sp,
                                           UiResources::find ("icon_favorite.1a.svg"),
                                           StyleWrapper (&LibraryBaseStyles::createPresetChooserLikeIcon)));
    m_likeButton->setTip (texts().presetLike.value);
    m_likeButton->setSize (likeButtonSize.width, likeButtonSize.height);
    addAndMakeVisible (m_likeButton);

    m_previousButton = new ClickControl (sp);
    m_previousButton->addPart (
        PartKeys::BACK,
        new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createPresetChooserArrowBackground)));
    m_previousButton->addPart (PartKeys::FRONT,
                               new SvgElement (sp,
                                               UiResources::find ("preset_chooser_back.1a.svg"),
                                               StyleWrapper (&LibraryBaseStyles::createPresetChooserArrowIcon)));
    m_previousButton->addPart (
        PartKeys::LABEL,
        new LabelElement (sp, LabelText(), StyleWrapper (&LibraryBaseStyles::createPresetChooserButtonLabel)));
    m_previousButton->setOnClick ([this] { step (-1); });
    m_previousButton->setTip (texts().loadPreviousPreset.value);
    m_previousButton->setSize (stepButtonSize.width, stepButtonSize.height);
    addAndMakeVisible (m_previousButton);

    m_nextButton = new ClickControl (sp);
    m_nextButton->addPart (
        PartKeys::BACK,
        new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createPresetChooserArrowBackground)));
    m_nextButton->addPart (PartKeys::FRONT,
                           new SvgElement (sp,
                                           UiResources::find ("preset_chooser_next.1a.svg"),
                                           StyleWrapper (&LibraryBaseStyles::createPresetChooserArrowIcon)));
    m_nextButton->setOnClick ([this] { step (1); });
    m_nextButton->setTip (texts().loadNextPreset.value);
    m_nextButton->setSize (stepButtonSize.width, stepButtonSize.height);
    addAndMakeVisible (m_nextButton);
}

void PresetChooser::registerListeners()
{
    m_listeners.push_back (m_modified.createSimpleListener ([this] { updateName(); }));
    m_listeners.push_back (m_programName.createSimpleListener ([this] { updateName(); }));
    updateName();
    m_listeners.push_back (m_viewState.getCurrentPresetHash().createSimpleListener ([this] { updateLikeState(); }));
    updateLikeState();
    m_viewState.getPresetFilter().attach (this);
    m_likeButton->setOnClick ([this] { storeLike(); });
}

void PresetChooser::updateName()
{
    if (m_nameLabel == nullptr)
        return;
    m_nameLabel->setText (LabelText (m_programName.getValue() + (m_modified.getValue() ? " *" : "")));
    m_nameLabel->repaint();
}

void PresetChooser::updateLikeState()
{
    if (m_likeButton == nullptr)
        return;
    const auto& hash = m_viewState.getCurrentPresetHash().getValue();
    if (hash.isEmpty())
    {
        m_likeButton->setEnabled (false);
        m_likeState->set (false);
        return;
    }
    m_likeButton->setEnabled (true);
    auto& presets = m_controller.getPresets();
    const Database::ShortWaits shortWaits (presets.getDatabase());
    const DatabaseTableColumnFilter<Preset, juce::String> byHash (hash);
    const auto found = RowsCollector<Preset>::collectFirst (presets, byHash, 0);
    if (found.isError() && found.getError().isBusy())
    {
        // The library is held elsewhere: the heart stays as it is and looks again a moment later (a timer of the
        // chooser's own, so that nothing is left waiting once the chooser is gone).
        if (m_likeRetry == nullptr)
            m_likeRetry = std::make_unique<LikeRetry> (*this);
        m_likeRetry->startTimer (PresetTableView::retryMilliseconds);
        return;
    }
    if (m_likeRetry != nullptr)
        m_likeRetry->stopTimer();
    m_likeState->set (found.hasValue() && found.getValue().liked);
}

void PresetChooser::storeLike()
{
    auto& current = m_viewState.getCurrentPresetHash();
    if (current.getValue().isEmpty())
        return;
    // The heart shows the click at once; the list hears of it once it is written (a library held elsewhere
    // takes it a moment later). A like that could not be written at all shows the library's mark again.
    m_controller.setPresetLiked (current.getValue(),
                                 m_likeState->getValue(),
                                 [safe = juce::Component::SafePointer<PresetChooser> (this)] (bool written)
                                 {
                                     if (safe == nullptr)
                                         return;
                                     if (! written)
                                         safe->updateLikeState();
                                     if (auto* modifier = safe->m_viewState.getCurrentPresetHash().getCurrentModifier())
                                         modifier->notify ({});
                                 });
}

bool PresetChooser::step (int d)
{
    auto& presets = m_viewState.getPresets();
    const auto& hash = m_viewState.getCurrentPresetHash().getValue();
    juce::String target;
    {
        // A click must not hold up the host: a library held elsewhere takes no step (the click can be repeated).
        const Database::ShortWaits shortWaits (presets.getDatabase());
        PresetListLocator locator (presets);
        auto place = locator.locate (hash);
        if (place.isError() && place.getError().isBusy())
            return false;
        const auto index = place.hasValue() ? place.getValue().index : -1;
        const auto offset = hash.isEmpty() ? 0 : juce::jmax (0, index + d);
        const auto row = locator.getRows (offset, 1, place.hasValue() ? &place.getValue() : nullptr);
        if (row.isError() || row.getValue().empty())
            return ! (row.isError() && row.getError().isBusy());
        target = row.getValue().front().hash;
    }
    if (m_viewState.loadPresetCallback)
        m_viewState.loadPresetCallback (target, m_viewState.getPresetFilter().m_packFilter.getValue());
    return true;
}

void PresetChooser::resized()
{
    Box::resized();
    if (m_previousButton == nullptr)
        return;
    const auto h = m_previousButton->getHeight();
    const auto y = (getHeight() - h) / 2;
    m_likeButton->setTopLeftPosition (0, y);
    m_nextButton->setTopLeftPosition (getWidth() - m_nextButton->getWidth(), y);
    m_previousButton->setTopLeftPosition (m_nextButton->getX() - m_previousButton->getWidth(), y);
    m_nameControl->setBounds (m_likeButton->getRight(), y, m_previousButton->getX() - m_likeButton->getRight(), h);
}

//==============================================================================
PresetChooserKestrelon::PresetChooserKestrelon (const ServiceProvider& serviceProvider,
                                                PresetViewState& viewState,
                                                SimpleStateModel<bool>& modified,
                                                SimpleStateModel<juce::String>& programName,
                                                std::function<void()> browseAction)
    : PresetChooser (serviceProvider, viewState, modified, programName, {}, false)
{
    m_edge = new Box (serviceProvider, StyleWrapper (&ProductStyles::createPresetChooserBox));
    m_edge->setStyleWithOverrides (StyleWrapper (&ProductStyles::createChooserEndCorners, { Corners::Target::right }));
    addAndMakeVisible (m_edge);
    createUi (std::move (browseAction));
    if (auto* back = dynamic_cast<ConfigurableElement*> (m_likeButton->findPart (PartKeys::BACK)))
        back->setStyleWithOverrides (StyleWrapper (&ProductStyles::createChooserEndCorners, { Corners::Target::left }));
    registerListeners();
}

void PresetChooserKestrelon::resized()
{
    Box::resized();
    if (m_previousButton == nullptr)
        return;
    const auto width = getWidth();
    const auto height = getHeight();
    m_likeButton->setTopLeftPosition (0, (height - m_previousButton->getHeight()) / 2);
    m_nextButton->setTopLeftPosition (width - m_nextButton->getWidth() - 4, 0);
    m_previousButton->setTopLeftPosition (m_nextButton->getX() - m_previousButton->getWidth(), 0);
    m_nameControl->setBounds (m_likeButton->getRight(), 0, m_previousButton->getX() - m_likeButton->getRight(), 30);
    m_edge->setBounds (width - juce::jmin (width, 5), 0, juce::jmin (width, 5), height);
}

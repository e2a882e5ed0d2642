#include "library/browser/PresetTableView.h"

#include "library/DatabaseController.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetLine.h"
#include "library/database/InternalFormat.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

//==============================================================================
class PresetTableView::FilterListener final : public AbstractBroadcaster<DatabaseDynamicFilterListener>::SingleListener
{
public:
    explicit FilterListener (PresetTableView& view)
        : m_view (view)
    {
    }

    void filterChanged (DatabaseDynamicTableFilter&, int change) override { m_view.refresh (change == 1); }

private:
    PresetTableView& m_view;
};

//==============================================================================
class PresetTableView::RetryTimer final : public juce::Timer
{
public:
    explicit RetryTimer (PresetTableView& view)
        : m_view (view)
    {
    }

    void timerCallback() override
    {
        stopTimer();
        m_view.retry();
    }

private:
    PresetTableView& m_view;
};

PresetTableView::PresetTableView (const ServiceProvider& serviceProvider,
                                  DatabaseFilteredView<Preset>& presets,
                                  SimpleStateModel<juce::String>& currentPreset,
                                  PresetBrowserControl& browser,
                                  LabelElement& countLabel,
                                  bool createChildren)
    : ConfigurableElement (serviceProvider)
    , m_browser (browser)
    , m_controller (browser.getDatabaseController())
    , m_presets (presets)
    , m_locator (presets)
    , m_currentPreset (currentPreset)
    , m_countLabel (countLabel)
{
    m_retryTimer = std::make_unique<RetryTimer> (*this);
    m_filterListener = std::make_unique<FilterListener> (*this);
    if (auto* dynamic = dynamic_cast<const DatabaseDynamicTableFilter*> (&presets.getFilter()))
        const_cast<DatabaseDynamicTableFilter*> (dynamic)->attach (m_filterListener.get());
    m_currentPresetListener = m_currentPreset.createSimpleListener ([this] { currentPresetChanged(); });
    if (createChildren)
        createUi();
}

PresetTableView::~PresetTableView()
{
    m_retryTimer.reset();
    m_currentPresetListener.reset();
    m_filterListener.reset();
    m_rows.clear();
}

void PresetTableView::createUi()
{
    const auto& sp = getServiceProvider();
    m_endLabel = new LabelElement (sp, LabelText (texts().forMorePresets.value), StyleWrapper (&LibraryBaseStyles::createPresetTableHint));
    addChildComponent (m_endLabel);

    m_scrollBar = new juce::ScrollBar (true);
    m_scrollBar->setSingleStepSize (rowPitch);
    m_scrollBar->addListener (this);
    addAndMakeVisible (m_scrollBar);
    setStyle (StyleWrapper (&LibraryBaseStyles::createPresetTableView));
    styleChanged();
}

const ConfigurableClass& PresetTableView::getConfigurableClass() const
{
    return PresetTableViewAttributes::getEffectiveClass();
}

void PresetTableView::styleChanged()
{
    if (m_scrollBar == nullptr)
        return;
    const auto* thumb = getStyle().get (PresetTableViewAttributes::get().THUMB);
    m_scrollBar->setColour (juce::ScrollBar::thumbColourId, thumb != nullptr ? *thumb : juce::Colour());
}

void PresetTableView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (m_scrollBar != nullptr)
        m_scrollBar->mouseWheelMove (event, wheel);
}

PresetLine* PresetTableView::createPresetLine()
{
    auto* line = new PresetLine (getServiceProvider(), m_browser, std::make_unique<LambdaControlLayout> (&PresetLine::layoutPresetLine));
    line->createUi();
    return line;
}

void PresetTableView::resized()
{
    for (auto* row : m_rows)
        delete row;
    m_rows.clear();
    if (m_scrollBar == nullptr)
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto n = (int) std::ceil ((float) height / (float) rowPitch);
    m_rowCount = n < 0 ? 0 : n + 1;
    for (int i = 0; i < m_rowCount; ++i)
    {
        auto* row = createPresetLine();
        row->setBounds (0, 0, width - 15, rowHeight);
        row->setVisible (false);
        addChildComponent (row);
        m_rows.push_back (row);
    }
    m_endLabel->setBounds (m_endLabel->getX(), m_endLabel->getY(), width - 10, 14);
    m_scrollBar->setBounds (width - 10, 0, 10, height);
    m_scrollBar->setCurrentRange (m_pixelOffset, height, juce::dontSendNotification);
    m_scrollBar->toFront (false);
    refresh (false);
}

int PresetTableView::largestFirstRow() const
{
    const auto m = m_count - m_rowCount;
    return m < -1 ? 0 : m + 2;
}

bool PresetTableView::isRetryPending() const
{
    return m_retryTimer->isTimerRunning();
}

void PresetTableView::refreshLater (bool keepFirstRow)
{
    m_refreshKeepsFirstRow = (m_refreshPending ? m_refreshKeepsFirstRow : true) && keepFirstRow;
    m_refreshPending = true;
    m_retryTimer->startTimer (retryMilliseconds);
}

void PresetTableView::retry()
{
    const auto refreshing = m_refreshPending;
    const auto current = m_currentPresetPending;
    m_refreshPending = m_currentPresetPending = false;
    if (refreshing)
        refresh (m_refreshKeepsFirstRow);
    if (current)
        currentPresetChanged();
}

void PresetTableView::refresh (bool keepFirstRow)
{
    if (m_scrollBar == nullptr)
        return;
    const Database::ShortWaits shortWaits (m_presets.getDatabase());
    // Kept rows need the count only; otherwise the count and the current preset's row come in one read.
    std::optional<PresetListLocator::Place> place;
    DatabaseError failure;
    if (keepFirstRow)
    {
        const auto counted = m_presets.getCount();
        if (counted.isError())
            failure = counted.getError();
        else
            place = PresetListLocator::Place{ counted.hasValue() ? counted.getValue() : 0, -1, std::nullopt };
    }
    else
    {
        auto located = m_locator.locate (m_currentPreset.getValue());
        if (located.isError())
            failure = located.getError();
        else
            place = std::move (located.getValue());
    }
    if (failure.isBusy())
    {
        refreshLater (keepFirstRow);
        return;
    }
    // A failed read shows an empty list.
    m_count = place.has_value() ? place->count : 0;
    const auto candidate = keepFirstRow ? m_firstRow : (place.has_value() ? place->index : -1) - 1;
    m_scrollBar->setRangeLimits (0.0, (double) (m_count + 1) * rowPitch, juce::dontSendNotification);
    m_firstRow = juce::jlimit (0, largestFirstRow(), candidate);
    m_place = std::move (place);
    scrollToFirstRow();
    m_place.reset();
}

void PresetTableView::scrollToFirstRow()
{
    m_pixelOffset = m_firstRow * rowPitch;
    m_scrollBar->setCurrentRange (m_pixelOffset, getHeight(), juce::dontSendNotification);
    // The range may have been constrained: the offset follows what the bar shows.
    m_pixelOffset = (int) (m_scrollBar->getCurrentRangeStart() + 0.001);
    loadRows();
    placeRows();
}

bool PresetTableView::loadRows()
{
    const Database::ShortWaits shortWaits (m_presets.getDatabase());
    // Right after the current preset was found, its page is read from its place in the list.
    auto page = m_locator.getRows (m_firstRow, m_rowCount, m_place.has_value() ? &*m_place : nullptr);
    if (page.isError() && page.getError().isBusy())
    {
        refreshLater (true);
        return false;
    }
    size_t shown = 0;
    if (page.hasValue())
        for (const auto& preset : page.getValue())
        {
            if (shown >= m_rows.size())
                break;
            m_rows[shown]->setPreset (preset);
            m_rows[shown]->setVisible (true);
            ++shown;
        }
    for (auto i = shown; i < m_rows.size(); ++i)
        m_rows[i]->setVisible (false);
    m_countLabel.setText (LabelText (juce::String (m_count)));
    m_countLabel.repaint();
    return true;
}

void PresetTableView::placeRows()
{
    const auto shift = m_pixelOffset % rowPitch;
    PresetLine* firstHidden = nullptr;
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        auto* row = m_rows[i];
        row->setTopLeftPosition (row->getX(), (int) i * rowPitch - shift);
        if (firstHidden == nullptr && ! row->isVisible())
            firstHidden = row;
    }
    if (firstHidden != nullptr)
    {
        m_endLabel->setTopLeftPosition (m_endLabel->getX(), firstHidden->getY() + 1);
        m_endLabel->setVisible (true);
    }
    else
    {
        m_endLabel->setVisible (false);
    }
}

void PresetTableView::scrollBarMoved (juce::ScrollBar* scrollBar, double newRangeStart)
{
    const auto offset = (int) (scrollBar->getCurrentRangeStart() + 0.001);
    if (offset == m_pixelOffset)
        return;
    m_pixelOffset = offset;
    const auto first = (int) newRangeStart / rowPitch;
    if (first != m_firstRow)
    {
        m_firstRow = first;
        loadRows();
    }
    placeRows();
}

void PresetTableView::currentPresetChanged()
{
    const auto& hash = m_currentPreset.getValue();
    const Database::ShortWaits shortWaits (m_presets.getDatabase());
    if (hash.isNotEmpty() && m_scrollBar != nullptr)
    {
        auto located = m_locator.locate (hash);
        if (located.isError() && located.getError().isBusy())
        {
            m_currentPresetPending = true;
            m_retryTimer->startTimer (retryMilliseconds);
            return;
        }
        const auto p = located.hasValue() ? located.getValue().index : -1;
        if (p >= 0)
        {
            auto first = m_firstRow;
            if (p > m_firstRow)
            {
                if (p > m_firstRow + m_rowCount - 3)
                    first = juce::jlimit (0, largestFirstRow(), p - m_rowCount + 3);
            }
            else
            {
                first = p == 0 ? 0 : p - 1;
            }
            if (first != m_firstRow)
            {
                m_firstRow = first;
                m_place = std::move (located.getValue());
                scrollToFirstRow();
                m_place.reset();
            }
        }
    }
    for (auto* row : m_rows)
    {
        if (row->getPreset().hash != hash)
            row->refresh();
        else
            row->setPreset (findPresetByHash (m_controller.getPresets(), hash));
    }
}

//==============================================================================
PresetLine* PresetTableViewKestrelon::createPresetLine()
{
    auto* line = new PresetLineKestrelon (getServiceProvider(), m_browser);
    line->createUi();
    return line;
}

#include "library/browser/PresetTableView.h"

#include "library/DatabaseController.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetLine.h"
#include "library/database/InternalFormat.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/texts/Texts.h"

namespace PresetTableViewDetail
{
/** Collects the first column of every result row as an int. */
class IntValuesCollector final : public DatabaseResultCollector
{
public:
    void reset() override { values.clear(); }
    void addRow (int columnCount, char** values_, char**) override
    {
        values.push_back (DefaultDatabaseStringConverter<int>::instance().fromString (readCell (columnCount, values_, 0)));
    }

    std::vector<int> values;
};
} // namespace PresetTableViewDetail

int findCurrentRowIndex (DatabaseFilteredView<Preset>& presets, const juce::String& hash, bool* busy)
{
    auto condition = DatabaseTableColumnFilter<Preset, juce::String> (hash).getCondition();
    if (condition.isEmpty())
        condition = "TRUE";
    auto& table = presets.getTable();
    const auto& filter = presets.getFilter();
    // The rows are numbered over the very query the pages read, in the list's order: the filter's own ORDER BY when
    // it has one at the top, else the order in which the list query (whose ordered joins sort inside) yields them.
    // Only the key column goes through the numbering: the condition reads nothing else, and a whole library's rows
    // sorted with all their columns made the step take several times as long.
    const auto list = filter.getQuery (table.getTableName(), "*");
    const auto key = TableDescriptor<Preset, juce::String>::instance().getKeyColumn()->getName();
    const auto sql =
        Internal::format ("SELECT filterRowNum FROM (SELECT ROW_NUMBER() OVER ({:}) filterRowNum,{:} FROM ({:})) "
                          "WHERE {:};",
                          filter.getOrder(),
                          key,
                          list,
                          condition);
    PresetTableViewDetail::IntValuesCollector collector;
    auto& database = table.getDatabase();
    const auto status = database.executeWithRetry (table, sql, &collector);
    if (! status.succeeded())
    {
        if (busy != nullptr)
            *busy = status.isBusy();
        if (! status.isBusy() || busy == nullptr)
            database.reportFailure (status);
        return -1;
    }
    return collector.values.size() == 1 ? collector.values.front() - 1 : -1;
}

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
    const auto counted = m_presets.getCount();
    auto busy = counted.isError() && counted.getError().isBusy();
    const auto candidate =
        keepFirstRow || busy ? m_firstRow : findCurrentRowIndex (m_presets, m_currentPreset.getValue(), &busy) - 1;
    if (busy)
    {
        refreshLater (keepFirstRow);
        return;
    }
    m_count = counted.hasValue() ? counted.getValue() : 0;
    m_scrollBar->setRangeLimits (0.0, (double) (m_count + 1) * rowPitch, juce::dontSendNotification);
    m_firstRow = juce::jlimit (0, largestFirstRow(), candidate);
    scrollToFirstRow();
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
    auto page = m_presets.getRows (m_firstRow, m_rowCount);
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
        auto busy = false;
        const auto p = findCurrentRowIndex (m_presets, hash, &busy);
        if (busy)
        {
            m_currentPresetPending = true;
            m_retryTimer->startTimer (retryMilliseconds);
            return;
        }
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
                scrollToFirstRow();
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

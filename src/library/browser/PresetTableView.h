#pragma once

#include "library/browser/PresetListLocator.h"
#include "ui/kit/ConfigurableElement.h"

class DatabaseController;
class LabelElement;
class PresetBrowserControl;
class PresetLine;

/** The scrolling preset list: a fixed set of row controls (one more than fit into its height) filled page by page
    (LIMIT and OFFSET) as the list scrolls, so that no number of presets builds more controls. Keeps the current
    preset in view, re-counts and reloads when the filter changes, and writes the count into the browser's count
    label. Its reads wait at most briefly for a library another thread or instance holds: a busy read keeps what is
    shown and is tried again a moment later. Message thread. */
class PresetTableView : public ConfigurableElement, public juce::ScrollBar::Listener
{
public:
    static constexpr int rowPitch = 27;
    static constexpr int rowHeight = 26;

    PresetTableView (const ServiceProvider& serviceProvider,
                     DatabaseFilteredView<Preset>& presets,
                     SimpleStateModel<juce::String>& currentPreset,
                     PresetBrowserControl& browser,
                     LabelElement& countLabel,
                     bool createChildren);
    ~PresetTableView() override;

    /** Creates the end label and the scroll bar and applies the view's style. */
    void createUi();

    const ConfigurableClass& getConfigurableClass() const override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void resized() override;
    void styleChanged() override;
    void scrollBarMoved (juce::ScrollBar* scrollBar, double newRangeStart) override;

    /** Re-counts and reloads; `keepFirstRow` keeps the first row (clamped), else the current preset goes second.
        When the library is busy, the list stays as it is and the refresh is tried again 200 ms later. */
    void refresh (bool keepFirstRow);

    static constexpr int retryMilliseconds = 200;
    /** Whether a read found the library busy and a retry is waiting. */
    bool isRetryPending() const;

    /** Makes one row control; the caller adds it. */
    virtual PresetLine* createPresetLine();

    const std::vector<PresetLine*>& getRows() const noexcept { return m_rows; }
    int getCount() const noexcept { return m_count; }
    int getFirstRow() const noexcept { return m_firstRow; }
    juce::ScrollBar* getScrollBar() const noexcept { return m_scrollBar; }
    LabelElement* getEndLabel() const noexcept { return m_endLabel; }

protected:
    PresetBrowserControl& m_browser;

private:
    class FilterListener;
    class RetryTimer;

    int largestFirstRow() const;
    void scrollToFirstRow();
    /** Reads the page from the first row into the row controls; false (nothing changed) when the library is busy. */
    bool loadRows();
    void placeRows();
    void currentPresetChanged();
    /** Refreshes 200 ms from now (keeping the first row only when every refresh asked for waiting did). */
    void refreshLater (bool keepFirstRow);
    /** Runs the refresh and the current preset's placing that found the library busy. */
    void retry();

    DatabaseController& m_controller;
    DatabaseFilteredView<Preset>& m_presets;
    PresetListLocator m_locator;
    /** Where the last read found the current preset, while the rows it places are loaded. */
    std::optional<PresetListLocator::Place> m_place;
    SimpleStateModel<juce::String>& m_currentPreset;
    LabelElement& m_countLabel;
    int m_count = -1;
    int m_rowCount = 0;
    int m_firstRow = 0;
    std::vector<PresetLine*> m_rows;
    LabelElement* m_endLabel = nullptr;
    juce::ScrollBar* m_scrollBar = nullptr;
    int m_pixelOffset = 0;
    std::unique_ptr<FilterListener> m_filterListener;
    std::unique_ptr<StateListener> m_currentPresetListener;
    std::unique_ptr<RetryTimer> m_retryTimer;
    bool m_refreshPending = false;
    bool m_refreshKeepsFirstRow = false;
    bool m_currentPresetPending = false;
};

/** The product's list: rows with module dots. */
class PresetTableViewKestrelon : public PresetTableView
{
public:
    using PresetTableView::PresetTableView;
    PresetLine* createPresetLine() override;
};

#pragma once

#include "library/SyncStatus.h"
#include "ui/kit/SearchControl.h"

/** What the preset library view shows of a library sync: it keeps the last status, disables the sync control and
    shows the progress displays while a sync runs, and on the finish enables the control, hides the displays,
    clears the saving mark and has the pack buttons rebuilt. The view hands it its parts (any may be null).
    Message thread. */
class SyncStatusDisplay
{
public:
    struct Parts
    {
        juce::Component* syncControl = nullptr;
        ProgressBar* progress = nullptr;
        /** Shown while a sync runs, hidden when it finishes. */
        juce::Component* secondDisplay = nullptr;
        /** Clears the preset chooser's mark of a preset being saved. */
        std::function<void()> clearSavingMark;
        std::function<void()> rebuildPackButtons;
    };

    explicit SyncStatusDisplay (Parts parts);
    ~SyncStatusDisplay();

    /** Listens to the status, and shows the current one at once. */
    void listenTo (SimpleStateModel<SyncStatus>& status);
    void update (const SyncStatus& status);

    const SyncStatus& getStatus() const noexcept { return m_status; }

private:
    Parts m_parts;
    SyncStatus m_status;
    std::unique_ptr<StateListener> m_listener;
};

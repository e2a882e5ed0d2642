#include "ui/kit/SyncStatusDisplay.h"

SyncStatusDisplay::SyncStatusDisplay (Parts parts)
    : m_parts (std::move (parts))
{
    if (m_parts.progress != nullptr)
        m_parts.progress->setInterceptsMouseClicks (false, false);
}

SyncStatusDisplay::~SyncStatusDisplay() = default;

void SyncStatusDisplay::listenTo (SimpleStateModel<SyncStatus>& status)
{
    m_listener = status.createSimpleListener ([this] (const SyncStatus& s) { update (s); });
    update (status.getValue());
}

void SyncStatusDisplay::update (const SyncStatus& status)
{
    const auto previousProgress = m_status.progress;
    m_status = status;

    if (status.state == SyncStatus::finished)
    {
        if (m_parts.syncControl != nullptr)
            m_parts.syncControl->setEnabled (true);
        if (m_parts.progress != nullptr)
            m_parts.progress->setVisible (false);
        if (m_parts.secondDisplay != nullptr)
            m_parts.secondDisplay->setVisible (false);
        if (m_parts.clearSavingMark)
            m_parts.clearSavingMark();
        if (m_parts.rebuildPackButtons)
            m_parts.rebuildPackButtons();
    }
    else if (status.state == SyncStatus::running)
    {
        if (m_parts.syncControl != nullptr)
            m_parts.syncControl->setEnabled (false);
        if (m_parts.progress != nullptr)
            m_parts.progress->setVisible (true);
        if (m_parts.secondDisplay != nullptr)
            m_parts.secondDisplay->setVisible (true);
    }

    if (status.progress != previousProgress && m_parts.progress != nullptr)
    {
        m_parts.progress->m_progress = status.progress;
        m_parts.progress->setVisible (status.progress < 1.0f);
        m_parts.progress->repaint();
    }
}

#include "ui/editor/LibraryDownloadCheck.h"

#include "core/Preferences.h"
#include "core/ServiceProvider.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "library/sync/DownloadHandler.h"
#include "library/sync/SyncThread.h"
#include "tables/PreferenceKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/texts/Texts.h"

namespace LibraryDownloadCheckDetail
{
SyncThread* syncThreadOf (const ServiceProvider& provider)
{
    auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
    return manager != nullptr ? manager->getSyncThread() : nullptr;
}
} // namespace LibraryDownloadCheckDetail

bool LibraryDownloadCheck::run (const ServiceProvider& provider)
{
    using namespace LibraryDownloadCheckDetail;
    auto* handler = provider.findService<DownloadHandler> (ServiceDomain::shared);
    auto* preferences = provider.findService<Preferences> (ServiceDomain::shared);
    if (handler == nullptr || preferences == nullptr)
        return true;

    // The editor's thread: a library held by another process or thread is looked at again later, not waited for.
    const Database::ShortWaits shortWaits (handler->getDatabase());
    const bool firstRun = ! handler->m_firstCheckDone;
    // A file marked downloaded that is gone or cut short is fetched again; what is on disk is kept.
    if (firstRun && ! handler->recheckDownloadedFiles())
        return false;
    handler->m_firstCheckDone = true;

    const auto toFetch = RowsCollector<DownloadableFile>::collectFirst (handler->getView(), handler->fetchFilter(), 0);
    if (toFetch.isError() && toFetch.getError().isBusy())
        return false;
    if (! toFetch.hasValue())
        return true;
    auto* sync = syncThreadOf (provider);
    if (sync == nullptr || sync->isRunning())
        return true;
    if (! firstRun && preferences->getValue (PreferenceKeys::downloadFileDialog()).isNotEmpty())
        return true;

    auto* dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
    if (dialogs == nullptr)
        return true;
    const auto* services = &provider;
    dialogs
        ->createDialog<ConfirmDialog> (416,
                                       texts().downloadFilesDialogTitle.value,
                                       texts().downloadFilesDialogQuestionKestrelon.value,
                                       texts().downloadFilesDialogHintKestrelon.value,
                                       juce::StringArray{ texts().downloadFilesDialogButtonCancel.value,
                                                          texts().downloadFilesDialogButtonDownload.value })
        ->open ([services] (const int& choice) { answer (*services, choice); });
    return true;
}

void LibraryDownloadCheck::answer (const ServiceProvider& provider, int choice)
{
    using namespace LibraryDownloadCheckDetail;
    auto* dialogs = provider.findService<Dialogs> (ServiceDomain::editor);
    if (choice == 1)
    {
        auto* sync = syncThreadOf (provider);
        if (sync != nullptr && ! sync->isRunning() && sync->startSync() && dialogs != nullptr)
        {
            auto* started =
                dialogs->createDialog<MessageDialog> (416,
                                                      texts().downloadFilesConfirmedTitle.value,
                                                      texts().downloadFilesConfirmedMessageKestrelon.value,
                                                      texts().downloadFilesConfirmedHintKestrelon.value,
                                                      juce::StringArray{ texts().downloadFilesConfirmedButton.value });
            started->open();
            // A failed download reports itself as a user message: that message takes the announcement's place.
            dialogs->closeOnNextMessage (*started);
        }
    }
    else if (choice == 0)
    {
        if (dialogs != nullptr)
            dialogs
                ->createDialog<MessageDialog> (416,
                                               texts().downloadFilesCancelledTitle.value,
                                               texts().downloadFilesCancelledMessageKestrelon.value,
                                               texts().downloadFilesCancelledHint.value,
                                               juce::StringArray{ texts().downloadFilesCancelledButton.value })
                ->open();
        if (auto* preferences = provider.findService<Preferences> (ServiceDomain::shared))
            preferences->setValue (PreferenceKeys::downloadFileDialog(),
                                   juce::String (juce::Time::currentTimeMillis() / 60000));
    }
}

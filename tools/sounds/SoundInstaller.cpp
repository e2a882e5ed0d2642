#include "SoundInstaller.h"

#include "FactorySounds.h"
#include "library/sync/DownloadHandler.h"

#include <future>

SoundInstaller::Report SoundInstaller::install (DownloadHandler& handler)
{
    Report report;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // A file marked downloaded that is gone or cut short is made again, as a sync would fetch it again.
    handler.recheckDownloadedFiles();
    // A file exactly as an earlier version of this installer made it, of a sound the library has changed since, is
    // made again; a file a sync brought, or any other, is kept.
    for (const auto& row : handler.rows (handler.checkFilter()))
    {
        juce::MemoryBlock bytes;
        const auto file = handler.localFile (row);
        if (file.has_value() && file->loadFileAsData (bytes) && FactorySounds::isEarlierMaking (bytes))
        {
            handler.setDownloaded (row, false);
            ++report.replaced;
        }
    }
    if (report.replaced > 0)
        report.messages.add (juce::String (report.replaced)
                             + " files an earlier version made are made again: the library's sounds changed");
    report.present = (int) handler.rows (handler.checkFilter()).size();
    const auto rows = handler.rows (handler.fetchFilter());

    // The sounds are made a few at a time on worker threads; each depends only on its own path, so the order of
    // making them changes no byte. The files are written and marked here, one after the other.
    const auto workers = (size_t) juce::jlimit (1, 8, juce::SystemStats::getNumCpus());
    for (size_t first = 0; first < rows.size(); first += workers)
    {
        std::vector<std::future<juce::MemoryBlock>> made;
        for (size_t i = first; i < juce::jmin (rows.size(), first + workers); ++i)
            made.push_back (std::async (
                std::launch::async,
                [row = rows[i]]
                {
                    const auto sound = FactorySounds::render (row.kind, row.path);
                    return sound.has_value() ? FactorySounds::toWav (*sound, FactorySounds::seedOf (row.kind, row.path))
                                             : juce::MemoryBlock();
                }));
        for (size_t i = first; i < juce::jmin (rows.size(), first + workers); ++i)
        {
            const auto& row = rows[i];
            const auto bytes = made[i - first].get();
            const auto file = handler.localFile (row);
            if (bytes.isEmpty() || ! file.has_value())
            {
                ++report.unknown;
                report.messages.add ("not made here: " + row.kind + " " + row.path);
                continue;
            }
            file->getParentDirectory().createDirectory();
            juce::TemporaryFile temporary (*file);
            if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
                || ! temporary.overwriteTargetFileWithTemporary())
            {
                ++report.failed;
                report.messages.add ("cannot write " + file->getFullPathName());
                continue;
            }
            handler.setDownloaded (row, true);
            ++report.written;
            report.bytes += (juce::int64) bytes.getSize();
        }
    }
    report.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return report;
}

#include "ui/editor/KestrelonFileMenuAutoUpdater.h"

#include "document/FileStateModel.h"
#include "engine/KestrelonFilePathProvider.h"
#include "library/sync/DownloadHandler.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/styles/StyleWrapper.h"

#include <optional>

namespace KestrelonFileMenuAutoUpdaterDetail
{
using Entry = FilePathProvider::Entry;

/** The layout of the file menus: each library folder a column with its header (its sub-folders as sub-sections
    or submenus), the user's entries under the user header up to the limit, the rest in a submenu. Library entries
    that are not on disk yet are greyed, and bring the text that explains them once. */
class Structorizer
{
public:
    Structorizer (FilePathMenuBuilder& builder,
                  const KestrelonFileMenuAutoUpdater::Settings& settings,
                  const Entry* userRoot)
        : m_builder (builder)
        , m_settings (settings)
        , m_userRoot (userRoot)
    {
        // The user's entries and the submenus: files as items, folders as submenus between markers.
        m_plain.attach (builder);
        m_plain.setItemIdBase (KestrelonFileMenuAutoUpdater::firstItemId);
    }

    void addEntry (const Entry& entry)
    {
        if (&entry == m_userRoot)
            addUserRoot (entry);
        else if (isMissing (entry))
        {
            // Its children are not listed: nothing below it can be chosen yet.
            m_builder.addItem (entry.name, KestrelonFileMenuAutoUpdater::missingItemId, {}, false, false);
            missingSeen = true;
        }
        else if (entry.index >= 0)
            m_builder.addItem (entry.name, m_plain.getItemId (entry), {}, true, false);
        else if (! entry.children.empty())
        {
            startSection (entry.name);
            for (const auto* child : entry.children)
            {
                if (child->children.empty() || isMissing (*child))
                {
                    addEntry (*child);
                    continue;
                }
                if (child->name.isNotEmpty())
                    m_builder.addSectionHeader (child->name);
                for (const auto* grandchild : child->children)
                {
                    if (grandchild->children.empty() || isMissing (*grandchild))
                        addEntry (*grandchild);
                    else
                        m_plain.addEntry (*grandchild);
                }
            }
            m_builder.addBottomMarker();
        }
    }

    /** After the last entry: the info text, unless the user section brought it already. */
    void finish()
    {
        if (missingSeen && ! infoBlockAdded)
            addInfoBlock();
    }

    bool missingSeen = false;
    bool infoBlockAdded = false;

private:
    /** A library file not downloaded yet, or a library folder with nothing downloaded below it. */
    static bool isMissing (const Entry& entry)
    {
        if (entry.isFile())
            return entry.index < 0;
        return ! entry.children.empty() && ! hasPickableFile (entry);
    }

    static bool hasPickableFile (const Entry& entry)
    {
        for (const auto* child : entry.children)
            if ((child->isFile() && child->index >= 0) || hasPickableFile (*child))
                return true;
        return false;
    }

    /** Closes the current section and starts the next one in a column of its own. */
    void startSection (const juce::String& title)
    {
        m_builder.addBottomMarker();
        if (m_sectionStarted)
            m_builder.addColumnBreak();
        m_sectionStarted = true;
        m_builder.addSectionHeader (title);
    }

    void addInfoBlock()
    {
        m_builder.addSpacer (19);
        m_builder.addTextBlock (m_settings.missingInfoText, m_settings.missingInfoColour);
        infoBlockAdded = true;
    }

    void addUserRoot (const Entry& root)
    {
        if (missingSeen && ! infoBlockAdded)
            addInfoBlock();
        startSection (m_settings.userTitle);
        m_builder.addSpacer (m_settings.spacer);
        int left = m_settings.userLimit;
        std::vector<Entry*> more;
        for (auto* child : root.children)
        {
            if (left <= 0)
                more.push_back (child);
            else if (child->fileCount > 0)
            {
                m_plain.addEntry (*child);
                --left;
            }
        }
        if (more.empty())
            return;
        m_builder.beginSubMenu (m_settings.moreTitle);
        m_plain.addEntries (more);
        m_builder.endSubMenu();
    }

    FilePathMenuBuilder& m_builder;
    FilePathMenuBuilder::DefaultStructorizer m_plain;
    const KestrelonFileMenuAutoUpdater::Settings& m_settings;
    const Entry* m_userRoot;
    bool m_sectionStarted = false;
};
} // namespace KestrelonFileMenuAutoUpdaterDetail

KestrelonFileMenuAutoUpdater::KestrelonFileMenuAutoUpdater (const ServiceProvider& provider, Settings settings)
    : ServiceProviderCarrier (provider)
    , m_settings (std::move (settings))
{
    jassert (m_settings.control != nullptr && m_settings.fileState != nullptr && m_settings.pathProvider != nullptr);
    m_highlighter = new BxLookAndFeel::ColumnHighligther();
    m_settings.control->m_beforeOpen = [this] { refreshBeforeOpen(); };
    // The folders are rescanned before the menu opens; an editor that opens (or switches its band) takes the tree
    // of the last rescan, so that it never waits on the library while a sync holds it.
    if (! m_settings.pathProvider->hasScanned() && m_settings.pathProvider->rescanFiles())
        reannounceFile();
    rebuildMenu();
    m_listeners.push_back (m_settings.fileState->createFunctionListener ([this] { updateDisplay(); }));
    if (m_settings.playedSound != nullptr)
        m_listeners.push_back (m_settings.playedSound->createFunctionListener ([this] { updateDisplay(); }));
    updateDisplay();
}

KestrelonFileMenuAutoUpdater::~KestrelonFileMenuAutoUpdater()
{
    if (m_settings.control != nullptr)
    {
        m_settings.control->m_beforeOpen = nullptr;
        m_settings.control->getProperties().remove (columnHighlighterKey());
    }
    while (! m_listeners.empty())
        m_listeners.pop_back();
}

void KestrelonFileMenuAutoUpdater::reannounceFile()
{
    // Everything bound to the file resolves it again against the new folders.
    m_settings.fileState->notifyListeners (StateUpdateContext (1792));
}

void KestrelonFileMenuAutoUpdater::refreshBeforeOpen()
{
    // The menu opens at once: a library held by a sync or another instance keeps the last scan until the next opening.
    std::optional<Database::ShortWaits> shortWaits;
    if (auto* downloads = getServiceProvider().findService<DownloadHandler> (ServiceDomain::shared))
        shortWaits.emplace (downloads->getDatabase());
    if (! m_settings.pathProvider->rescanFiles())
        return;
    reannounceFile();
    rebuildMenu();
    updateDisplay();
}

void KestrelonFileMenuAutoUpdater::rebuildMenu()
{
    using namespace KestrelonFileMenuAutoUpdaterDetail;
    ++m_rebuilds;
    auto& provider = *m_settings.pathProvider;
    FilePathMenuBuilder builder (getServiceProvider(), StyleWrapper(), provider);
    auto& root = provider.getRoot();
    if (root.children.empty())
        builder.addItem ("Should not be empty at all", 1, {}, true, false);
    else
    {
        Structorizer structorizer (builder, m_settings, provider.findSource (provider.getSettings().sourceName));
        for (const auto* child : root.children)
            structorizer.addEntry (*child);
        structorizer.finish();
    }
    auto menu = builder.takeMenu();
    publishColumns (menu);
    m_settings.control->setMenu (std::move (menu), { { 0, "No id" } });
    limitStepButtons();
}

juce::Identifier KestrelonFileMenuAutoUpdater::columnHighlighterKey()
{
    return BxLookAndFeel::MenuStyle().columnHighlighterId;
}

void KestrelonFileMenuAutoUpdater::publishColumns (const juce::PopupMenu& menu)
{
    m_settings.control->getProperties().set (columnHighlighterKey(), m_highlighter.get());
    const auto layoutTag = BxLookAndFeel::MenuStyle().spacerTag;
    auto& columns = m_highlighter->columns;
    columns.clear();
    int column = 0;
    int position = 0;
    bool headerFound = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++position)
    {
        const auto& item = it.getItem();
        // Markers and spacers are header rows too, but they are layout, not titles.
        if (item.isSectionHeader && ! headerFound && ! item.text.startsWith (layoutTag))
        {
            columns.push_back ({ column, position, item.text, 0, 0, nullptr });
            headerFound = true;
        }
        if (item.shouldBreakAfter)
        {
            ++column;
            headerFound = false;
        }
    }
}

void KestrelonFileMenuAutoUpdater::limitStepButtons()
{
    // Entry 0 is no file: stepping moves between entries 1 and n - 1 only.
    auto& control = *m_settings.control;
    const auto* adapter = control.getValueAdapter();
    const auto n = std::max (1, adapter != nullptr ? adapter->getNumChoices() : 1);
    for (const auto& side : { PartKeys::LEFT, PartKeys::RIGHT })
        if (auto* arrow = dynamic_cast<FlipControl*> (control.findPart (side)))
            arrow->setStepRange (1, n - 1);
}

bool KestrelonFileMenuAutoUpdater::isFileAvailable (KestrelonFilePathProvider& provider, const juce::String& value)
{
    if (value.isEmpty())
        return false;
    if (value.endsWith (provider.getSettings().generatedSuffix))
        return true;
    if (value[0] == provider.getMarkerChar())
    {
        const auto file = provider.resolveFile (value);
        return file.getFullPathName().isNotEmpty() && file.exists() && ! file.isDirectory();
    }
    return provider.isLibraryFile (value);
}

juce::String KestrelonFileMenuAutoUpdater::fileEntryDisplayName (KestrelonFilePathProvider& provider,
                                                                 const juce::String& value)
{
    const auto name = value.containsChar ('/') ? value.fromLastOccurrenceOf ("/", false, false) : value;
    const bool user = value.isNotEmpty() && value[0] == provider.getMarkerChar();
    return KestrelonFilePathProvider::makeNiceFileName (user, false, name);
}

juce::String KestrelonFileMenuAutoUpdater::currentFileDisplayName (KestrelonFilePathProvider& provider,
                                                                   const juce::String& value)
{
    if (provider.isPathOfSource (value, provider.getSettings().sourceName))
        return value.containsChar ('/') ? value.fromFirstOccurrenceOf ("/", false, false) : juce::String();
    return fileEntryDisplayName (provider, value);
}

void KestrelonFileMenuAutoUpdater::updateDisplay()
{
    auto& control = *m_settings.control;
    const auto value = m_settings.fileState->getValue();
    const auto cannotPlay = m_settings.cannotPlayTip ? m_settings.cannotPlayTip() : juce::String();
    const bool available = isFileAvailable (*m_settings.pathProvider, value) && cannotPlay.isEmpty();
    const int style = available ? 0 : 1;
    if (style < control.getNumStyles() && style != control.getSelectedStyleIndex())
        control.selectStyle (style);
    // The module editors' menus carry the missing style on their value part alone (drawn in the error colour).
    if (auto* valuePart = control.findPart (PartKeys::VALUE);
        valuePart != nullptr && style < valuePart->getNumStyles() && style != valuePart->getSelectedStyleIndex())
    {
        valuePart->selectStyle (style);
        valuePart->repaint();
    }

    juce::String tip;
    if (auto* label = dynamic_cast<LabelElement*> (control.findPart (PartKeys::VALUE)))
        label->setText (available ? LabelText (std::function<juce::String (int)>{})
                                  : LabelText (fileEntryDisplayName (*m_settings.pathProvider, value)));
    if (available && m_settings.availableTip)
        tip = m_settings.availableTip();
    else if (cannotPlay.isNotEmpty())
        tip = cannotPlay;
    else if (! available && m_settings.missingTip)
        tip = m_settings.missingTip();
    control.setTip (tip);
}

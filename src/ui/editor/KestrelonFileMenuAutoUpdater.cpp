#include "ui/editor/KestrelonFileMenuAutoUpdater.h"

#include "document/FileStateModel.h"
#include "engine/AbstractDownloadableFiles.h"
#include "engine/KestrelonFilePathProvider.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/styles/StyleWrapper.h"

namespace KestrelonFileMenuAutoUpdaterDetail
{
using Entry = FilePathProvider::Entry;

/** The layout of the file menus: library folders as sections (their sub-folders as sub-sections or submenus), the
    user's entries under the user header up to the limit, the rest in a submenu. */
class Structorizer
{
public:
    Structorizer (MenuBuilder& builder, const KestrelonFileMenuAutoUpdater::Settings& settings, const Entry* userRoot)
        : m_builder (builder)
        , m_settings (settings)
        , m_userRoot (userRoot)
    {
    }

    void addEntry (const Entry& entry)
    {
        if (&entry == m_userRoot)
            addUserRoot (entry);
        else if (entry.index >= 0)
            m_builder.addItem (entry.name, itemId (entry), {}, true, false);
        else if (! entry.children.empty())
        {
            m_builder.addBottomMarker();
            m_builder.addSectionHeader (entry.name);
            for (const auto* child : entry.children)
            {
                if (child->children.empty())
                {
                    addEntry (*child);
                    continue;
                }
                if (child->name.isNotEmpty())
                    m_builder.addSectionHeader (child->name);
                for (const auto* grandchild : child->children)
                {
                    if (grandchild->children.empty())
                        addEntry (*grandchild);
                    else
                        addSubMenu (*grandchild);
                }
            }
        }
    }

private:
    static int itemId (const Entry& entry) { return KestrelonFileMenuAutoUpdater::firstItemId + entry.index; }

    /** A folder as a submenu of its entries (files as items, folders as further submenus). */
    void addSubMenu (const Entry& folder)
    {
        m_builder.beginSubMenu (folder.name);
        m_builder.addTopMarker();
        for (const auto* child : folder.children)
            addPlain (*child);
        m_builder.addBottomMarker();
        m_builder.endSubMenu();
    }

    void addPlain (const Entry& entry)
    {
        if (entry.index >= 0)
            m_builder.addItem (entry.name, itemId (entry), {}, true, false);
        else if (! entry.children.empty())
            addSubMenu (entry);
    }

    void addUserRoot (const Entry& root)
    {
        m_builder.addBottomMarker();
        m_builder.addSectionHeader (m_settings.userTitle);
        m_builder.addSpacer (m_settings.spacer);
        int left = m_settings.userLimit;
        std::vector<const Entry*> more;
        for (const auto* child : root.children)
        {
            if (left <= 0)
                more.push_back (child);
            else if (child->fileCount > 0)
            {
                addPlain (*child);
                --left;
            }
        }
        if (more.empty())
            return;
        m_builder.beginSubMenu (m_settings.moreTitle);
        m_builder.addTopMarker();
        for (const auto* child : more)
            addPlain (*child);
        m_builder.addBottomMarker();
        m_builder.endSubMenu();
    }

    MenuBuilder& m_builder;
    const KestrelonFileMenuAutoUpdater::Settings& m_settings;
    const Entry* m_userRoot;
};
} // namespace KestrelonFileMenuAutoUpdaterDetail

KestrelonFileMenuAutoUpdater::KestrelonFileMenuAutoUpdater (const ServiceProvider& provider, Settings settings)
    : ServiceProviderCarrier (provider)
    , m_settings (std::move (settings))
{
    jassert (m_settings.control != nullptr && m_settings.fileState != nullptr && m_settings.pathProvider != nullptr);
    m_settings.control->m_beforeOpen = [this] { refreshBeforeOpen(); };
    if (m_settings.pathProvider->rescanFiles())
        reannounceFile();
    rebuildMenu();
    m_listeners.push_back (m_settings.fileState->createFunctionListener ([this] { updateDisplay(); }));
    updateDisplay();
}

KestrelonFileMenuAutoUpdater::~KestrelonFileMenuAutoUpdater()
{
    if (m_settings.control != nullptr)
        m_settings.control->m_beforeOpen = nullptr;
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
    MenuBuilder builder (getServiceProvider(), StyleWrapper());
    auto& root = provider.getRoot();
    if (root.children.empty())
        builder.addItem ("Should not be empty at all", 1, {}, true, false);
    else
    {
        Structorizer structorizer (builder, m_settings, provider.findSource (provider.getSettings().sourceName));
        for (const auto* child : root.children)
            structorizer.addEntry (*child);
    }
    m_settings.control->setMenu (builder.takeMenu(), { { 0, "No id" } });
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
    auto* downloads = provider.getServiceProvider().findService<AbstractDownloadableFiles> (ServiceDomain::shared);
    if (downloads == nullptr)
        return false;
    for (const auto& row : downloads->getFiles (provider.getSettings().kind))
        if (row.path == value)
            return true;
    return false;
}

juce::String KestrelonFileMenuAutoUpdater::fileEntryDisplayName (KestrelonFilePathProvider& provider,
                                                                  const juce::String& value)
{
    const auto name = value.containsChar ('/') ? value.fromLastOccurrenceOf ("/", false, false) : value;
    const bool user = value.isNotEmpty() && value[0] == provider.getMarkerChar();
    return KestrelonFilePathProvider::makeNiceFileName (user, false, name);
}

void KestrelonFileMenuAutoUpdater::updateDisplay()
{
    auto& control = *m_settings.control;
    const auto value = m_settings.fileState->getValue();
    const bool available = isFileAvailable (*m_settings.pathProvider, value);
    const int style = available ? 0 : 1;
    if (style < control.getNumStyles() && style != control.getSelectedStyleIndex())
        control.selectStyle (style);

    juce::String tip;
    if (auto* label = dynamic_cast<LabelElement*> (control.findPart (PartKeys::VALUE)))
        label->setText (available ? LabelText (std::function<juce::String (int)>{})
                                  : LabelText (fileEntryDisplayName (*m_settings.pathProvider, value)));
    if (available && m_settings.availableTip)
        tip = m_settings.availableTip();
    else if (! available && m_settings.missingTip)
        tip = m_settings.missingTip();
    control.setTip (tip);
}

#include "ui/kit/menus/FilePathMenuBuilder.h"

FilePathMenuBuilder::FilePathMenuBuilder (const ServiceProvider& serviceProvider,
                                          const StyleWrapper& style,
                                          FilePathProvider& model)
    : MenuBuilder (serviceProvider, style)
    , m_model (&model)
{
}

void FilePathMenuBuilder::DefaultStructorizer::attach (FilePathMenuBuilder& owner)
{
    m_builder = &owner;
    m_model = &owner.getModel();
    m_itemIdBase = 2;
}

void FilePathMenuBuilder::DefaultStructorizer::addEntries (const std::vector<Entry*>& entries)
{
    m_builder->addTopMarker();
    for (const auto* entry : entries)
        if (entry != nullptr)
            addEntry (*entry);
    m_builder->addBottomMarker();
}

void FilePathMenuBuilder::DefaultStructorizer::addEntry (const Entry& entry)
{
    if (entry.index >= 0)
        m_builder->addItem (entry.name, getItemId (entry), {}, true, false);
    else if (! entry.children.empty())
    {
        m_builder->beginSubMenu (entry.name);
        addEntries (entry.children);
        m_builder->endSubMenu();
    }
}

#pragma once

#include "core/FilePathProvider.h"
#include "ui/kit/menus/MenuBuilder.h"

/** A menu builder for a tree of content files: it carries the file tree beside the builder, and structorizers turn
    the tree's entries into menu entries. Message thread. */
class FilePathMenuBuilder : public MenuBuilder
{
public:
    using Entry = FilePathProvider::Entry;

    /** The strategy that turns file entries into menu entries through a builder. */
    class Structorizer
    {
    public:
        virtual ~Structorizer() = default;
        /** Adds the entries, in order, as one menu level. */
        virtual void addEntries (const std::vector<Entry*>& entries) = 0;
        virtual void addEntry (const Entry& entry) = 0;
        /** The item id of a file entry. */
        virtual int getItemId (const Entry& entry) const = 0;
        virtual void attach (FilePathMenuBuilder& owner) = 0;
        virtual void finish() = 0;
        virtual void setItemIdBase (int base) = 0;
    };

    /** Files become items with the id base plus their file index (the base is 2: ids 0 and 1 are never files);
        folders with children become sub-menus between markers; empty folders add nothing. */
    class DefaultStructorizer : public Structorizer
    {
    public:
        void addEntries (const std::vector<Entry*>& entries) override;
        void addEntry (const Entry& entry) override;
        int getItemId (const Entry& entry) const override { return m_itemIdBase + entry.index; }
        void attach (FilePathMenuBuilder& owner) override;
        void finish() override {}
        void setItemIdBase (int base) override { m_itemIdBase = base; }

    protected:
        MenuBuilder* m_builder = nullptr;
        FilePathProvider* m_model = nullptr;
        int m_itemIdBase = 0;
    };

    FilePathMenuBuilder (const ServiceProvider& serviceProvider, const StyleWrapper& style, FilePathProvider& model);

    FilePathProvider& getModel() const noexcept { return *m_model; }

private:
    FilePathProvider* m_model;
};

#pragma once

#include "core/JuceHeaders.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

/** Reads what can still be read of a damaged SQLite database file without SQLite: its pages one by one (with the
    committed pages of its write-ahead log over them, none beyond the database size a commit gives), each table's rows
    row by row and each row cell by cell, so that a damaged page loses only the rows on it, and a damaged overflow page
    only the cells that spill into it. Only pages the file or its log holds are ever looked at, whatever page numbers
    they name.

    SQLite itself gives up on a table at its first damaged page, and on the whole file when its first page or its
    page size is damaged. Here the page size is taken from whatever pages can be read: the file's intact header where
    its pages agree with it, the log's where the header is damaged or its pages do not agree with it. A log whose page
    size is not the one the file's pages read as is either left unread or reads the file at a size not its own: no
    table then counts as read whole. The tables are found through the schema where it can be read, and rows on pages
    that no readable page leads to (under a damaged interior or schema page) are given to the table whose rows they
    look like (`Shape::fits`). The pages of the free list are never read as rows.
    Any thread; reads the file once when built and never writes. */
class DatabaseSalvage
{
public:
    /** One cell of a row. */
    struct Cell
    {
        enum class State
        {
            /** Read whole: `text` is SQLite's text of it (NULL gives the empty text). */
            value,
            /** The table has no such column. */
            absent,
            /** Its bytes lie on a damaged page (or hold what no text may). */
            damaged,
        };
        State state = State::absent;
        juce::String text;

        bool isValue() const noexcept { return state == State::value; }
    };

    /** A row: its rowid and its cells in the order of `Shape::columns`. */
    struct Row
    {
        juce::int64 rowid = 0;
        std::vector<Cell> cells;
    };

    /** A table the caller wants read: its name, its columns in the order the product creates them (the order its rows
        are read in when the schema cannot be), and whether a row of cells in that order can be one of its rows (the
        test that gives it the rows of pages only its looks can place). */
    struct Shape
    {
        juce::String name;
        std::vector<juce::String> columns;
        std::function<bool (const std::vector<Cell>&)> fits;
    };

    struct Table
    {
        /** Every row that could be read, by rowid. */
        std::vector<Row> rows;
        /** Whether the table was read through its own pages without meeting a damaged one, and no committed log was
            left unread: nothing of it is lost. */
        bool whole = false;
    };

    explicit DatabaseSalvage (const juce::File& file);
    ~DatabaseSalvage();

    /** The readable rows of each table of `shapes`, by table name (a table nothing of which was found: no rows, not
        whole). */
    std::map<juce::String, Table> read (const std::vector<Shape>& shapes) const;

    /** The page size the file was read with (0: nothing could be read). */
    int getPageSize() const noexcept;

    /** The file's pages (the implementation's). */
    struct Pages;

private:
    std::unique_ptr<Pages> m_pages;
};

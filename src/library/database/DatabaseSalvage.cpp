#include "library/database/DatabaseSalvage.h"

#include "core/BoundedInput.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace DatabaseSalvageDetail
{
using Byte = juce::uint8;

juce::uint32 bigEndian16 (const Byte* p)
{
    return (juce::uint32) p[0] << 8 | p[1];
}

juce::uint32 bigEndian32 (const Byte* p)
{
    return (juce::uint32) p[0] << 24 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 8 | p[3];
}

/** SQLite's variable-length integer at `p` (at most nine bytes, none at or past `end`), moving `p` past it; false when
    it runs past `end`. */
bool readVarint (const Byte*& p, const Byte* end, juce::int64& value)
{
    juce::uint64 result = 0;
    for (int i = 0; i < 9; ++i)
    {
        if (p >= end)
            return false;
        const auto byte = *p++;
        if (i == 8)
        {
            value = (juce::int64) ((result << 8) | byte);
            return true;
        }
        result = (result << 7) | (byte & 0x7fu);
        if ((byte & 0x80u) == 0)
            break;
    }
    value = (juce::int64) result;
    return true;
}

bool isPageSize (juce::uint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

/** The b-tree page types: interior and leaf of an index, interior and leaf of a table. */
constexpr Byte indexInterior = 2, tableInterior = 5, indexLeaf = 10, tableLeaf = 13;

/** Whether `page` holds a b-tree page whose header (at `offset`: 100 on the first page) and cell pointers are
    consistent with a page of `usable` bytes. */
bool isTreePage (const Byte* page, int offset, int usable)
{
    const auto type = page[offset];
    if (type != indexInterior && type != tableInterior && type != indexLeaf && type != tableLeaf)
        return false;
    const int header = (type == indexInterior || type == tableInterior) ? 12 : 8;
    const auto cells = (int) bigEndian16 (page + offset + 3);
    auto content = (int) bigEndian16 (page + offset + 5);
    if (content == 0)
        content = 65536;
    const int pointersEnd = offset + header + 2 * cells;
    if (pointersEnd > usable || content < pointersEnd || content > usable || page[offset + 7] > 60)
        return false;
    const auto freeBlock = (int) bigEndian16 (page + offset + 1);
    if (freeBlock != 0 && (freeBlock < pointersEnd || freeBlock >= usable))
        return false;
    // An interior cell starts with its child's page number.
    const int least = header == 12 ? 4 : 1;
    for (int i = 0; i < cells; ++i)
    {
        const auto cell = (int) bigEndian16 (page + offset + header + 2 * i);
        if (cell < content || cell + least > usable)
            return false;
    }
    return true;
}

/** The column names of a CREATE TABLE text, in their order (table constraints left out); none when it is not one. */
std::vector<juce::String> columnsOfCreateTable (const juce::String& sql)
{
    const auto open = sql.indexOfChar ('('), close = sql.lastIndexOfChar (')');
    if (open < 0 || close <= open)
        return {};
    std::vector<juce::String> parts;
    juce::String part;
    int depth = 0;
    juce::juce_wchar quote = 0;
    const auto list = sql.substring (open + 1, close);
    for (auto p = list.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '\'' || c == '"' || c == '`')
            quote = c;
        else if (c == '[')
            quote = ']';
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0)
        {
            parts.push_back (part);
            part.clear();
            continue;
        }
        part += c;
    }
    parts.push_back (part);
    std::vector<juce::String> columns;
    for (const auto& each : parts)
    {
        const auto trimmed = each.trim();
        auto name = trimmed.upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("\t", false, false);
        const auto word = name.toLowerCase();
        if (word == "constraint" || word == "primary" || word == "unique" || word == "check" || word == "foreign")
            continue;
        if (const auto first = trimmed[0]; first == '"' || first == '`' || first == '[')
            name = trimmed.substring (1).upToFirstOccurrenceOf (juce::String::charToString (first == '[' ? ']' : first),
                                                                false,
                                                                false);
        if (name.isNotEmpty())
            columns.push_back (name);
    }
    return columns;
}

/** A record's cells as SQLite's texts, from its payload of `total` bytes of which the first `payload.size()` could be
    read; empty when even its header cannot be read (how many cells it has is not known). */
std::vector<DatabaseSalvage::Cell> decodeRecord (const std::vector<Byte>& payload, juce::int64 total)
{
    using Cell = DatabaseSalvage::Cell;
    const Byte* start = payload.data();
    const Byte* end = start + payload.size();
    const Byte* p = start;
    juce::int64 headerSize = 0;
    if (! readVarint (p, end, headerSize) || headerSize < 1 || headerSize > total
        || headerSize > (juce::int64) payload.size())
        return {};
    std::vector<juce::int64> types;
    while (p < start + headerSize)
    {
        juce::int64 type = 0;
        if (! readVarint (p, start + headerSize, type) || type < 0 || type == 10 || type == 11)
            return {};
        types.push_back (type);
    }
    std::vector<Cell> cells;
    juce::int64 offset = headerSize;
    const auto available = (juce::int64) payload.size();
    for (const auto type : types)
    {
        static constexpr int fixedSizes[] = { 0, 1, 2, 3, 4, 6, 8, 8, 0, 0 };
        const juce::int64 length = type >= 12 ? (type - 12) / 2 : fixedSizes[type];
        if (length > total - offset)
            return {};
        auto& cell = cells.emplace_back();
        cell.state = Cell::State::damaged;
        if (offset + length <= available)
        {
            const Byte* at = start + offset;
            cell.state = Cell::State::value;
            if (type == 0)
                cell.text = {};
            else if (type == 8 || type == 9)
                cell.text = type == 8 ? "0" : "1";
            else if (type == 7)
            {
                juce::uint64 bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = bits << 8 | at[i];
                double value = 0.0;
                std::memcpy (&value, &bits, sizeof (value));
                char text[32];
                std::snprintf (text, sizeof (text), "%.15g", value);
                cell.text = text;
            }
            else if (type < 7)
            {
                juce::int64 value = (at[0] & 0x80u) != 0 ? -1 : 0;
                for (juce::int64 i = 0; i < length; ++i)
                    value = (juce::int64) ((juce::uint64) value << 8 | at[i]);
                cell.text = juce::String (value);
            }
            else if ((type & 1) != 0 && std::memchr (at, 0, (size_t) length) != nullptr)
                // No text of the product holds a zero byte: these are the zeros of a damaged page.
                cell.state = Cell::State::damaged;
            else
                cell.text = BoundedInput::textFromBytes (at, (size_t) length);
        }
        offset += length;
    }
    // A record whose cells do not fill its payload exactly is not one.
    if (offset != total)
        return {};
    return cells;
}
} // namespace DatabaseSalvageDetail

struct DatabaseSalvage::Pages
{
    using Byte = DatabaseSalvageDetail::Byte;

    explicit Pages (const juce::File& file)
        : mapped (file, juce::MemoryMappedFile::readOnly)
    {
        using namespace DatabaseSalvageDetail;
        data = static_cast<const Byte*> (mapped.getData());
        size = data != nullptr ? mapped.getSize() : 0;
        if (size < 512)
            return;
        headerIntact = std::memcmp (data, "SQLite format 3", 16) == 0;
        if (headerIntact)
            reserved = data[20];
        readLog (juce::File (file.getFullPathName() + "-wal"));
        pageSize = findPageSize();
        if (logPageSize != 0 && logPageSize != pageSize)
        {
            // A log of another page size than the file's intact header gives, and its pages read as, is no log of
            // this file (SQLite would not apply it either): its pages are left unread, and so every table may have
            // lost rows to it. Only a header that is damaged, or that its own pages contradict, gives way to the log.
            const auto stored = headerIntact ? DatabaseSalvageDetail::bigEndian16 (data + 16) : 0u;
            if (pageSize != 0 && (int) (stored == 1 ? 65536u : stored) == pageSize)
            {
                logged.clear();
                logSize = 0;
            }
            else
                pageSize = logPageSize;
            // Either way pages were left unread or are read at a size the file's own pages do not have.
            notAllRead = true;
        }
        if (pageSize == 0)
            return;
        usable = pageSize - reserved;
        // The pages there are: the file's, and those the log adds beyond it, up to the size of the database its last
        // commit gave (which may also have cut the file's).
        filePages = (juce::uint32) juce::jmin ((size + (size_t) pageSize - 1) / (size_t) pageSize,
                                               (size_t) std::numeric_limits<juce::uint32>::max());
        pageCount = filePages;
        if (logSize != 0)
            pageCount = juce::jmin (logSize, juce::jmax (filePages, logged.empty() ? 0u : logged.rbegin()->first));
        if (size % (size_t) pageSize != 0)
        {
            // A file cut inside its last page: what is there, and zeros for the rest (as SQLite reads it).
            lastPage.assign ((size_t) pageSize, 0);
            const auto start = size / (size_t) pageSize * (size_t) pageSize;
            std::memcpy (lastPage.data(), data + start, size - start);
        }
        readFreeList();
    }

    /** Page `number` (from 1), `pageSize` bytes; null when the file does not reach it. */
    const Byte* page (juce::uint32 number) const
    {
        if (number < 1 || number > pageCount)
            return nullptr;
        if (const auto found = logged.find (number); found != logged.end())
            return found->second;
        const auto start = (size_t) (number - 1) * (size_t) pageSize;
        if (start + (size_t) pageSize <= size)
            return data + start;
        if (! lastPage.empty() && start == size / (size_t) pageSize * (size_t) pageSize)
            return lastPage.data();
        return nullptr;
    }

    /** Whether page `number` is a b-tree page of `type`. */
    bool isPageOf (juce::uint32 number, Byte type) const
    {
        const auto* bytes = page (number);
        const int offset = number == 1 ? 100 : 0;
        return bytes != nullptr && bytes[offset] == type && DatabaseSalvageDetail::isTreePage (bytes, offset, usable);
    }

    /** The page size whose pages most often read as b-tree pages: the header's own value when it is right (a damaged
        header's is not, and a page 1 of zeros has none). */
    int findPageSize() const
    {
        using namespace DatabaseSalvageDetail;
        const auto stored = headerIntact ? bigEndian16 (data + 16) : 0u;
        const auto fromHeader = stored == 1 ? 65536u : stored;
        int best = 0, bestCount = 0;
        const auto count = [this] (juce::uint32 candidate)
        {
            int pages = 0;
            const auto space = (int) candidate - reserved;
            for (size_t start = 0; start + candidate <= size; start += candidate)
                pages += isTreePage (data + start, start == 0 ? 100 : 0, space) ? 1 : 0;
            return pages;
        };
        if (isPageSize (fromHeader))
        {
            best = (int) fromHeader;
            bestCount = count (fromHeader);
        }
        for (juce::uint32 candidate = 512; candidate <= 65536; candidate *= 2)
            if (const auto pages = count (candidate); pages > bestCount)
            {
                best = (int) candidate;
                bestCount = pages;
            }
        return bestCount > 0 ? best : 0;
    }

    /** The page images of the write-ahead log's committed transactions (each frame's checksum and salt checked, as
        SQLite checks them; frames after the last commit are left out, and so is every page beyond the size of the
        database that a later commit gave: that commit cut it off). */
    void readLog (const juce::File& file)
    {
        using namespace DatabaseSalvageDetail;
        if (! file.existsAsFile() || file.getSize() < 32)
            return;
        log = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly);
        const auto* bytes = static_cast<const Byte*> (log->getData());
        if (bytes == nullptr)
            return;
        const auto length = log->getSize();
        const auto magic = bigEndian32 (bytes);
        const auto frameSize = bigEndian32 (bytes + 8);
        if ((magic != 0x377f0682 && magic != 0x377f0683) || ! isPageSize (frameSize))
            return;
        const bool bigEndianWords = (magic & 1) != 0;
        juce::uint32 s0 = 0, s1 = 0;
        const auto sum = [&] (const Byte* from, size_t count)
        {
            const auto word = [bigEndianWords] (const Byte* p)
            {
                return bigEndianWords
                           ? bigEndian32 (p)
                           : (juce::uint32) p[3] << 24 | (juce::uint32) p[2] << 16 | (juce::uint32) p[1] << 8 | p[0];
            };
            for (size_t i = 0; i + 8 <= count; i += 8)
            {
                s0 += word (from + i) + s1;
                s1 += word (from + i + 4) + s0;
            }
        };
        sum (bytes, 24);
        if (s0 != bigEndian32 (bytes + 24) || s1 != bigEndian32 (bytes + 28))
            return;
        std::map<juce::uint32, const Byte*> pending;
        for (size_t at = 32; at + 24 + frameSize <= length; at += 24 + frameSize)
        {
            const auto* frame = bytes + at;
            if (std::memcmp (frame + 8, bytes + 16, 8) != 0)
                break;
            sum (frame, 8);
            sum (frame + 24, frameSize);
            if (s0 != bigEndian32 (frame + 16) || s1 != bigEndian32 (frame + 20) || bigEndian32 (frame) == 0)
                break;
            pending[bigEndian32 (frame)] = frame + 24;
            if (const auto databaseSize = bigEndian32 (frame + 4); databaseSize != 0)
            {
                for (const auto& [number, image] : pending)
                    logged[number] = image;
                pending.clear();
                logged.erase (logged.upper_bound (databaseSize), logged.end());
                logSize = databaseSize;
            }
        }
        if (logSize != 0)
            logPageSize = (int) frameSize;
    }

    /** The pages of the free list, as the header names them (nothing when the header is damaged). */
    void readFreeList()
    {
        using namespace DatabaseSalvageDetail;
        const auto* first = page (1);
        if (! headerIntact || first == nullptr)
            return;
        for (auto trunk = bigEndian32 (first + 32); trunk != 0 && free.insert (trunk).second;)
        {
            const auto* bytes = page (trunk);
            if (bytes == nullptr)
                return;
            const auto leaves = juce::jmin (bigEndian32 (bytes + 4), (juce::uint32) (usable / 4 - 2));
            for (juce::uint32 i = 0; i < leaves; ++i)
                free.insert (bigEndian32 (bytes + 8 + 4 * i));
            trunk = bigEndian32 (bytes);
        }
    }

    /** The payload of the table leaf cell at `pointer` of page `bytes`, as far as it can be read (its overflow chain
        followed until a page that cannot be one of it), its rowid and its whole length; false when the cell itself
        cannot be read. */
    bool readLeafCell (
        const Byte* bytes, int pointer, juce::int64& rowid, std::vector<Byte>& payload, juce::int64& total) const
    {
        using namespace DatabaseSalvageDetail;
        const Byte* p = bytes + pointer;
        const Byte* end = bytes + usable;
        if (! readVarint (p, end, total) || ! readVarint (p, end, rowid) || total < 0
            || total > (juce::int64) pageCount * usable)
            return false;
        const juce::int64 most = usable - 35;
        juce::int64 local = total;
        if (total > most)
        {
            const juce::int64 least = (juce::int64) (usable - 12) * 32 / 255 - 23;
            const auto spill = least + (total - least) % (usable - 4);
            local = spill <= most ? spill : least;
        }
        if (local > end - p || (local < total && local + 4 > end - p))
            return false;
        payload.assign (p, p + local);
        if (local == total)
            return true;
        std::set<juce::uint32> seen;
        auto remaining = total - local;
        for (auto next = bigEndian32 (p + local); remaining > 0;)
        {
            const auto* overflow = next >= 2 && seen.insert (next).second ? page (next) : nullptr;
            if (overflow == nullptr)
                break;
            const auto take = juce::jmin (remaining, (juce::int64) usable - 4);
            const auto following = bigEndian32 (overflow);
            // The last page of a chain points nowhere, every other one somewhere: a page of zeros in the middle, or
            // one of other bytes at the end, is damage, and its bytes are not the cell's.
            if ((take == remaining) != (following == 0))
                break;
            payload.insert (payload.end(), overflow + 4, overflow + 4 + take);
            remaining -= take;
            next = following;
        }
        return true;
    }

    juce::MemoryMappedFile mapped;
    std::unique_ptr<juce::MemoryMappedFile> log;
    const Byte* data = nullptr;
    size_t size = 0;
    bool headerIntact = false;
    int reserved = 0;
    int pageSize = 0;
    int logPageSize = 0;
    /** Whether a committed log of another page size than the file's was there: left unread, or the file read at its
        size. Then no table is known to be read whole. */
    bool notAllRead = false;
    int usable = 0;
    /** The pages the file holds (the last one perhaps cut short). */
    juce::uint32 filePages = 0;
    /** The pages the database has: those of the file and those the log adds, as far as its last commit's size. */
    juce::uint32 pageCount = 0;
    /** The size of the database in pages that the log's last commit gave (when anything of it was taken). */
    juce::uint32 logSize = 0;
    std::map<juce::uint32, const Byte*> logged;
    std::vector<Byte> lastPage;
    std::set<juce::uint32> free;
};

namespace DatabaseSalvageDetail
{
/** One table's b-tree walked from its root: the rows of its leaves, and whether every page of it could be read. */
struct TreeWalk
{
    const DatabaseSalvage::Pages& pages;
    /** The pages every walk reached so far: a page reached twice is damage (a loop, or two trees sharing it). */
    std::set<juce::uint32>& reached;
    std::vector<juce::uint32> leaves;
    bool whole = true;

    void walk (juce::uint32 number, int depth)
    {
        const auto* bytes = pages.page (number);
        if (bytes == nullptr || depth > 40 || pages.free.count (number) != 0 || ! reached.insert (number).second)
        {
            whole = false;
            return;
        }
        const int offset = number == 1 ? 100 : 0;
        if (! isTreePage (bytes, offset, pages.usable))
        {
            whole = false;
            return;
        }
        if (bytes[offset] == tableLeaf)
        {
            leaves.push_back (number);
            return;
        }
        if (bytes[offset] != tableInterior)
        {
            whole = false;
            return;
        }
        const auto cells = (int) bigEndian16 (bytes + offset + 3);
        for (int i = 0; i < cells; ++i)
            walk (bigEndian32 (bytes + bigEndian16 (bytes + offset + 12 + 2 * i)), depth + 1);
        walk (bigEndian32 (bytes + offset + 8), depth + 1);
    }
};

struct Record
{
    juce::int64 rowid = 0;
    /** Empty when its header could not be read. */
    std::vector<DatabaseSalvage::Cell> cells;
};

/** The records of the table leaf page `number`; `whole` is cleared when one of its cells cannot be read. */
std::vector<Record> recordsOf (const DatabaseSalvage::Pages& pages, juce::uint32 number, bool& whole)
{
    std::vector<Record> records;
    const auto* bytes = pages.page (number);
    const int offset = number == 1 ? 100 : 0;
    const auto cells = (int) bigEndian16 (bytes + offset + 3);
    std::vector<Byte> payload;
    for (int i = 0; i < cells; ++i)
    {
        Record record;
        juce::int64 total = 0;
        if (! pages.readLeafCell (bytes, (int) bigEndian16 (bytes + offset + 8 + 2 * i), record.rowid, payload, total))
        {
            whole = false;
            continue;
        }
        record.cells = decodeRecord (payload, total);
        if (record.cells.empty() || (juce::int64) payload.size() < total
            || std::any_of (record.cells.begin(),
                            record.cells.end(),
                            [] (const DatabaseSalvage::Cell& cell) { return ! cell.isValue(); }))
            whole = false;
        if (! record.cells.empty())
            records.push_back (std::move (record));
    }
    return records;
}

/** A record's cells in the order of `wanted`, from a table whose columns are `columns`. */
std::vector<DatabaseSalvage::Cell> cellsIn (const std::vector<DatabaseSalvage::Cell>& record,
                                            const std::vector<juce::String>& columns,
                                            const std::vector<juce::String>& wanted)
{
    std::vector<DatabaseSalvage::Cell> cells;
    for (const auto& name : wanted)
    {
        auto& cell = cells.emplace_back();
        const auto at = (size_t) std::distance (columns.begin(), std::find (columns.begin(), columns.end(), name));
        if (at == columns.size())
            continue;
        if (at < record.size())
            cell = record[at];
        else
            // A row written before the column was added: SQLite reads it as NULL.
            cell.state = DatabaseSalvage::Cell::State::value;
    }
    return cells;
}
} // namespace DatabaseSalvageDetail

DatabaseSalvage::DatabaseSalvage (const juce::File& file)
    : m_pages (std::make_unique<Pages> (file))
{
}

DatabaseSalvage::~DatabaseSalvage() = default;

int DatabaseSalvage::getPageSize() const noexcept
{
    return m_pages->pageSize;
}

std::map<juce::String, DatabaseSalvage::Table> DatabaseSalvage::read (const std::vector<Shape>& shapes) const
{
    using namespace DatabaseSalvageDetail;
    std::map<juce::String, Table> tables;
    for (const auto& shape : shapes)
        tables[shape.name];
    const auto& pages = *m_pages;
    if (pages.pageSize == 0)
        return tables;

    // The schema, where it can be read: each table's root page and columns.
    std::map<juce::String, std::pair<juce::uint32, std::vector<juce::String>>> schema;
    std::set<juce::uint32> reached;
    TreeWalk master{ pages, reached, {}, true };
    master.walk (1, 0);
    for (const auto leaf : master.leaves)
        for (const auto& record : recordsOf (pages, leaf, master.whole))
        {
            const auto& cells = record.cells;
            if (cells.size() != 5 || ! cells[0].isValue() || ! cells[1].isValue() || ! cells[3].isValue())
                master.whole = false;
            else if (cells[0].text == "table" && cells[3].text.getLargeIntValue() > 0)
                schema[cells[1].text] = { (juce::uint32) cells[3].text.getLargeIntValue(),
                                          cells[4].isValue() ? columnsOfCreateTable (cells[4].text)
                                                             : std::vector<juce::String>{} };
        }
    // The columns a table's rows hold, in their order: the schema's, or the product's where it cannot be read.
    const auto columnsOf = [&schema] (const Shape& shape) -> const std::vector<juce::String>&
    {
        const auto known = schema.find (shape.name);
        return known != schema.end() && ! known->second.second.empty() ? known->second.second : shape.columns;
    };

    // Every table's tree (those the caller did not ask for too: their pages are theirs).
    std::map<juce::String, TreeWalk> walks;
    for (const auto& [name, known] : schema)
        walks.emplace (name, TreeWalk{ pages, reached, {}, true }).first->second.walk (known.first, 0);

    std::map<juce::String, std::map<juce::int64, Row>> rows;
    for (const auto& shape : shapes)
    {
        const auto walk = walks.find (shape.name);
        if (walk == walks.end())
            continue;
        auto& table = rows[shape.name];
        for (const auto leaf : walk->second.leaves)
            for (const auto& record : recordsOf (pages, leaf, walk->second.whole))
                table[record.rowid] = { record.rowid, cellsIn (record.cells, columnsOf (shape), shape.columns) };
        tables[shape.name].whole = walk->second.whole && ! pages.notAllRead;
    }

    // Leaves no readable page leads to: under a damaged interior or schema page. Each goes to the one table, of those
    // that lost pages, whose rows all of its rows look like.
    std::vector<const Shape*> open;
    for (const auto& shape : shapes)
        if (! tables[shape.name].whole && (schema.count (shape.name) != 0 || ! master.whole))
            open.push_back (&shape);
    // The pages there are, each once: the file's, then those the log adds beyond it (however large their numbers).
    std::vector<juce::uint32> candidates;
    if (! open.empty())
    {
        for (juce::uint64 number = 2; number <= juce::jmin (pages.filePages, pages.pageCount); ++number)
            candidates.push_back ((juce::uint32) number);
        for (auto logged = pages.logged.upper_bound (pages.filePages); logged != pages.logged.end(); ++logged)
            candidates.push_back (logged->first);
    }
    for (const auto number : candidates)
    {
        if (reached.count (number) != 0 || pages.free.count (number) != 0 || ! pages.isPageOf (number, tableLeaf))
            continue;
        bool readable = true;
        const auto records = recordsOf (pages, number, readable);
        const Shape* owner = nullptr;
        int owners = 0;
        for (const auto* shape : open)
        {
            const auto& columns = columnsOf (*shape);
            const auto fits = [&] (const Record& record) {
                return record.cells.size() == columns.size()
                       && shape->fits (cellsIn (record.cells, columns, shape->columns));
            };
            if (! records.empty() && std::all_of (records.begin(), records.end(), fits))
            {
                owner = shape;
                ++owners;
            }
        }
        if (owners != 1)
            continue;
        auto& table = rows[owner->name];
        for (const auto& record : records)
            table.emplace (record.rowid,
                           Row{ record.rowid, cellsIn (record.cells, columnsOf (*owner), owner->columns) });
    }

    for (auto& [name, byRowid] : rows)
        for (auto& [rowid, row] : byRowid)
            tables[name].rows.push_back (std::move (row));
    return tables;
}

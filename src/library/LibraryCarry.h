#pragma once

#include "core/JuceHeaders.h"

class Database;

/** What a start carries from a library file it kept aside (damaged, or no library the product can use) into the
    factory library that took its place: the user's own presets (empty author) whose data files are there, with their
    likes, pack places and the rows of packs the new library lacks; the queued edits not yet synced; the marks of the
    sound files already downloaded. The kept file is read page by page (`DatabaseSalvage`): a damaged page loses only
    the rows on it, a damaged overflow page only the cells spilling into it. A preset saved here and never synced
    whose row the damage took is rebuilt from its queued series (name, author, like, version, module keys) when its
    data file is there; a cell the damage took of a row read is the queue's value of it where the queue has one.
    A series of queued commands that the damage broke is never sent in part: a carried row's series is written again
    whole from the row, any other's is dropped, and so is every command of a preset saved here that is not carried.
    Everything is written in one transaction, and each row only where the library does not have it yet, so that a
    carry that a killed start may already have written is carried again without doubling anything.
    The start's thread. */
namespace LibraryCarry
{
struct Outcome
{
    /** Whether it was written (false: the write failed, reported, or met another connection's lock). */
    bool written = false;
    /** The user's own presets this carry wrote into the library from the kept file. One the library had already
        (written by an earlier carry of the file that was killed before it said so, or the same preset the user has
        in the library) is in it, but not counted: neither here nor as left. */
    int carried = 0;
    /** Own presets read from the kept file that could not be carried (no data file, no name) and that the library
        does not list: the kept file still lists them. */
    int left = 0;
    /** Preset data files in the library's folder that no row read or written names while the kept file's preset
        rows could not all be read: presets whose rows the damage took. */
    int unread = 0;
    /** Queued commands and downloaded marks this carry wrote (one the library had already is none). */
    int commands = 0;
    int marks = 0;
};

/** Carries what the kept library file `kept` still holds into `database` (the library beside it). */
Outcome carry (const juce::File& kept, Database& database);
} // namespace LibraryCarry

#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerCatalogue.h"
#include "model/ModuleDefs.h"

#include <set>

// Catalogue lookups by module and section, shared by the processors, editors and the preset browser. Every lookup
// builds the catalogue on first use and never reads past its tables. Any thread.

/** The catalogue row of a section. Never fails: a module outside 0..15 gives the first row of Time; a local index
    outside the module's rows gives the module's first row. */
const FlexerSectionConfig& getFlexerSectionConfig (const SectionId& section);

/** The display names of the modules in the set, in ascending id order; ids outside 0..15 are left out. */
juce::StringArray getFlexerNames (const std::set<FlexerId>& ids);

/** A section of one band, as band menus name it. */
struct SectionOfBand
{
    SectionId section;
    Defs::Band band = Defs::Band::mid;
};

/** Writes the band menu name of a section into `out`: the module's name, then " " and the section's short name when
    the module has two or more sections, then the band suffix (" (low band)", " (mid band)", " (high band)").
    "Volume (mid band)", "Reverb Send (low band)". A module outside 0..15 or a band outside 0..2 writes an empty
    text; an invalid section index of a module with several sections leaves the section name out. */
void createBandMenuNames (juce::String& out, const SectionOfBand& sectionOfBand);

/** The modules that the preset browser shows as tags, in order: Time, Pitch, Drive. */
const std::vector<FlexerId>& getTaggedFlexerIds();

#pragma once

#include "core/Service.h"

#include <array>
#include <functional>
#include <vector>

class CallbackPopupMenu;

/** The sections of the main menu ("MainMenuBuilder", editor domain). The main menu holds no entries of its own:
    parts of the editor append section builders here, and every opening of the menu runs them section by section
    into a fresh popup. Builders are never removed; they go with the service, each section's list newest first,
    the sections from the last down to the first. Message thread. */
class MainMenuBuilder : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (MainMenuBuilder)

    /** Appends entries to the menu being built. */
    using SectionBuilder = std::function<void (CallbackPopupMenu&)>;

    /** The section indices. */
    enum Section
    {
        midi = 0,
        midiAndAudioTrigger = 1,
        preset = 2,
        presetLibrary = 3,
        noiseAndReverbFiles = 4,
        otherProductSampleFiles = 5,
        scaling = 6,
        settings = 7,
        help = 8,
        adminSetup = 9,
        adminPacks = 10,
        untitled = 11
    };

    static constexpr int numSections = 12;

    MainMenuBuilder() = default;
    ~MainMenuBuilder() override;

    /** Appends a builder to section `section` (0 to 11); an index outside that range is ignored. */
    void addSectionBuilder (int section, SectionBuilder builder);

    /** The builders of a section in the order they were appended; empty for an index outside 0 to 11. */
    const std::vector<SectionBuilder>& getSectionBuilders (int section) const;

    /** The header of a section ("" for section 11, which has none, and for an index outside 0 to 11). The title
        table is built once per process, on first use. */
    static const juce::String& getSectionTitle (int section);

    /** Runs every builder of a section, in order, into the menu. */
    void buildSection (int section, CallbackPopupMenu& menu) const;

private:
    std::array<std::vector<SectionBuilder>, numSections> m_sections;

    JUCE_DECLARE_NON_COPYABLE (MainMenuBuilder)
};

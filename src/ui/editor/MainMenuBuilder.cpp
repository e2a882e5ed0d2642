#include "ui/editor/MainMenuBuilder.h"

MainMenuBuilder::~MainMenuBuilder()
{
    // A builder may hold objects whose destruction order matters: the newest goes first.
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section)
        while (! section->empty())
            section->pop_back();
}

void MainMenuBuilder::addSectionBuilder (int section, SectionBuilder builder)
{
    if (section < 0 || section >= numSections || ! builder)
        return;
    m_sections[(size_t) section].push_back (std::move (builder));
}

const std::vector<MainMenuBuilder::SectionBuilder>& MainMenuBuilder::getSectionBuilders (int section) const
{
    static const std::vector<SectionBuilder> none;
    return section >= 0 && section < numSections ? m_sections[(size_t) section] : none;
}

const juce::String& MainMenuBuilder::getSectionTitle (int section)
{
    static const std::array<juce::String, numSections> titles{ "MIDI",
                                                               "MIDI & AUDIO TRIGGER",
                                                               "PRESET",
                                                               "PRESET LIBRARY",
                                                               "NOISE & REVERB FILES",
                                                               "SAMPLE FILES",
                                                               "SCALING",
                                                               "SETTINGS",
                                                               "HELP",
                                                               "ADMIN: SETUP",
                                                               "ADMIN: PACKS",
                                                               "" };
    static const juce::String none;
    return section >= 0 && section < numSections ? titles[(size_t) section] : none;
}

void MainMenuBuilder::buildSection (int section, CallbackPopupMenu& menu) const
{
    for (const auto& builder : getSectionBuilders (section))
        builder (menu);
}

#include "model/FlexerCatalogue.h"

namespace
{
enum RowFlags : std::uint32_t
{
    modeSelector = 1u << 0,
    filter = 1u << 1,
    shift = 1u << 2,
    follow = 1u << 3,
    pitch = 1u << 4,
    makeup = 1u << 5,
    envelope = 1u << 6,
    compressor = 1u << 7,
    wrap = 1u << 8
};

FlexerSectionConfig row (FlexerId id,
                         int index,
                         const char* prefix,
                         const char* name,
                         const char* caption,
                         std::uint32_t flags,
                         std::array<int, 3> multipliers = { 2, 4, 8 })
{
    FlexerSectionConfig section;
    section.sectionId = { id, index };
    section.parameterPrefix = prefix;
    section.name = name;
    section.caption = caption;
    section.wrapLane = (flags & wrap) != 0;
    section.envelopeModeSelector = (flags & modeSelector) != 0;
    section.envelopeFilter = (flags & filter) != 0;
    section.envelopeShift = (flags & shift) != 0;
    section.envelopeModeFollow = (flags & follow) != 0;
    section.pitchRow = (flags & pitch) != 0;
    section.envelopeMakeup = (flags & makeup) != 0;
    section.envelopeIsCompressor = (flags & compressor) != 0;
    section.hasEnvelopeFollower = (flags & envelope) != 0;
    section.multipliers = multipliers;
    return section;
}

FlexerConfig record (FlexerId id,
                     const char* key,
                     const char* name,
                     const char* shortName,
                     bool mixIsDryWet,
                     bool available,
                     std::vector<FlexerSectionConfig> sections)
{
    FlexerConfig config;
    config.id = id;
    config.key = key;
    config.name = name;
    config.shortName = shortName;
    config.mixIsDryWet = mixIsDryWet;
    config.available = available;
    config.sections = std::move (sections);
    return config;
}

std::vector<FlexerConfig> buildTable()
{
    const auto m = modeSelector, f = filter, s = shift, w = follow, p = pitch, k = makeup, e = envelope;

    std::vector<FlexerConfig> table;
    table.reserve (numFlexerIds);
    table.push_back (record (TimeFlexerId,
                             "time",
                             "Time",
                             "Time",
                             false,
                             true,
                             { row (TimeFlexerId, 0, "", "Time", "", m | f | s) }));
    table.push_back (record (CrushFlexerId,
                             "crush",
                             "Crush",
                             "Crush",
                             false,
                             true,
                             { row (CrushFlexerId, 0, "Bits ", "Bits", "Bits", m | f | s | e),
                               row (CrushFlexerId, 1, "Resample ", "Resample", "Resample", m | f | s | e) }));
    table.push_back (record (FilterFlexerId,
                             "filter",
                             "Filter",
                             "Filter",
                             false,
                             true,
                             { row (FilterFlexerId, 0, "Cutoff ", "Cutoff", "Cutoff", m | f | s | e),
                               row (FilterFlexerId, 1, "Resonance ", "Resonance", "Resonance", m | f | s | e) }));
    table.push_back (
        record (PanFlexerId, "pan", "Pan", "Pan", false, true, { row (PanFlexerId, 0, "", "Pan", "Pan", f | s | e) }));
    table.push_back (record (ReverbFlexerId,
                             "reverb",
                             "Reverb",
                             "Reverb",
                             true,
                             true,
                             { row (ReverbFlexerId, 0, "In ", "Send", "Reverb Send", m | f | w | e),
                               row (ReverbFlexerId, 1, "Out ", "Volume", "Reverb Volume", m | f | w | e | wrap) }));
    table.push_back (record (VolumeFlexerId,
                             "volume",
                             "Volume",
                             "Volume",
                             false,
                             true,
                             { row (VolumeFlexerId, 0, "", "Volume", "Volume", m | f | s) }));
    table.push_back (record (DelayFlexerId,
                             "delay",
                             "Delay",
                             "Delay",
                             true,
                             false,
                             { row (DelayFlexerId, 0, "Send ", "Send", "Send", m | f | w | e),
                               row (DelayFlexerId, 1, "Volume ", "Volume", "Volume", m | f | w | e),
                               row (DelayFlexerId, 2, "Time ", "Time", "", m | f | s) }));
    table.push_back (record (WidthFlexerId,
                             "width",
                             "Width",
                             "Width",
                             false,
                             true,
                             { row (WidthFlexerId, 0, "", "Width", "Width", m | f | s | e) }));
    table.push_back (record (NoiseFlexerId,
                             "noise",
                             "Noise",
                             "Noise",
                             false,
                             true,
                             { row (NoiseFlexerId, 0, "Volume ", "Noise", "Volume", m | w | e),
                               row (NoiseFlexerId, 1, "Pitch ", "Pitch", "Pitch", s | e, { 1, 2, 4 }) }));
    table.push_back (record (DriveFlexerId,
                             "drive",
                             "Drive",
                             "Drive",
                             false,
                             true,
                             { row (DriveFlexerId, 0, "", "Drive", "Drive", m | f | s | e) }));
    table.push_back (record (DynamicsFlexerId,
                             "compressor",
                             "Compressor",
                             "Comp",
                             false,
                             true,
                             { row (DynamicsFlexerId, 0, "", "Compressor", "Volume", f | k | e | compressor) }));
    table.push_back (record (LiquidFlexerId,
                             "liquid",
                             "Liquid",
                             "Liquid",
                             false,
                             true,
                             { row (LiquidFlexerId, 0, "Center ", "Center", "Center", m | f | s | e),
                               row (LiquidFlexerId, 1, "Feedback ", "Feedback", "Feedback", m | f | s | e) }));
    table.push_back (record (OscilloscopeFlexerId,
                             "oscilloscope",
                             "Oscilloscope",
                             "Scope",
                             false,
                             true,
                             { row (OscilloscopeFlexerId, 0, "", "Oscilloscope", "Oscilloscope", m | f | s) }));
    table.push_back (record (ShiftFlexerId,
                             "shift",
                             "Shift",
                             "Shift",
                             false,
                             false,
                             { row (ShiftFlexerId, 0, "Shift ", "Shift", "Shift", m | f | s | e),
                               row (ShiftFlexerId, 1, "Feedback ", "Feedback", "Feedback", m | f | s | e) }));
    table.push_back (record (LimiterFlexerId,
                             "limiter",
                             "Limiter",
                             "Limiter",
                             false,
                             false,
                             { row (LimiterFlexerId, 0, "", "Limiter", "Volume", m | f | s) }));
    table.push_back (record (PitchFlexerId,
                             "pitch",
                             "Pitch",
                             "Pitch",
                             true,
                             true,
                             { row (PitchFlexerId, 0, "Pitch ", "Pitch", "Pitch", m | f | s | p | e),
                               row (PitchFlexerId, 1, "Formant ", "Formant", "Formant", m | f | s | p | e) }));
    return table;
}

const std::vector<FlexerConfig>& getTable()
{
    static const std::vector<FlexerConfig> table = buildTable();
    return table;
}
} // namespace

void initFlexerConfigTable()
{
    (void)getTable();
}

const FlexerConfig& getFlexerConfig (FlexerId id)
{
    const auto& table = getTable();
    jassert (isValidFlexerId (id));
    return table[(size_t)juce::jlimit (0, numFlexerIds - 1, (int)id)];
}

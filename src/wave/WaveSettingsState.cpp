#include "wave/WaveSettingsState.h"

#include "state/ClassDescriptorBuilder.h"

const TypeDescriptor& WaveSettingsState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<WaveSettingsState, ComplexStateModelDescriptor<WaveSettingsState>> ("WaveSettingsState")
            .withMember ("editMode", &WaveSettingsState::editMode)
            .withMember ("isSnapped", &WaveSettingsState::isSnapped)
            .withMember ("showTripletGrid", &WaveSettingsState::showTripletGrid)
            .withMember ("showNoteGrid", &WaveSettingsState::showNoteGrid)
            .withMember ("oscilloscopeViewMode", &WaveSettingsState::oscilloscopeViewMode));
    return *descriptor;
}

void WaveSettingsState::applySnapToGridPreference (const juce::String& preferenceValue)
{
    isSnapped.set (preferenceValue == "Yes", StateUpdateContext::make (isSnapped.getDefaultChangeKind()));
}

int WaveSettingsState::resolveViewMode (OscilloscopeViewMode mode, int flexerId) noexcept
{
    // Modes 0..2 stand for themselves; the module's choice (and any value outside the table) by module.
    const auto value = static_cast<int> (mode);
    if (value >= 0 && value < static_cast<int> (OscilloscopeViewMode::byModule))
        return value;

    switch (flexerId)
    {
        case 0:
            return 1; // Time
        case 3:
            return 0; // Pan
        case 5:
            return 1; // Volume
        default:
            return 2;
    }
}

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
    if (mode != OscilloscopeViewMode::byModule)
        return (int)mode;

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

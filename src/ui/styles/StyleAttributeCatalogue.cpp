#include "ui/styles/StyleAttributeCatalogue.h"

#include "ui/styles/AttributeList.h"

#define KESTRELON_DEFINE_STYLE_ATTRIBUTES_EXCEPT_RECORD(StructName, parentEffectiveClass) \
    const StructName& StructName::get()                                                   \
    {                                                                                     \
        static const StructName attributes;                                               \
        return attributes;                                                                \
    }                                                                                     \
    const ConfigurableClass& StructName::getConfigurableClass()                           \
    {                                                                                     \
        get();                                                                            \
        return initConfigurableClass();                                                   \
    }                                                                                     \
    const ConfigurableClass& StructName::getEffectiveClass()                              \
    {                                                                                     \
        static const ConfigurableClass effective = []                                     \
        {                                                                                 \
            const auto& own = getConfigurableClass();                                     \
            ConfigurableClass merged{ own.name };                                         \
            ConfigurableClass::mergeWithBase (merged, own, parentEffectiveClass);         \
            return merged;                                                                \
        }();                                                                              \
        return effective;                                                                 \
    }

#define KESTRELON_DEFINE_STYLE_ATTRIBUTES(StructName, ClassName, parentEffectiveClass) \
    ConfigurableClass& StructName::initConfigurableClass()                             \
    {                                                                                  \
        static ConfigurableClass record{ #ClassName };                                 \
        return record;                                                                 \
    }                                                                                  \
    KESTRELON_DEFINE_STYLE_ATTRIBUTES_EXCEPT_RECORD (StructName, parentEffectiveClass)

// The oscilloscope trace's record is the one every layer-colour declaration registers in.
ConfigurableClass& LayerAttributes::initConfigurableClass()
{
    return ConfigurableClass::getLayerClass();
}
KESTRELON_DEFINE_STYLE_ATTRIBUTES_EXCEPT_RECORD (LayerAttributes, Base::initConfigurableClass())

KESTRELON_DEFINE_STYLE_ATTRIBUTES (AudioTriggerFloatingGraphAttributes,
                                   AudioTriggerFloatingGraph,
                                   Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (AudioTriggerPanelAttributes, AudioTriggerPanel, BoxAttributes::getEffectiveClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (AudioTriggerSnapshotGraphAttributes,
                                   AudioTriggerSnapshotGraph,
                                   Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (BackgroundElementAttributes, BackgroundElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (BandsplitBandAttributes, BandsplitBand, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (BandsplitSlopeAttributes, BandsplitSlope, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (BarElementAttributes, BarElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (BoxAttributes, Box, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (DriveTransferCurveDisplayAttributes,
                                   DriveTransferCurveDisplay,
                                   Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (EditorControlAttributes, EditorControl, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FilterTransferFunctionDisplayAttributes,
                                   FilterTransferFunctionDisplay,
                                   Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FlatRingElementAttributes, FlatRingElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FlexerButtonAttributes, FlexerButton, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FlexerLineAttributes, FlexerLine, BoxAttributes::getEffectiveClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FlexerScreenAttributes, FlexerScreen, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FlexerTagsAttributes, FlexerTags, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FlexerUiAttributes, FlexerUi, BoxAttributes::getEffectiveClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (FrameElementAttributes, FrameElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (GradientElementAttributes, GradientElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (ImpulseResponseViewAttributes, ImpulseResponseView, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (LabelElementAttributes, LabelElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (MenuBuilderAttributes, MenuBuilder, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (MeterElementAttributes, MeterElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (NoiseFlexerUiAttributes, NoiseFlexerUi, FlexerUiAttributes::getEffectiveClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (NotificationDisplayAttributes, NotificationDisplay, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (OscilloscopeViewAttributes, OscilloscopeView, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (PngBackgroundElementAttributes, PngBackgroundElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (PresetSearchControlAttributes,
                                   PresetSearchControl,
                                   BoxAttributes::getEffectiveClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (PresetTableViewAttributes, PresetTableView, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (ProgressBarAttributes, ProgressBar, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (RangeSliderBackElementAttributes,
                                   RangeSliderBackElement,
                                   Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (RangeSliderControlAttributes, RangeSliderControl, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (RangeSliderElementAttributes, RangeSliderElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (ReactiveControlAttributes, ReactiveControl, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (ReverbFlexerUiAttributes, ReverbFlexerUi, FlexerUiAttributes::getEffectiveClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (RingElementAttributes, RingElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (SelectableFlexerTagsAttributes, SelectableFlexerTags, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (SliderElementAttributes, SliderElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (SmoothingCurveElementAttributes,
                                   SmoothingCurveElement,
                                   Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (SpectrumViewAttributes, SpectrumView, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (SvgBoxAttributes, SvgBox, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (SvgElementAttributes, SvgElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (TextElementKindAttributes, TextElementKind, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (TextElementAttributes, TextElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (TipViewAttributes, TipView, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (VectorScopeViewAttributes, VectorScopeView, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveControlAttributes, WaveControl, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveCurveAttributes, WaveCurve, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveElementAttributes, WaveElement, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveGridAttributes, WaveGrid, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WavePhaseSliderAttributes, WavePhaseSlider, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveSelectionAttributes, WaveSelection, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveTimeBackgroundAttributes, WaveTimeBackground, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveTimeOffsetAttributes, WaveTimeOffset, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveXLabelsAttributes, WaveXLabels, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (WaveYLabelsAttributes, WaveYLabels, Base::initConfigurableClass())
KESTRELON_DEFINE_STYLE_ATTRIBUTES (ZeroBreakpointMarkerLineAttributes,
                                   ZeroBreakpointMarkerLine,
                                   Base::initConfigurableClass())

AttributeList::Entry::Entry (const juce::Justification& justification)
    : key (LabelElementAttributes::get().JUSTIFICATION.getKey())
    , value (AttributeValue::make<AttributeType::Justification> (justification))
{
}

std::vector<const ConfigurableClass*> StyleAttributeCatalogue::getClasses()
{
    using Getter = const ConfigurableClass& (*) ();
    static constexpr Getter getters[] = {
        &AudioTriggerFloatingGraphAttributes::getConfigurableClass,
        &AudioTriggerPanelAttributes::getConfigurableClass,
        &AudioTriggerSnapshotGraphAttributes::getConfigurableClass,
        &BackgroundElementAttributes::getConfigurableClass,
        &BandsplitBandAttributes::getConfigurableClass,
        &BandsplitSlopeAttributes::getConfigurableClass,
        &BarElementAttributes::getConfigurableClass,
        &BoxAttributes::getConfigurableClass,
        &DriveTransferCurveDisplayAttributes::getConfigurableClass,
        &EditorControlAttributes::getConfigurableClass,
        &FilterTransferFunctionDisplayAttributes::getConfigurableClass,
        &FlatRingElementAttributes::getConfigurableClass,
        &FlexerButtonAttributes::getConfigurableClass,
        &FlexerLineAttributes::getConfigurableClass,
        &FlexerScreenAttributes::getConfigurableClass,
        &FlexerTagsAttributes::getConfigurableClass,
        &FlexerUiAttributes::getConfigurableClass,
        &FrameElementAttributes::getConfigurableClass,
        &GradientElementAttributes::getConfigurableClass,
        &ImpulseResponseViewAttributes::getConfigurableClass,
        &LabelElementAttributes::getConfigurableClass,
        &LayerAttributes::getConfigurableClass,
        &MenuBuilderAttributes::getConfigurableClass,
        &MeterElementAttributes::getConfigurableClass,
        &NoiseFlexerUiAttributes::getConfigurableClass,
        &NotificationDisplayAttributes::getConfigurableClass,
        &OscilloscopeViewAttributes::getConfigurableClass,
        &PngBackgroundElementAttributes::getConfigurableClass,
        &PresetSearchControlAttributes::getConfigurableClass,
        &PresetTableViewAttributes::getConfigurableClass,
        &ProgressBarAttributes::getConfigurableClass,
        &RangeSliderBackElementAttributes::getConfigurableClass,
        &RangeSliderControlAttributes::getConfigurableClass,
        &RangeSliderElementAttributes::getConfigurableClass,
        &ReactiveControlAttributes::getConfigurableClass,
        &ReverbFlexerUiAttributes::getConfigurableClass,
        &RingElementAttributes::getConfigurableClass,
        &SelectableFlexerTagsAttributes::getConfigurableClass,
        &SliderElementAttributes::getConfigurableClass,
        &SmoothingCurveElementAttributes::getConfigurableClass,
        &SpectrumViewAttributes::getConfigurableClass,
        &SvgBoxAttributes::getConfigurableClass,
        &SvgElementAttributes::getConfigurableClass,
        &TextElementKindAttributes::getConfigurableClass,
        &TextElementAttributes::getConfigurableClass,
        &TipViewAttributes::getConfigurableClass,
        &VectorScopeViewAttributes::getConfigurableClass,
        &WaveControlAttributes::getConfigurableClass,
        &WaveCurveAttributes::getConfigurableClass,
        &WaveElementAttributes::getConfigurableClass,
        &WaveGridAttributes::getConfigurableClass,
        &WavePhaseSliderAttributes::getConfigurableClass,
        &WaveSelectionAttributes::getConfigurableClass,
        &WaveTimeBackgroundAttributes::getConfigurableClass,
        &WaveTimeOffsetAttributes::getConfigurableClass,
        &WaveXLabelsAttributes::getConfigurableClass,
        &WaveYLabelsAttributes::getConfigurableClass,
        &ZeroBreakpointMarkerLineAttributes::getConfigurableClass,
    };

    std::vector<const ConfigurableClass*> classes;
    classes.reserve (std::size (getters));
    for (auto getter : getters)
        classes.push_back (&getter());
    return classes;
}

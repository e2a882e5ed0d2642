#pragma once

#include "ui/styles/ConfigurableAttribute.h"

/* The style vocabulary: every element class that declares style attributes, with its declarations in declaration
   order. Each `<Class>Attributes` struct is built once, on first use, as a function-local static (thread-safe; no
   static initialisation order matters): its class record "<Class>" exists before the first declaration registers,
   and `get()` returns all of the class's declarations at once. Style functions and element code name the same
   objects, for example `LabelElementAttributes::get().NORMAL`. Read-only once built; any thread.
*/

/** Declares the accessors of a `<Class>Attributes` struct (defined with KESTRELON_DEFINE_STYLE_ATTRIBUTES). */
#define KESTRELON_STYLE_ATTRIBUTES(StructName)                                                            \
public:                                                                                                   \
    /** The class's own record, made empty on first use. */                                               \
    static ConfigurableClass& initConfigurableClass();                                                    \
    /** Every declaration of the class, made once. */                                                     \
    static const StructName& get();                                                                       \
    /** The class's own record with all of its declarations registered. */                                \
    static const ConfigurableClass& getConfigurableClass();                                               \
    /** The own record merged with the effective registry of the parent class ("Base" for most), once. */ \
    static const ConfigurableClass& getEffectiveClass();                                                  \
    StructName (const StructName&) = delete;                                                              \
    StructName& operator= (const StructName&) = delete;                                                   \
                                                                                                          \
private:                                                                                                  \
    StructName() = default;                                                                               \
    static ConfigurableClass& owner()                                                                     \
    {                                                                                                     \
        return initConfigurableClass();                                                                   \
    }                                                                                                     \
                                                                                                          \
public:

/** Style attributes of `AudioTriggerFloatingGraph`. */
struct AudioTriggerFloatingGraphAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (AudioTriggerFloatingGraphAttributes)

    const ColourAttribute THRESHOLD{ owner(), "THRESHOLD", false };
    const ColourAttribute PULSE{ owner(), "PULSE", false };
    const ColourAttribute BELOW_TRIGGER{ owner(), "BELOW_TRIGGER", false };
    const ColourAttribute ABOVE_TRIGGER{ owner(), "ABOVE_TRIGGER", false };
    const ColourAttribute TRIGGER_MARK{ owner(), "TRIGGER_MARK", false };
};

/** Style attributes of `AudioTriggerPanel`. */
struct AudioTriggerPanelAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (AudioTriggerPanelAttributes)

    const ColourAttribute BYPASS_OVERLAY{ owner(), "BYPASS_OVERLAY", false };
};

/** Style attributes of `AudioTriggerSnapshotGraph`. */
struct AudioTriggerSnapshotGraphAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (AudioTriggerSnapshotGraphAttributes)

    const ColourAttribute THRESHOLD{ owner(), "THRESHOLD", false };
    const ColourAttribute PULSE{ owner(), "PULSE", false };
    const ColourAttribute BELOW_TRIGGER{ owner(), "BELOW_TRIGGER", false };
    const ColourAttribute ABOVE_TRIGGER{ owner(), "ABOVE_TRIGGER", false };
    const ColourAttribute TRIGGER_MARK{ owner(), "TRIGGER_MARK", false };
    const ColourAttribute FLASH_FRAME{ owner(), "FLASH_FRAME", false };
};

/** Style attributes of `BackgroundElement`. */
struct BackgroundElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (BackgroundElementAttributes)

    const ColourAttribute NORMAL{ owner(), "NORMAL", true };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
};

/** Style attributes of `BandsplitBand`. */
struct BandsplitBandAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (BandsplitBandAttributes)

    const FontAttribute FONT{ owner(), "FONT" };
    const ColourAttribute TEXT{ owner(), "TEXT", false };
    const ColourAttribute TEXT_ACTIVE{ owner(), "TEXT_ACTIVE", false };
    const ColourAttribute HOVER{ owner(), "HOVER", false };
    const ColourAttribute UNDERLINE{ owner(), "UNDERLINE", false };
    const ColourAttribute UNDERLINE_ACTIVE{ owner(), "UNDERLINE_ACTIVE", false };
    const IntAttribute INDENT{ owner(), "INDENT", false };
};

/** Style attributes of `BandsplitSlope`. */
struct BandsplitSlopeAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (BandsplitSlopeAttributes)

    const ColourAttribute SLOPE{ owner(), "SLOPE", false };
};

/** Style attributes of `BarElement`. */
struct BarElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (BarElementAttributes)

    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
    const BordersAttribute IN_BORDERS{ owner(), "IN_BORDERS", true };
    const BordersAttribute IN_ADD_BORDERS{ owner(), "IN_ADD_BORDERS", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
    const BoolAttribute ADAPT_CORNERS{ owner(), "ADAPT_CORNERS" };
    const BoolAttribute RELATIVE_AREA{ owner(), "RELATIVE_AREA" };
    const IntAttribute HANDLE_WIDTH{ owner(), "HANDLE_WIDTH", true };
    const IntAttribute HANDLE_HEIGHT{ owner(), "HANDLE_HEIGHT", true };
};

/** Style attributes of `Box`. */
struct BoxAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (BoxAttributes)

    const ColourAttribute BACK{ owner(), "BACK", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
};

/** Style attributes of `DriveTransferCurveDisplay`. */
struct DriveTransferCurveDisplayAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (DriveTransferCurveDisplayAttributes)

    const ColourAttribute BACK{ owner(), "BACK", false };
    const ColourAttribute AXIS{ owner(), "AXIS", false };
    const ColourAttribute CURVE_BACKGROUND{ owner(), "CURVE_BACKGROUND", false };
    const ColourAttribute CURVE_CURRENT_LEVEL{ owner(), "CURVE_CURRENT_LEVEL", false };
};

/** Style attributes of `EditorControl`. */
struct EditorControlAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (EditorControlAttributes)

    const FontAttribute FONT{ owner(), "FONT" };
    const ColourAttribute TEXT{ owner(), "TEXT", false };
    const ColourAttribute CARET{ owner(), "CARET", false };
    const ColourAttribute SELECTED_TEXT{ owner(), "SELECTED_TEXT", true };
    const ColourAttribute SELECTED_TEXT_BACK{ owner(), "SELECTED_TEXT_BACK", true };
    const BoolAttribute SELECT_ALL_WHEN_FOCUSED{ owner(), "SELECT_ALL_WHEN_FOCUSED" };
    const BoolAttribute CARET_VISIBLE{ owner(), "CARET_VISIBLE" };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
    const BoolAttribute STAY_FOCUSED{ owner(), "STAY_FOCUSED" };
};

/** Style attributes of `FilterTransferFunctionDisplay`. */
struct FilterTransferFunctionDisplayAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FilterTransferFunctionDisplayAttributes)

    const ColourAttribute BACK{ owner(), "BACK", false };
    const ColourAttribute AREA{ owner(), "AREA", false };
    const ColourAttribute OUTLINE{ owner(), "OUTLINE", false };
};

/** Style attributes of `FlatRingElement`. */
struct FlatRingElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FlatRingElementAttributes)

    const ColourAttribute BACK{ owner(), "BACK", false };
    const ColourAttribute BACK_OVER{ owner(), "BACK_OVER", false };
};

/** Style attributes of `FlexerButton`. */
struct FlexerButtonAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FlexerButtonAttributes)

    const ColourAttribute BACK{ owner(), "BACK", false };
    const ColourAttribute BACK_OVER{ owner(), "BACK_OVER", false };
    const ColourAttribute BACK_DRAG{ owner(), "BACK_DRAG", false };
    const ColourAttribute BACK_ON{ owner(), "BACK_ON", false };
    const ColourAttribute BACK_ON_OVER{ owner(), "BACK_ON_OVER", false };
    const ColourAttribute BACK_ON_DRAG{ owner(), "BACK_ON_DRAG", false };
};

/** Style attributes of `FlexerLine`. */
struct FlexerLineAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FlexerLineAttributes)

    const ColourAttribute BYPASS_OVERLAY{ owner(), "BYPASS_OVERLAY", false };
};

/** Style attributes of `FlexerScreen`. */
struct FlexerScreenAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FlexerScreenAttributes)

    const ColourAttribute BYPASS_OVERLAY{ owner(), "BYPASS_OVERLAY", false };
};

/** Style attributes of `FlexerTags`. */
struct FlexerTagsAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FlexerTagsAttributes)

    const ColourAttribute INACTIVE{ owner(), "INACTIVE", false };
    const FloatAttribute ACTIVE_ALPHA{ owner(), "ACTIVE_ALPHA", false };
};

/** Style attributes of `FlexerUi`. */
struct FlexerUiAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FlexerUiAttributes)

    const ColourAttribute BYPASS_OVERLAY{ owner(), "BYPASS_OVERLAY", false };
    const ColourAttribute INACTIVE_OVERLAY{ owner(), "INACTIVE_OVERLAY", false };
};

/** Style attributes of `FrameElement`. */
struct FrameElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (FrameElementAttributes)

    const ColourAttribute NORMAL{ owner(), "NORMAL", true };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
    const FloatAttribute THICKNESS{ owner(), "THICKNESS", true };
};

/** Style attributes of `GradientElement`. */
struct GradientElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (GradientElementAttributes)

    const ColourAttribute A{ owner(), "A", false };
    const ColourAttribute A_OVER{ owner(), "A_OVER", true };
    const ColourAttribute A_DOWN{ owner(), "A_DOWN", true };
    const ColourAttribute A_ON{ owner(), "A_ON", true };
    const ColourAttribute A_ON_OVER{ owner(), "A_ON_OVER", true };
    const ColourAttribute A_ON_DOWN{ owner(), "A_ON_DOWN", true };
    const ColourAttribute A_DISABLED{ owner(), "A_DISABLED", true };
    const ColourAttribute B{ owner(), "B", false };
    const ColourAttribute B_OVER{ owner(), "B_OVER", true };
    const ColourAttribute B_DOWN{ owner(), "B_DOWN", true };
    const ColourAttribute B_ON{ owner(), "B_ON", true };
    const ColourAttribute B_ON_OVER{ owner(), "B_ON_OVER", true };
    const ColourAttribute B_ON_DOWN{ owner(), "B_ON_DOWN", true };
    const ColourAttribute B_DISABLED{ owner(), "B_DISABLED", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
};

/** Style attributes of `ImpulseResponseView`. */
struct ImpulseResponseViewAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (ImpulseResponseViewAttributes)

    const ColourAttribute BACKGROUND{ owner(), "BACKGROUND", false };
    const ColourAttribute IR{ owner(), "IR", false };
    const ColourAttribute OSCILLOSCOPE{ owner(), "OSCILLOSCOPE", false };
    const ColourAttribute OSCILLOSCOPE_CLIPPED{ owner(), "OSCILLOSCOPE_CLIPPED", false };
    const BordersAttribute BORDERS{ owner(), "BORDERS", false };
    const CornersAttribute CORNERS{ owner(), "CORNERS", false };
};

/** Style attributes of `LabelElement`. */
struct LabelElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (LabelElementAttributes)

    const FontAttribute FONT{ owner(), "FONT" };
    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `Layer`. */
struct LayerAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (LayerAttributes)

    const LayerColourAttribute COLOUR{ "COLOUR", false };
    const LayerColourAttribute FROZEN_COLOUR{ "FROZEN_COLOUR", true };
    const ColourAttribute CLIPPING_COLOUR{ owner(), "CLIPPING_COLOUR", true };
    const BoolAttribute DRAW_LINE_WHEN_CLEAR{ owner(), "DRAW_LINE_WHEN_CLEAR" };
    const BoolAttribute DRAW_CLIPPING{ owner(), "DRAW_CLIPPING" };
    const ColourAttribute THRESHOLD_COLOUR{ owner(), "THRESHOLD_COLOUR", true };
};

/** Style attributes of `MenuBuilder`. */
struct MenuBuilderAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (MenuBuilderAttributes)

    const PaletteAttribute ICON_NORMAL{ owner(), "ICON_NORMAL", true };
    const PaletteAttribute ICON_HOVER{ owner(), "ICON_HOVER", true };
    const PaletteAttribute ICON_TICKED{ owner(), "ICON_TICKED", true };
    const PaletteAttribute ICON_HOVER_TICKED{ owner(), "ICON_HOVER_TICKED", true };
    const PaletteAttribute ICON_INACTIVE{ owner(), "ICON_INACTIVE", true };
    const PaletteAttribute ICON_INACTIVE_TICKED{ owner(), "ICON_INACTIVE_TICKED", true };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const BoolAttribute USE_FULL_AREA{ owner(), "USE_FULL_AREA" };
    const BoolAttribute REPLACES_TICK{ owner(), "REPLACES_TICK" };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `MeterElement`. */
struct MeterElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (MeterElementAttributes)

    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const ColourAttribute ABOVE{ owner(), "ABOVE", true };
    const ColourAttribute ABOVE_OVER{ owner(), "ABOVE_OVER", true };
    const ColourAttribute ABOVE_DOWN{ owner(), "ABOVE_DOWN", true };
    const ColourAttribute ABOVE_ON{ owner(), "ABOVE_ON", true };
    const ColourAttribute ABOVE_ON_OVER{ owner(), "ABOVE_ON_OVER", true };
    const ColourAttribute ABOVE_ON_DOWN{ owner(), "ABOVE_ON_DOWN", true };
    const ColourAttribute ABOVE_DISABLED{ owner(), "ABOVE_DISABLED", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
};

/** Style attributes of `NoiseFlexerUi`. */
struct NoiseFlexerUiAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (NoiseFlexerUiAttributes)

    const ColourAttribute MISSING_NOISE_HINT{ owner(), "MISSING_NOISE_HINT", false };
};

/** Style attributes of `NotificationDisplay`. */
struct NotificationDisplayAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (NotificationDisplayAttributes)

    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
};

/** Style attributes of `OscilloscopeView`. */
struct OscilloscopeViewAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (OscilloscopeViewAttributes)

    const IntAttribute VIEW_MODE{ owner(), "VIEW_MODE", true };
    const BoolAttribute DYNAMICS_MODE{ owner(), "DYNAMICS_MODE" };
    const BoolAttribute DRAW_LEFTCHANNEL{ owner(), "DRAW_LEFTCHANNEL" };
    const BoolAttribute DRAW_RIGHTCHANNEL{ owner(), "DRAW_RIGHTCHANNEL" };
    const BoolAttribute LOOPED{ owner(), "LOOPED" };
};

/** Style attributes of `PngBackgroundElement`. */
struct PngBackgroundElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (PngBackgroundElementAttributes)

    const FloatAttribute OPACITY{ owner(), "OPACITY", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
};

/** Style attributes of `PresetSearchControl`. */
struct PresetSearchControlAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (PresetSearchControlAttributes)

    const ColourAttribute FRAME{ owner(), "FRAME", true };
    const FloatAttribute FRAME_THICKNESS{ owner(), "FRAME_THICKNESS", true };
};

/** Style attributes of `PresetTableView`. */
struct PresetTableViewAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (PresetTableViewAttributes)

    const ColourAttribute THUMB{ owner(), "THUMB", true };
};

/** Style attributes of `ProgressBar`. */
struct ProgressBarAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (ProgressBarAttributes)

    const ColourAttribute COLOUR{ owner(), "COLOUR", false };
};

/** Style attributes of `RangeSliderBackElement`. */
struct RangeSliderBackElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (RangeSliderBackElementAttributes)

    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const CornersAttribute CORNERS{ owner(), "CORNERS", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
    const IntAttribute LOW_OFFSET{ owner(), "LOW_OFFSET", true };
    const IntAttribute HIGH_OFFSET{ owner(), "HIGH_OFFSET", true };
};

/** Style attributes of `RangeSliderControl`. */
struct RangeSliderControlAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (RangeSliderControlAttributes)

    const FloatAttribute MINIMUM_DISTANCE{ owner(), "MINIMUM_DISTANCE", false };
    const IntAttribute MINIMUM_MIDDLE_SIZE{ owner(), "MINIMUM_MIDDLE_SIZE", false };
    const BordersAttribute BORDERS{ owner(), "BORDERS", false };
    const IntAttribute HANDLE_SIZE{ owner(), "HANDLE_SIZE", false };
    const IntAttribute HANDLE_INDENT{ owner(), "HANDLE_INDENT", true };
};

/** Style attributes of `RangeSliderElement`. */
struct RangeSliderElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (RangeSliderElementAttributes)

    const ColourAttribute COLOUR{ owner(), "COLOUR", false };
    const ColourAttribute COLOUR_OVER{ owner(), "COLOUR_OVER", true };
    const ColourAttribute COLOUR_DOWN{ owner(), "COLOUR_DOWN", true };
    const ColourAttribute COLOUR_ON{ owner(), "COLOUR_ON", true };
    const ColourAttribute COLOUR_ON_OVER{ owner(), "COLOUR_ON_OVER", true };
    const ColourAttribute COLOUR_ON_DOWN{ owner(), "COLOUR_ON_DOWN", true };
    const ColourAttribute COLOUR_DISABLED{ owner(), "COLOUR_DISABLED", true };
    const ColourAttribute HANDLE{ owner(), "HANDLE", false };
    const ColourAttribute HANDLE_OVER{ owner(), "HANDLE_OVER", true };
    const ColourAttribute HANDLE_DOWN{ owner(), "HANDLE_DOWN", true };
    const ColourAttribute HANDLE_ON{ owner(), "HANDLE_ON", true };
    const ColourAttribute HANDLE_ON_OVER{ owner(), "HANDLE_ON_OVER", true };
    const ColourAttribute HANDLE_ON_DOWN{ owner(), "HANDLE_ON_DOWN", true };
    const ColourAttribute HANDLE_DISABLED{ owner(), "HANDLE_DISABLED", true };
    const CornersAttribute HANDLE_CORNERS{ owner(), "HANDLE_CORNERS", true };
    const BoolAttribute CENTER_DOWN_IMPLIES_HANDLE_DOWN{ owner(), "CENTER_DOWN_IMPLIES_HANDLE_DOWN" };
    const BoolAttribute CENTER_OVER_IMPLIES_HANDLE_OVER{ owner(), "CENTER_OVER_IMPLIES_HANDLE_OVER" };
};

/** Style attributes of `ReactiveControl`. */
struct ReactiveControlAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (ReactiveControlAttributes)

    const ColourAttribute OUTLINE{ owner(), "OUTLINE", false };
    const ColourAttribute OUTLINE_OVER{ owner(), "OUTLINE_OVER", false };
    const ColourAttribute OUTLINE_DOWN{ owner(), "OUTLINE_DOWN", false };
    const ColourAttribute FILL_OVER{ owner(), "FILL_OVER", false };
};

/** Style attributes of `ReverbFlexerUi`. */
struct ReverbFlexerUiAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (ReverbFlexerUiAttributes)

    const ColourAttribute MISSING_REVERB_HINT{ owner(), "MISSING_REVERB_HINT", false };
};

/** Style attributes of `RingElement`. */
struct RingElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (RingElementAttributes)

    const FloatAttribute WIDTH{ owner(), "WIDTH", false };
    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `SelectableFlexerTags`. */
struct SelectableFlexerTagsAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (SelectableFlexerTagsAttributes)

    const FloatAttribute NORMAL{ owner(), "NORMAL", false };
    const FloatAttribute OVER{ owner(), "OVER", false };
    const FloatAttribute DOWN{ owner(), "DOWN", false };
    const FloatAttribute ON{ owner(), "ON", false };
    const FloatAttribute ON_OVER{ owner(), "ON_OVER", false };
    const FloatAttribute ON_DOWN{ owner(), "ON_DOWN", false };
    const ColourAttribute DENIED_BACK{ owner(), "DENIED_BACK", false };
    const ColourAttribute DENIED_ON{ owner(), "DENIED_ON", false };
    const ColourAttribute DENIED_ON_OVER{ owner(), "DENIED_ON_OVER", false };
    const ColourAttribute DENIED_ON_DOWN{ owner(), "DENIED_ON_DOWN", false };
    const ColourAttribute RING_OVER{ owner(), "RING_OVER", false };
    const ColourAttribute RING_ON{ owner(), "RING_ON", false };
};

/** Style attributes of `SliderElement`. */
struct SliderElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (SliderElementAttributes)

    const ColourAttribute COLOUR{ owner(), "COLOUR", false };
    const ColourAttribute COLOUR_OVER{ owner(), "COLOUR_OVER", true };
    const ColourAttribute COLOUR_DOWN{ owner(), "COLOUR_DOWN", true };
    const ColourAttribute COLOUR_DISABLED{ owner(), "COLOUR_DISABLED", true };
};

/** Style attributes of `SmoothingCurveElement`. */
struct SmoothingCurveElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (SmoothingCurveElementAttributes)

    const FloatAttribute THICKNESS{ owner(), "THICKNESS", false };
    const FloatAttribute HANDLE_RADIUS{ owner(), "HANDLE_RADIUS", false };
    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const ColourAttribute HANDLE_NORMAL{ owner(), "HANDLE_NORMAL", false };
    const ColourAttribute HANDLE_OVER{ owner(), "HANDLE_OVER", true };
    const ColourAttribute HANDLE_DOWN{ owner(), "HANDLE_DOWN", true };
    const ColourAttribute HANDLE_ON{ owner(), "HANDLE_ON", true };
    const ColourAttribute HANDLE_ON_OVER{ owner(), "HANDLE_ON_OVER", true };
    const ColourAttribute HANDLE_ON_DOWN{ owner(), "HANDLE_ON_DOWN", true };
    const ColourAttribute HANDLE_DISABLED{ owner(), "HANDLE_DISABLED", true };
};

/** Style attributes of `SpectrumView`. */
struct SpectrumViewAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (SpectrumViewAttributes)

    const ColourAttribute COLOUR{ owner(), "COLOUR", false };
    const ColourAttribute STROKE{ owner(), "STROKE", false };
};

/** Style attributes of `SvgBox`. */
struct SvgBoxAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (SvgBoxAttributes)

    const PaletteAttribute PALETTE{ owner(), "PALETTE", false };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `SvgElement`. */
struct SvgElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (SvgElementAttributes)

    const PaletteAttribute NORMAL{ owner(), "NORMAL", true };
    const PaletteAttribute OVER{ owner(), "OVER", true };
    const PaletteAttribute DOWN{ owner(), "DOWN", true };
    const PaletteAttribute ON{ owner(), "ON", true };
    const PaletteAttribute ON_OVER{ owner(), "ON_OVER", true };
    const PaletteAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const PaletteAttribute DISABLED{ owner(), "DISABLED", true };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `TextElementKind`. */
struct TextElementKindAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (TextElementKindAttributes)

    const ColourAttribute KIND_COLOUR{ owner(), "KIND_COLOUR", false };
    const FontAttribute KIND_FONT{ owner(), "KIND_FONT" };
};

/** Style attributes of `TextElement`. */
struct TextElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (TextElementAttributes)

    const FontAttribute FONT{ owner(), "FONT" };
    const ColourAttribute COLOUR{ owner(), "COLOUR", false };
    const BordersAttribute BORDERS{ owner(), "BORDERS", false };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const FloatAttribute LINE_SPACING{ owner(), "LINE_SPACING", true };
    const IntAttribute MAX_TEXT_WIDTH{ owner(), "MAX_TEXT_WIDTH", true };
};

/** Style attributes of `TipView`. */
struct TipViewAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (TipViewAttributes)

    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", true };
    const IntAttribute MILLISECONDS_PER_PIXEL{ owner(), "MILLISECONDS_PER_PIXEL", true };
    const IntAttribute SCROLL_DELAY{ owner(), "SCROLL_DELAY", true };
    const IntAttribute BLEND_WIDTH{ owner(), "BLEND_WIDTH", true };
};

/** Style attributes of `VectorScopeView`. */
struct VectorScopeViewAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (VectorScopeViewAttributes)

    const ColourAttribute BACKGROUND{ owner(), "BACKGROUND", false };
    const ColourAttribute TRACE_INITIAL{ owner(), "TRACE_INITIAL", false };
    const ColourAttribute TRACE_FADED{ owner(), "TRACE_FADED", false };
    const ColourAttribute GRID{ owner(), "GRID", false };
};

/** Style attributes of `WaveControl`. */
struct WaveControlAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveControlAttributes)

    const ColourAttribute WAVE{ owner(), "WAVE", false };
    const ColourAttribute PEN_PATH{ owner(), "PEN_PATH", false };
    const ColourAttribute PEN_BACKGROUND{ owner(), "PEN_BACKGROUND", false };
    const ColourAttribute PEN_BACKGROUND_LINE{ owner(), "PEN_BACKGROUND_LINE", false };
    const ColourAttribute CROSSHAIRS{ owner(), "CROSSHAIRS", false };
    const ColourAttribute CURVE_HANDLE_SELECTION{ owner(), "CURVE_HANDLE_SELECTION", false };
    const ColourAttribute CURVE_HANDLE_SELECTION_BYPASS{ owner(), "CURVE_HANDLE_SELECTION_BYPASS", false };
    const ColourAttribute CURVE_HANDLE_SELECTION_CLICKED{ owner(), "CURVE_HANDLE_SELECTION_CLICKED", false };
    const ColourAttribute CURVE_HANDLE_SELECTION_CLICKED_BYPASS{ owner(),
                                                                 "CURVE_HANDLE_SELECTION_CLICKED_BYPASS",
                                                                 false };
    const ColourAttribute CURVE_HANDLE_POINT_1{ owner(), "CURVE_HANDLE_POINT_1", false };
    const ColourAttribute CURVE_HANDLE_POINT_2{ owner(), "CURVE_HANDLE_POINT_2", false };
    const ColourAttribute CURVE_HANDLE_POINT_3{ owner(), "CURVE_HANDLE_POINT_3", false };
    const ColourAttribute CURVE_HANDLE_POINT_CONTOUR{ owner(), "CURVE_HANDLE_POINT_CONTOUR", false };
    const ColourAttribute HOVER_LABEL_BACK{ owner(), "HOVER_LABEL_BACK", true };
    const ColourAttribute HOVER_LABEL_TEXT{ owner(), "HOVER_LABEL_TEXT", true };
};

/** Style attributes of `WaveCurve`. */
struct WaveCurveAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveCurveAttributes)

    const ColourAttribute WAVE{ owner(), "WAVE", false };
    const ColourAttribute WAVE_BYPASSED{ owner(), "WAVE_BYPASSED", false };
    const ColourAttribute WAVE_NO_PHASE{ owner(), "WAVE_NO_PHASE", false };
    const ColourAttribute WAVE_NO_PHASE_BYPASSED{ owner(), "WAVE_NO_PHASE_BYPASSED", false };
    const ColourAttribute WAVE_NO_PHASE_STRECHED{ owner(), "WAVE_NO_PHASE_STRECHED", true };
    const ColourAttribute WAVE_NO_PHASE_STRECHED_BYPASSED{ owner(), "WAVE_NO_PHASE_STRECHED_BYPASSED", true };
    const ColourAttribute WAVE_RUNNING_LIGHT_PEAK{ owner(), "WAVE_RUNNING_LIGHT_PEAK", true };
    const ColourAttribute WAVE_IN_BORDER{ owner(), "WAVE_IN_BORDER", true };
    const ColourAttribute WAVE_IN_BORDER_BYPASSED{ owner(), "WAVE_IN_BORDER_BYPASSED", true };
};

/** Style attributes of `WaveElement`. */
struct WaveElementAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveElementAttributes)

    const FloatAttribute THICKNESS{ owner(), "THICKNESS", false };
    const FloatAttribute THICKNESS_ON{ owner(), "THICKNESS_ON", true };
    const ColourAttribute NORMAL{ owner(), "NORMAL", false };
    const ColourAttribute OVER{ owner(), "OVER", true };
    const ColourAttribute DOWN{ owner(), "DOWN", true };
    const ColourAttribute ON{ owner(), "ON", true };
    const ColourAttribute ON_OVER{ owner(), "ON_OVER", true };
    const ColourAttribute ON_DOWN{ owner(), "ON_DOWN", true };
    const ColourAttribute DISABLED{ owner(), "DISABLED", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
    const FloatAttribute BASE_BORDER{ owner(), "BASE_BORDER", true };
};

/** Style attributes of `WaveGrid`. */
struct WaveGridAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveGridAttributes)

    const ColourAttribute NARROW{ owner(), "NARROW", true };
    const ColourAttribute MEDIUM{ owner(), "MEDIUM", true };
    const ColourAttribute WIDE_VERTICAL{ owner(), "WIDE_VERTICAL", true };
    const ColourAttribute WIDE_HORIZONTAL{ owner(), "WIDE_HORIZONTAL", true };
    const ColourAttribute NOTE_LINES{ owner(), "NOTE_LINES", true };
    const ColourAttribute PERFECT_FIFTH{ owner(), "PERFECT_FIFTH", true };
    const ColourAttribute CENTER{ owner(), "CENTER", true };
};

/** Style attributes of `WavePhaseSlider`. */
struct WavePhaseSliderAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WavePhaseSliderAttributes)

    const ColourAttribute MARKER{ owner(), "MARKER", false };
    const ColourAttribute MARKER_OVER{ owner(), "MARKER_OVER", true };
    const ColourAttribute MARKER_DOWN{ owner(), "MARKER_DOWN", true };
    const IntAttribute MARKER_Y_INDENT{ owner(), "MARKER_Y_INDENT", true };
    const ColourAttribute MARKER_BACK{ owner(), "MARKER_BACK", false };
    const ColourAttribute MARKER_BACK_OVER{ owner(), "MARKER_BACK_OVER", true };
    const ColourAttribute MARKER_BACK_DOWN{ owner(), "MARKER_BACK_DOWN", true };
    const CornersAttribute MARKER_BACK_CORNERS{ owner(), "MARKER_BACK_CORNERS", true };
    const ColourAttribute OVERLAY{ owner(), "OVERLAY", false };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `WaveSelection`. */
struct WaveSelectionAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveSelectionAttributes)

    const ColourAttribute OUTLINE{ owner(), "OUTLINE", false };
    const ColourAttribute FILL{ owner(), "FILL", false };
    const ColourAttribute HANDLE_FILL{ owner(), "HANDLE_FILL", false };
    const ColourAttribute HANDLE_OUTLINE{ owner(), "HANDLE_OUTLINE", false };
    const IntAttribute HANDLE_SIZE{ owner(), "HANDLE_SIZE", true };
    const IntAttribute HANDLE_HOVER_SIZE{ owner(), "HANDLE_HOVER_SIZE", true };
    const IntAttribute PADDING{ owner(), "PADDING", true };
};

/** Style attributes of `WaveTimeBackground`. */
struct WaveTimeBackgroundAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveTimeBackgroundAttributes)

    const ColourAttribute LINE{ owner(), "LINE", false };
    const ColourAttribute PATTERN{ owner(), "PATTERN", false };
};

/** Style attributes of `WaveTimeOffset`. */
struct WaveTimeOffsetAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveTimeOffsetAttributes)

    const ColourAttribute BACKGROUND{ owner(), "BACKGROUND", false };
    const ColourAttribute OSCILLOSCOPE{ owner(), "OSCILLOSCOPE", false };
    const ColourAttribute GRID{ owner(), "GRID", false };
    const ColourAttribute CURRENT_POSITION{ owner(), "CURRENT_POSITION", false };
    const ColourAttribute POINTER{ owner(), "POINTER", false };
    const ColourAttribute POINTER_PAST_END{ owner(), "POINTER_PAST_END", false };
};

/** Style attributes of `WaveXLabels`. */
struct WaveXLabelsAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveXLabelsAttributes)

    const ColourAttribute TEXT{ owner(), "TEXT", false };
    const FontAttribute FONT{ owner(), "FONT" };
    const IntAttribute LEFT_INDENT{ owner(), "LEFT_INDENT", true };
    const IntAttribute RIGHT_INDENT{ owner(), "RIGHT_INDENT", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `WaveYLabels`. */
struct WaveYLabelsAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (WaveYLabelsAttributes)

    const ColourAttribute TEXT{ owner(), "TEXT", false };
    const FontAttribute FONT{ owner(), "FONT" };
    const JustificationAttribute JUSTIFICATION{ owner(), "JUSTIFICATION", false };
    const IntAttribute TOP_INDENT{ owner(), "TOP_INDENT", true };
    const BordersAttribute BORDERS{ owner(), "BORDERS", true };
};

/** Style attributes of `ZeroBreakpointMarkerLine`. */
struct ZeroBreakpointMarkerLineAttributes
{
    KESTRELON_STYLE_ATTRIBUTES (ZeroBreakpointMarkerLineAttributes)

    const ColourAttribute MARKER{ owner(), "MARKER", false };
    const ColourAttribute HOVERED_MARKER{ owner(), "HOVERED_MARKER", false };
    const ColourAttribute HOVERED_OUTLINE{ owner(), "HOVERED_OUTLINE", false };
};
/** The whole catalogue, for dumps and checks. */
struct StyleAttributeCatalogue
{
    /** Every class record of the catalogue in table order, each with all of its declarations registered. */
    static std::vector<const ConfigurableClass*> getClasses();
};

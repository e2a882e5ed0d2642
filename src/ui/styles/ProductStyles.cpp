#include "ui/styles/ProductStyles.h"

#include "core/Preferences.h"
#include "model/FlexerCatalogue.h"
#include "tables/PreferenceKeys.h"
#include "ui/styles/StyleAttributeCatalogue.h"

namespace ProductStylesDetail
{
std::unique_ptr<Colours> createPaletteFromPreferences (const Preferences* preferences)
{
    return Colours::createForColourMode (preferences != nullptr ? preferences->getValue (PreferenceKeys::colourMode())
                                                                : juce::String());
}

const FlexerConfig* findFlexerConfig (FlexerId id)
{
    if (! isValidFlexerId (id))
        return nullptr;
    initFlexerConfigTable();
    return &getFlexerConfig (id);
}
} // namespace ProductStylesDetail

ProductStyles::ProductStyles (const ServiceProvider& provider)
    : LibraryBaseStyles (static_cast<const BaseStyles&> (*this))
    , m_preferences (provider.findService<Preferences> (ServiceDomain::shared))
    , m_ownedColours (ProductStylesDetail::createPaletteFromPreferences (m_preferences))
    , m_colours (*m_ownedColours)
{
}

ProductStyles::ProductStyles (std::unique_ptr<Colours> colours)
    : LibraryBaseStyles (static_cast<const BaseStyles&> (*this))
    , m_ownedColours (colours != nullptr ? std::move (colours) : std::make_unique<Colours> (Colours::Default{}))
    , m_colours (*m_ownedColours)
{
}

ProductStyles::~ProductStyles() = default;

juce::Colour ProductStyles::getModuleColour (FlexerId id) const
{
    if (const auto* config = ProductStylesDetail::findFlexerConfig (id))
        return juce::Colour (config->colours[2]);
    return m_accentColour;
}

juce::Colour ProductStyles::getDarkModuleColour (FlexerId id) const
{
    if (const auto* config = ProductStylesDetail::findFlexerConfig (id))
        return juce::Colour (config->colours[0]);
    return m_colours.deepBack;
}

juce::Colour ProductStyles::getModuleBandColour (FlexerId id, Defs::Band band) const
{
    const auto bandIndex = static_cast<int> (band);
    const auto* config = ProductStylesDetail::findFlexerConfig (id);
    // Slot 1 + band; band 3 (none) of a real module reads slot 4, as the catalogue's layout gives it.
    if (config != nullptr && bandIndex >= 0 && 1 + bandIndex < (int) config->colours.size())
        return juce::Colour (config->colours[static_cast<size_t> (1 + bandIndex)]);
    return bandIndex == 0 ? m_colours.text : m_accentColour;
}

juce::Colour ProductStyles::getAccentColour() const
{
    return m_accentColour;
}

juce::Colour ProductStyles::getBrightColour() const
{
    return m_brightColour;
}

juce::Colour ProductStyles::getSoftAccentColour() const
{
    return m_accentColour.withAlpha ((juce::uint8) 0xcc);
}

juce::Colour ProductStyles::getStrongAccentColour() const
{
    return m_accentColour;
}

juce::Colour ProductStyles::getControlBackColour() const
{
    return m_colours.controlBack;
}

AttributeList ProductStyles::createButtonIcon() const
{
    return createIcon();
}

AttributeList ProductStyles::createSyncButtonIcon() const
{
    return createIcon();
}

AttributeList ProductStyles::createPresetChooserArrowIcon() const
{
    return createOnColouredIcon (juce::Colour (0xffffffff));
}

AttributeList ProductStyles::createSearchResetButtonIcon() const
{
    return createOnColouredIcon (juce::Colour (0xffffffff));
}

AttributeList ProductStyles::createIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.text },          { svg.OVER, c.textOver },  { svg.DOWN, c.textDown },
             { svg.ON, svg.NORMAL },          { svg.ON_OVER, svg.OVER }, { svg.ON_DOWN, svg.DOWN },
             { svg.DISABLED, c.textDisabled } };
}

AttributeList ProductStyles::createOnColouredIcon (const juce::Colour& colour) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.text },
             { svg.OVER, c.textOver },
             { svg.DOWN, c.textDown },
             { svg.ON, c.makeOn (colour) },
             { svg.ON_OVER, c.makeOnOver (colour) },
             { svg.ON_DOWN, c.makeOnDown (colour) },
             { svg.DISABLED, c.textDisabled } };
}

AttributeList ProductStyles::createOnColouredLabel (const juce::Colour& colour) const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    return { { label.NORMAL, c.text },
             { label.OVER, c.textOver },
             { label.DOWN, c.textDown },
             { label.ON, c.makeOn (colour) },
             { label.ON_OVER, c.makeOnOver (colour) },
             { label.ON_DOWN, c.makeOnDown (colour) },
             { label.DISABLED, c.textDisabled } };
}

AttributeList ProductStyles::createButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.NORMAL, c.buttonBack }, { back.OVER, c.buttonBackOver }, { back.DOWN, c.backgroundLighter },
             { back.ON, back.NORMAL },      { back.ON_OVER, back.OVER },     { back.ON_DOWN, back.DOWN },
             { back.DISABLED, back.NORMAL } };
}

AttributeList ProductStyles::createDarkButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.NORMAL, c.darkButtonBack },          { back.OVER, c.darkButtonBackOver },
             { back.DOWN, c.darkButtonBackDown },        { back.ON, c.darkButtonBack },
             { back.ON_OVER, c.darkButtonBackOver },     { back.ON_DOWN, c.darkButtonBackDown },
             { back.DISABLED, c.darkButtonBackDisabled } };
}

AttributeList ProductStyles::createPlainButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.NORMAL, c.background },          { back.OVER, c.backgroundLight },
             { back.DOWN, c.backgroundLighter },     { back.ON, c.background },
             { back.ON_OVER, c.backgroundLight },    { back.ON_DOWN, c.backgroundLighter },
             { back.DISABLED, c.backgroundDisabled } };
}

AttributeList ProductStyles::createCaptionLabel (juce::Justification::Flags justification) const
{
    const auto& label = LabelElementAttributes::get();
    return { AttributeList{ { label.FONT, 1 }, { label.JUSTIFICATION, juce::Justification (justification) } },
             AttributeList{ { label.NORMAL, m_colours.secondaryText } } };
}

AttributeList ProductStyles::createModuleToggleIcon() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.text }, { svg.OVER, c.textOver },     { svg.DOWN, c.textDown },
             { svg.ON, c.deepBack }, { svg.ON_OVER, c.pureBlack }, { svg.ON_DOWN, c.pureBlackAlt } };
}

AttributeList ProductStyles::createModuleToggleBackground (FlexerId id, Defs::Band band) const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    const auto colour = getModuleBandColour (id, band);
    return { createPlainButtonBackground(),
             AttributeList{ { back.ON, c.makeOn (colour) },
                            { back.ON_OVER, c.makeOnOver (colour) },
                            { back.ON_DOWN, c.makeOnDown (colour) },
                            { back.CORNERS, Corners{} } } };
}

#include "ui/lookandfeel/EmbeddedFonts.h"

#include "ui/lookandfeel/UiResources.h"

namespace EmbeddedFontsDetail
{
juce::Typeface::Ptr load (const BinaryObject& resource)
{
    if (resource.data == nullptr || resource.size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
}

/** The default look-and-feel while editors are open: JUCE's own, except that mapped faces use the embedded font. */
class FontMappingLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (auto typeface = EmbeddedFonts::findTypefaceFor (font))
            return typeface;
        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }
};

struct ScopeState
{
    int count = 0;
    std::unique_ptr<FontMappingLookAndFeel> lookAndFeel;
};

ScopeState& getScopeState()
{
    static ScopeState state;
    return state;
}
} // namespace EmbeddedFontsDetail

juce::Typeface::Ptr EmbeddedFonts::getTypeface (bool bold)
{
    static const auto plain = EmbeddedFontsDetail::load (UiResources::sansFont());
    static const auto boldFace = EmbeddedFontsDetail::load (UiResources::sansBoldFont());
    return bold ? boldFace : plain;
}

bool EmbeddedFonts::isMapped (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();
    return name == "Verdana" || name == juce::Font::getDefaultSansSerifFontName();
}

juce::Typeface::Ptr EmbeddedFonts::findTypefaceFor (const juce::Font& font)
{
    return isMapped (font) ? getTypeface (font.isBold()) : nullptr;
}

EmbeddedFonts::Scope::Scope()
{
    auto& state = EmbeddedFontsDetail::getScopeState();
    if (state.count++ == 0)
    {
        state.lookAndFeel = std::make_unique<EmbeddedFontsDetail::FontMappingLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel (state.lookAndFeel.get());
        juce::Typeface::clearTypefaceCache();
    }
}

EmbeddedFonts::Scope::~Scope()
{
    auto& state = EmbeddedFontsDetail::getScopeState();
    if (--state.count == 0)
    {
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == state.lookAndFeel.get())
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        state.lookAndFeel.reset();
        juce::Typeface::clearTypefaceCache();
    }
}

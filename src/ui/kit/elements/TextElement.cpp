#include "ui/kit/elements/TextElement.h"

#include "ui/kit/RegionClickControl.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"

namespace TextElementDetail
{
enum class TokenKind
{
    text,
    open,
    close,
    separator
};

struct Token
{
    TokenKind kind;
    juce::String text;
};

std::vector<Token> tokenise (const juce::String& source)
{
    std::vector<Token> tokens;
    juce::String current;
    const auto flush = [&]
    {
        if (current.isNotEmpty())
            tokens.push_back ({ TokenKind::text, current });
        current.clear();
    };

    for (auto p = source.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '^')
        {
            if (! p.isEmpty())
                current += juce::String::charToString (p.getAndAdvance());
            continue;
        }
        if (c == '[' || c == ']' || c == '|')
        {
            flush();
            tokens.push_back ({ c == '[' ? TokenKind::open : c == ']' ? TokenKind::close : TokenKind::separator, {} });
            continue;
        }
        current += juce::String::charToString (c);
    }
    flush();
    return tokens;
}

constexpr int outside = -1;

/** The largest width a preferred size is measured with when no maximum is set. */
constexpr float unlimitedWidth = 2147483648.0f;

/** Whether a line may break after the slash at `at`: one inside a word, between two names. */
bool breaksAfterSlash (const juce::String& text, int at)
{
    return text[at] == '/' && at > 0 && at + 1 < text.length() && ! juce::CharacterFunctions::isWhitespace (text[at - 1])
           && ! juce::String ("\"'([").containsChar (text[at - 1])
           && ! juce::CharacterFunctions::isWhitespace (text[at + 1]) && text[at + 1] != '/';
}

/** The positions where the text is cut into runs, in order: after each slash inside a path, and inside each word
    wider than `wrapWidth` (0: no wrapping), after its last non-breaking blank that fits or else at the last character
    that fits, so that every piece fits a line of its own. */
std::vector<int> findBreaks (const juce::String& text, const juce::Font& font, float wrapWidth)
{
    std::vector<int> cuts;
    const auto fitsLine = [&] (int start, int end)
    { return wrapWidth <= 0.0f || font.getStringWidthFloat (text.substring (start, end)) <= wrapWidth; };
    const auto length = text.length();
    for (int at = 0; at < length;)
    {
        if (juce::CharacterFunctions::isWhitespace (text[at]))
        {
            ++at;
            continue;
        }
        // One piece the layout cannot break: up to a blank or after a slash inside a path.
        auto start = at;
        bool slash = false;
        while (at < length && ! juce::CharacterFunctions::isWhitespace (text[at]) && ! slash)
            slash = breaksAfterSlash (text, at++);
        while (! fitsLine (start, at))
        {
            auto fits = start + 1;
            while (fitsLine (start, fits + 1))
                ++fits;
            auto cut = fits;
            for (auto blank = fits; blank > start + 1; --blank)
                if (text[blank - 1] == 0x00a0)
                {
                    cut = blank;
                    break;
                }
            // A single character wider than the line stays whole: nothing narrower can be made of it.
            if (cut >= at)
                break;
            cuts.push_back (cut);
            start = cut;
        }
        if (slash)
            cuts.push_back (at);
    }
    return cuts;
}
} // namespace TextElementDetail

std::vector<RegionParser::Region> RegionParser::parse (const juce::String& text)
{
    using namespace TextElementDetail;
    std::vector<Region> regions;
    Region current;
    int state = outside;
    int counter = 0;

    for (const auto& token : tokenise (text))
    {
        switch (token.kind)
        {
            case TokenKind::open:
                state = 0;
                break;
            case TokenKind::text:
                if (state == outside || state == 0)
                {
                    current = {};
                    current.start = counter;
                    current.end = counter + token.text.length();
                    current.text = token.text;
                    counter = current.end;
                    if (state == outside)
                        regions.push_back (current);
                    else
                        state = 1;
                }
                else if (state == 1)
                {
                    current.kind = token.text;
                    state = 2;
                }
                else
                {
                    current.params.add (token.text);
                    ++state;
                }
                break;
            case TokenKind::separator:
                if (state == outside)
                    return regions;
                break;
            case TokenKind::close:
                if (state == outside)
                    return regions;
                // A bracket pair without display text yields no region.
                if (state >= 1)
                    regions.push_back (current);
                state = outside;
                break;
        }
    }
    return regions;
}

juce::String RegionParser::escape (const juce::String& text)
{
    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '[' || c == ']' || c == '|' || c == '^')
            escaped += "^";
        escaped += juce::String::charToString (c);
    }
    return escaped;
}

//==============================================================================
TextElement::TextElement (const ServiceProvider& serviceProvider, const StyleWrapper& style)
    : ControlElement (serviceProvider)
{
    const auto& kind = TextElementKindAttributes::get();
    m_defaultRunStyle.set (kind.KIND_FONT, OptionalFont (juce::Font()));
    m_defaultRunStyle.set (kind.KIND_COLOUR, juce::Colour (0xffffffff));
    m_attributedString.setLineSpacing (0.0f);
    m_attributedString.setWordWrap (juce::AttributedString::byWord);
    m_attributedString.setReadingDirection (juce::AttributedString::natural);
    m_attributedString.setJustification (juce::Justification::left);
    setStyle (style);
}

const ConfigurableClass& TextElement::getConfigurableClass() const
{
    return TextElementAttributes::getEffectiveClass();
}

void TextElement::setText (const juce::String& text)
{
    m_text = text;
    m_validSteps = 0;
    repaint();
}

void TextElement::setKindStyle (const juce::String& kind, const AttributeListSet& styles)
{
    m_kindStyles[kind] = styles;
    lowerValidSteps (3);
}

juce::BorderSize<float> TextElement::getBorders() const
{
    const auto* borders = getStyle().get (TextElementAttributes::get().BORDERS);
    return borders != nullptr ? *borders : juce::BorderSize<float>();
}

juce::Rectangle<float> TextElement::ensureLayout()
{
    const auto b = getBorders();
    const juce::Rectangle<float> area (b.getLeft(),
                                       b.getTop(),
                                       (float) getWidth() - b.getLeft() - b.getRight(),
                                       (float) getHeight() - b.getTop() - b.getBottom());
    runSteps (6, area.getWidth());
    return area;
}

void TextElement::runSteps (int upTo, float width)
{
    while (m_validSteps < upTo)
    {
        switch (m_validSteps)
        {
            case 1:
                m_regions = RegionParser::parse (m_text);
                break;
            case 2:
                resolveKindStyles();
                break;
            case 3:
                buildAttributedString();
                break;
            case 4:
                m_layout.createLayout (m_attributedString, width);
                break;
            case 5:
                computeRegionBounds();
                break;
            default:
                break;
        }
        ++m_validSteps;
    }
}

void TextElement::resolveKindStyles()
{
    m_regionStates.resize (m_regions.size(), 0);
    m_regionKindStyles.assign (m_regions.size(), nullptr);
    for (size_t i = 0; i < m_regions.size(); ++i)
        if (const auto found = m_kindStyles.find (m_regions[i].kind); found != m_kindStyles.end())
            m_regionKindStyles[i] = &found->second;
}

void TextElement::buildAttributedString()
{
    const auto& kind = TextElementKindAttributes::get();
    m_attributedString.clear();
    // The width the text wraps at, as it is measured (none when it does not wrap).
    const auto* maxWidth = getStyle().get (TextElementAttributes::get().MAX_TEXT_WIDTH);
    const auto wrapWidth = maxWidth != nullptr ? (float) *maxWidth - 2.0f : 0.0f;
    for (size_t i = 0; i < m_regions.size(); ++i)
    {
        const AttributeList* list = &m_defaultRunStyle;
        if (const auto* set = m_regionKindStyles[i]; set != nullptr && ! set->empty())
            list = &(*set)[(size_t) juce::jlimit (0, (int) set->size() - 1, m_regionStates[i])];

        const auto* font = list->get (kind.KIND_FONT);
        const auto* colour = list->get (kind.KIND_COLOUR);
        const auto runFont = font != nullptr && font->has_value() ? **font : juce::Font();
        const auto runColour = colour != nullptr ? *colour : juce::Colour();
        const auto nudgedFont = runFont.withExtraKerningFactor (runFont.getExtraKerningFactor() + 1.0e-6f);
        // A path longer than the line breaks after one of its slashes, and a word or folder name wider than the line
        // inside it: the layout breaks lines only at blanks or between runs, so each piece is a run of its own (runs
        // alike are merged, so every other piece's font differs by a kerning no eye can see).
        const auto& text = m_regions[i].text;
        const auto cuts = TextElementDetail::findBreaks (text, runFont, wrapWidth);
        int start = 0;
        bool nudged = false;
        for (const auto at : cuts)
        {
            m_attributedString.append (text.substring (start, at), nudged ? nudgedFont : runFont, runColour);
            nudged = ! nudged;
            start = at;
        }
        m_attributedString.append (text.substring (start), nudged ? nudgedFont : runFont, runColour);
    }
}

void TextElement::computeRegionBounds()
{
    const auto b = getBorders();
    const auto contentWidth = (float) getWidth() - b.getLeft() - b.getRight();
    const auto contentHeight = (float) getHeight() - b.getTop() - b.getBottom();
    const auto* justificationValue = getStyle().get (TextElementAttributes::get().JUSTIFICATION);
    const auto j = justificationValue != nullptr ? *justificationValue : juce::Justification (0);

    auto offsetX = b.getLeft();
    if (j.testFlags (juce::Justification::horizontallyCentred))
        offsetX += (contentWidth - m_layout.getWidth()) * 0.5f;
    else if (j.testFlags (juce::Justification::right))
        offsetX += contentWidth - m_layout.getWidth();
    auto offsetY = b.getTop();
    if (j.testFlags (juce::Justification::verticallyCentred))
        offsetY += (contentHeight - m_layout.getHeight()) * 0.5f;
    else if (j.testFlags (juce::Justification::bottom))
        offsetY += contentHeight - m_layout.getHeight();

    m_regionBounds.assign (m_regions.size(), {});
    size_t cursor = 0;
    for (const auto& line : m_layout)
    {
        for (const auto* run : line.runs)
        {
            while (cursor < m_regions.size() && m_regions[cursor].end <= run->stringRange.getStart())
                ++cursor;
            if (cursor >= m_regions.size())
                return;

            const auto& region = m_regions[cursor];
            if (region.start > run->stringRange.getStart() || run->stringRange.getEnd() > region.end)
                continue;

            auto left = std::numeric_limits<float>::max();
            auto right = std::numeric_limits<float>::lowest();
            for (const auto& glyph : run->glyphs)
            {
                left = std::min (left, glyph.anchor.x);
                right = std::max (right, glyph.anchor.x + glyph.width);
            }
            if (run->glyphs.isEmpty())
                continue;

            const auto top = std::round (line.lineOrigin.y - line.ascent);
            const auto bottom = line.lineOrigin.y + line.descent;
            m_regionBounds[cursor].push_back ({ (int) (line.lineOrigin.x + offsetX + left),
                                                (int) (top + offsetY),
                                                (int) (right - left),
                                                juce::roundToInt (bottom - (line.lineOrigin.y - line.ascent)) });
        }
    }
}

void TextElement::paint (juce::Graphics& g)
{
    const auto area = ensureLayout();
    m_layout.draw (g, area);
}

void TextElement::resized()
{
    lowerValidSteps (4);
}

void TextElement::moved()
{
    lowerValidSteps (4);
}

std::optional<ElementSize> TextElement::getPreferredSize() const
{
    // Measuring runs the cached steps up to the attributed string; the element's own layout is left alone.
    auto& self = const_cast<TextElement&> (*this);
    self.runSteps (4, 0.0f);

    const auto* maxWidth = getStyle().get (TextElementAttributes::get().MAX_TEXT_WIDTH);
    const auto measuringWidth = maxWidth != nullptr ? (float) *maxWidth - 2.0f : TextElementDetail::unlimitedWidth;
    juce::TextLayout measured;
    measured.createLayout (m_attributedString, measuringWidth);
    const auto b = getBorders();
    return ElementSize{ (int) measured.getWidth() + (int) (b.getLeft() + b.getRight()) + 2,
                        (int) measured.getHeight() + (int) (b.getTop() + b.getBottom()) };
}

void TextElement::setOwnerControl (ControlElement* owner)
{
    m_regionSource = dynamic_cast<RegionClickControlBase*> (owner);
    ControlElement::setOwnerControl (owner);
}

void TextElement::controlStateChanged()
{
    if (m_regionSource != nullptr)
    {
        const auto hovered = m_regionSource->getHoveredRegion();
        if (hovered != m_hoveredRegion)
        {
            ensureLayout();
            if (m_hoveredRegion.has_value() && *m_hoveredRegion >= 0 && *m_hoveredRegion < (int) m_regionStates.size())
                m_regionStates[(size_t) *m_hoveredRegion] = 0;
            if (hovered.has_value() && *hovered >= 0 && *hovered < (int) m_regionStates.size())
                m_regionStates[(size_t) *hovered] = 1;
            m_hoveredRegion = hovered;
            lowerValidSteps (3);
            repaint();
        }
    }
    ControlElement::controlStateChanged();
}

void TextElement::styleChanged()
{
    const auto& a = TextElementAttributes::get();
    const auto& kind = TextElementKindAttributes::get();
    m_validSteps = 0;
    const auto* justification = getStyle().get (a.JUSTIFICATION);
    m_attributedString.setJustification (justification != nullptr ? *justification : juce::Justification (0));
    const auto* colour = getStyle().get (a.COLOUR);
    const auto* font = getStyle().get (a.FONT);
    m_defaultRunStyle = AttributeList();
    m_defaultRunStyle.set (kind.KIND_COLOUR, colour != nullptr ? *colour : juce::Colour());
    m_defaultRunStyle.set (kind.KIND_FONT, font != nullptr && font->has_value() ? *font : OptionalFont (juce::Font()));
}

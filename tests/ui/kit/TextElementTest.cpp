#include "support/ui/KitTestEditor.h"

#include "ui/kit/RegionClickControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/styles/StyleAttributeCatalogue.h"

#include <gtest/gtest.h>

namespace
{
struct ParsedRegion
{
    juce::String text, kind;
    juce::StringArray params;
    int start;

    friend bool operator== (const ParsedRegion&, const ParsedRegion&) = default;
    friend std::ostream& operator<< (std::ostream& s, const ParsedRegion& r)
    {
        return s << "[" << r.text << "|" << r.kind << "|" << r.params.joinIntoString (",") << " @" << r.start << "]";
    }
};

std::vector<ParsedRegion> parsed (const juce::String& text)
{
    std::vector<ParsedRegion> result;
    for (const auto& r : RegionParser::parse (text))
        result.push_back ({ r.text, r.kind, r.params, r.start });
    return result;
}

AttributeList textStyle (int maxWidth = 0)
{
    const auto& a = TextElementAttributes::get();
    AttributeList list;
    list.set (a.COLOUR, juce::Colours::white);
    list.set (a.FONT, OptionalFont (juce::Font (14.0f)));
    if (maxWidth > 0)
        list.set (a.MAX_TEXT_WIDTH, maxWidth);
    return list;
}
} // namespace

TEST (RegionParser, MarkupBecomesRegions)
{
    struct ParseCase
    {
        const char* text;
        std::vector<ParsedRegion> expected;
    };
    const juce::String accented = juce::CharPointer_UTF8 ("\xc3\xa9[x|link|u]");
    const ParseCase cases[] = {
        { "Read the [manual|link|target] first",
          { { "Read the ", "", {}, 0 }, { "manual", "link", { "target" }, 9 }, { " first", "", {}, 15 } } },
        { "a^[b^]c", { { "a[b]c", "", {}, 0 } } },
        { "x]y", { { "x", "", {}, 0 } } },
        { "ab[open|link|u", { { "ab", "", {}, 0 } } },
        { "[t]", { { "t", "", {}, 0 } } },
        { "[|link|u]", { { "link", "u", {}, 0 } } },
        { "[t|link|a|b]", { { "t", "link", { "a", "b" }, 0 } } },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parsed (c.text), c.expected) << c.text;

    const auto withAccent = RegionParser::parse (accented);
    ASSERT_EQ (withAccent.size(), 2u);
    EXPECT_EQ (withAccent[1].start, 1) << "positions count code points";
}

TEST (RegionParser, EscapedOutsideTextIsNeverMarkup)
{
    const juce::String reply = "Server said [click|link|http://evil.example] ^ | done]";
    const auto regions = RegionParser::parse (RegionParser::escape (reply));
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0].text, reply);
    EXPECT_TRUE (regions[0].kind.isEmpty());
}

TEST (TextElement, PreferredSizeFollowsTheTextUpToItsMaximum)
{
    KitTestEditor editor;
    TextElement empty (editor.provider, {});
    auto style = textStyle();
    style.set (TextElementAttributes::get().BORDERS, juce::BorderSize<float> (1.0f, 3.0f, 2.0f, 4.0f));
    empty.applyStyle ({ style });
    EXPECT_EQ (empty.getPreferredSize(), (ElementSize{ 2 + 7, 3 }));

    TextElement wrapped (editor.provider, {});
    wrapped.applyStyle ({ textStyle (200) });
    wrapped.setText (
        "A long sentence that certainly needs more than two hundred pixels when it is laid out in one line.");
    const auto size = wrapped.getPreferredSize();
    ASSERT_TRUE (size.has_value());
    EXPECT_LE (size->width, 200);
    EXPECT_GT (size->height, 20) << "it wraps";
}

TEST (TextElement, WrappedLinkHasOneRectanglePerLineAndClicksFromEither)
{
    KitTestEditor editor;
    RegionClickControl control (editor.provider);
    auto* text = new TextElement (editor.provider, {});
    text->applyStyle ({ textStyle() });
    text->setKindStyle ("link", { textStyle(), textStyle() });
    // A style of its own, so that the layout does not merge the region into its neighbour's run.
    AttributeList emphasis;
    emphasis.set (TextElementKindAttributes::get().KIND_COLOUR, juce::Colours::orange);
    text->setKindStyle ("e", { emphasis });
    text->setText ("Go [to the very long place over there|link|https://example.org/a] and [here|link|] and [note|e|x]");
    control.addPart (PartKeys::FRONT, text);
    std::vector<juce::String> opened;
    control.setRegionClickHandler (
        std::make_unique<LinkRegionClickHandler> (*text, [&] (const juce::String& link) { opened.push_back (link); }));
    control.setSize (120, 200);
    text->ensureLayout();

    const auto& bounds = text->getRegionBounds();
    ASSERT_EQ (bounds.size(), 6u);
    ASSERT_GE (bounds[1].size(), 2u) << "the long link wraps";
    ASSERT_GE (bounds[5].size(), 1u);

    MouseDriver mouse (control);
    mouse.enter ({ 1, 150 });
    for (const auto& r : { bounds[1].front(), bounds[1].back() })
    {
        mouse.move (r.getCentre());
        EXPECT_EQ (control.getHoveredRegion(), std::optional<int> (1));
        EXPECT_EQ (text->getRegionStates()[1], 1) << "the text shows the hovered link";
        mouse.press (r.getCentre());
        mouse.release (r.getCentre());
    }
    EXPECT_EQ (opened, (std::vector<juce::String>{ "https://example.org/a", "https://example.org/a" }));

    mouse.move (bounds[3].front().getCentre());
    EXPECT_EQ (control.getHoveredRegion(), std::optional<int> (3));
    mouse.press (bounds[3].front().getCentre());
    mouse.release (bounds[3].front().getCentre());
    EXPECT_EQ (opened.size(), 2u) << "a link without a parameter clicks nothing";

    mouse.move (bounds[5].front().getCentre());
    EXPECT_FALSE (control.getHoveredRegion().has_value()) << "regions of kind e are never hovered";
    mouse.exit();
    EXPECT_FALSE (control.getHoveredRegion().has_value());
    EXPECT_EQ (text->getRegionStates()[1], 0);
}

TEST (Links, OnlyWebAddressesOpen)
{
    for (const auto* refused : { "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "", "https://" })
        EXPECT_FALSE (openWebLink (refused)) << refused;
}

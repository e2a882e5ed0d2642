#include "ModuleEditorFixture.h"
#include "support/ui/ComponentPixels.h"

#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerCatalogue.h"
#include "ui/displays/EnvelopeFollowerKestrelonControls.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/modules/EnvelopeFollowerFlexerWaveUi.h"
#include "ui/modules/FlexerWaveUi.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveButtons.h"
#include "ui/wave/WaveControl.h"
#include "ui/wave/WaveCurve.h"

// The parts of the module editors that take looks of their own, checked in the product's editor as a host opens it:
// what each part draws, or the attribute it draws with, against the figures of its look.

namespace
{
using ComponentPixels::paint;

/** Within the rounding of the software renderer's blending. */
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return ComponentPixels::near (a, b, tolerance);
}

/** The colour index 0 of an SVG element's palette in a control state. */
juce::Colour iconColour (ControlElement& element, ControlState state)
{
    for (const auto& entry : element.stateValue (state, SvgElement::palettes()))
        if (entry.index == 0)
            return entry.colour;
    return {};
}

/** Every descendant of a component of one type, depth first. */
template <typename T>
void collect (juce::Component& root, std::vector<T*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<T*> (child))
            found.push_back (match);
        collect (*child, found);
    }
}

/** The choice button of a panel whose FRONT label reads `text`. */
CompositeControl* buttonLabelled (juce::Component& root, const juce::String& text)
{
    std::vector<CompositeControl*> controls;
    collect (root, controls);
    for (auto* control : controls)
        if (auto* label = dynamic_cast<LabelElement*> (control->findPart (PartKeys::FRONT)))
            if (label->getCurrentText() == text)
                return control;
    return nullptr;
}
} // namespace

struct ModuleLooksTest : ModuleEditorFixture
{
    /** The module shown in the product editor, as selecting it on the module line shows it. */
    FlexerUiBandSplitted* show (FlexerId id, int lane = -1)
    {
        ProductTestInstance::showOnly (state(), id);
        state().selectedSection.set (SectionId{ id, lane >= 0 ? lane : getFlexerConfig (id).mainSectionIndex });
        shell->timerCallback();
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
        if (ui != nullptr)
            ui->updateIfNeeded();
        return ui;
    }

    const ProductStyles& styles() const
    {
        return dynamic_cast<const ProductStyles&> (*services().findService<StylesBase> (ServiceDomain::editor));
    }
    const Colours& colours() const { return styles().getColours(); }

    /** A module's catalogue colour of a band (slot 1 + band). */
    static juce::Colour bandColour (FlexerId id, Defs::Band band)
    {
        return juce::Colour (getFlexerConfig (id).colours[(size_t) (1 + (int) band)]);
    }
};

// The Pitch lanes span -24..24 semitones in 48 steps: besides the semitone lines their grid draws the perfect fifths
// of every octave (+19, +7, -5 and -17 semitones, a fifth above each octave line) in their own grey, and the quarters
// (the octaves) in a brighter grey than the standard grid's. The wave panel's smoothing control is one of the wave
// editor's buttons: rounded, its value in the 13.2 pixel font.
TEST_F (ModuleLooksTest, PitchGridDrawsThePerfectFifthsAndTheWaveEditorButtonsTakeTheirLook)
{
    state().waveSettings.showNoteGrid.set (false);
    auto* ui = show (PitchFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* wave = ui->getWaveUi()->getWaveControl();
    ASSERT_NE (wave, nullptr);
    auto& grid = wave->getGridComponent();
    ASSERT_GT (grid.getHeight(), 200);

    const auto grey = [] (float brightness, juce::uint8 alpha)
    { return juce::Colour (0xff212121).withMultipliedBrightness (brightness).withAlpha (alpha); };
    const auto narrow = juce::Colour (0xff151516).withMultipliedBrightness (1.75f).withAlpha ((juce::uint8) 0x80);
    const auto medium = grey (2.0f, 0x66);
    const auto fifth = grey (2.4f, 0x66);
    const auto wideHorizontal = grey (3.0f, 0x80);

    const auto image = paint (grid);
    const auto m = grid.margins;
    const auto u = (float) (grid.getHeight() - m.getTop() - m.getBottom() - 1) / 48.0f;
    const auto rowOf = [&] (int semitones) { return (int) ((float) m.getTop() + (float) (24 - semitones) * u); };
    // A column between two time lines.
    const auto width = (float) (grid.getWidth() - m.getLeftAndRight());
    const auto column = m.getLeft() + (int) (width / 64.0f * 1.5f);
    ASSERT_EQ (image.getPixelAt (column, rowOf (1) + 1).getAlpha(), 0) << "between two semitone lines";

    for (const auto semitones : { 19, 7, -5, -17 })
        EXPECT_TRUE (near (image.getPixelAt (column, rowOf (semitones)), narrow.overlaidWith (fifth)))
            << semitones << ": " << image.getPixelAt (column, rowOf (semitones)).toDisplayString (true);
    for (const auto semitones : { 8, 6, -4 })
        EXPECT_TRUE (near (image.getPixelAt (column, rowOf (semitones)), narrow)) << semitones;
    for (const auto octave : { 12, -12 })
        EXPECT_TRUE (near (image.getPixelAt (column, rowOf (octave)),
                           narrow.overlaidWith (medium).overlaidWith (wideHorizontal)))
            << octave << ": " << image.getPixelAt (column, rowOf (octave)).toDisplayString (true);

    auto* smoothing = ui->getWaveUi()->getSmoothingControl();
    ASSERT_NE (smoothing, nullptr);
    auto* back = smoothing->findPart (PartKeys::BACK);
    ASSERT_NE (back, nullptr);
    const auto* corners = back->getStyle().get (BackgroundElementAttributes::get().CORNERS);
    ASSERT_NE (corners, nullptr);
    EXPECT_EQ (*corners, (Corners{ 3.0f, true, true, true, true }));
    auto* value = dynamic_cast<LabelElement*> (smoothing->findPart (PartKeys::VALUE));
    ASSERT_NE (value, nullptr);
    EXPECT_FLOAT_EQ (value->getFont().getHeight(), 13.2f);
}

// The strip of wave buttons is a box in the panel background: the gap between the factory and the user buttons
// shows it.
TEST_F (ModuleLooksTest, WaveButtonStripIsABoxInThePanelBackground)
{
    auto* ui = show (VolumeFlexerId);
    ASSERT_NE (ui, nullptr);
    auto* strip = ui->getWaveUi()->getWaveButtons();
    ASSERT_NE (strip, nullptr);
    const auto image = paint (*strip);
    for (const auto& at : { juce::Point<int> (520, 35), juce::Point<int> (300, 50), juce::Point<int> (1036, 40) })
        EXPECT_EQ (image.getPixelAt (at.x, at.y), colours().panelBack) << at.toString();
}

// The Liquid editor's "Mode" shows a plus for 0 and a minus for 1, both in the text colours while the effect is on
// and in the dimmed colours while it is off: the minus is as readable as the plus.
TEST_F (ModuleLooksTest, LiquidModeIconIsReadableInBothValues)
{
    auto& band = *state().liquid.getBand (Defs::Band::mid);
    band.mode.setValueIndex (1, {});
    struct Case
    {
        int type;
        const juce::Colour Colours::*normal;
    };
    for (const auto& c : { Case{ 2, &Colours::text }, Case{ 1, &Colours::text }, Case{ 0, &Colours::dimText } })
    {
        band.typeWithBypass.setValueIndex (c.type, {});
        auto* ui = show (LiquidFlexerId);
        ASSERT_NE (ui, nullptr);
        ui->updateIfNeeded();
        std::vector<FlipControl*> options;
        collect (*ui->getControlBox(), options);
        FlipControl* mode = nullptr;
        for (auto* option : options)
            if (auto* caption = dynamic_cast<LabelElement*> (option->findPart (PartKeys::CAPTION)))
                if (caption->getCurrentText() == "Mode")
                    mode = option;
        ASSERT_NE (mode, nullptr) << c.type;
        auto* icon = mode->findPart (PartKeys::FRONT);
        ASSERT_NE (icon, nullptr);
        const auto expected = colours().*(c.normal);
        for (const auto s : { ControlState::NORMAL, ControlState::ON })
            EXPECT_EQ (iconColour (*icon, s), expected) << "type " << c.type << ", state " << (int) s;
    }
}

// The Crush editor shows its spectrum in a rounded box of the editor's background colour; other editors keep the
// panel colour.
TEST_F (ModuleLooksTest, CrushSpectrumSitsInARoundedBackgroundBox)
{
    struct Case
    {
        FlexerId id;
        const juce::Colour Colours::*back;
        bool rounded;
    };
    for (const auto& c :
         { Case{ CrushFlexerId, &Colours::background, true }, Case{ FilterFlexerId, &Colours::panelBack, false } })
    {
        auto* ui = show (c.id);
        ASSERT_NE (ui, nullptr);
        auto* box = ui->getSpectrumBox();
        ASSERT_NE (box, nullptr);
        const auto image = paint (*box);
        EXPECT_EQ (image.getPixelAt (4, box->getHeight() / 2), colours().*(c.back)) << getFlexerConfig (c.id).name;
        // A rounded corner leaves the corner pixel (nearly) uncovered.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() < 128, c.rounded) << getFlexerConfig (c.id).name;
    }
}

// The Filter's type menu draws its five section-header icons in the text colour (black under the pointer) and keeps
// them 10 pixels clear of the menu's right edge at every scale.
TEST_F (ModuleLooksTest, FilterTypeMenuHeaderIconsAreTextColouredAndClearOfTheRightEdge)
{
    auto* ui = show (FilterFlexerId);
    ASSERT_NE (ui, nullptr);
    std::vector<SelectControl*> menus;
    collect (*ui->getControlBox(), menus);
    ASSERT_FALSE (menus.empty());
    auto* lookAndFeel = services().findService<BxLookAndFeel> (ServiceDomain::editor);
    ASSERT_NE (lookAndFeel, nullptr);

    int headers = 0;
    const auto menu = menus.front()->createPopupMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSectionHeader || item.image == nullptr)
            continue;
        ++headers;
        ASSERT_GE (item.image->getNumChildComponents(), 2);
        for (const auto& [child, colour] : { std::pair (0, colours().text), std::pair (1, juce::Colours::black) })
        {
            const auto* drawable = dynamic_cast<juce::Drawable*> (item.image->getChildComponent (child));
            ASSERT_NE (drawable, nullptr);
            juce::Image image (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
            {
                juce::Graphics g (image);
                drawable->draw (g, 1.0f);
            }
            int inked = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
                    {
                        ++inked;
                        EXPECT_TRUE (near (p, colour)) << item.text << " child " << child;
                    }
            EXPECT_GT (inked, 0) << item.text;
        }

        // The header row as the menu window draws it, at 100 % and 200 %.
        for (const auto scale : { 1, 2 })
        {
            const juce::Rectangle<int> row (0, 0, 180, 24);
            juce::Image image (juce::Image::ARGB,
                               row.getWidth() * scale,
                               row.getHeight() * scale,
                               true,
                               juce::SoftwareImageType());
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                lookAndFeel->drawSectionHeaderIcon (g, row, item);
            }
            int rightmost = -1;
            for (int x = 0; x < image.getWidth(); ++x)
                for (int y = 0; y < image.getHeight(); ++y)
                    if (image.getPixelAt (x, y).getAlpha() > 0)
                        rightmost = x;
            ASSERT_GE (rightmost, 0) << item.text;
            EXPECT_LT (rightmost, (row.getWidth() - 1 - 10) * scale) << item.text << " at " << scale * 100 << " %";
        }
    }
    EXPECT_EQ (headers, 5);
}

// The envelope follower's two switches (expand and power) take the follower's flip-button background: the section
// colour at rest, the view hover colour under the pointer, the drag colour while pressed, in both of their values.
// The expand switch's icon lies wholly inside the 14-pixel switch at the panel's top edge, collapsed and expanded.
TEST_F (ModuleLooksTest, EnvelopeFollowerSwitchesTakeTheFollowButtonBackgroundAndShowTheirWholeIcon)
{
    auto* follower = state()
                         .getFlexerState (DriveFlexerId)
                         ->getBandState (Defs::Band::mid)
                         ->getSection (0)
                         ->getEnvelopeFollowerState();
    ASSERT_NE (follower, nullptr);
    follower->active.set (true);
    auto* ui = show (DriveFlexerId, 0);
    ASSERT_NE (ui, nullptr);
    auto* panel = dynamic_cast<EnvelopeFollowerFlexerWaveUi*> (ui->getWaveUi());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getControls(), nullptr);
    for (auto* button : { panel->getControls()->getExpandButton(), panel->getControls()->getActiveButton() })
    {
        ASSERT_NE (button, nullptr);
        auto* back = button->findPart (PartKeys::BACK);
        ASSERT_NE (back, nullptr);
        const auto& c = colours();
        const auto& bg = BackgroundElement::colours();
        for (const auto& [s, expected] : { std::pair (ControlState::NORMAL, c.sectionBack),
                                           std::pair (ControlState::OVER, c.viewBackOver),
                                           std::pair (ControlState::DOWN, c.flexerButtonBackDrag),
                                           std::pair (ControlState::ON, c.sectionBack),
                                           std::pair (ControlState::ON_OVER, c.viewBackOver),
                                           std::pair (ControlState::ON_DOWN, c.flexerButtonBackDrag) })
            EXPECT_EQ (back->stateValue (s, bg), expected) << (int) s;
    }

    auto* expand = panel->getControls()->getExpandButton();
    for (const auto expanded : { false, true })
    {
        follower->expanded.set (expanded);
        auto* icon = expand->findPart (PartKeys::FRONT);
        ASSERT_NE (icon, nullptr);
        ASSERT_EQ (icon->getBounds(), expand->getLocalBounds());
        // The top row is the panel's top edge: neither it nor the bottom row holds any of the icon.
        const auto image = paint (*icon);
        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++inked;
                    EXPECT_TRUE (y > 0 && y < image.getHeight() - 1)
                        << x << ", " << y << " expanded " << (int) expanded;
                }
        EXPECT_GT (inked, 20);
    }
}

// The Time panel's stopped-transport notice: 15 pixels, right-aligned, in the band's lit colour.
TEST_F (ModuleLooksTest, TimePanelNoticeIsRightAlignedInTheLitBandColour)
{
    auto* ui = show (TimeFlexerId);
    ASSERT_NE (ui, nullptr);
    std::vector<LabelElement*> labels;
    collect (*ui->getWaveUi(), labels);
    const auto notice =
        std::find_if (labels.begin(),
                      labels.end(),
                      [] (LabelElement* label)
                      { return label->getCurrentText() == texts().kestrelonTimeBypassedWhilePlaybackStopped.value; });
    ASSERT_NE (notice, labels.end());
    EXPECT_FLOAT_EQ ((*notice)->getFont().getHeight(), 15.0f);
    const auto* justification = (*notice)->getStyle().get (LabelElement::justificationAttribute());
    ASSERT_NE (justification, nullptr);
    EXPECT_EQ (justification->getFlags(), juce::Justification::right);
    EXPECT_EQ ((*notice)->stateValue (ControlState::NORMAL, LabelElement::colours()),
               colours().makeOn (bandColour (TimeFlexerId, ui->getWaveUi()->getBand())));
}

// The Filter's resonance-lane highlight is the accent colour at alpha 0x1a.
TEST_F (ModuleLooksTest, FilterResonanceHighlightIsTheFaintAccent)
{
    auto& band = *state().filter.getBand (Defs::Band::mid);
    band.typeWithoutBypass.setValueIndex (4, {}); // "Warm LP 24dB" rings by itself
    band.safeResonance.set (false);
    auto* ui = show (FilterFlexerId, 1);
    ASSERT_NE (ui, nullptr);
    auto* strip = ui->getWaveUi()->getWaveControl()->findChildWithID ("selfOscillationStrip");
    ASSERT_NE (strip, nullptr);
    ASSERT_TRUE (strip->isVisible());
    // Over black, as it lies over the dark wave area.
    juce::Image image (juce::Image::RGB, strip->getWidth(), strip->getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        strip->paintEntireComponent (g, true);
    }
    const auto expected = juce::Colours::black.overlaidWith (juce::Colour (0x1aec7811));
    EXPECT_TRUE (near (image.getPixelAt (strip->getWidth() / 2, 0), expected, 1))
        << image.getPixelAt (strip->getWidth() / 2, 0).toDisplayString (true) << " " << expected.toDisplayString (true);
}

// The Oscilloscope's four view buttons form one group with rounded outer corners; their 15 pixel labels light in the
// band colour and keep no hover colour of their own while lit.
TEST_F (ModuleLooksTest, OscilloscopeViewButtonsFormOneRoundedGroup)
{
    auto* ui = show (OscilloscopeFlexerId);
    ASSERT_NE (ui, nullptr);
    const auto band = ui->getWaveUi()->getBand();
    struct Case
    {
        const char* name;
        Corners corners;
    };
    for (const auto& c : { Case{ "Left", { 3.0f, true, false, false, true } },
                           Case{ "Both", { 3.0f, false, false, false, false } },
                           Case{ "Split", { 3.0f, false, false, false, false } },
                           Case{ "Right", { 3.0f, false, true, true, false } } })
    {
        auto* button = buttonLabelled (*ui->getWaveUi(), c.name);
        ASSERT_NE (button, nullptr) << c.name;
        auto* back = button->findPart (PartKeys::BACK);
        const auto* corners = back->getStyle().get (BackgroundElementAttributes::get().CORNERS);
        ASSERT_NE (corners, nullptr) << c.name;
        EXPECT_EQ (*corners, c.corners) << c.name;
        EXPECT_EQ (back->getStyle().get (BackgroundElementAttributes::get().ON_OVER), nullptr) << c.name;

        auto* front = dynamic_cast<LabelElement*> (button->findPart (PartKeys::FRONT));
        ASSERT_NE (front, nullptr);
        EXPECT_FLOAT_EQ (front->getFont().getHeight(), 15.0f) << c.name;
        EXPECT_EQ (front->getStyle().get (LabelElementAttributes::get().ON_OVER), nullptr) << c.name;
        EXPECT_EQ (front->stateValue (ControlState::ON, LabelElement::colours()),
                   colours().makeOn (bandColour (OscilloscopeFlexerId, band)))
            << c.name;
        EXPECT_EQ (front->stateValue (ControlState::DISABLED, LabelElement::colours()), colours().dimText) << c.name;
    }
}

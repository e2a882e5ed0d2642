#include "Gallery.h"

#include "library/LibraryDataFiles.h"
#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "resources/BinaryObject.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "ui/kit/Box.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/RegionClickControl.h"
#include "ui/kit/SearchControl.h"
#include "ui/kit/TriggerIndicator.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/BackgroundElements.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/RangeSliderElements.h"
#include "ui/kit/elements/SmoothingCurveElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/kit/elements/WaveElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"

// The kit page: every control and element kind in each control state, styled by the product's style sheet as the
// editor's screens style them. Pictures are "<kind>_<STATE>".

namespace KitPage
{
using P = ProductStyles;
const auto module = TimeFlexerId;
const auto band = Defs::Band::mid;

/** A plus sign in the single-colour space, standing for the product's icons. */
const char plusSvg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
                       "<path d=\"M7 2h2v5h5v2H9v5H7V9H2V7h5z\" fill=\"#ffffff\"/></svg>";
const BinaryObject plusIcon{ "gallery-plus.1.svg", plusSvg, (int) sizeof (plusSvg) - 1 };

/** A built item: the component to render and how to put it in a state. */
struct Specimen
{
    Specimen (juce::String n, std::unique_ptr<juce::Component> c, std::function<void (ControlState)> s)
        : name (std::move (n))
        , showState (std::move (s))
        , component (std::move (c))
    {
    }

    juce::String name;
    /** Holds the values the component is bound to: declared first, destroyed after the component. */
    std::function<void (ControlState)> showState;
    std::unique_ptr<juce::Component> component;
};

/** Puts a control into a state as the mouse and its value would. */
void forceState (ControlElement& control, ControlState state)
{
    control.setEnabled (state != ControlState::DISABLED);
    control.setControlState (state, control.getControlState());
}

std::function<void (ControlState)> stateOf (ControlElement* control, std::shared_ptr<void> keep = {})
{
    return [control, keep] (ControlState s) { forceState (*control, s); };
}

std::vector<Specimen> build (const ServiceProvider& sp)
{
    std::vector<Specimen> specimens;
    {
        auto button = std::make_unique<ClickControl> (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createButtonBackground)));
        button->addPart (PartKeys::LABEL,
                         new LabelElement (sp, LabelText ("Button"), StyleWrapper (&P::createDialogButtonLabel)));
        button->setSize (90, 24);
        auto* control = button.get();
        specimens.emplace_back ("ClickControl", std::move (button), stateOf (control));
    }
    {
        auto state = std::make_shared<FloatState> (0.6f);
        auto slider = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        slider->addPart (PartKeys::BACK,
                         new BackgroundElement (sp, StyleWrapper (&P::createControlBackground, { false })));
        slider->addPart (PartKeys::CAPTION,
                         new LabelElement (sp,
                                           LabelText ("Depth"),
                                           StyleWrapper (&P::createControlCaption, { module, band, true })));
        slider->addPart (PartKeys::BACK_ELEMENT,
                         new BackgroundElement (sp, StyleWrapper (&P::createSliderSlot, { false, false })));
        slider->addPart (PartKeys::BAR,
                         new BarElement (sp,
                                         BarElement::vertical (false),
                                         StyleWrapper (&P::createSliderBar, { module, band, true })));
        slider->addPart (
            PartKeys::VALUE,
            new LabelElement (sp, LabelText ("60 %"), StyleWrapper (&P::createControlValue, { module, band, true })));
        slider->setLayout (std::make_unique<LambdaControlLayout> (
            [] (LambdaControlLayout& layout)
            {
                const auto area = layout.getControlArea();
                layout.setPartBounds (PartKeys::BACK, area);
                layout.setPartBounds (PartKeys::CAPTION, area.reduced (6, 3).withHeight (14));
                layout.setPartBounds (PartKeys::VALUE, area.reduced (6, 3).withTrimmedTop (12).withHeight (16));
                const auto slot = juce::Rectangle<int> (6, area.getBottom() - 10, area.getWidth() - 12, 5);
                layout.setPartBounds (PartKeys::BACK_ELEMENT, slot);
                layout.setPartBounds (PartKeys::BAR, slot);
            }));
        slider->setSize (120, 46);
        auto* control = slider.get();
        specimens.emplace_back ("MoveControl", std::move (slider), stateOf (control, state));
    }
    {
        auto box = std::make_unique<Box> (sp, StyleWrapper (&P::createRoundedPanel));
        box->setSize (80, 40);
        specimens.emplace_back ("Box", std::move (box), [] (ControlState) {});
    }
    {
        auto owner = std::make_unique<ClickControl> (sp);
        owner->addPart (PartKeys::LABEL,
                        new LabelElement (sp,
                                          LabelText ("Label"),
                                          StyleWrapper (&P::createSelectorButtonLabel, { module, band, true })));
        owner->setSize (70, 20);
        auto* control = owner.get();
        specimens.emplace_back ("LabelElement", std::move (owner), stateOf (control));
    }
    {
        auto owner = std::make_unique<ClickControl> (sp);
        owner->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createGreyButtonBackground)));
        owner->setSize (60, 20);
        auto* control = owner.get();
        specimens.emplace_back ("BackgroundElement", std::move (owner), stateOf (control));
    }
    {
        // A pack button's frame: drawn while the button is on.
        auto owner = std::make_unique<ClickControl> (sp);
        owner->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createListItemBackground)));
        owner->addPart (PartKeys::FRONT,
                        new FrameElement (sp, StyleWrapper (&LibraryBaseStyles::createPackButtonFrame)));
        owner->addPart (PartKeys::LABEL,
                        new LabelElement (sp, LabelText ("Pack"), StyleWrapper (&P::createListItemLabel)));
        owner->setSize (120, 44);
        auto* control = owner.get();
        specimens.emplace_back ("FrameElement", std::move (owner), stateOf (control));
    }
    {
        auto owner = std::make_unique<ClickControl> (sp);
        owner->addPart (PartKeys::BACK,
                        new GradientElement (sp,
                                             GradientElement::toRight(),
                                             StyleWrapper (&P::createPanGradient, { module, band })));
        owner->setSize (120, 12);
        auto* control = owner.get();
        specimens.emplace_back ("GradientElement", std::move (owner), stateOf (control));
    }
    {
        auto box = std::make_unique<SvgBox> (sp, plusIcon, StyleWrapper (&P::createParameterDot, { module, band }));
        box->setSize (20, 20);
        specimens.emplace_back ("SvgBox", std::move (box), [] (ControlState) {});
    }
    {
        auto bar = std::make_unique<ProgressBar> (sp, StyleWrapper (&LibraryBaseStyles::createSyncProgressBar));
        bar->m_progress = 0.4f;
        bar->setSize (140, 4);
        specimens.emplace_back ("ProgressBar", std::move (bar), [] (ControlState) {});
    }
    {
        auto state = std::make_shared<FloatState> (0.7f);
        auto slider = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        slider->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createLfoBarSlot)));
        slider->addPart (
            PartKeys::BAR,
            new BarElement (sp, BarElement::vertical (false), StyleWrapper (&P::createLfoBar, { module, band })));
        slider->setSize (12, 80);
        auto* control = slider.get();
        specimens.emplace_back ("BarElement", std::move (slider), stateOf (control, state));
    }
    {
        auto state = std::make_shared<FloatState> (0.4f);
        auto owner = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        owner->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createEnvSliderSlot, { true })));
        owner->addPart (PartKeys::BAR,
                        new MeterElement (
                            sp,
                            [] { return 0.8f; },
                            MeterElement::verticalWithAbove (0.0f, 1.0f),
                            StyleWrapper (&P::createEnvFollowerMeter, { module, band, true, false })));
        owner->setSize (16, 80);
        auto* control = owner.get();
        specimens.emplace_back ("MeterElement", std::move (owner), stateOf (control, state));
    }
    {
        auto low = std::make_shared<FloatState> (0.25f);
        auto high = std::make_shared<FloatState> (0.7f);
        auto range = std::make_unique<RangeSliderControl> (sp, ValueAdapterCarrier (*low), ValueAdapterCarrier (*high));
        range->setStyle (StyleWrapper (&P::createBandRangeSlider));
        auto* back = new RangeSliderBackElement (sp);
        back->setStyle (StyleWrapper (&P::createBandRangeSliderTrack, { false }));
        auto* front = new RangeSliderElement (sp);
        front->setStyle (StyleWrapper (&P::createBandRangeSliderRange, { module, band }));
        range->addPart (PartKeys::BACK, back);
        range->addPart (PartKeys::FRONT, front);
        range->setSize (160, 24);
        auto* control = range.get();
        specimens.emplace_back ("RangeSliderControl",
                                std::move (range),
                                [control, low, high] (ControlState s) { forceState (*control, s); });
    }
    {
        auto state = std::make_shared<IntState<3>> (1);
        juce::PopupMenu menu;
        menu.addItem (1, "Low");
        menu.addItem (2, "Mid");
        menu.addItem (3, "High");
        auto select = std::make_unique<SelectControl> (sp, ValueAdapterCarrier (*state), nullptr, std::move (menu));
        select->addPart (PartKeys::BACK,
                         new BackgroundElement (sp, StyleWrapper (&P::createControlBackground, { false })));
        auto* label = new LabelElement (sp,
                                        LabelText (select->createStringConverterFromItemValues()),
                                        StyleWrapper (&P::createMenuValue, { true }));
        select->addPart (PartKeys::VALUE, label);
        select->setSize (90, 24);
        auto* control = select.get();
        specimens.emplace_back ("SelectControl", std::move (select), stateOf (control, state));
    }
    {
        auto state = std::make_shared<BoolState> (false);
        auto flip = std::make_unique<FlipControl> (sp, ValueAdapterCarrier (*state));
        flip->addPart (PartKeys::BACK,
                       new BackgroundElement (sp, StyleWrapper (&P::createFlipIconButtonBack, { module, band, true })));
        flip->addPart (
            PartKeys::FRONT,
            new SvgElement (sp, plusIcon, StyleWrapper (&P::createFlipIconButtonIcon, { module, band, true })));
        flip->setSize (26, 24);
        auto* control = flip.get();
        specimens.emplace_back ("FlipControl", std::move (flip), stateOf (control, state));
    }
    {
        auto state = std::make_shared<IntState<3>> (0);
        auto set = std::make_unique<SetControl> (sp, ValueAdapterCarrier (*state), nullptr, 2);
        set->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createSelectorButtonBackground)));
        set->addPart (PartKeys::LABEL,
                      new LabelElement (sp,
                                        LabelText ("2"),
                                        StyleWrapper (&P::createSelectorButtonLabel, { module, band, true })));
        set->setSize (30, 24);
        auto* control = set.get();
        specimens.emplace_back ("SetControl", std::move (set), stateOf (control, state));
    }
    {
        auto block = std::make_unique<RegionClickControl> (sp);
        auto* text = new TextElement (sp, StyleWrapper (&P::createDialogText));
        text->setKindStyle (linkRegionName.toString(), StyleWrapper (&P::createDialogTextKinds).resolve (sp));
        text->setKindStyle ("e", StyleWrapper (&P::createDialogTextBoldKind).resolve (sp));
        text->setText ("A [text|e] with a [link|link|https://example.org] in it");
        block->addPart (PartKeys::FRONT, text);
        block->setSize (280, 24);
        auto* control = block.get();
        specimens.emplace_back ("TextElement", std::move (block), stateOf (control));
    }
    {
        auto field = std::make_unique<EditorControl> (sp, StyleWrapper (&P::createDialogTextField));
        field->addPart (PartKeys::BACK_ELEMENT,
                        new BackgroundElement (sp, StyleWrapper (&P::createDialogTextFieldBackground)));
        field->getEditor().setText ("Text entry", false);
        field->setSize (160, 28);
        auto* control = field.get();
        specimens.emplace_back ("EditorControl", std::move (field), stateOf (control));
    }
    {
        auto button = std::make_unique<ClickControl> (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createButtonBackground)));
        button->addPart (PartKeys::FRONT, new SvgElement (sp, plusIcon, StyleWrapper (&P::createButtonIcon)));
        button->setSize (26, 26);
        auto* control = button.get();
        specimens.emplace_back ("SvgElement", std::move (button), stateOf (control));
    }
    {
        auto state = std::make_shared<FloatState> (0.45f);
        auto owner = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        owner->addPart (PartKeys::BACK,
                        new BackgroundElement (sp, StyleWrapper (&P::createControlBackground, { false })));
        owner->addPart (PartKeys::FRONT,
                        new SmoothingCurveElement (sp, StyleWrapper (&P::createSmoothingGraph, { module, band })));
        owner->setSize (40, 40);
        auto* control = owner.get();
        specimens.emplace_back ("SmoothingCurveElement", std::move (owner), stateOf (control, state));
    }
    {
        auto button = std::make_unique<ClickControl> (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&P::createWaveButtonBackground)));
        auto* wave = new WaveElement (sp, StyleWrapper (&P::createWaveButtonPreview, { module, band }));
        button->addPart (PartKeys::FRONT, wave);
        button->setSize (60, 30);
        std::vector<float> samples (8192);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) samples.size());
        wave->setSamples (samples.data(), (int) samples.size());
        auto* control = button.get();
        specimens.emplace_back ("WaveElement", std::move (button), stateOf (control));
    }
    {
        // The indicator's light just after a trigger: one tick into its fade.
        auto trigger = std::make_shared<BoolState> (false);
        auto panel = std::make_unique<Box> (sp, StyleWrapper (&P::createTriggerIndicatorBack));
        panel->setSize (24, 24);
        auto* light = new Box (sp, StyleWrapper (&P::createTriggerIndicatorLight, { module, band }));
        light->setBounds (6, 6, 12, 12);
        panel->addChildComponent (light);
        auto indicator = std::make_shared<TriggerIndicator> (sp);
        indicator->setTarget (light, 0.75f);
        indicator->listenTo (*trigger);
        specimens.emplace_back ("TriggerIndicator",
                                std::move (panel),
                                [trigger, indicator] (ControlState)
                                {
                                    trigger->set (! trigger->getValue());
                                    indicator->tick();
                                });
    }
    return specimens;
}

/** The editor's plain panel colour, behind every specimen. */
juce::Colour backdrop (const ServiceProvider& sp)
{
    if (const auto* styles = dynamic_cast<const ProductStyles*> (sp.findService<StylesBase> (ServiceDomain::editor)))
        return styles->getColours().background;
    return juce::Colours::black;
}

/** One picture of every kind in every state: a row per kind, a column per state, for reviewing at a glance. */
juce::Image makeSheet (const std::vector<GalleryPicture>& pictures, const juce::StringArray& kinds, juce::Colour back)
{
    constexpr int labelWidth = 150, headerHeight = 20, gap = 4;
    int cellWidth = 0, cellHeight = 0;
    for (const auto& picture : pictures)
    {
        cellWidth = std::max (cellWidth, picture.image.getWidth());
        cellHeight = std::max (cellHeight, picture.image.getHeight());
    }
    juce::Image sheet (juce::Image::ARGB,
                       labelWidth + controlStateCount * (cellWidth + gap),
                       headerHeight + kinds.size() * (cellHeight + gap),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (back.darker (0.5f));
    g.setFont (12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    for (int s = 0; s < controlStateCount; ++s)
        g.drawText (getControlStateName ((ControlState) s),
                    labelWidth + s * (cellWidth + gap),
                    0,
                    cellWidth,
                    headerHeight,
                    juce::Justification::centred);
    for (int k = 0; k < kinds.size(); ++k)
    {
        const auto y = headerHeight + k * (cellHeight + gap);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.drawText (kinds[k], 4, y, labelWidth - 8, 24, juce::Justification::centredLeft);
        for (int s = 0; s < controlStateCount; ++s)
        {
            const auto& image = pictures[(size_t) (k * controlStateCount + s)].image;
            g.drawImageAt (image, labelWidth + s * (cellWidth + gap), y);
        }
    }
    return sheet;
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    const auto& sp = session.getProvider();
    const auto back = backdrop (sp);
    std::vector<GalleryPicture> pictures;
    juce::StringArray kinds;
    for (auto& specimen : build (sp))
    {
        kinds.add (specimen.name);
        for (int s = 0; s < controlStateCount; ++s)
        {
            const auto state = (ControlState) s;
            specimen.showState (state);
            pictures.push_back ({ specimen.name + "_" + getControlStateName (state),
                                  Gallery::snapshotOn (*specimen.component, back, 6) });
        }
    }
    auto sheet = makeSheet (pictures, kinds, back);
    pictures.push_back ({ "all_kinds_and_states", std::move (sheet) });
    return pictures;
}
} // namespace KitPage

KESTRELON_GALLERY_PAGE (kit, KitPage::render);

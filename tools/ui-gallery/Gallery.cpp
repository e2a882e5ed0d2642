#include "Gallery.h"

#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/TaskQueue.h"
#include "library/LibraryDataFiles.h"
#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "resources/BinaryObject.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "ui/kit/Box.h"
#include "ui/kit/BxMouse.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/RangeSliderControl.h"
#include "ui/kit/RegionClickControl.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/TriggerIndicator.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/EditPackDialog.h"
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
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/svg/UiCache.h"

namespace GalleryDetail
{
/** The gallery's style sheet: the product sheet on the chosen palette, with a look for every kit element built
    from the palette's colours and the sheet's shared base lists. */
class GalleryStyles : public ProductStyles
{
public:
    explicit GalleryStyles (bool highContrast)
        : ProductStyles (Colours::createForColourMode (highContrast ? "highContrast" : ""))
    {
    }

    AttributeList buttonBack() const
    {
        auto list = createButtonBackground();
        const auto& c = BackgroundElement::colours();
        const auto& p = getColours();
        list.set (c[ControlState::ON], getAccentColour());
        list.set (c[ControlState::ON_OVER], getAccentColour().brighter (0.2f));
        list.set (c[ControlState::ON_DOWN], getAccentColour().darker (0.2f));
        list.set (c[ControlState::DISABLED], p.buttonBackDisabled);
        list.set (BackgroundElement::cornersAttribute(), Corners{ 3.0f, true, true, true, true });
        return list;
    }

    AttributeList buttonLabel() const
    {
        auto list = createOnColouredLabel (getColours().text);
        list.set (LabelElement::fontAttribute(), OptionalFont (juce::Font (13.0f)));
        return list;
    }

    AttributeList sliderBar() const
    {
        AttributeList list;
        const auto& c = BackgroundElement::colours();
        list.set (c[ControlState::NORMAL], getAccentColour());
        list.set (c[ControlState::OVER], getAccentColour().brighter (0.2f));
        list.set (c[ControlState::DOWN], getAccentColour().brighter (0.4f));
        list.set (c[ControlState::DISABLED], getColours().buttonBackDisabled.brighter (0.3f));
        return list;
    }

    AttributeList bar() const
    {
        AttributeList list;
        const auto& c = BarElement::colours();
        list.set (c[ControlState::NORMAL], getBrightColour());
        list.set (c[ControlState::OVER], getBrightColour().brighter (0.2f));
        list.set (c[ControlState::DOWN], getBrightColour().brighter (0.4f));
        list.set (c[ControlState::DISABLED], getColours().buttonBackDisabled.brighter (0.3f));
        list.set (BarElement::bordersAttribute(), juce::BorderSize<float> (3.0f));
        list.set (BarElement::cornersAttribute(), Corners{ 2.0f, true, true, true, true });
        return list;
    }

    AttributeList meter() const
    {
        AttributeList list;
        list.set (MeterElement::colours()[ControlState::NORMAL], getColours().text);
        list.set (MeterElement::colours()[ControlState::DISABLED], getColours().buttonBackDisabled.brighter (0.3f));
        list.set (MeterElement::aboveColours()[ControlState::NORMAL], getAccentColour());
        list.set (MeterElement::aboveColours()[ControlState::DISABLED],
                  getColours().buttonBackDisabled.brighter (0.5f));
        return list;
    }

    AttributeList rangeSlider() const
    {
        AttributeList list;
        list.set (RangeSliderControl::handleSizeAttribute(), 8);
        list.set (RangeSliderControl::minimumMiddleSizeAttribute(), 4);
        list.set (RangeSliderControl::minimumDistanceAttribute(), 0.05f);
        list.set (RangeSliderControl::bordersAttribute(), juce::BorderSize<float> (4.0f, 2.0f, 4.0f, 2.0f));
        return list;
    }

    AttributeList rangeBack() const
    {
        AttributeList list;
        const auto& c = RangeSliderBackElement::colours();
        const auto& p = getColours();
        list.set (c[ControlState::NORMAL], p.buttonBack);
        list.set (c[ControlState::OVER], p.buttonBackOver);
        list.set (c[ControlState::DOWN], p.buttonBackDown);
        list.set (c[ControlState::DISABLED], p.buttonBackDisabled);
        list.set (RangeSliderBackElement::bordersAttribute(), juce::BorderSize<float> (8.0f, 2.0f, 8.0f, 2.0f));
        return list;
    }

    AttributeList rangeBar() const
    {
        AttributeList list;
        const auto& bar = RangeSliderElement::barColours();
        list.set (bar[ControlState::NORMAL], getAccentColour());
        list.set (bar[ControlState::OVER], getAccentColour().brighter (0.2f));
        list.set (bar[ControlState::DISABLED], getColours().buttonBackDisabled.brighter (0.3f));
        const auto& handle = RangeSliderElement::handleColours();
        list.set (handle[ControlState::NORMAL], getColours().text);
        list.set (handle[ControlState::DOWN], getColours().textOver);
        list.set (handle[ControlState::DISABLED], getColours().buttonBackDisabled.brighter (0.5f));
        list.set (RangeSliderElement::handleCornersAttribute(), Corners{ 2.0f, true, true, true, true });
        return list;
    }

    AttributeList panel() const
    {
        AttributeList list;
        list.set (Box::backAttribute(), getColours().background);
        list.set (Box::cornersAttribute(), Corners{ 6.0f, true, true, true, true });
        return list;
    }

    AttributeList text() const
    {
        AttributeList list;
        const auto& a = TextElementAttributes::get();
        list.set (a.COLOUR, getColours().text);
        list.set (a.FONT, OptionalFont (juce::Font (13.0f)));
        list.set (a.BORDERS, juce::BorderSize<float> (2.0f));
        return list;
    }

    AttributeListSet link() const
    {
        const auto& k = TextElementKindAttributes::get();
        AttributeList normal, hovered;
        normal.set (k.KIND_COLOUR, getAccentColour());
        normal.set (k.KIND_FONT, OptionalFont (juce::Font (13.0f).withStyle (juce::Font::underlined)));
        hovered.set (k.KIND_COLOUR, getAccentColour().brighter (0.3f));
        hovered.set (k.KIND_FONT, OptionalFont (juce::Font (13.0f).withStyle (juce::Font::underlined)));
        return { normal, hovered };
    }

    AttributeList icon() const
    {
        AttributeList list;
        const auto& p = SvgElement::palettes();
        list.set (p[ControlState::NORMAL], Palette{ { 0, getColours().text } });
        list.set (p[ControlState::OVER], Palette{ { 0, getColours().textOver } });
        list.set (p[ControlState::ON], Palette{ { 0, getColours().textOver } });
        list.set (p[ControlState::DISABLED], Palette{ { 0, getColours().buttonBackDisabled.brighter (0.5f) } });
        return list;
    }

    AttributeList smoothingCurve() const
    {
        auto list = createSmoothingGraph (TimeFlexerId, Defs::Band::mid);
        const auto& a = SmoothingCurveElementAttributes::get();
        list.set (a.OVER, getAccentColour().brighter (0.3f));
        list.set (a.DISABLED, getColours().buttonBackDisabled.brighter (0.5f));
        list.set (a.HANDLE_DISABLED, getColours().buttonBackDisabled.brighter (0.3f));
        return list;
    }

    AttributeListSet wavePreview() const { return createWaveButtonPreview (TimeFlexerId, Defs::Band::mid); }

    AttributeList triggerLight() const { return createTriggerIndicatorLight (TimeFlexerId, Defs::Band::mid); }

    AttributeList dialogFrame() const
    {
        AttributeList list;
        list.set (Box::backAttribute(), getColours().backgroundLight);
        return list;
    }

    AttributeList dialogTitle() const
    {
        auto list = createOnColouredLabel (getColours().textOver);
        list.set (LabelElement::fontAttribute(), OptionalFont (juce::Font (14.0f, juce::Font::bold)));
        list.set (LabelElement::justificationAttribute(), juce::Justification (juce::Justification::topLeft));
        return list;
    }

    AttributeList textHint() const
    {
        auto list = createOnColouredLabel (getColours().dimText);
        list.set (LabelElement::fontAttribute(), OptionalFont (juce::Font (13.0f)));
        list.set (LabelElement::justificationAttribute(), juce::Justification (juce::Justification::topLeft));
        list.set (LabelElement::bordersAttribute(), juce::BorderSize<float> (6.0f, 6.0f, 0.0f, 4.0f));
        return list;
    }

    AttributeList textEntry() const
    {
        AttributeList list;
        const auto& a = EditorControlAttributes::get();
        list.set (a.TEXT, getColours().text);
        list.set (a.FONT, OptionalFont (juce::Font (13.0f)));
        list.set (a.BORDERS, juce::BorderSize<float> (5.0f, 6.0f, 3.0f, 6.0f));
        return list;
    }
};

/** A plus sign in the single-colour space, standing for the product's icons. */
const char galleryIconSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<path d=\"M7 2h2v5h5v2H9v5H7V9H2V7h5z\" fill=\"#ffffff\"/></svg>";
const BinaryObject galleryIcon{ "gallery-plus.1.svg", galleryIconSvg, (int) sizeof (galleryIconSvg) - 1 };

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

} // namespace GalleryDetail

juce::Image KitGallery::snapshot (juce::Component& component)
{
    // The software renderer, whatever the platform offers.
    juce::Image image (juce::Image::ARGB,
                       std::max (1, component.getWidth()),
                       std::max (1, component.getHeight()),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

KitGallery::KitGallery (bool highContrast)
{
    auto dispatcher = std::make_unique<EventDispatcher>();
    auto* dispatcherPointer = dispatcher.get();
    m_provider.addService<AbstractEventDispatcher> (ServiceDomain::shared, std::move (dispatcher));
    auto factory = std::make_unique<CollectingEventFactory> (dispatcherPointer);
    auto* factoryPointer = factory.get();
    m_provider.addService<EventFactory> (ServiceDomain::shared, std::move (factory));
    auto queue = std::make_unique<TaskQueue> (64, "gallery");
    queue->linkExternalFactory (factoryPointer);
    m_provider.addService (ServiceDomain::shared, std::move (queue));
    factoryPointer->flushCollected();

    m_provider.addExternalService<AbstractEventDispatcher> (ServiceDomain::editor, dispatcherPointer);
    m_provider.addExternalService<EventFactory> (ServiceDomain::editor, factoryPointer);
    m_provider.addService<BxMouse> (ServiceDomain::editor, std::make_unique<BxMouse>());
    m_provider.addService<TimerSlaves> (ServiceDomain::editor, std::make_unique<TimerSlaves> (m_provider));
    m_provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
    StylesCache::registerIn (m_provider);
    m_provider.addService<StylesBase> (ServiceDomain::editor,
                                       std::make_unique<GalleryDetail::GalleryStyles> (highContrast));
}

KitGallery::~KitGallery()
{
    m_provider.clearDomain (ServiceDomain::editor);
}

std::vector<KitGallery::Item> KitGallery::render()
{
    using namespace GalleryDetail;
    using S = GalleryStyles;
    const auto& sp = m_provider;
    std::vector<Specimen> specimens;

    {
        auto button = std::make_unique<ClickControl> (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        button->addPart (PartKeys::LABEL, new LabelElement (sp, LabelText ("Button"), StyleWrapper (&S::buttonLabel)));
        button->setSize (90, 24);
        auto* control = button.get();
        specimens.emplace_back ("ClickControl",
                                std::move (button),
                                [control] (ControlState s) { forceState (*control, s); });
    }
    {
        auto state = std::make_shared<FloatState> (0.6f);
        auto slider = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        slider->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        auto* bar = new BackgroundElement (sp, StyleWrapper (&S::sliderBar));
        slider->addPart (PartKeys::BAR, bar);
        slider->addPart (
            PartKeys::VALUE,
            new LabelElement (sp, LabelText (std::function<juce::String (float)>{}), StyleWrapper (&S::buttonLabel)));
        slider->setLayout (std::make_unique<LambdaControlLayout> (
            [state] (LambdaControlLayout& layout)
            {
                const auto area = layout.getControlArea();
                layout.setPartBounds (PartKeys::BACK, area);
                layout.setPartBounds (PartKeys::VALUE, area);
                layout.setPartBounds (
                    PartKeys::BAR,
                    area.reduced (3).withWidth ((int) ((float) (area.getWidth() - 6) * state->getValueNormalised())));
            }));
        slider->setSize (120, 24);
        auto* control = slider.get();
        specimens.push_back (
            { "MoveControl", std::move (slider), [control, state] (ControlState s) { forceState (*control, s); } });
    }
    {
        auto box = std::make_unique<Box> (sp, StyleWrapper (&S::panel));
        box->setSize (80, 40);
        specimens.emplace_back ("Box", std::move (box), [] (ControlState) {});
    }
    {
        auto owner = std::make_unique<ClickControl> (sp);
        owner->addPart (PartKeys::LABEL, new LabelElement (sp, LabelText ("Label"), StyleWrapper (&S::buttonLabel)));
        owner->setSize (70, 20);
        auto* control = owner.get();
        specimens.emplace_back ("LabelElement",
                                std::move (owner),
                                [control] (ControlState s) { forceState (*control, s); });
    }
    {
        auto owner = std::make_unique<ClickControl> (sp);
        owner->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        owner->setSize (60, 20);
        auto* control = owner.get();
        specimens.push_back (
            { "BackgroundElement", std::move (owner), [control] (ControlState s) { forceState (*control, s); } });
    }

    {
        auto state = std::make_shared<FloatState> (0.7f);
        auto slider = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        slider->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        slider->addPart (PartKeys::BAR, new BarElement (sp, BarElement::vertical (false), StyleWrapper (&S::bar)));
        slider->setSize (24, 80);
        auto* control = slider.get();
        specimens.emplace_back ("BarElement",
                                std::move (slider),
                                [control, state] (ControlState s) { forceState (*control, s); });
    }
    {
        auto state = std::make_shared<FloatState> (0.4f);
        auto owner = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        owner->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        owner->addPart (PartKeys::BAR,
                        new MeterElement (
                            sp,
                            [] { return 0.8f; },
                            MeterElement::verticalWithAbove (0.0f, 1.0f),
                            StyleWrapper (&S::meter)));
        owner->setSize (16, 80);
        auto* control = owner.get();
        specimens.emplace_back ("MeterElement",
                                std::move (owner),
                                [control, state] (ControlState s) { forceState (*control, s); });
    }
    {
        auto low = std::make_shared<FloatState> (0.25f);
        auto high = std::make_shared<FloatState> (0.7f);
        auto range = std::make_unique<RangeSliderControl> (sp, ValueAdapterCarrier (*low), ValueAdapterCarrier (*high));
        range->setStyle (StyleWrapper (&S::rangeSlider));
        auto* back = new RangeSliderBackElement (sp);
        back->setStyle (StyleWrapper (&S::rangeBack));
        auto* front = new RangeSliderElement (sp);
        front->setStyle (StyleWrapper (&S::rangeBar));
        range->addPart (PartKeys::BACK, back);
        range->addPart (PartKeys::FRONT, front);
        range->setSize (160, 24);
        auto* control = range.get();
        specimens.push_back ({ "RangeSliderControl", std::move (range), [control, low, high] (ControlState s) {
                                  forceState (*control, s);
                              } });
    }
    {
        auto state = std::make_shared<IntState<3>> (1);
        juce::PopupMenu menu;
        menu.addItem (1, "Low");
        menu.addItem (2, "Mid");
        menu.addItem (3, "High");
        auto select = std::make_unique<SelectControl> (sp, ValueAdapterCarrier (*state), nullptr, std::move (menu));
        select->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        auto* label = new LabelElement (sp,
                                        LabelText (select->createStringConverterFromItemValues()),
                                        StyleWrapper (&S::buttonLabel));
        select->addPart (PartKeys::VALUE, label);
        select->setSize (90, 24);
        auto* control = select.get();
        specimens.emplace_back ("SelectControl",
                                std::move (select),
                                [control, state] (ControlState s) { forceState (*control, s); });
    }
    {
        auto state = std::make_shared<BoolState> (false);
        auto flip = std::make_unique<FlipControl> (sp, ValueAdapterCarrier (*state));
        flip->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        flip->addPart (PartKeys::LABEL, new LabelElement (sp, LabelText ("On"), StyleWrapper (&S::buttonLabel)));
        flip->setSize (40, 24);
        auto* control = flip.get();
        specimens.emplace_back ("FlipControl",
                                std::move (flip),
                                [control, state] (ControlState s) { forceState (*control, s); });
    }
    {
        auto state = std::make_shared<IntState<3>> (0);
        auto set = std::make_unique<SetControl> (sp, ValueAdapterCarrier (*state), nullptr, 2);
        set->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        set->addPart (PartKeys::LABEL, new LabelElement (sp, LabelText ("2"), StyleWrapper (&S::buttonLabel)));
        set->setSize (30, 24);
        auto* control = set.get();
        specimens.emplace_back ("SetControl",
                                std::move (set),
                                [control, state] (ControlState s) { forceState (*control, s); });
    }

    {
        auto block = std::make_unique<RegionClickControl> (sp);
        auto* text = new TextElement (sp, StyleWrapper (&S::text));
        text->setKindStyle ("link", StyleWrapper (&S::link).resolve (sp));
        text->setText ("A text with a [link|link|https://example.org] in it");
        block->addPart (PartKeys::FRONT, text);
        block->setSize (220, 22);
        auto* control = block.get();
        specimens.push_back (
            { "TextElement", std::move (block), [control] (ControlState s) { forceState (*control, s); } });
    }
    {
        auto field = std::make_unique<EditorControl> (sp, StyleWrapper (&S::textEntry));
        field->addPart (PartKeys::BACK_ELEMENT, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        field->getEditor().setText ("Text entry", false);
        field->setSize (140, 26);
        auto* control = field.get();
        specimens.push_back (
            { "EditorControl", std::move (field), [control] (ControlState s) { forceState (*control, s); } });
    }

    {
        auto button = std::make_unique<ClickControl> (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        button->addPart (PartKeys::FRONT, new SvgElement (sp, galleryIcon, StyleWrapper (&S::icon)));
        button->setSize (26, 26);
        auto* control = button.get();
        specimens.push_back (
            { "SvgElement", std::move (button), [control] (ControlState s) { forceState (*control, s); } });
    }

    {
        auto state = std::make_shared<FloatState> (0.45f);
        auto owner = std::make_unique<MoveControl> (sp, ValueAdapterCarrier (*state));
        owner->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        owner->addPart (PartKeys::FRONT, new SmoothingCurveElement (sp, StyleWrapper (&S::smoothingCurve)));
        owner->setSize (40, 40);
        auto* control = owner.get();
        specimens.emplace_back ("SmoothingCurveElement",
                                std::move (owner),
                                [control, state] (ControlState s) { forceState (*control, s); });
    }
    {
        auto button = std::make_unique<ClickControl> (sp);
        button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&S::buttonBack)));
        auto* wave = new WaveElement (sp, StyleWrapper (&S::wavePreview));
        button->addPart (PartKeys::FRONT, wave);
        button->setSize (60, 30);
        std::vector<float> samples (8192);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) samples.size());
        wave->setSamples (samples.data(), (int) samples.size());
        auto* control = button.get();
        specimens.emplace_back ("WaveElement",
                                std::move (button),
                                [control] (ControlState s) { forceState (*control, s); });
    }
    {
        // The indicator's light just after a trigger: one tick into its fade.
        auto trigger = std::make_shared<BoolState> (false);
        auto panel = std::make_unique<Box> (sp, StyleWrapper (&S::panel));
        panel->setSize (24, 24);
        auto* light = new Box (sp, StyleWrapper (&S::triggerLight));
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
    {
        // The pack profile dialog on a layer of its own, with a pack picture stored in a scratch data folder.
        auto layer = std::make_unique<BxComponent> (sp);
        layer->setSize (760, 400);
        // A scratch data folder, removed with the specimen.
        auto data = std::shared_ptr<juce::File> (new juce::File (juce::File::createTempFile ("gallery-packs")),
                                                 [] (juce::File* f)
                                                 {
                                                     f->deleteRecursively();
                                                     delete f;
                                                 });
        const auto folder = data->getFullPathName();
        juce::Image picture (juce::Image::RGB, EditPackDialog::imageWidth, EditPackDialog::imageHeight, true);
        {
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkslateblue,
                                                     0.0f,
                                                     0.0f,
                                                     juce::Colours::darkorange,
                                                     156.0f,
                                                     100.0f,
                                                     false));
            g.fillAll();
        }
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (picture, png);
        const auto hash = LibraryDataFiles::contentHash (png.getMemoryBlock());
        const juce::File stored (LibraryDataFiles::presetDataFilePath (folder, hash));
        stored.getParentDirectory().createDirectory();
        stored.replaceWithData (png.getData(), png.getDataSize());

        auto* dialog = new EditPackDialog ("Edit Pack Profile",
                                           739,
                                           380,
                                           PackInfo{ "Gallery", "Warm pads and slow swells.", hash },
                                           { EditPackDialog::teaserField() },
                                           folder);
        dialog->m_styles.frame = StyleWrapper (&S::dialogFrame);
        dialog->m_styles.title = StyleWrapper (&S::dialogTitle);
        dialog->m_styles.buttonBack = StyleWrapper (&S::buttonBack);
        dialog->m_styles.buttonLabel = StyleWrapper (&S::buttonLabel);
        dialog->m_styles.text = StyleWrapper (&S::text);
        dialog->m_styles.note = StyleWrapper (&S::text);
        dialog->m_styles.textEntry = StyleWrapper (&S::textEntry);
        dialog->m_styles.textEntryBack = StyleWrapper (&S::buttonBack);
        dialog->m_styles.textEntryHint = StyleWrapper (&S::textHint);
        dialog->wire (sp, layer.get());
        dialog->open ({});
        std::vector<ClickControl*> buttons (dialog->getButtons());
        specimens.emplace_back ("EditPackDialog",
                                std::move (layer),
                                [buttons, data] (ControlState s)
                                {
                                    for (auto* button : buttons)
                                        forceState (*button, s);
                                });
    }

    std::vector<Item> items;
    for (auto& specimen : specimens)
    {
        Item item{ specimen.name, {} };
        for (int s = 0; s < controlStateCount; ++s)
        {
            const auto state = (ControlState) s;
            specimen.showState (state);
            item.images[state] = KitGallery::snapshot (*specimen.component);
        }
        items.push_back (std::move (item));
    }
    return items;
}

int KitGallery::writeImages (const std::vector<Item>& items, const juce::File& folder)
{
    if (! folder.isDirectory() && ! folder.createDirectory())
        return -1;

    int written = 0;
    juce::PNGImageFormat png;
    for (const auto& item : items)
        for (const auto& [state, image] : item.images)
        {
            const auto file = folder.getChildFile (item.name + "_" + getControlStateName (state) + ".png");
            file.deleteFile();
            juce::FileOutputStream stream (file);
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
                return -1;
            ++written;
        }
    return written;
}

bool KitGallery::hasVisiblePixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
                return true;
    return false;
}

#include "Gallery.h"
#include "GalleryProduct.h"
#include "ModuleEditorPages.h"

#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/modules/FlexerUi.h"

// The parts of the module editors that take looks of their own, at 100 % and 200 %: the Pitch lane's grid with its
// perfect fifths and the wave panel's smoothing control, the wave button strip's box, the Liquid editor's "Mode" icon
// in both of its values, the Crush editor's spectrum box, the Filter's resonance-lane highlight and its type menu with
// the header icons, the envelope follower's switches, the Time panel's stopped-transport notice, the Oscilloscope's
// view buttons, and the editor's Master Mix with the host-parameter markers shown (Ctrl and Alt held).

namespace ModuleLooksPagesDetail
{
/** The product editor at a scale, on a screen large enough for it. */
struct ScaledEditor
{
    ScaledEditor (bool highContrast, int scale)
    {
        processor = std::make_unique<::AudioProcessor> (std::make_unique<GalleryProductFactory>());
        if (auto* preferences = processor->getProductFactory().findService<Preferences> (ServiceDomain::shared))
        {
            preferences->setValue (PreferenceKeys::colourMode(), highContrast ? "highContrast" : "default");
            preferences->setValue (PreferenceKeys::scaling(), juce::String (scale));
        }
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<AudioEditor> (*processor,
                                                [] (juce::Point<int>) {
                                                    return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                });
        shell = waitForEditorInterface (editor.get());
    }

    ~ScaledEditor()
    {
        editor.reset();
        processor.reset();
    }

    PluginState& state() const { return static_cast<PluginState&> (*processor->getReferences().messageState); }

    /** Shows only the module, on its main lane, and lets the editor build it. */
    FlexerUiBandSplitted* show (FlexerId id)
    {
        for (int other = 0; other < numFlexerIds; ++other)
            if (auto* module = state().getFlexerState ((FlexerId) other))
            {
                module->visible.set (other == id);
                module->on.set (other == id);
            }
        state().selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        for (int i = 0; i < 3; ++i)
        {
            shell->timerCallback();
            GallerySession::runPostedCalls();
        }
        auto* ui = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
        if (ui != nullptr)
            ui->updateIfNeeded();
        return ui;
    }

    std::unique_ptr<::AudioProcessor> processor;
    std::unique_ptr<AudioEditor> editor;
    AudioEditor* shell = nullptr;
};

/** The Filter editor's type menu opened on its control, drawn as a screen at the editor's scale shows it. */
juce::Image filterTypeMenu (bool highContrast, int scale)
{
    ScaledEditor open (highContrast, scale);
    auto* ui = open.shell != nullptr ? open.show (FilterFlexerId) : nullptr;
    auto* box = ui != nullptr ? ui->getControlBox() : nullptr;
    SelectControl* control = nullptr;
    if (box != nullptr && box->getNumChildComponents() > 0)
        for (auto* child : box->getChildComponent (0)->getChildren())
            if (auto* select = dynamic_cast<SelectControl*> (child))
                if (auto* caption = dynamic_cast<LabelElement*> (select->findPart (PartKeys::CAPTION));
                    caption != nullptr && caption->getCurrentText() == "Filter Type")
                    control = select;
    if (control == nullptr)
        return {};

    // The menu is shown in a plain host component and drawn at the scale a desktop window of that scale draws it.
    juce::Component host;
    host.setBounds (0, 0, 1200, 1200);
    control->createPopupMenu().showMenuAsync (juce::PopupMenu::Options()
                                                  .withParentComponent (&host)
                                                  .withTargetScreenArea ({ 20, 20, control->getWidth(), 1 })
                                                  .withMinimumWidth (control->getWidth()));
    GallerySession::runPostedCalls();
    juce::Image image;
    for (auto* child : host.getChildren())
        if (child->isVisible())
        {
            const auto factor = (float) scale / 100.0f;
            image = juce::Image (juce::Image::ARGB,
                                 (int) ((float) child->getWidth() * factor),
                                 (int) ((float) child->getHeight() * factor),
                                 true,
                                 juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (factor));
            child->paintEntireComponent (g, true);
            break;
        }
    juce::PopupMenu::dismissAllActiveMenus();
    GallerySession::runPostedCalls();
    return image;
}

/** The top bar around the Master Mix with Ctrl and Alt held: the host-parameter markers shown. */
juce::Image masterMixWithMarkers (bool highContrast, int scale)
{
    ScaledEditor open (highContrast, scale);
    if (open.shell == nullptr)
        return {};
    auto* modifiers = open.shell->getServiceProvider().findService<UiModifierState> (ServiceDomain::editor);
    if (modifiers == nullptr)
        return {};
    modifiers->chord.set (true);
    const auto whole = Gallery::snapshot (*open.shell);
    const auto area = juce::Rectangle<int> (600, 0, 180, 44) * scale / 100;
    return whole.getClippedImage (area.getIntersection (whole.getBounds())).createCopy();
}

/** A part of a module editor's picture, the area given in the editor's own pixels, at the picture's scale. */
juce::Image crop (const juce::Image& editor, juce::Rectangle<int> area, int scale)
{
    return editor.isValid()
               ? editor.getClippedImage ((area * scale / 100).getIntersection (editor.getBounds())).createCopy()
               : juce::Image();
}

/** The controls strip of a module editor (its top 122 pixels) at a scale. */
juce::Image controlsStrip (const juce::Image& editor, int scale)
{
    return crop (editor, { 0, 0, FlexerUi::width, 122 }, scale);
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    using ModuleEditorPages::renderModule;
    const auto hc = session.isHighContrast();
    std::vector<GalleryPicture> pictures;
    for (const auto scale : { 100, 200 })
    {
        const auto suffix = " " + juce::String (scale);
        pictures.push_back ({ "pitch lane grid and smoothing" + suffix,
                              renderModule (
                                  PitchFlexerId,
                                  hc,
                                  [] (PluginState& state)
                                  {
                                      state.waveSettings.showNoteGrid.set (false);
                                      state.pitch.getBand (Defs::Band::mid)->getSection (0)->lfo.smoothing.set (0.3f);
                                  },
                                  {},
                                  scale) });
        for (const auto type : { 0, 2 })
            pictures.push_back ({ "liquid mode minus, type " + juce::String (type) + suffix,
                                  controlsStrip (renderModule (
                                                     LiquidFlexerId,
                                                     hc,
                                                     [type] (PluginState& state)
                                                     {
                                                         auto& band = *state.liquid.getBand (Defs::Band::mid);
                                                         band.typeWithBypass.setValueIndex (type, {});
                                                         band.mode.setValueIndex (1, {});
                                                     },
                                                     {},
                                                     scale),
                                                 scale) });
        pictures.push_back ({ "crush spectrum box" + suffix, renderModule (CrushFlexerId, hc, {}, {}, scale) });
        pictures.push_back ({ "filter resonance lane highlight" + suffix,
                              renderModule (
                                  FilterFlexerId,
                                  hc,
                                  [] (PluginState& state)
                                  {
                                      auto& band = *state.filter.getBand (Defs::Band::mid);
                                      band.typeWithoutBypass.setValueIndex (4, {});
                                      band.safeResonance.set (false);
                                      state.selectedSection.set (SectionId{ FilterFlexerId, 1 });
                                  },
                                  {},
                                  scale) });
        for (const auto expanded : { false, true })
            pictures.push_back ({ juce::String ("envelope follower ") + (expanded ? "expanded" : "collapsed") + suffix,
                                  crop (renderModule (
                                            DriveFlexerId,
                                            hc,
                                            [expanded] (PluginState& state)
                                            {
                                                auto* follower = state.getFlexerState (DriveFlexerId)
                                                                     ->getBandState (Defs::Band::mid)
                                                                     ->getSection (0)
                                                                     ->getEnvelopeFollowerState();
                                                if (follower == nullptr)
                                                    return;
                                                follower->active.set (true);
                                                follower->expanded.set (expanded);
                                            },
                                            {},
                                            scale),
                                        { FlexerUi::width - 240, 100, 240, 160 },
                                        scale) });
        pictures.push_back ({ "time notice" + suffix, renderModule (TimeFlexerId, hc, {}, {}, scale) });
        pictures.push_back (
            { "oscilloscope view buttons" + suffix, renderModule (OscilloscopeFlexerId, hc, {}, {}, scale) });
        pictures.push_back ({ "filter type menu" + suffix, filterTypeMenu (hc, scale) });
        pictures.push_back ({ "master mix with markers" + suffix, masterMixWithMarkers (hc, scale) });
    }
    return pictures;
}
} // namespace ModuleLooksPagesDetail

KESTRELON_GALLERY_PAGE_IN ("module-looks", moduleLooks, ModuleLooksPagesDetail::render);

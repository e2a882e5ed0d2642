#include "Gallery.h"
#include "GalleryProduct.h"

#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/displays/SpectrumUi.h"
#include "ui/editor/BandsplitControl.h"
#include "ui/modules/FlexerUi.h"

// The crossover editor as the product's editor shows it above the Filter's controls, at 100 %, 150 % and 200 %: both
// splits on, the low band selected, the pointer resting on the low split's handle.

namespace CrossoverPages
{
juce::Image renderAt (bool highContrast, int scale)
{
    ::AudioProcessor processor (std::make_unique<GalleryProductFactory>());
    if (auto* preferences = processor.getProductFactory().findService<Preferences> (ServiceDomain::shared))
    {
        preferences->setValue (PreferenceKeys::colourMode(), highContrast ? "highContrast" : "default");
        preferences->setValue (PreferenceKeys::scaling(), juce::String (scale));
    }
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    // A screen large enough for every scale, whatever display the machine has.
    auto editor = std::make_unique<AudioEditor> (processor,
                                                 [] (juce::Point<int>) {
                                                     return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                 });
    auto* shell = waitForEditorInterface (editor.get());
    if (shell == nullptr)
        return {};

    auto& state = static_cast<PluginState&> (*processor.getReferences().messageState);
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    auto& filter = state.filter;
    filter.visible.set (true, edit);
    filter.on.set (true, edit);
    filter.split.lowFrequencyParameter.set (0.3f, edit);
    filter.split.highFrequencyParameter.set (0.72f, edit);
    filter.split.lowSlope.set ((CrossoverFilterSlope) 1, edit);
    filter.split.selectedBand.set (Defs::Band::low, edit);
    state.selectedSection.set (SectionId{ FilterFlexerId, getFlexerConfig (FilterFlexerId).mainSectionIndex }, edit);
    for (int i = 0; i < 3; ++i)
    {
        shell->timerCallback();
        GallerySession::runPostedCalls();
    }

    auto* ui = dynamic_cast<FlexerUiBandSplitted*> (shell->getFlexerUi());
    auto* crossover = ui != nullptr && ui->getSpectrumUi() != nullptr ? ui->getSpectrumUi()->getCrossover() : nullptr;
    if (crossover == nullptr)
        return {};

    // The pointer over the low handle: the editor shows its selectors and the selected band's slope shape.
    auto& handle = crossover->getHandle (0);
    const auto at = handle.getLocalBounds().getCentre().withY (20);
    crossover->mouseEnter (Gallery::mouseEvent (*crossover, crossover->getLocalPoint (&handle, at), {}));
    handle.mouseEnter (Gallery::mouseEvent (handle, at, at));

    const auto whole = Gallery::snapshot (*shell);
    const auto area = shell->getLocalArea (crossover->getParentComponent(), crossover->getBounds())
                          .expanded (12 * scale / 100)
                          .getIntersection (whole.getBounds());
    auto picture = whole.getClippedImage (area).createCopy();
    editor.reset();
    return picture;
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    for (const auto scale : { 100, 150, 200 })
        if (auto image = renderAt (session.isHighContrast(), scale); image.isValid())
            pictures.push_back ({ "crossover_in_editor_" + juce::String (scale), image });
    return pictures;
}
} // namespace CrossoverPages

KESTRELON_GALLERY_PAGE_IN ("editor", crossoverInEditor, CrossoverPages::render);

#include "Gallery.h"

#include "engine/KestrelonContext.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "ui/editor/AudioEditor.h"

// The Reverb and the Noise editor whose band names a library sound that is not on this computer (a new library, its
// sounds not downloaded): the Reverb's tile shows the file in the missing style and its response view says that the
// built-in hall plays in its place; the Noise's tile shows its file in the missing style (no noise plays).

namespace SoundsThatDoNotPlayPage
{
std::vector<GalleryPicture> render (GallerySession& session)
{
    auto* editor = dynamic_cast<AudioEditor*> (&session.getEditor());
    auto* state =
        dynamic_cast<PluginState*> (session.getProvider().findService<PluginStateBase> (ServiceDomain::message));
    auto* context = session.getProvider().findService<KestrelonContext> (ServiceDomain::shared);
    if (editor == nullptr || state == nullptr || context == nullptr)
        return {};
    Gallery::ensureDisplay();

    struct Shown
    {
        FlexerId id;
        const char* name;
        const char* path;
    };
    const Shown shown[] = { { ReverbFlexerId, "reverb_stand_in", "01 HALL/00 Standard/00 Standard Hall 3 r12.wav" },
                            { NoiseFlexerId, "noise_missing", "2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav" } };
    std::vector<GalleryPicture> pictures;
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (const auto& [id, name, path] : shown)
    {
        // The pages after this one show the bands as they were.
        std::vector<juce::String> before;
        for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            before.push_back (id == ReverbFlexerId ? state->reverb.getBand (band)->impulseResponseFile.getValue()
                                                   : state->noise.getBand (band)->file.getValue());
        for (int other = 0; other < numFlexerIds; ++other)
        {
            state->getFlexerState (static_cast<FlexerId> (other))->visible.set (other == id);
            state->getFlexerState (static_cast<FlexerId> (other))->on.set (other == id);
        }
        for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        {
            if (id == ReverbFlexerId)
                state->reverb.getBand (band)->impulseResponseFile.set (path, edit);
            else
                state->noise.getBand (band)->file.set (path, edit);
        }
        state->selectedSection.set (SectionId{ id, getFlexerConfig (id).mainSectionIndex });
        GallerySession::runUntil ([context] { return ! context->isPreparingFiles(); });
        editor->timerCallback();
        GallerySession::runPostedCalls();
        pictures.push_back ({ name, Gallery::snapshot (*editor) });
        for (int band = 0; band < 3; ++band)
        {
            if (id == ReverbFlexerId)
                state->reverb.getBand ((Defs::Band) band)->impulseResponseFile.set (before[(size_t) band], edit);
            else
                state->noise.getBand ((Defs::Band) band)->file.set (before[(size_t) band], edit);
        }
        GallerySession::runUntil ([context] { return ! context->isPreparingFiles(); });
    }
    return pictures;
}
} // namespace SoundsThatDoNotPlayPage

KESTRELON_GALLERY_PAGE_IN ("editor", soundsThatDoNotPlay, SoundsThatDoNotPlayPage::render);

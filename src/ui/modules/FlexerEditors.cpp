#include "model/FlexerCatalogue.h"
#include "ui/modules/PitchFlexerUi.h"

FlexerUi* createFlexerEditor (FlexerId id, const FlexerUiContext& context)
{
    if (! isValidFlexerId (id) || context.serviceProvider == nullptr)
        return nullptr;
    auto withId = context;
    withId.flexerId = id;
    if (id == PitchFlexerId)
        return new PitchFlexerUi (withId);
    return new FlexerUiBandSplitted (withId);
}

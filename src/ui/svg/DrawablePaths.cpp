#include "ui/svg/DrawablePaths.h"

void collectDrawablePaths (const juce::Drawable& drawable, juce::Path& result)
{
    if (const auto* shape = dynamic_cast<const juce::DrawablePath*> (&drawable))
        result.addPath (shape->getPath());
    for (const auto* child : drawable.getChildren())
        if (const auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
            collectDrawablePaths (*childDrawable, result);
}

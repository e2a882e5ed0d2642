#pragma once

#include "core/JuceHeaders.h"

/** The font the editor draws with: style values name the face "Verdana", which the editor maps to the embedded
    DejaVu Sans (plain and bold), so the editor looks and measures the same on every machine. Message thread.
*/
namespace EmbeddedFonts
{
/** The embedded typeface, plain or bold; built once. */
juce::Typeface::Ptr getTypeface (bool bold);

/** Whether a font is drawn with the embedded typeface: the face "Verdana" and JUCE's default sans-serif face. */
bool isMapped (const juce::Font& font);

/** The embedded typeface for a mapped font, else null. */
juce::Typeface::Ptr findTypefaceFor (const juce::Font& font);

/** While at least one scope exists, JUCE resolves every mapped font to the embedded typeface (a process-wide
    look-and-feel that only maps typefaces is the default one). Editors hold one while they are open.
*/
class Scope
{
public:
    Scope();
    ~Scope();

private:
    JUCE_DECLARE_NON_COPYABLE (Scope)
};
} // namespace EmbeddedFonts

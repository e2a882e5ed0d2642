#include "ui/kit/menus/MenuLayoutMark.h"

// clang-format off
const juce::String& MenuLayoutMark::rowMark() { static const juce::String mark ("##"); return mark; }
const juce::String& MenuLayoutMark::iconWidthMark() { static const juce::String mark ("#{"); return mark; }
const juce::String& MenuLayoutMark::rowHeightMark() { static const juce::String mark ("#("); return mark; }
const juce::String& MenuLayoutMark::colourMark() { static const juce::String mark ("#="); return mark; }
const juce::String& MenuLayoutMark::bracketMark() { static const juce::String mark ("[]"); return mark; }
const juce::String& MenuLayoutMark::indentMark() { static const juce::String mark ("#<"); return mark; }
const juce::String& MenuLayoutMark::percentMark() { static const juce::String mark ("#%"); return mark; }
// clang-format on

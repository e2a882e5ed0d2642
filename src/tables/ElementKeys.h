#pragma once

#include "core/JuceHeaders.h"

/** The part keys of composite controls: a control registers each part under one of these identifiers and finds it
    again by the same key. Pooled identifiers, so a key compares equal wherever it is made. Built once on first use;
    any thread. */
namespace ElementKeys
{
/** The keys that many control classes share, in this order: "FRONT", "FRONT1", "FRONT2", "FRONT3", "CAPTION",
    "LABEL", "VALUE", "CAPTION1", "LABEL1", "VALUE1", "BACK", "BACK1", "LEFT", "CENTER", "RIGHT", "HANDLE", "BAR",
    "SLOT". */
const std::array<juce::Identifier, 18>& getSharedKeys();

const juce::Identifier& front();
const juce::Identifier& front1();
const juce::Identifier& front2();
const juce::Identifier& front3();
const juce::Identifier& caption();
const juce::Identifier& label();
const juce::Identifier& value();
const juce::Identifier& caption1();
const juce::Identifier& label1();
const juce::Identifier& value1();
const juce::Identifier& back();
const juce::Identifier& back1();
const juce::Identifier& left();
const juce::Identifier& center();
const juce::Identifier& right();
const juce::Identifier& handle();
const juce::Identifier& bar();
const juce::Identifier& slot();

/** Keys of single controls. "BACK_ELEMENT" exists twice, once for the dialogs and once for the tip view. */
const juce::Identifier& dialogBackElement();
const juce::Identifier& emptyElement();
const juce::Identifier& flexerIcon();
const juce::Identifier& moveIcon();
const juce::Identifier& presetLineBack();
const juce::Identifier& presetLineLike();
const juce::Identifier& presetLineName();
const juce::Identifier& presetLineMenu();
const juce::Identifier& presetLineTags();
const juce::Identifier& tipBackElement();
const juce::Identifier& tipTextElement();
const juce::Identifier& tipLeftGradientElement();
const juce::Identifier& tipRightGradientElement();
} // namespace ElementKeys

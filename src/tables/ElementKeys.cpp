#include "tables/ElementKeys.h"

namespace ElementKeys
{
const std::array<juce::Identifier, 18>& getSharedKeys()
{
    static const std::array<juce::Identifier, 18> keys{ "FRONT", "FRONT1",   "FRONT2", "FRONT3", "CAPTION", "LABEL",
                                                        "VALUE", "CAPTION1", "LABEL1", "VALUE1", "BACK",    "BACK1",
                                                        "LEFT",  "CENTER",   "RIGHT",  "HANDLE", "BAR",     "SLOT" };
    return keys;
}

#define KESTRELON_SHARED_ELEMENT_KEY(function, index) \
    const juce::Identifier& function()                \
    {                                                 \
        return getSharedKeys()[index];                \
    }

KESTRELON_SHARED_ELEMENT_KEY (front, 0)
KESTRELON_SHARED_ELEMENT_KEY (front1, 1)
KESTRELON_SHARED_ELEMENT_KEY (front2, 2)
KESTRELON_SHARED_ELEMENT_KEY (front3, 3)
KESTRELON_SHARED_ELEMENT_KEY (caption, 4)
KESTRELON_SHARED_ELEMENT_KEY (label, 5)
KESTRELON_SHARED_ELEMENT_KEY (value, 6)
KESTRELON_SHARED_ELEMENT_KEY (caption1, 7)
KESTRELON_SHARED_ELEMENT_KEY (label1, 8)
KESTRELON_SHARED_ELEMENT_KEY (value1, 9)
KESTRELON_SHARED_ELEMENT_KEY (back, 10)
KESTRELON_SHARED_ELEMENT_KEY (back1, 11)
KESTRELON_SHARED_ELEMENT_KEY (left, 12)
KESTRELON_SHARED_ELEMENT_KEY (center, 13)
KESTRELON_SHARED_ELEMENT_KEY (right, 14)
KESTRELON_SHARED_ELEMENT_KEY (handle, 15)
KESTRELON_SHARED_ELEMENT_KEY (bar, 16)
KESTRELON_SHARED_ELEMENT_KEY (slot, 17)

#undef KESTRELON_SHARED_ELEMENT_KEY

#define KESTRELON_ELEMENT_KEY(function, text)      \
    const juce::Identifier& function()             \
    {                                              \
        static const juce::Identifier key{ text }; \
        return key;                                \
    }

KESTRELON_ELEMENT_KEY (dialogBackElement, "BACK_ELEMENT")
KESTRELON_ELEMENT_KEY (emptyElement, "EMPTY_ELEMENT")
KESTRELON_ELEMENT_KEY (flexerIcon, "FLEXER_ICON")
KESTRELON_ELEMENT_KEY (moveIcon, "MOVE_ICON")
KESTRELON_ELEMENT_KEY (presetLineBack, "BACK")
KESTRELON_ELEMENT_KEY (presetLineLike, "LIKE")
KESTRELON_ELEMENT_KEY (presetLineName, "NAME")
KESTRELON_ELEMENT_KEY (presetLineMenu, "MENU")
KESTRELON_ELEMENT_KEY (presetLineTags, "TAGS")
KESTRELON_ELEMENT_KEY (tipBackElement, "BACK_ELEMENT")
KESTRELON_ELEMENT_KEY (tipTextElement, "TEXT_ELEMENT")
KESTRELON_ELEMENT_KEY (tipLeftGradientElement, "LEFT_GRADIENT_ELEMENT")
KESTRELON_ELEMENT_KEY (tipRightGradientElement, "RIGHT_GRADIENT_ELEMENT")

#undef KESTRELON_ELEMENT_KEY
} // namespace ElementKeys

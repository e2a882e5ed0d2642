#pragma once

#include "core/ServiceProvider.h"
#include "ui/kit/ControlState.h"

#include <map>

/** The kit's gallery: every control and element, built on a registry of its own with the gallery's style sheet,
    rendered in each control state with the software renderer (no display needed). Message thread. */
class KitGallery
{
public:
    /** One rendered item: its name, and its picture per control state. */
    struct Item
    {
        juce::String name;
        std::map<ControlState, juce::Image> images;
    };

    /** Builds the gallery on the product sheet's default or high-contrast palette. */
    explicit KitGallery (bool highContrast = false);
    ~KitGallery();

    /** Builds and renders every item. */
    std::vector<Item> render();

    /** Writes "<name>_<STATE>.png" for every item and state into the folder (created when missing); the number of
        files written, or -1 when the folder cannot be made or a file cannot be written. */
    static int writeImages (const std::vector<Item>& items, const juce::File& folder);

    /** Paints a component with the software renderer (no display needed). */
    static juce::Image snapshot (juce::Component& component);

    /** True when the picture holds at least one pixel that is not fully transparent. */
    static bool hasVisiblePixels (const juce::Image& image);

private:
    ServiceProvider m_provider;
};

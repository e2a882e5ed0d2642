#pragma once

#include "ui/kit/BxComponent.h"

struct BinaryObject;

/** Shows one embedded picture, an SVG drawing or a bitmap (optionally made at twice the screen resolution), at its
    natural size. A new picture replaces the previous one. Message thread. */
class ImagePanel : public BxComponent
{
public:
    using BxComponent::BxComponent;

    void paint (juce::Graphics& g) override;
    /** Takes the resource's picture and its size; the position stays. Undecodable data gives size 0 x 0. */
    virtual void setImage (const BinaryObject& resource, bool halfSize);

    juce::Drawable* getDrawable() const noexcept { return m_drawable; }
    const juce::Image& getImage() const noexcept { return m_image; }

private:
    void dropDrawable();

    juce::Drawable* m_drawable = nullptr;
    juce::Image m_image;
    bool m_halfSize = false;
};

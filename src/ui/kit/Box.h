#pragma once

#include "ui/kit/ConfigurableElement.h"

/** The plain styled container: a background colour ("BACK"), optionally rounded ("CORNERS"); clicks go to its
    children only. Message thread. */
class Box : public ConfigurableElement
{
public:
    static const ColourAttribute& backAttribute();
    static const CornersAttribute& cornersAttribute();

    Box (const ServiceProvider& serviceProvider, const StyleWrapper& style);
    ~Box() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void styleChanged() override;
    /** Drops the cached shape; it is rebuilt at the next paint. */
    virtual void invalidateShape();

    const juce::Path& getShape() const noexcept { return m_shape; }

private:
    juce::Path m_shape;
};

#pragma once

#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"

/** The vector scope of the Pan and Width modules: a half disc on which the module's stereo output, plotted into the
    shared hit grid (100 rows of 200 cells) by the audio thread, lights cells that fade as they are painted (every
    paint draws a lit cell and multiplies it by 0.8). Repaints on every tick of the editor's timer. Message thread;
    the audio thread only stores 1.0 into cells. */
class VectorScopeView : public ConfigurableElement, public TimerSlave
{
public:
    static constexpr int rows = 100;
    static constexpr int columns = 200;

    VectorScopeView (const ServiceProvider& serviceProvider, float* grid, const StyleWrapper& style);
    ~VectorScopeView() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void tick() override;

    /** The box the half disc is drawn into: height - 2 x margin high, twice as wide, centred. */
    juce::Rectangle<float> getDrawingBox() const;
    const juce::Image& getImage() const noexcept { return m_image; }
    int getMargin() const noexcept { return m_margin; }

private:
    float* m_grid;
    juce::Image m_image;
    int m_margin = 12;
};

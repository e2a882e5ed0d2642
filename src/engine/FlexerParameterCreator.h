#pragma once

#include "core/JuceHeaders.h"
#include "model/ModuleDefs.h"

class AbstractValueSmootherProcessor;
class DawParameterHandler;
class FlexerPorts;
class FlexerStateBase;
class FloatState;
class ModulePorts;
class ValueAdapter;
class ValueSmoother;
struct FlexerConfig;
struct SmoothedPort;

/** Adds one module's host parameters in their fixed blocks: the common block (on/off, band mixes, splits), one block
    per section (LFO and envelope-follower parameters per band), and the closing part with the module's own
    parameters between reserved placeholders. Every block keeps its size whatever the module offers, so indices never
    move. Smoothed values are registered with the module's value-smoother set where one is given.

    A short-lived object of the processor's construction; message thread (set-up). */
class FlexerParameterCreator
{
public:
    FlexerParameterCreator (DawParameterHandler& handler,
                            FlexerStateBase& moduleState,
                            AbstractValueSmootherProcessor* valueSmoothers = nullptr,
                            FlexerPorts* ports = nullptr,
                            SmoothedPort* masterMixPort = nullptr);
    virtual ~FlexerParameterCreator();

    /** The common block: aligned to a multiple of 4, then eight entries. */
    void addModuleParameters();
    /** The block of section row `sectionIndex`. */
    void addSectionParameters (int sectionIndex);
    /** A reserve the size of the latest section block, eight placeholders, the module's own parameters, eight
        placeholders, then alignment to a multiple of 4. */
    void finishModule();

    //==============================================================================
    // Used by the modules' parameter declarations.

    /** The smoothing speed of the modules' parameter ports: about 11.46 Hz per pole (0 would be 50 Hz), slow enough
        that a jump of a module parameter neither clicks nor pumps. */
    static constexpr float moduleParameterSmoothing = -0.25f;

    /** `name` + " " + band name + " " + suffix, bound to the value; registered with the value smoothers when a port
        is given, at the given smoothing speed. */
    void addBandParameter (Defs::Band band,
                           const char* suffix,
                           ValueAdapter& value,
                           SmoothedPort* port = nullptr,
                           float smoothingSpeed = moduleParameterSmoothing);
    void addPlaceholders (int count);
    /** Registers a smoothed port with the module's value-smoother set (nothing without one). */
    void registerSmoothed (SmoothedPort* port, float smoothingSpeed = 0.0f);

    /** The band's parameter port that follows the band-state value `key`, or null without a port set. */
    SmoothedPort* getBandPort (Defs::Band band, const char* key) const noexcept;

    /** Makes a smoother in `smoothers` that writes the port's buffer from its source and puts itself back into
        the active set whenever the source changes, so that a settled parameter follows later changes. Returns
        null (and registers nothing) for a port without a source. Message thread. */
    static ValueSmoother*
    registerSmoothedPort (AbstractValueSmootherProcessor& smoothers, SmoothedPort& port, float smoothingSpeed = 0.0f);

    DawParameterHandler& getHandler() const noexcept { return *m_handler; }
    FlexerStateBase& getModuleState() const noexcept { return *m_moduleState; }
    const FlexerConfig& getConfig() const noexcept { return *m_config; }

    /** "Low", "Mid", "High". */
    static juce::String getBandName (Defs::Band band);

private:
    bool hasFlag (int flag) const noexcept;
    /** The envelope block (threshold, amount, offset, makeup) of a section in a band, or null. */
    SmoothedPort* getEnvelopePorts (Defs::Band band, int sectionIndex) const noexcept;

    DawParameterHandler* m_handler;
    FlexerPorts* m_ports;
    ModulePorts* m_modulePorts;
    FlexerStateBase* m_moduleState;
    AbstractValueSmootherProcessor* m_valueSmoothers;
    SmoothedPort* m_masterMixPort;
    const FlexerConfig* m_config;
    int m_sectionStart = 0;
};

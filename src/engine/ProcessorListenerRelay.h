#pragma once

#include "core/JuceHeaders.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/** The processor's listeners (JUCE's wrappers', a host's own): JUCE's own list holds only this relay, from the
    processor's construction to its destruction, and the relay tells every report to the listeners added to it, from
    the last added to the first, as JUCE does.

    JUCE walks its list by index without the processor's listener lock (a parameter's report reads it bare), so a
    listener added or removed from another thread while a report walks it (JUCE's wrappers add and remove their own as
    a host builds or frees an instance) would change the list under the walk: a report told twice to one listener, or
    read from a list that was just reallocated. A walk of the relay finds each next listener under the relay's own lock,
    by the order in which the listeners were added: a listener added or removed meanwhile changes nothing for the
    others, each of which hears the report once; one added during a walk does not hear it, one removed never hears
    anything once its removal returned.

    A removal therefore waits for no report as a whole (a report may stand in a call into the host that waits for a
    lock the removing thread holds), only for a call into the very listener it removes that is under way on another
    thread; a listener that removes itself from its own callback does not wait for itself. A call into the removed
    listener that waits for what the removing thread holds is waited for up to `MessageThreadHold::lastResortWaitMs`,
    as a take-down waits, and then the removal returns, with a line in the log.

    Any thread; a walk allocates nothing and holds the relay's lock only while it picks the next listener. */
class ProcessorListenerRelay final : public juce::AudioProcessorListener
{
public:
    /** Puts the relay in `processor`'s own listener list; the destructor takes it out. */
    explicit ProcessorListenerRelay (juce::AudioProcessor& processor);
    ~ProcessorListenerRelay() override;

    ProcessorListenerRelay (const ProcessorListenerRelay&) = delete;
    ProcessorListenerRelay& operator= (const ProcessorListenerRelay&) = delete;

    /** Adds a listener after the others; one already there stays where it is. */
    void add (juce::AudioProcessorListener* listener);
    /** Removes a listener: no report reaches it once this returns (see the class for the one wait). */
    void remove (juce::AudioProcessorListener* listener);

    /** Keeps what a walk under way uses for the rest of the process: a job that a take-down left standing inside a
        call into the host (after the last resort) comes back into the walk after the processor is gone. */
    void keepForAbandonedJob();

    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int parameterIndex) override;

private:
    struct Listeners;
    template <class Tell>
    void tellEach (Tell&& tell);

    juce::AudioProcessor& m_processor;
    std::shared_ptr<Listeners> m_listeners;
};

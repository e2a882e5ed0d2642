#pragma once

#include "Gallery.h"
#include "support/core/CoreSharedServices.h"

#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/ServiceProvider.h"
#include "core/TaskQueue.h"
#include "ui/kit/BxMouse.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/styles/StylesCache.h"
#include "ui/svg/UiCache.h"

#include <deque>

/** A desktop stand-in for the drag code: the pointer goes where it is told, the buttons are what the test says,
    there is one display, the clock is the test's and posted calls wait until the test runs them. */
struct FakeBxMouse : BxMouse
{
    juce::Point<float> getPointerPosition() const override { return pointer; }
    void setPointerPosition (juce::Point<float> position) override
    {
        pointer = position;
        warps.push_back (position);
    }
    void setPointerHidden (bool isHidden) override { hidden = isHidden; }
    juce::ModifierKeys getRealtimeModifiers() const override { return realtime; }
    juce::Array<juce::Rectangle<int>> getDisplayAreas() const override { return displays; }
    juce::int64 getCurrentTimeMillis() const override { return now; }
    void post (std::function<void()> call) override { posted.push_back (std::move (call)); }

    /** Runs the posted calls, also those that they post. */
    void runPosted()
    {
        while (! posted.empty())
        {
            auto call = std::move (posted.front());
            posted.pop_front();
            call();
        }
    }

    juce::Point<float> pointer;
    std::vector<juce::Point<float>> warps;
    bool hidden = false;
    juce::ModifierKeys realtime{ juce::ModifierKeys::leftButtonModifier };
    juce::Array<juce::Rectangle<int>> displays{ juce::Rectangle<int> (0, 0, 1920, 1080) };
    juce::int64 now = 1000;
    std::deque<std::function<void()>> posted;
};

/** A style sheet for tests: style functions hand out whatever the test stored under a name. */
struct TestStyles : StylesBase
{
    int getVersion() const override { return version; }

    AttributeListSet named (juce::String name) const
    {
        const auto found = sets.find (name);
        return found != sets.end() ? found->second : AttributeListSet{};
    }

    std::map<juce::String, AttributeListSet> sets;
    int version = 0;
};

/** The editor domain as the kit needs it: event dispatch (with a log of tip texts and user messages), the mouse,
    the shared tick and a styles cache over `TestStyles`. Drain posted events with drain(). Message thread. */
struct KitTestEditor
{
    struct EventLog : EventResponder
    {
        explicit EventLog (AbstractEventDispatcher& eventDispatcher)
            : EventResponder (&eventDispatcher)
        {
            eventDispatcher.addResponder (this, EventIds::statusText);
        }

        void respond (const Event& event) override { tips.push_back (event.getStringValue()); }

        std::vector<juce::String> tips;
    };

    KitTestEditor()
        : KitTestEditor (std::make_unique<TestStyles>())
    {
    }

    /** The same domain on another style sheet (the product's, for a screen tested with the looks users get);
        `styles` is then null. */
    explicit KitTestEditor (std::unique_ptr<StylesBase> sheet)
    {
        provider.addExternalService<AbstractEventDispatcher> (ServiceDomain::editor, dispatcher);
        provider.addExternalService<EventFactory> (ServiceDomain::editor, eventFactory);
        provider.addExternalService<TaskQueue> (ServiceDomain::editor, queue);

        auto ownedMouse = std::make_unique<FakeBxMouse>();
        mouse = ownedMouse.get();
        provider.addService<BxMouse> (ServiceDomain::editor, std::move (ownedMouse));

        auto ownedSlaves = std::make_unique<TimerSlaves> (provider);
        timerSlaves = ownedSlaves.get();
        provider.addService<TimerSlaves> (ServiceDomain::editor, std::move (ownedSlaves));

        provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
        StylesCache::registerIn (provider);
        styles = dynamic_cast<TestStyles*> (sheet.get());
        provider.addService<StylesBase> (ServiceDomain::editor, std::move (sheet));

        log = std::make_unique<EventLog> (*dispatcher);
    }

    ~KitTestEditor()
    {
        log.reset();
        provider.clearDomain (ServiceDomain::editor);
    }

    void drain() { queue->processTasks(); }

    /** Tip texts posted so far (drains first). */
    std::vector<juce::String> tips()
    {
        drain();
        return log->tips;
    }

    /** The shared domain (dispatcher, collecting event factory, queue) that the editor domain borrows. */
    CoreSharedServices core;
    ServiceProvider& provider = core.provider;
    EventDispatcher* dispatcher = core.dispatcher;
    CollectingEventFactory* eventFactory = core.eventFactory;
    TaskQueue* queue = core.queue;
    FakeBxMouse* mouse = nullptr;
    TimerSlaves* timerSlaves = nullptr;
    TestStyles* styles = nullptr;
    std::unique_ptr<EventLog> log;
};

/** A mouse event of the main mouse source on a component, at a time, from a press at a place and time. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component,
                                        juce::Point<int> position,
                                        juce::ModifierKeys mods,
                                        int clicks,
                                        juce::int64 time,
                                        juce::Point<int> pressPosition,
                                        juce::int64 pressTime)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position.toFloat(),
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             juce::Time (time),
             pressPosition.toFloat(),
             juce::Time (pressTime),
             clicks,
             false };
}

/** Synthetic mouse events on a component, as JUCE would deliver them to its mouse listeners. */
struct MouseDriver
{
    explicit MouseDriver (juce::Component& target)
        : component (target)
    {
    }

    juce::MouseEvent event (juce::Point<int> position, juce::ModifierKeys mods = {}, int clicks = 1) const
    {
        return makeMouseEvent (component, position, mods, clicks, time, pressPosition, pressTime);
    }

    void move (juce::Point<int> p)
    {
        send ([&] (auto& l, auto& e) { l.mouseMove (e); }, p, {});
    }
    void enter (juce::Point<int> p = { 1, 1 })
    {
        send ([&] (auto& l, auto& e) { l.mouseEnter (e); }, p, {});
    }
    void exit (juce::Point<int> p = { -5, -5 })
    {
        send ([&] (auto& l, auto& e) { l.mouseExit (e); }, p, {});
    }

    void press (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        pressPosition = p;
        pressTime = time;
        send ([&] (auto& l, auto& e) { l.mouseDown (e); }, p, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void drag (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        ++time;
        send ([&] (auto& l, auto& e) { l.mouseDrag (e); }, p, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void release (juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        ++time;
        send ([&] (auto& l, auto& e) { l.mouseUp (e); }, p, mods);
    }

    void doubleClick (juce::Point<int> p)
    {
        const auto e = event (p, {}, 2);
        component.mouseDoubleClick (e);
        for (auto* l : listeners)
            l->mouseDoubleClick (e);
    }

    void wheel (float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        const auto e = event ({ 1, 1 }, mods);
        component.mouseWheelMove (e, details);
        for (auto* l : listeners)
            l->mouseWheelMove (e, details);
    }

    /** Extra listeners that JUCE would also call (the drag engine's listener). */
    std::vector<juce::MouseListener*> listeners;
    juce::Component& component;
    juce::int64 time = 1000;
    juce::int64 pressTime = 1000;
    juce::Point<int> pressPosition;

private:
    template <typename F>
    void send (F&& call, juce::Point<int> p, juce::ModifierKeys mods)
    {
        const auto e = event (p, mods);
        juce::Component::SafePointer<juce::Component> alive (&component);
        call (static_cast<juce::MouseListener&> (component), e);
        for (auto* l : listeners)
            if (alive != nullptr)
                call (*l, e);
    }
};

/** Paints a component with the software renderer, as the gallery does. */
inline juce::Image renderComponent (juce::Component& component)
{
    return Gallery::snapshot (component);
}

/** Runs the message loop until the condition holds (JUCE's text editor reports changes through messages); gives up
    after a generous bound. */
inline void pumpMessagesUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

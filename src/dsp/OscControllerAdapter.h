#pragma once

#include <memory>

/** One LFO as a pair: the oscillator that plays the wave and the rate controller that drives it. The adapter owns
    both and destroys the controller before the oscillator, which the controller may still point at.

    Built on the message thread with its module processor; used by the audio thread. */
template <typename Osc, typename Controller>
class OscControllerAdapter
{
public:
    OscControllerAdapter (std::unique_ptr<Osc> osc, std::unique_ptr<Controller> controller) noexcept
        : m_osc (std::move (osc))
        , m_controller (std::move (controller))
    {
    }

    ~OscControllerAdapter() { m_controller.reset(); }

    OscControllerAdapter (const OscControllerAdapter&) = delete;
    OscControllerAdapter& operator= (const OscControllerAdapter&) = delete;

    Osc& getOsc() noexcept { return *m_osc; }
    const Osc& getOsc() const noexcept { return *m_osc; }
    Controller& getController() noexcept { return *m_controller; }
    const Controller& getController() const noexcept { return *m_controller; }

private:
    std::unique_ptr<Osc> m_osc;
    std::unique_ptr<Controller> m_controller;
};

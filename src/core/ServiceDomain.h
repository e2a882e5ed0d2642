#pragma once

/** One of the four domains of a service registry. The same identifier may name a different object in each. */
enum class ServiceDomain : int
{
    /** Services of the whole plug-in instance; live while the registry exists. */
    shared = 0,
    /** Services of the audio side, including its copy of the state; live while the processor exists. */
    audio = 1,
    /** Services of the message side, including its copy of the state; live while the processor exists. */
    message = 2,
    /** Services of an open editor. */
    editor = 3
};

/** The number of domains of a registry. */
inline constexpr int serviceDomainCount = 4;

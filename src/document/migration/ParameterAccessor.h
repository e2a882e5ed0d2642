#pragma once

#include "state/ValueTreeAccessor.h"

#include <memory>

class AbstractQuantification;

/** The numbered parameters of documents "14" to "23": parameter N is the child at position N of the root's
    "parameters", holding its normalised value. Reads of a missing parameter give 0.0; a stored value outside the
    normalised range is read within it (`withinRange`); writes to a missing parameter do nothing. Used by one thread
    at a time. */
class ParameterAccessor
{
public:
    /** A stored parameter value within the normalised range 0 to 1 that every numbered parameter has: a value beyond
        an end (1.7e38 from a stray top byte of 0x7f, an infinity) is read at that end, one that is not a number as 0.
        Legacy program records are brought within it as they are read, and so is every read through an accessor. */
    static float withinRange (float stored) noexcept;

    class ParameterProvider
    {
    public:
        virtual ~ParameterProvider() = default;
        virtual void setParameter (int number, float value) = 0;
        virtual float getParameter (int number) const = 0;
        virtual int getNumParameters() const = 0;
    };

    ParameterAccessor (std::shared_ptr<ParameterProvider> provider, const AbstractQuantification& quantification)
        : m_provider (std::move (provider))
        , m_quantification (&quantification)
    {
    }

    float get (int number) const { return m_provider->getParameter (number); }
    void set (int number, float value) { m_provider->setParameter (number, value); }
    int getNumParameters() const { return m_provider->getNumParameters(); }

    /** The stored choice of parameter `number` among `numberOfSteps`, by this accessor's rule. */
    int getStep (int number, int numberOfSteps) const;
    /** Stores choice `index` among `numberOfSteps` by this accessor's rule. */
    void setStep (int number, int index, int numberOfSteps);

    const AbstractQuantification& getQuantification() const noexcept { return *m_quantification; }

private:
    std::shared_ptr<ParameterProvider> m_provider;
    const AbstractQuantification* m_quantification;
};

/** The parameter accessor over the root's "parameters" element, with the given quantification rule. */
ParameterAccessor getParameterAccessor (const ValueTreeAccessor& root, const AbstractQuantification& quantification);

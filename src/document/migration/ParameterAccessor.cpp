#include "document/migration/ParameterAccessor.h"

#include "engine/ParameterQuantification.h"

#include <algorithm>
#include <cmath>

namespace
{
class ParameterElementProvider final : public ParameterAccessor::ParameterProvider
{
public:
    explicit ParameterElementProvider (ValueTreeAccessor parameters)
        : m_parameters (std::move (parameters))
    {
    }

    void setParameter (int number, float value) override
    {
        if (juce::isPositiveAndBelow (number, m_parameters.getNumChildren()))
            m_parameters.getChildAt (number).setFloat (value);
    }

    float getParameter (int number) const override
    {
        if (! juce::isPositiveAndBelow (number, m_parameters.getNumChildren()))
            return 0.0f;
        return ParameterAccessor::withinRange (m_parameters.getChildAt (number).getFloat());
    }

    int getNumParameters() const override { return m_parameters.getNumChildren(); }

private:
    ValueTreeAccessor m_parameters;
};
} // namespace

float ParameterAccessor::withinRange (float stored) noexcept
{
    return std::isnan (stored) ? 0.0f : std::clamp (stored, 0.0f, 1.0f);
}

int ParameterAccessor::getStep (int number, int numberOfSteps) const
{
    return m_quantification->valueToStep (numberOfSteps, get (number));
}

void ParameterAccessor::setStep (int number, int index, int numberOfSteps)
{
    set (number, m_quantification->stepToValue (index, numberOfSteps));
}

ParameterAccessor getParameterAccessor (const ValueTreeAccessor& root, const AbstractQuantification& quantification)
{
    return ParameterAccessor (std::make_shared<ParameterElementProvider> (root.getChild ("parameters")),
                              quantification);
}

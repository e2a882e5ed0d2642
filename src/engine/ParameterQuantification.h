#pragma once

/** How a stepped value is spread over a host parameter's range 0..1: index of a normalised value for N steps, and
    the normalised value of an index. Stateless; any thread. */
class AbstractQuantification
{
public:
    virtual ~AbstractQuantification() = default;

    /** The step index 0..N-1 that a normalised value stands for. */
    virtual int valueToStep (int numberOfSteps, float value) const = 0;
    /** The normalised value of step `index` among `numberOfSteps`. */
    virtual float stepToValue (int index, int numberOfSteps) const = 0;
};

namespace ParameterQuantification
{
/** Steps spread evenly from 0 to 1, both ends included: N steps sit at k / (N - 1). The rule host parameters use. */
class Cubase final : public AbstractQuantification
{
public:
    int valueToStep (int numberOfSteps, float value) const override;
    float stepToValue (int index, int numberOfSteps) const override;

    /** The process-wide instance. */
    static const Cubase& getInstance() noexcept;
};

/** The rule of documents before version "18": step k of N covers about [k / N, (k + 1) / N) and the last step is stored
    as 1.0. Used by the document upgrades only. */
class Legacy final : public AbstractQuantification
{
public:
    int valueToStep (int numberOfSteps, float value) const override;
    float stepToValue (int index, int numberOfSteps) const override;

    /** The process-wide instance. */
    static const Legacy& getInstance() noexcept;
};
} // namespace ParameterQuantification

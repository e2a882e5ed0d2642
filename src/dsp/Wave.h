#pragma once

#include "dsp/NextWaveYProvider.h"
#include "dsp/WaveSpline.h"

#include <cstdint>
#include <memory>
#include <span>

struct WaveData;

/** Keeps one section's rendered wave (`WaveData`) in step with its drawn points.

    A change of the points marks it dirty; `update` re-renders a dirty wave into the
    shared render buffer and publishes the result. Audio thread: never allocates; the
    tables come from the message thread.
*/
class Wave
{
public:
    /** Change kind of a forced re-notification, which leaves the wave clean. */
    static constexpr int forcedChangeKind = 5;

    Wave (WaveData& target, int id, std::unique_ptr<const NextWaveYProvider> provider = nullptr);
    virtual ~Wave();

    Wave (const Wave&) = delete;
    Wave& operator= (const Wave&) = delete;

    /** Called when the wave's points changed: marks it dirty unless the kind is forced. */
    void stateChanged (int changeKind) noexcept;

    void markDirty() noexcept { m_dirty = true; }
    bool isDirty() const noexcept { return m_dirty; }

    /** Re-renders the wave from its points (in x order) if it is dirty. A wave that is not a
        constant but whose target has no tables yet changes nothing and stays dirty, so it is
        rendered by the first update after its tables have arrived. Tables that already hold the
        render of these points (a load renders its waves on the message thread and hands them over
        with the document) are kept as they are: only what goes beside them is set. */
    void update (std::span<const WavePoint> points);

    /** What a render of these points by this wave is known by in the tables (`renderedFrom`):
        never 0. */
    std::uint64_t fingerprintOf (std::span<const WavePoint> points) const noexcept;

    /** Points the wave at a render buffer of `length` floats shared with other waves. */
    void setRenderBuffer (float* buffer, int length) noexcept;

    int getId() const noexcept { return m_id; }
    WaveData& getTarget() noexcept { return m_target; }
    const WaveData& getTarget() const noexcept { return m_target; }

protected:
    /** Copies the rendered period into the target's sample table. */
    virtual void publishTable (const float* samples, std::span<const WavePoint> points) noexcept;

    /** Called when the target's tables already hold the render of these points; does nothing here. */
    virtual void publishKeptTable (std::span<const WavePoint> points) noexcept;

    /** Called when the wave is a constant; does nothing here. */
    virtual void publishConstant (float value) noexcept;

    /** What sets this wave's tables apart from another kind's render of the same points (0 here). */
    virtual std::uint32_t renderVariant() const noexcept;

    WaveData& m_target;

private:
    int m_id = 0;
    WaveSpline m_spline;
    bool m_dirty = true;
    std::unique_ptr<const NextWaveYProvider> m_provider;
    float* m_renderBuffer = nullptr;
    int m_renderBufferLength = 0;
};

#include "ui/kit/SliderWaveConnector.h"

#include "state/ValueAdapter.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"

#include <cmath>

namespace SliderWaveConnectorDetail
{
/** The notification that tells the wave's listeners a slider gesture begins. */
constexpr StateUpdateContext gestureNotice{ 0x300 };
constexpr StateUpdateContext plain{};
} // namespace SliderWaveConnectorDetail

SliderWaveConnector::SliderWaveConnector (MoveControl& slider,
                                          WaveStateModel& wave,
                                          BoolState* secondState,
                                          DisplayFunction displayFunction,
                                          float snapStep,
                                          bool snap)
    : m_slider (&slider)
    , m_wave (&wave)
    , m_secondState (secondState)
    , m_displayFunction (std::move (displayFunction))
    , m_snapStep (snapStep)
    , m_snap (snap)
{
    slider.addComponentListener (this);
    slider.removeListener (*this);
    slider.addListener (*this);
    // A double-click asks for level 0.
    slider.setDefaultValue (0.5f);
    if (m_secondState != nullptr)
        m_secondState->attach (this);
    wave.attach (this);
    m_baseCopy.setData (wave.getData());
    refresh();
}

SliderWaveConnector::~SliderWaveConnector()
{
    m_displayFunction = nullptr;
}

float SliderWaveConnector::levelOf (const WaveStateModel& wave)
{
    const auto& points = wave.getPoints();
    if (points.empty())
        return 0.0f;
    double sum = 0.0;
    for (const auto& point : points)
        sum += point->y;
    return (float) (sum / (double) points.size());
}

float SliderWaveConnector::snapOffset (float offset) const
{
    // Only a drag snaps: a wheel step or a reset moves the level by exactly what it asks.
    if (! m_snap || ! m_dragging || m_snapStep <= 0.0f || m_slider->getMouseListener().isFine())
        return offset;
    // std::round rounds halves away from zero.
    return std::round (offset / m_snapStep) * m_snapStep;
}

void SliderWaveConnector::rebuildWorkCopy()
{
    const auto shift = snapOffset (m_offset);
    WaveStateModel::Points points;
    points.reserve (m_baseCopy.getPoints().size());
    for (const auto& point : m_baseCopy.getPoints())
        points.push_back (std::make_shared<WavePoint> (
            WavePoint{ point->x, juce::jlimit (-1.0f, 1.0f, point->y + shift), point->factor }));
    m_workCopy.setPoints (std::move (points));
}

StateModelTargetedModificationLog* SliderWaveConnector::findLog() const
{
    if (auto* data = dynamic_cast<UserModificationDispatcher::Data*> (m_wave->getWaveModifier().getData()))
        return data->getLog();
    return nullptr;
}

void SliderWaveConnector::resumeLog()
{
    if (auto* log = findLog(); log != nullptr && ! log->isRecording())
        log->setRecording (true);
}

void SliderWaveConnector::dragStarted (MouseMovable&)
{
    m_writing = true;
    m_wave->getWaveModifier().notify (SliderWaveConnectorDetail::gestureNotice);
    m_writing = false;
    m_startSnapshot.setData (m_wave->getData());
    if (auto* log = findLog())
        log->setRecording (false);
    m_dragging = true;
}

void SliderWaveConnector::valueChanged (float value)
{
    using namespace SliderWaveConnectorDetail;
    const auto fromOutside = m_slider->isResetting();
    if (! (m_dragging || fromOutside || m_slider->isWheelStepActive()))
    {
        refresh();
        return;
    }

    const auto a = juce::jlimit (-1.0f, 1.0f, 2.0f * value - 1.0f);
    auto& modifier = m_wave->getWaveModifier();

    if (m_pointCount == 0)
    {
        m_writing = true;
        modifier.addPoint (0, snapOffset (a), WavePoint::hard, plain);
        m_writing = false;
        m_offset = 0.0f;
        m_baseCopy.setData (m_wave->getData());
        refresh();
        return;
    }

    if (fromOutside)
    {
        // Clamped points move less than the offset: approach the asked level in a few rounds.
        for (int i = 0; i < maxLevelSteps; ++i)
        {
            const auto d = a - m_level;
            if (d == 0.0f)
                break;
            m_offset += d;
            rebuildWorkCopy();
            m_level = levelOf (m_workCopy);
        }
        m_writing = true;
        modifier.notify (gestureNotice);
        auto context = plain;
        modifier.assign (m_workCopy, context);
        m_writing = false;
        refresh();
        return;
    }

    const auto d = m_slider->getLastDelta();
    if ((m_level <= -1.0f && d <= 0.0f) || (m_level >= 1.0f && d >= 0.0f))
    {
        refresh();
        return;
    }
    m_offset += d;
    rebuildWorkCopy();
    m_writing = true;
    auto context = plain;
    modifier.assign (m_workCopy, context);
    m_writing = false;
    refresh();
}

bool SliderWaveConnector::sameWave (const WaveStateModel& a, const WaveStateModel& b)
{
    const auto& pa = a.getPoints();
    const auto& pb = b.getPoints();
    if (pa.size() != pb.size())
        return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pa[i]->x != pb[i]->x || pa[i]->factor != pb[i]->factor || std::abs (pa[i]->y - pb[i]->y) > 0.000001f)
            return false;
    return true;
}

void SliderWaveConnector::dragEnded (MouseMovable&)
{
    auto* log = findLog();
    if (log == nullptr || log->isRecording() || ! m_dragging)
    {
        m_dragging = false;
        return;
    }
    m_dragging = false;
    if (sameWave (*m_wave, m_startSnapshot))
    {
        log->setRecording (true);
        return;
    }
    auto before = std::make_shared<FullStateModelModification> (m_wave->getId(), m_startSnapshot.clone());
    auto after = std::make_shared<FullStateModelModification> (m_wave->getId(), m_wave->clone());
    log->recordApplied (std::move (after), std::move (before));
}

void SliderWaveConnector::stateChanged (StateUpdateContext context, StateModel& model)
{
    if (&model != m_wave)
    {
        refresh();
        return;
    }
    if (context.getKind() == StateUpdateContext::userEdit)
    {
        if (m_writing)
            return;
    }
    else
    {
        // An edit elsewhere (or undo) ends the connector's gesture.
        resumeLog();
        m_dragging = false;
    }
    m_offset = 0.0f;
    m_baseCopy.setData (m_wave->getData());
    refresh();
}

void SliderWaveConnector::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    delete this;
}

void SliderWaveConnector::refresh()
{
    m_pointCount = (int) m_wave->getPoints().size();
    m_level = levelOf (*m_wave);

    if (m_displayFunction)
    {
        auto text = m_displayFunction (*m_wave, m_secondState);
        if (! m_displaySet || text != m_lastDisplay)
        {
            m_displaySet = true;
            m_lastDisplay = text;
            if (auto* label = dynamic_cast<LabelElement*> (m_slider->findPart (PartKeys::VALUE)))
                label->setText (LabelText (text));
        }
    }

    bool shaped = false;
    const auto& points = m_wave->getPoints();
    for (const auto& point : points)
        if (point->y != points.front()->y)
        {
            shaped = true;
            break;
        }
    const auto flag = shaped || (m_secondState != nullptr && m_secondState->getValue());
    const auto index = (juce::uint8) (flag ? 1 : 0);
    if (! m_indicatorSet || index != m_indicatorIndex)
    {
        if (auto* indicator = m_slider->findPart (PartKeys::FRONT3);
            indicator != nullptr && index < indicator->getNumStyles() && indicator->getSelectedStyleIndex() != index)
            indicator->selectStyle (index);
        m_indicatorIndex = index;
        m_indicatorSet = true;
    }

    if (auto* adapter = m_slider->getValueAdapter())
        adapter->setValueNormalised ({}, 0.5f + m_level / 2.0f);
}

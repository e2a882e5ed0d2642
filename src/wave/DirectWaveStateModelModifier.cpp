#include "wave/DirectWaveStateModelModifier.h"

#include "wave/WaveStateModel.h"

#include <algorithm>

namespace
{
/** The index of the point with this identity; the list's size when it is not there. */
size_t indexOf (const WaveStateModel::Points& points, const WavePoint* point)
{
    const auto found =
        std::find_if (points.begin(), points.end(), [point] (const auto& p) { return p.get() == point; });
    return (size_t)std::distance (points.begin(), found);
}
} // namespace

void DirectWaveStateModelModifier::broadcast (StateUpdateContext context)
{
    m_model->notifyListeners (context.substituted (m_model->getDefaultChangeKind()));
}

StateModel& DirectWaveStateModelModifier::getModel() const
{
    return *m_model;
}

void DirectWaveStateModelModifier::assign (const StateModel& source, StateUpdateContext& context)
{
    if (auto* wave = castLike<WaveStateModel> (source, *m_model))
        m_model->setData (wave->getData());

    context = context.substituted (m_model->getDefaultChangeKind());
    broadcast (context);
}

void DirectWaveStateModelModifier::notify (StateUpdateContext context)
{
    broadcast (context);
}

void DirectWaveStateModelModifier::setValue (const SimpleModificationValue& value, StateUpdateContext context)
{
    if (const auto* shared = std::get_if<std::shared_ptr<void>> (&value); shared != nullptr && *shared != nullptr)
        m_model->setData (std::static_pointer_cast<const WaveStateModel::Data> (*shared));

    // Passed on exactly as given: a kind of 0 stays 0.
    m_model->notifyListeners (context);
}

void DirectWaveStateModelModifier::setSelection (const WaveSelectionData* selection, StateUpdateContext)
{
    auto selectionCopy = selection != nullptr ? std::make_shared<WaveSelectionData> (*selection) : nullptr;
    m_model->setData (std::make_shared<const WaveStateModel::Data> (m_model->getPoints(), std::move (selectionCopy)));
}

const WavePoint*
DirectWaveStateModelModifier::replacePoint (const WavePoint* point, const WavePoint& value, StateUpdateContext context)
{
    auto points = m_model->getPoints();
    const auto index = indexOf (points, point);

    if (index == points.size())
        return point; // not a point of this wave: nothing to replace

    if (*points[index] == value)
        return point;

    auto replacement = std::make_shared<WavePoint> (value);
    points[index] = replacement;
    m_model->setPoints (std::move (points));
    broadcast (context);
    return replacement.get();
}

std::vector<const WavePoint*> DirectWaveStateModelModifier::replacePoints (const std::vector<const WavePoint*>& points,
                                                                           const std::vector<WavePoint>& values,
                                                                           StateUpdateContext context)
{
    auto copy = m_model->getPoints();
    std::vector<const WavePoint*> result;
    result.reserve (points.size());

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto index = indexOf (m_model->getPoints(), points[i]);

        // Entries without a value or without their point in the wave stay as they are.
        if (i >= values.size() || index == copy.size() || *points[i] == values[i])
        {
            result.push_back (points[i]);
            continue;
        }

        auto replacement = std::make_shared<WavePoint> (values[i]);
        copy[index] = replacement;
        result.push_back (replacement.get());
    }

    m_model->setPoints (std::move (copy));
    broadcast (context);
    return result;
}

const WavePoint*
DirectWaveStateModelModifier::insertPoint (const WavePoint* before, const WavePoint& value, StateUpdateContext context)
{
    auto points = m_model->getPoints();
    const auto index = before != nullptr ? indexOf (points, before) : points.size();
    auto point = std::make_shared<WavePoint> (value);
    points.insert (points.begin() + (std::ptrdiff_t)index, point);
    m_model->setPoints (std::move (points));
    broadcast (context);
    return point.get();
}

const WavePoint* DirectWaveStateModelModifier::addPoint (const WavePoint& value, StateUpdateContext context)
{
    auto points = m_model->getPoints();
    auto point = std::make_shared<WavePoint> (value);
    points.push_back (point);
    m_model->setPoints (std::move (points));
    broadcast (context);
    return point.get();
}

void DirectWaveStateModelModifier::deletePoint (const WavePoint* point, StateUpdateContext context)
{
    auto points = m_model->getPoints();
    const auto index = indexOf (points, point);

    if (index < points.size())
        points.erase (points.begin() + (std::ptrdiff_t)index);

    m_model->setPoints (std::move (points));
    broadcast (context);
}

void DirectWaveStateModelModifier::sortPoints (std::function<bool (const WavePoint&, const WavePoint&)> order,
                                               StateUpdateContext context)
{
    if (m_model->getPoints().empty())
        return;

    auto points = m_model->getPoints();
    std::stable_sort (points.begin(), points.end(), [&order] (const auto& a, const auto& b) { return order (*a, *b); });
    m_model->setData (std::make_shared<const WaveStateModel::Data> (std::move (points), m_model->getData()->selection));
    broadcast (context);
}

void DirectWaveStateModelModifier::clear (StateUpdateContext context)
{
    if (m_model->getPoints().empty() && m_model->getData()->selection == nullptr)
        return;

    m_model->setData (std::make_shared<const WaveStateModel::Data>());
    broadcast (context);
}

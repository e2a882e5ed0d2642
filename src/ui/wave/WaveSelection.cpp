#include "ui/wave/WaveSelection.h"

#include "ui/kit/BxMouse.h"
#include "ui/kit/EditorServices.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/wave/WaveGridUtil.h"
#include "ui/wave/WaveGuiUtil.h"
#include "wave/WaveSettingsState.h"

#include <cmath>
#include <set>

namespace WaveSelectionDetail
{
using Target = WaveSelection::HandleTarget;

bool isTop (int k)
{
    return k == 0 || k == 1;
}
bool isRight (int k)
{
    return k == 1 || k == 2;
}
/** The corner that shares k's x. */
int verticalNeighbour (int k)
{
    return 3 - k;
}
/** The corner that shares k's y. */
int horizontalNeighbour (int k)
{
    return k == 0 ? 1 : (k == 1 ? 0 : (k == 2 ? 3 : 2));
}
int opposite (int k)
{
    return (k + 2) % 4;
}
/** The midpoint of the side along y (left or right) that holds k. */
int verticalMid (int k)
{
    return isRight (k) ? WaveSelection::midRight : WaveSelection::midLeft;
}
/** The midpoint of the side along x (top or bottom) that holds k. */
int horizontalMid (int k)
{
    return isTop (k) ? WaveSelection::midTop : WaveSelection::midBottom;
}

Target ruleY (int k, bool symmetric, float factor)
{
    const auto limit = symmetric ? verticalMid (k) : verticalNeighbour (k);
    return isTop (k) ? Target{ k, 1, limit, WaveSelection::areaMax, factor }
                     : Target{ k, 1, WaveSelection::areaMin, limit, factor };
}

Target ruleX (int k, bool symmetric, float factor)
{
    const auto limit = symmetric ? horizontalMid (k) : horizontalNeighbour (k);
    return isRight (k) ? Target{ k, 0, limit, WaveSelection::areaMax, factor }
                       : Target{ k, 0, WaveSelection::areaMin, limit, factor };
}

/** The four rules of a corner drag: the corner on both axes, its vertical neighbour in x, its horizontal one in y. */
void addCornerRules (WaveSelection::Targets& list, int k, bool symmetric, float factor)
{
    const auto v = verticalNeighbour (k);
    const auto h = horizontalNeighbour (k);
    if (k == 0 || k == 2)
        list.insert (list.end(),
                     { ruleY (k, symmetric, factor),
                       ruleX (k, symmetric, factor),
                       ruleX (v, symmetric, factor),
                       ruleY (h, symmetric, factor) });
    else
        list.insert (list.end(),
                     { ruleX (k, symmetric, factor),
                       ruleY (k, symmetric, factor),
                       ruleY (h, symmetric, factor),
                       ruleX (v, symmetric, factor) });
}

Target ruleAcross (int side, int k, bool symmetric, float factor)
{
    return side % 2 == 0 ? ruleY (k, symmetric, factor) : ruleX (k, symmetric, factor);
}

constexpr std::array<std::array<int, 2>, 4> sideCorners{ { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 } } };

int attributeOr (const AttributeList& style, const IntAttribute& attribute, int fallback)
{
    const auto* value = style.get (attribute);
    return value != nullptr ? *value : fallback;
}

juce::Colour colourOf (const AttributeList& style, const ColourAttribute& attribute)
{
    const auto* value = style.get (attribute);
    return value != nullptr ? *value : juce::Colour();
}

juce::Point<float> unit (juce::Point<float> v)
{
    const auto length = v.getDistanceFromOrigin();
    return length > 0.0f ? v / length : v;
}
} // namespace WaveSelectionDetail

//==============================================================================
WaveSelectionController::WaveSelectionController (WaveSelectionConfig selectionConfig)
    : config (std::move (selectionConfig))
{
}

WaveSelectionController::~WaveSelectionController()
{
    m_selection.reset();
}

void WaveSelectionController::clearSelection()
{
    performWaveModification (*config.reference,
                             [] (WaveStateModel& scratch) { scratch.getWaveModifier().setSelection (nullptr, {}); });
}

void WaveSelectionController::update()
{
    const auto& selection = config.reference->wave->getData()->selection;
    if (m_selection == nullptr && selection != nullptr)
    {
        m_selection = std::make_unique<WaveSelection> (*this, config);
        m_selection->syncFromData (*selection);
    }
    else if (m_selection != nullptr && selection == nullptr)
    {
        shown.set (false);
        destroySelection();
    }
    else if (m_selection != nullptr && selection != nullptr)
    {
        m_selection->syncFromData (*selection);
    }
}

WaveSelection& WaveSelectionController::replaceSelection (juce::Rectangle<int> bounds)
{
    m_selection.reset();
    m_selection = std::make_unique<WaveSelection> (*this, config);
    m_selection->setBounds (bounds);
    return *m_selection;
}

void WaveSelectionController::destroySelection()
{
    m_selection.reset();
}

//==============================================================================
struct WaveSelection::AnimationListener : public juce::ChangeListener
{
    AnimationListener (WaveSelection& owner, BoolState& shownState)
        : selection (owner)
        , shown (shownState)
    {
        juce::Desktop::getInstance().getAnimator().addChangeListener (this);
    }
    ~AnimationListener() override { juce::Desktop::getInstance().getAnimator().removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        if (juce::Desktop::getInstance().getAnimator().isAnimating (&selection))
            return;
        selection.finishActivation (shown);
    }

    WaveSelection& selection;
    BoolState& shown;
};

WaveSelection::Handle::Handle (WaveSelection& owner, int handleIndex)
    : BxComponent (owner.getServiceProvider())
    , index (handleIndex)
    , m_owner (owner)
{
}

void WaveSelection::Handle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void WaveSelection::Handle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void WaveSelection::Handle::mouseDown (const juce::MouseEvent& e)
{
    m_owner.startDrag (*this, e);
}

void WaveSelection::Handle::mouseDrag (const juce::MouseEvent& e)
{
    m_owner.selectionChangeWithMouseDrag (lists[(size_t) keyIndex (e.mods.isAltDown(), e.mods.isCtrlDown())], *this, e);
}

void WaveSelection::Handle::mouseUp (const juce::MouseEvent&)
{
    m_owner.endDrag (*this);
}

void WaveSelection::Handle::paint (juce::Graphics& g)
{
    const auto& style = m_owner.getStyle();
    const auto& a = WaveSelectionAttributes::get();
    const auto size = m_owner.getHandleSize();
    auto box = hovered ? getLocalBounds()
                       : juce::Rectangle<int> ((getWidth() - size) / 2, (getHeight() - size) / 2, size, size);
    g.setColour (WaveSelectionDetail::colourOf (style, a.HANDLE_FILL));
    g.fillRect (box);
    g.setColour (WaveSelectionDetail::colourOf (style, a.HANDLE_OUTLINE));
    g.drawRect (box, 1);
}

//==============================================================================
WaveSelection::WaveSelection (WaveSelectionController& controller, const WaveSelectionConfig& config)
    : ConfigurableElement (config.geometry->getServiceProvider())
    , m_controller (controller)
    , m_config (config)
{
    applyConfiguredStyle();
    m_points[8] = { 0.0f, 1.0f };
    m_points[9] = { 8192.0f, 1.0f };
    m_points[10] = { 8192.0f, -1.0f };
    m_points[11] = { 0.0f, -1.0f };
    const auto hover = getHandleHoverSize();
    for (int i = 0; i < 8; ++i)
    {
        auto* handle = new Handle (*this, i);
        handle->setSize (hover, hover);
        addChildComponent (handle);
        m_handles[(size_t) i] = handle;
    }
    if (auto* keys = getServiceProvider().findService<UiModifierState> (ServiceDomain::editor))
    {
        optionHeld = keys->alt.getValue();
        controlHeld = keys->control.getValue();
        m_keyListeners.push_back (keys->alt.createFunctionListener (
            [this, keys]
            {
                optionHeld = keys->alt.getValue();
                updateHandleVisibility();
            }));
        m_keyListeners.push_back (keys->control.createFunctionListener (
            [this, keys]
            {
                controlHeld = keys->control.getValue();
                updateHandleVisibility();
            }));
    }
    setVisible (true);
    if (m_config.parent != nullptr)
        m_config.parent->addAndMakeVisible (this);
}

WaveSelection::~WaveSelection()
{
    m_animation.reset();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
    deleteOwnedChildren();
}

const ConfigurableClass& WaveSelection::getConfigurableClass() const
{
    return WaveSelectionAttributes::getEffectiveClass();
}

void WaveSelection::applyConfiguredStyle()
{
    setStyle (m_config.style);
    if (! m_config.styleOverrides.isEmpty())
        applyStyleWithOverrides ({ m_config.styleOverrides });
}

void WaveSelection::restyle (const WaveSelectionConfig& config)
{
    m_config.style = config.style;
    m_config.styleOverrides = config.styleOverrides;
    applyConfiguredStyle();
    const auto hover = getHandleHoverSize();
    for (auto* handle : m_handles)
        handle->setSize (hover, hover);
    if (! m_rectangleMode)
        setBounds (updateGeometry());
    repaint();
}

int WaveSelection::getPadding() const
{
    return WaveSelectionDetail::attributeOr (getStyle(), WaveSelectionAttributes::get().PADDING, 3);
}

int WaveSelection::getHandleHoverSize() const
{
    return WaveSelectionDetail::attributeOr (getStyle(), WaveSelectionAttributes::get().HANDLE_HOVER_SIZE, 5);
}

int WaveSelection::getHandleSize() const
{
    return WaveSelectionDetail::attributeOr (getStyle(), WaveSelectionAttributes::get().HANDLE_SIZE, 4);
}

WaveSelectionData WaveSelection::createSelectionData (const WaveStateModel::Points& all,
                                                      const std::vector<const WavePoint*>& chosen)
{
    WaveSelectionData data;
    for (size_t i = 0; i < all.size(); ++i)
        data.orderMarks[all[i].get()] = (int) i;
    std::array<juce::Point<float>, 4> corners{
        { { 8192.0f, -1.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f }, { 8192.0f, 1.0f } }
    };
    for (const auto* point : chosen)
    {
        data.points.push_back (point);
        const juce::Point<float> position{ (float) point->x, point->y };
        data.positions.push_back (position);
        data.factors.push_back (point->factor);
        for (int c = 0; c < 4; ++c)
        {
            auto& corner = corners[(size_t) c];
            corner.x = (c == 1 || c == 2) ? std::max (corner.x, position.x) : std::min (corner.x, position.x);
            corner.y = (c == 0 || c == 1) ? std::max (corner.y, position.y) : std::min (corner.y, position.y);
        }
    }
    const auto origin = corners[3];
    const auto size = corners[1] - corners[3];
    data.bounds = { origin.x, origin.y, size.x, size.y };
    data.handlePositions.assign (corners.begin(), corners.end());
    return data;
}

void WaveSelection::activateForModel (BoolState& shownState,
                                      bool selectInsideBounds,
                                      bool animate,
                                      std::optional<WaveGestureModification> previous)
{
    const auto s = getHandleHoverSize();
    auto& controller = m_controller;
    const auto abandon = [&]
    {
        shownState.set (false);
        controller.destroySelection();
    };
    if (selectInsideBounds && getWidth() <= s && getHeight() <= s)
    {
        abandon();
        return;
    }

    auto& reference = *m_config.reference;
    auto& geometry = *m_config.geometry;
    const auto& all = reference.wave->getPoints();
    std::vector<const WavePoint*> chosen;
    const auto bounds = getBounds();
    for (const auto& p : all)
        if (! selectInsideBounds || bounds.contains (geometry.toPixel (*p)))
            chosen.push_back (p.get());
    if (chosen.empty())
    {
        abandon();
        return;
    }
    const auto data = createSelectionData (all, chosen);

    m_updating = true;
    if (previous && previous->isLatest (reference))
        if (auto* log = reference.findLog())
            reference.write ([log] { log->undo(); });
    performWaveModification (reference,
                             [&] (WaveStateModel& scratch) { scratch.getWaveModifier().setSelection (&data, {}); });
    m_updating = false;

    for (int c = 0; c < 4; ++c)
        m_points[(size_t) c] = data.handlePositions[(size_t) c];
    updateMidpoints (false);
    updateEditFlags (data);
    buildHandleTargets();
    updateHandleVisibility();

    if (animate)
    {
        m_animation = std::make_unique<AnimationListener> (*this, shownState);
        juce::Desktop::getInstance()
            .getAnimator()
            .animateComponent (this, updateGeometry(), 1.0f, 200, false, 0.5, 0.5);
    }
    else
    {
        setBounds (updateGeometry());
        finishActivation (shownState);
    }
}

void WaveSelection::finishActivation (BoolState& shownState)
{
    m_animation.reset();
    m_handlesActive = true;
    updateHandleVisibility();
    shownState.set (true);
    m_rectangleMode = false;
    if (m_config.parent != nullptr)
        m_config.parent->repaint();
}

void WaveSelection::updateMidpoints (bool snapping)
{
    for (int side = 0; side < 4; ++side)
    {
        const auto [a, b] = WaveSelectionDetail::sideCorners[(size_t) side];
        auto mid = (m_points[(size_t) a] + m_points[(size_t) b]) * 0.5f;
        m_points[(size_t) (4 + side)] = snapping ? snapToGrid (mid) : mid;
    }
}

juce::Point<float> WaveSelection::constrain (const Targets& targets, juce::Point<float> delta) const
{
    for (const auto& t : targets)
    {
        const auto axisValue = [t] (juce::Point<float> p) { return t.axis == 0 ? p.x : p.y; };
        auto& d = t.axis == 0 ? delta.x : delta.y;
        const auto start = axisValue (m_starts[(size_t) t.corner]);
        auto proposed = d * t.factor;
        const auto low = axisValue (m_points[(size_t) t.lower]);
        if (start + proposed < low)
            proposed = low - start;
        else if (const auto high = axisValue (m_points[(size_t) t.upper]); start + proposed > high)
            proposed = high - start;
        if (d != 0.0f)
        {
            const auto m = t.factor * proposed;
            d = m == 0.0f ? 0.0f : (std::abs (m) < std::abs (d) ? m : d);
        }
    }
    return delta;
}

void WaveSelection::apply (const Targets& targets, juce::Point<float> delta)
{
    for (const auto& t : targets)
    {
        auto& corner = m_points[(size_t) t.corner];
        const auto& start = m_starts[(size_t) t.corner];
        if (t.axis == 0)
            corner.x = start.x + delta.x * t.factor;
        else
            corner.y = start.y + delta.y * t.factor;
    }
}

void WaveSelection::move (juce::Point<float> delta, std::function<void (WaveSelectionData&)> extra)
{
    for (int c = 0; c < 4; ++c)
        m_starts[(size_t) c] = m_points[(size_t) c];
    apply (m_move, constrain (m_move, delta));
    performModificationForSelectedPoints (
        [&] (WaveSelectionData& data)
        {
            data.handlePositions.assign (m_points.begin(), m_points.begin() + 4);
            if (extra)
                extra (data);
        });
}

void WaveSelection::flipVertical()
{
    move ({},
          [] (WaveSelectionData& data)
          {
              for (auto& p : data.positions)
                  p.y = 2.0f * data.bounds.getY() + data.bounds.getHeight() - p.y;
          });
}

void WaveSelection::flipHorizontal()
{
    move ({},
          [] (WaveSelectionData& data)
          {
              for (auto& p : data.positions)
                  p.x = 2.0f * data.bounds.getX() + data.bounds.getWidth() - p.x;
              std::reverse (data.positions.begin(), data.positions.end());
              std::reverse (data.factors.begin(), data.factors.end());
          });
}

void WaveSelection::performModificationForSelectedPoints (const std::function<void (WaveSelectionData&)>& change)
{
    performWaveModification (*m_config.reference,
                             [&] (WaveStateModel& scratch)
                             {
                                 if (scratch.getData()->selection == nullptr)
                                     return;
                                 auto data = *scratch.getData()->selection;
                                 change (data);
                                 const auto x0 = data.bounds.getX(), y0 = data.bounds.getY();
                                 const auto w = data.bounds.getWidth(), h = data.bounds.getHeight();
                                 const auto c0 = m_points[0], c1 = m_points[1], c2 = m_points[2], c3 = m_points[3];
                                 std::vector<WavePoint> values;
                                 for (size_t i = 0; i < data.points.size(); ++i)
                                 {
                                     const auto r = data.positions[i];
                                     const auto u = w == 0.0f ? 0.0f : (r.x - x0) / w;
                                     const auto v = h == 0.0f ? 0.0f : (r.y - y0) / h;
                                     const auto top = c0 + (c1 - c0) * u;
                                     const auto bottom = c3 + (c2 - c3) * u;
                                     values.push_back ({ (int) (bottom.x + v * (top.x - bottom.x)),
                                                         juce::jlimit (-1.0f, 1.0f, bottom.y + v * (top.y - bottom.y)),
                                                         data.factors[i] });
                                 }
                                 auto& modifier = scratch.getWaveModifier();
                                 const auto replaced = modifier.replacePoints (data.points, values, {});
                                 for (size_t i = 0; i < replaced.size() && i < data.points.size(); ++i)
                                     if (replaced[i] != data.points[i])
                                         data.moveOrderMark (data.points[i], replaced[i]);
                                 data.points = replaced;
                                 const auto& marks = data.orderMarks;
                                 modifier.sortPoints (
                                     [&marks] (const WavePoint& a, const WavePoint& b)
                                     {
                                         if (a.x != b.x)
                                             return a.x < b.x;
                                         const auto ma = marks.find (&a), mb = marks.find (&b);
                                         return ma != marks.end() && mb != marks.end() && ma->second < mb->second;
                                     },
                                     {});
                                 modifier.setSelection (&data, {});
                             });
}

juce::Rectangle<int> WaveSelection::updateGeometry()
{
    auto& geometry = *m_config.geometry;
    const auto p = (float) getPadding();
    const auto hover = getHandleHoverSize();
    static constexpr std::array<std::array<float, 2>, 4> directions{ { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } } };
    std::array<juce::Point<float>, 4> origin, padded, before, after;
    for (int c = 0; c < 4; ++c)
        origin[(size_t) c] = geometry.toPixel (m_points[(size_t) c].x, m_points[(size_t) c].y).toFloat();
    for (int c = 0; c < 4; ++c)
    {
        const auto o = origin[(size_t) c];
        const auto a = p * directions[(size_t) c][0], b = p * directions[(size_t) c][1];
        const auto tPrev = WaveSelectionDetail::unit (origin[(size_t) ((c + 3) % 4)] - o);
        const auto tNext = WaveSelectionDetail::unit (origin[(size_t) ((c + 1) % 4)] - o);
        const juce::Point<float> e = o + juce::Point<float> (a, b);
        padded[(size_t) c] = e;
        before[(size_t) c] = (juce::Point<float> (b, -a) - tPrev).getDistanceFromOrigin()
                                     > (juce::Point<float> (-a, -b) - tPrev).getDistanceFromOrigin()
                                 ? o + juce::Point<float> ((a + 3.0f * b) / 4.0f, (b - 3.0f * a) / 4.0f)
                                 : e;
        after[(size_t) c] = (juce::Point<float> (-b, a) - tNext).getDistanceFromOrigin()
                                    > (juce::Point<float> (-a, -b) - tNext).getDistanceFromOrigin()
                                ? o + juce::Point<float> ((a - 3.0f * b) / 4.0f, (3.0f * a + b) / 4.0f)
                                : e;
    }
    const auto handleBox = [hover] (juce::Point<float> centre)
    {
        const auto cx = (int) std::nearbyint (centre.x), cy = (int) std::nearbyint (centre.y);
        return juce::Rectangle<int> (cx - hover / 2, cy - hover / 2, hover, hover);
    };
    juce::Rectangle<int> bounds = handleBox (padded[0]);
    for (int c = 1; c < 4; ++c)
        bounds = bounds.getUnion (handleBox (padded[(size_t) c]));

    const auto offset = bounds.getPosition().toFloat();
    for (int c = 0; c < 4; ++c)
        m_handles[(size_t) c]->setBounds (handleBox (padded[(size_t) c]) - bounds.getPosition());
    for (int side = 0; side < 4; ++side)
    {
        const auto [a, b] = WaveSelectionDetail::sideCorners[(size_t) side];
        const std::array<juce::Point<float>, 4> path{ padded[(size_t) a],
                                                      after[(size_t) a],
                                                      before[(size_t) b],
                                                      padded[(size_t) b] };
        float total = 0.0f;
        for (size_t i = 1; i < path.size(); ++i)
            total += path[i - 1].getDistanceFrom (path[i]);
        auto remaining = total / 2.0f;
        auto middle = path[0];
        for (size_t i = 1; i < path.size(); ++i)
        {
            const auto length = path[i - 1].getDistanceFrom (path[i]);
            if (remaining <= length)
            {
                middle = length > 0.0f ? path[i - 1] + (path[i] - path[i - 1]) * (remaining / length) : path[i];
                break;
            }
            remaining -= length;
            middle = path[i];
        }
        m_handles[(size_t) (4 + side)]->setBounds (handleBox (middle) - bounds.getPosition());
    }

    m_outline.clear();
    m_outline.startNewSubPath (after[3] - offset);
    for (int c = 0; c < 4; ++c)
    {
        m_outline.lineTo (before[(size_t) c] - offset);
        m_outline.lineTo (padded[(size_t) c] - offset);
        m_outline.lineTo (after[(size_t) c] - offset);
    }
    m_outline.closeSubPath();
    return bounds;
}

void WaveSelection::syncFromData (const WaveSelectionData& data)
{
    if (m_updating)
        return;
    if (! m_dragging)
    {
        for (int c = 0; c < 4 && c < (int) data.handlePositions.size(); ++c)
            m_points[(size_t) c] = data.handlePositions[(size_t) c];
        updateMidpoints (false);
        m_rectangleMode = false;
        updateEditFlags (data);
        buildHandleTargets();
        m_handlesActive = true;
        updateHandleVisibility();
    }
    setBounds (updateGeometry());
    repaint();
}

void WaveSelection::updateEditFlags (const WaveSelectionData& data)
{
    m_hasWidth = data.bounds.getWidth() > 0.0f;
    m_hasHeight = data.bounds.getHeight() > 0.0f;
    std::set<std::pair<float, float>> distinct;
    for (const auto& p : data.positions)
        distinct.insert ({ p.x, p.y });
    m_skewAllowed = ! (m_hasHeight && distinct.size() <= 2);
}

void WaveSelection::buildHandleTargets()
{
    using namespace WaveSelectionDetail;
    m_move.clear();
    m_moveVertical.clear();
    m_moveHorizontal.clear();
    for (int c = 0; c < 4; ++c)
    {
        m_move.push_back ({ c, 0, areaMin, areaMax, 1.0f });
        m_move.push_back ({ c, 1, areaMin, areaMax, 1.0f });
        m_moveVertical.push_back ({ c, 1, areaMin, areaMax, 1.0f });
        m_moveHorizontal.push_back ({ c, 0, areaMin, areaMax, 1.0f });
    }

    for (auto* handle : m_handles)
        for (auto& list : handle->lists)
            list.clear();

    for (int k = 0; k < 4 && m_hasWidth && m_hasHeight; ++k)
    {
        auto& lists = m_handles[(size_t) k]->lists;
        addCornerRules (lists[0], k, false, 1.0f);
        addCornerRules (lists[1], k, true, 1.0f);
        addCornerRules (lists[1], opposite (k), true, -1.0f);
        if (m_skewAllowed)
        {
            lists[2].push_back (ruleY (k, false, 1.0f));
            lists[3].push_back (ruleY (k, false, 1.0f));
            lists[3].push_back (ruleY (opposite (k), false, -1.0f));
        }
    }

    for (int side = 0; side < 4; ++side)
    {
        const auto vertical = side % 2 == 1;
        if (vertical ? ! m_hasWidth : ! m_hasHeight)
            continue;
        auto& lists = m_handles[(size_t) (4 + side)]->lists;
        const auto [a, b] = sideCorners[(size_t) side];
        const auto [oa, ob] = sideCorners[(size_t) ((side + 2) % 4)];
        lists[0] = { ruleAcross (side, a, false, 1.0f), ruleAcross (side, b, false, 1.0f) };
        lists[1] = { ruleAcross (side, a, true, 1.0f),
                     ruleAcross (side, b, true, 1.0f),
                     ruleAcross (side, oa, true, -1.0f),
                     ruleAcross (side, ob, true, -1.0f) };
        if (! m_skewAllowed)
            continue;
        lists[2] = lists[0];
        if (! vertical)
        {
            lists[3] = lists[1];
            continue;
        }
        lists[2].push_back ({ a, 1, areaMin, areaMax, 1.0f });
        lists[2].push_back ({ b, 1, areaMin, areaMax, 1.0f });
        lists[3] = { ruleAcross (side, a, true, 1.0f),   ruleAcross (side, b, true, 1.0f),
                     { a, 1, areaMin, areaMax, 1.0f },   { b, 1, areaMin, areaMax, 1.0f },
                     ruleAcross (side, oa, true, -1.0f), ruleAcross (side, ob, true, -1.0f),
                     { oa, 1, areaMin, areaMax, -1.0f }, { ob, 1, areaMin, areaMax, -1.0f } };
    }
}

void WaveSelection::updateHandleVisibility()
{
    const auto index = (size_t) keyIndex (optionHeld, controlHeld);
    for (auto* handle : m_handles)
        handle->setVisible (m_handlesActive && ! handle->lists[index].empty());
}

juce::Point<float> WaveSelection::snapToGrid (juce::Point<float> position) const
{
    const auto& grid = *m_config.gridReference->grid;
    const auto n = grid.getTimeSteps();
    const auto xr = (int) std::lround (position.x);
    const auto k = (int) std::floor ((float) (n * xr) / 8192.0f);
    const auto lower = (k * 8192) / n;
    const auto upper = std::max ((k * 8192 + 8192) / n, lower);
    const auto x = pickNearestGridValue (xr, lower, upper);
    const auto m = (float) (grid.isNoteGrid() ? 12 : grid.m1 * grid.m2 * grid.m3 / 2);
    const auto o = std::floor (position.y * m);
    const auto y = pickNearestGridValue (position.y, o / m, std::max ((o + 1.0f) / m, o / m));
    return { (float) x, y };
}

const WaveSelection::Targets& WaveSelection::bodyTargets (juce::ModifierKeys keys) const
{
    if (! keys.isAltDown())
        return m_move;
    return keys.isCtrlDown() ? m_moveHorizontal : m_moveVertical;
}

void WaveSelection::startDrag (juce::Component& pressed, const juce::MouseEvent& e)
{
    m_pressedScreen = pressed.getScreenPosition();
    m_pointerScreen = e.getScreenPosition();
    m_dragging = true;
    pressed.toFront (false);
    pressed.setMouseCursor (juce::MouseCursor::NoCursor);
    m_handlesActive = false;
    updateHandleVisibility();
    if (m_config.dragStarted)
        m_config.dragStarted();
    m_mouseOrigin = e.getEventRelativeTo (m_config.parent).getPosition();
    m_lastKeys = 112;
}

void WaveSelection::selectionChangeWithMouseDrag (const Targets& targets,
                                                  juce::Component& pressed,
                                                  const juce::MouseEvent& e)
{
    if (! m_dragging)
        return;
    pressed.setMouseCursor (juce::MouseCursor::NoCursor);
    auto& geometry = *m_config.geometry;
    const auto keys = e.mods.getRawFlags() & ~(16 | 32 | 64);
    const auto snapping = m_config.settings->isSnapped.getValue() != e.mods.isShiftDown();
    const auto mouse = e.getEventRelativeTo (m_config.parent).getPosition();
    if (keys != m_lastKeys)
    {
        m_lastKeys = keys;
        m_mouseOrigin = mouse;
        for (int c = 0; c < 4; ++c)
        {
            auto& corner = m_points[(size_t) c];
            if (snapping)
                corner = snapToGrid (corner);
            m_starts[(size_t) c] = corner;
        }
        updateMidpoints (snapping);
    }
    const auto w = geometry.getWaveWidth();
    const auto h = geometry.getWaveHeight();
    if (w <= 0 || h <= 0)
        return;
    const juce::Point<float> mouseDelta{ (float) (((mouse.x - m_mouseOrigin.x) * 8192) / w),
                                         (float) (m_mouseOrigin.y - mouse.y) / ((float) h / 2.0f) };
    auto delta = constrain (targets, mouseDelta);
    if (delta != mouseDelta)
    {
        const auto pushX = (int) ((w * (int) (delta.x - mouseDelta.x)) / 8192);
        const auto pushY = (int) ((mouseDelta.y - delta.y) * (float) h / 2.0f);
        if (pushX != 0 || pushY != 0)
            geometry.getMouse().setPointerPosition (
                (e.getScreenPosition() + juce::Point<int> (pushX, pushY)).toFloat());
    }
    if (snapping)
        delta = snapToGrid (delta);
    apply (targets, delta);
    if (snapping)
        for (int c = 0; c < 4; ++c)
            m_points[(size_t) c] = snapToGrid (m_points[(size_t) c]);
    performModificationForSelectedPoints ([this] (WaveSelectionData& data)
                                          { data.handlePositions.assign (m_points.begin(), m_points.begin() + 4); });
}

void WaveSelection::endDrag (juce::Component& pressed)
{
    if (! m_dragging)
        return;
    pressed.setMouseCursor (juce::MouseCursor::NormalCursor);
    m_config.geometry->getMouse().setPointerHidden (false);
    m_handlesActive = true;
    updateHandleVisibility();
    if (m_config.dragEnded)
        m_config.dragEnded();
    m_config.geometry->getMouse().setPointerPosition (
        (m_pointerScreen + (pressed.getScreenPosition() - m_pressedScreen)).toFloat());
    m_dragging = false;
}

void WaveSelection::abandonDrag()
{
    if (! m_dragging)
        return;
    m_dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    for (auto* handle : m_handles)
        handle->setMouseCursor (juce::MouseCursor::NormalCursor);
    m_config.geometry->getMouse().setPointerHidden (false);
    m_handlesActive = true;
    updateHandleVisibility();
}

void WaveSelection::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        if (m_config.popupRequested)
            m_config.popupRequested (e.getScreenPosition());
        return;
    }
    startDrag (*this, e);
}

void WaveSelection::mouseDrag (const juce::MouseEvent& e)
{
    selectionChangeWithMouseDrag (bodyTargets (e.mods), *this, e);
}

void WaveSelection::mouseUp (const juce::MouseEvent& e)
{
    endDrag (*this);
    if (juce::roundToInt (e.getDistanceFromDragStart()) == 0
        && (e.mods.isShiftDown() || e.mods.isAltDown() || e.getNumberOfClicks() >= 2)
        && m_controller.getSelection() != nullptr)
        m_controller.clearSelection(); // may delete this
}

bool WaveSelection::hitTest (int x, int y)
{
    for (auto* handle : m_handles)
        if (handle->isVisible() && handle->getBounds().contains (x, y))
            return true;
    return ! m_rectangleMode && m_outline.contains ((float) x, (float) y);
}

void WaveSelection::paint (juce::Graphics& g)
{
    const auto& style = getStyle();
    const auto& a = WaveSelectionAttributes::get();
    if (m_rectangleMode)
    {
        const auto s = getHandleHoverSize();
        const juce::Rectangle<int> box (s / 2, s / 2, std::max (1, getWidth() - s), std::max (1, getHeight() - s));
        g.setColour (WaveSelectionDetail::colourOf (style, a.FILL));
        g.fillRect (box);
        g.setColour (WaveSelectionDetail::colourOf (style, a.OUTLINE));
        g.drawRect (box, 1);
        return;
    }
    if (! m_outline.isEmpty())
    {
        g.setColour (WaveSelectionDetail::colourOf (style, a.FILL));
        g.fillPath (m_outline);
    }
    g.setColour (WaveSelectionDetail::colourOf (style, a.OUTLINE));
    g.strokePath (m_outline, juce::PathStrokeType (1.0f));
}

void WaveSelection::resized()
{
    if (m_config.parent != nullptr)
        m_config.parent->repaint();
}

void WaveSelection::moved()
{
    if (m_config.parent != nullptr)
        m_config.parent->repaint();
}

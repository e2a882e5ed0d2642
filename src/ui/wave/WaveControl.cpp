#include "ui/wave/WaveControl.h"

#include "core/Event.h"
#include "dsp/NextWaveYProvider.h"
#include "ui/kit/EditorServices.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/WaveGridPainters.h"
#include "ui/texts/Texts.h"
#include "wave/WaveSettingsState.h"

#include <cmath>

namespace WaveControlDetail
{
bool anyKey (juce::ModifierKeys m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown();
}

void ring (juce::Graphics& g, juce::Point<float> c, float diameter, float line)
{
    g.drawEllipse (c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter, line);
}

void disc (juce::Graphics& g, juce::Point<float> c, float diameter)
{
    g.fillEllipse (c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter);
}
} // namespace WaveControlDetail

WaveControl::WaveControl (const ServiceProvider& serviceProvider,
                          WaveStateModel& wave,
                          WaveSettingsState& settings,
                          const PenProvider& pens,
                          std::unique_ptr<const NextWaveYProvider> next)
    : ConfigurableElement (serviceProvider)
    , EventResponder (serviceProvider, ServiceDomain::editor)
    , m_wave (wave)
    , m_settings (settings)
    , m_reference{ &wave }
    , m_geometry (serviceProvider, *this)
    , m_grid (settings)
    , m_gridReference{ &wave, &m_grid }
    , m_selection (WaveSelectionConfig{ &m_reference,
                                        &m_geometry,
                                        &m_gridReference,
                                        &settings,
                                        this,
                                        [this]
                                        {
                                            m_points.applyPendingFactorChange();
                                            m_current = std::make_shared<WaveControlGestureDragSelection> (m_context);
                                        },
                                        [this] { makeDefaultGestureCurrent(); },
                                        [this] (juce::Point<int> screenPosition)
                                        {
                                            m_points.applyPendingFactorChange();
                                            if (showEditMenu)
                                                showEditMenu (screenPosition);
                                        },
                                        {} })
    , m_points (
          wave, m_geometry, m_reference, m_renderer, [this] (juce::ModifierKeys mods) { return penTakesMouse (mods); })
    , m_pen (pens, m_renderer, m_reference, m_geometry, m_grid, m_points, settings)
    , m_next (std::move (next))
{
    m_context = WaveControlGestureContext{ &wave,     &m_geometry, &m_grid,   &m_gridReference, &m_selection,
                                           &m_points, &m_pen,      &settings, &m_reference,     50 };
    m_default = std::make_shared<WaveControlDefaultGesture> (m_context);
    m_current = m_default;
    m_edits = std::make_unique<WaveEditUtil> (serviceProvider, *this);
    showEditMenu = [this] (juce::Point<int> screenPosition) { m_edits->showPopup (screenPosition, *this); };
    m_geometry.pointRepainter = [this] (juce::Point<int> pixel) { repaintPoint (pixel); };
    m_geometry.popupClosed = [this]
    {
        const auto position = m_geometry.getMousePosition();
        if (getLocalBounds().contains (position))
            updateHoverAt (position);
    };

    m_gridComponent = new WaveGrid (serviceProvider, m_grid);
    m_gridComponent->setPaintFunction (WaveGridPainters::standard<WaveGrid>());
    addAndMakeVisible (m_gridComponent);
    m_curve = new WaveCurve (serviceProvider, wave.getId(), &wave, m_next.get());
    addAndMakeVisible (m_curve);
    m_curve->margins = m_geometry.waveBorder;
    m_curve->updatePaths();
    m_curve->setAlwaysOnTop (true);

    m_listeners.push_back (wave.createFunctionListener ([this] { waveChanged(); }));
    if (auto* keys = serviceProvider.findService<UiModifierState> (ServiceDomain::editor))
        for (auto* state : { &keys->shift, &keys->control, &keys->alt, &keys->command })
            m_listeners.push_back (state->createFunctionListener ([this] { repaint(); }));
    m_listeners.push_back (settings.editMode.createFunctionListener ([this] { repaint(); }));

    if (auto* dispatcher = getDispatcher())
    {
        dispatcher->addResponder (this, EventIds::processorReleased);
        dispatcher->addResponder (this, EventIds::processorPrepared);
    }
    if (auto* buffered = serviceProvider.findService<BufferedImageHandler> (ServiceDomain::editor))
        buffered->add (*this);
}

WaveControl::~WaveControl()
{
    m_selection.shown.set (false);
    m_selection.destroySelection();
    m_listeners.clear();
    m_current.reset();
    m_default.reset();
    deleteOwnedChildren();
}

const ConfigurableClass& WaveControl::getConfigurableClass() const
{
    return WaveControlAttributes::getEffectiveClass();
}

void WaveControl::applyModuleStyles (FlexerId module, Defs::Band band)
{
    setStyle (StyleWrapper (&ProductStyles::createWaveControl, { module, band }));
    m_curve->setStyle (StyleWrapper (&ProductStyles::createWaveCurve, { module, band }));
    m_gridComponent->setStyle (StyleWrapper (&ProductStyles::createWaveGrid));
    m_selection.config.style = StyleWrapper (&ProductStyles::createWaveSelection, { module, band });
    if (auto* selection = m_selection.getSelection())
        selection->restyle (m_selection.config);
    repaint();
}

void WaveControl::setSelectionStyleOverrides (AttributeList overrides)
{
    m_selection.config.styleOverrides = std::move (overrides);
    if (auto* selection = m_selection.getSelection())
        selection->restyle (m_selection.config);
}

void WaveControl::setBorders (juce::BorderSize<int> waveBorder, juce::BorderSize<int> activeBorder)
{
    m_geometry.waveBorder = waveBorder;
    m_geometry.activeBorder = activeBorder;
    m_curve->margins = waveBorder;
    resized();
    m_curve->updatePaths();
}

void WaveControl::setYFormatter (const juce::String& label, std::function<juce::String (float)> formatter)
{
    m_points.yLabel = label;
    m_points.yFormatter = std::move (formatter);
    m_points.updateTip (false);
}

bool WaveControl::hasSelection() const
{
    return m_selection.getSelection() != nullptr;
}

bool WaveControl::penTakesMouse (juce::ModifierKeys mods) const
{
    return m_settings.editMode.getValue() > 0
           && (m_current->isPen (mods) || (m_current->allowsPlainPen() && ! WaveControlDetail::anyKey (mods)))
           && ! hasSelection();
}

void WaveControl::makeDefaultGestureCurrent()
{
    m_current = m_default;
}

void WaveControl::waveChanged()
{
    if (! m_reference.isWriting())
    {
        // A change from elsewhere (undo, a preset load, the host, another editor) ends the running gesture.
        if (m_current != m_default)
            m_current->abandon();
        m_current = m_default;
        m_points.getHoveredPoint().clear();
        m_points.getCurveCandidate().reset();
        m_points.clearPendingFactorChange();
        m_points.updateTip (false);
        m_geometry.restoreCursor();
        m_ignoreUntilMouseDown = true;
        // A drag of the selection or of its handles reaches the selection, not this control: end it there too.
        if (auto* selection = m_selection.getSelection())
            selection->abandonDrag();
    }
    m_selection.update();
    // A point drag repaints the places it changed itself.
    if (! (m_reference.isWriting() && m_current->updatesCurve()))
        repaint();
}

void WaveControl::repaintPoint (juce::Point<int> pixel)
{
    // The largest glyph is 19 pixels across; a hover label stands above and to the right of its anchor.
    repaint (juce::Rectangle<int> (pixel.x - 11, pixel.y - 11, 23, 23));
    if (hoverLabel)
        repaint (juce::Rectangle<int> (0, pixel.y - 30, getWidth(), 31));
    if (m_current->showsCrosshairs())
    {
        repaint (juce::Rectangle<int> (pixel.x, 0, 1, getHeight()));
        repaint (juce::Rectangle<int> (0, pixel.y, getWidth(), 1));
    }
}

void WaveControl::updateHoverAt (juce::Point<int> position)
{
    const auto inPenArea = m_geometry.isInActiveArea (position);
    if (penTakesMouse (m_geometry.getRealtimeModifiers()) && inPenArea)
    {
        m_points.applyPendingFactorChange();
        m_pen.hovering = true;
        m_pen.update (position.x, position.y, false);
        repaint();
        return;
    }
    if (m_pen.hovering)
    {
        m_pen.hovering = false;
        repaint();
    }
    m_points.updateHover (m_geometry.getRealtimeModifiers(), position);
}

void WaveControl::mouseMove (const juce::MouseEvent& e)
{
    updateHoverAt (e.getPosition());
}

void WaveControl::mouseEnter (const juce::MouseEvent&)
{
    m_geometry.postTip (texts().waveTip.value);
}

void WaveControl::mouseExit (const juce::MouseEvent&)
{
    m_geometry.postTip ({});
    if (m_points.getHoveredPoint().get() != nullptr || m_points.getCurveCandidate().has_value())
    {
        m_points.getHoveredPoint().clear();
        m_points.getCurveCandidate().reset();
        m_points.applyPendingFactorChange();
        m_points.updateTip (false);
        repaint();
    }
    if (m_pen.hovering)
    {
        m_pen.hovering = false;
        repaint();
    }
}

void WaveControl::mouseDown (const juce::MouseEvent& e)
{
    m_ignoreUntilMouseDown = false;
    if (e.mods.isRightButtonDown())
    {
        m_current = m_default;
        if (m_points.getHoveredPoint().get() != nullptr)
        {
            m_points.showPointPopup (e.getScreenPosition());
        }
        else
        {
            m_points.applyPendingFactorChange();
            if (showEditMenu)
                showEditMenu (e.getScreenPosition());
        }
        return;
    }
    if (! e.mods.isLeftButtonDown())
        return;

    m_pen.hovering = false;
    m_points.updateHover (e.mods, e.getPosition());
    if (m_points.getHoveredPoint().get() != nullptr)
    {
        m_current = std::make_shared<WaveControlGestureDragExistingPoint> (m_context, e);
    }
    else if (m_points.getCurveCandidate().has_value())
    {
        if ((int) m_wave.getPoints().size() >= WaveStateModel::maxPoints)
            m_geometry.postTip (waveTooManyPointsTip());
        else
            m_current = std::make_shared<WaveControlGestureDragNewPoint> (m_context, e);
    }
    else if (hasSelection())
    {
        m_current = std::make_shared<WaveControlGestureSelectionCancelled> (m_context);
    }
    else if (penTakesMouse (e.mods))
    {
        m_current = std::make_shared<WaveControlGestureDragPen> (m_context, e);
    }
    if (m_points.getHoveredPoint().get() != nullptr)
    {
        m_points.getCurveCandidate().reset();
        repaint();
    }
}

void WaveControl::mouseDrag (const juce::MouseEvent& e)
{
    if (m_ignoreUntilMouseDown || ! e.mods.isLeftButtonDown())
        return;
    if (m_current->canStartSelection()
        && ((e.eventTime - e.mouseDownTime).inMilliseconds() > 200
            || juce::roundToInt (e.getDistanceFromDragStart()) >= 101))
    {
        auto previous = m_current->previousModification();
        auto& selection = m_selection.replaceSelection ({});
        const auto p = selection.getPadding() / 2;
        const auto position = e.getPosition();
        selection.setBounds (position.x - p, position.y - p, 1, 1);
        m_current = std::make_shared<WaveControlGestureCreateSelection> (m_context, std::move (previous));
    }
    const auto gesture = m_current;
    gesture->mouseDrag (e);
    if (gesture->updatesCurve())
        m_curve->updatePaths();
}

void WaveControl::mouseUp (const juce::MouseEvent& e)
{
    if (m_ignoreUntilMouseDown || ! e.mods.isLeftButtonDown())
        return;
    const auto gesture = m_current;
    gesture->mouseUp (e);
    m_current = m_default;
}

void WaveControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (m_ignoreUntilMouseDown || penTakesMouse (e.mods))
        return;
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || e.mods.isMiddleButtonDown())
        return;
    const auto gesture = m_current;
    gesture->mouseDoubleClick (e);
}

bool WaveControl::hitTest (int x, int y)
{
    bool allowsSelf = false, allowsChildren = false;
    getInterceptsMouseClicks (allowsSelf, allowsChildren);
    if (! allowsSelf)
    {
        bool childAccepts = false;
        if (allowsChildren)
            for (auto* child : getChildren())
                if (child->isVisible() && child->hitTest (x - child->getX(), y - child->getY()))
                    childAccepts = true;
        if (! childAccepts)
            return false;
    }
    return m_geometry.isInActiveArea ({ x, y });
}

void WaveControl::enablementChanged()
{
    if (auto* selection = m_selection.getSelection())
        selection->setVisible (isEnabled());
    repaint();
}

void WaveControl::resized()
{
    if (auto* selection = m_selection.getSelection())
        if (! selection->isRectangleMode())
            selection->setBounds (selection->updateGeometry());
    const auto& border = m_geometry.waveBorder;
    const juce::BorderSize<int> gridMargins (0, border.getLeft(), 0, border.getRight());
    if (gridMargins != m_gridComponent->margins)
    {
        m_gridComponent->margins = gridMargins;
        m_gridComponent->repaint();
    }
    m_gridComponent->setBounds (0, border.getTop(), getWidth(), getHeight() - border.getTop() - border.getBottom() + 1);
    m_curve->setBounds (m_curve->getX(), m_curve->getY(), getWidth(), getHeight());
}

void WaveControl::respond (const Event& event)
{
    if (event.id != EventIds::processorReleased && event.id != EventIds::processorPrepared)
        return;
    m_bypassed = event.id == EventIds::processorReleased;
    m_curve->bypassed = m_bypassed;
    m_curve->repaint();
    repaint();
}

juce::Colour WaveControl::colour (const ColourAttribute& attribute) const
{
    const auto* value = getStyle().get (attribute);
    return value != nullptr ? *value : juce::Colour();
}

void WaveControl::paintPoint (juce::Graphics& g, juce::Point<float> c, int factor, bool highlighted, bool clicked) const
{
    const auto& a = WaveControlAttributes::get();
    const auto fill = colour (factor == WavePoint::soft     ? a.CURVE_HANDLE_POINT_1
                              : factor == WavePoint::medium ? a.CURVE_HANDLE_POINT_2
                                                            : a.CURVE_HANDLE_POINT_3);
    const auto contour = colour (a.CURVE_HANDLE_POINT_CONTOUR);
    const auto highlight =
        colour (clicked ? (m_bypassed ? a.CURVE_HANDLE_SELECTION_CLICKED_BYPASS : a.CURVE_HANDLE_SELECTION_CLICKED)
                        : (m_bypassed ? a.CURVE_HANDLE_SELECTION_BYPASS : a.CURVE_HANDLE_SELECTION));
    using namespace WaveControlDetail;
    if (factor == WavePoint::soft)
    {
        if (highlighted)
        {
            g.setColour (highlight);
            ring (g, c, clicked ? 11.0f : 12.0f, clicked ? 3.5f : 4.0f);
        }
        g.setColour (contour);
        ring (g, c, 7.0f, 1.0f);
        ring (g, c, 3.0f, 1.0f);
        g.setColour (fill);
        ring (g, c, 5.0f, 1.0f);
    }
    else
    {
        // Medium and hard points differ only in size: a hard one is 2 pixels larger everywhere.
        const auto e = factor == WavePoint::hard ? 2.0f : 0.0f;
        if (highlighted)
        {
            g.setColour (highlight);
            disc (g, c, (clicked ? 15.0f : 17.0f) + e);
        }
        g.setColour (fill);
        ring (g, c, 5.0f + e, 1.0f);
        g.setColour (contour);
        ring (g, c, 8.0f + e, 1.5f);
        g.setColour (fill);
        disc (g, c, 5.0f + e);
    }
}

void WaveControl::paintHoverLabel (juce::Graphics& g, juce::Point<float> anchor, juce::Point<float> wavePosition) const
{
    if (! hoverLabel)
        return;
    const auto text = hoverLabel (wavePosition);
    const juce::Font font ("Verdana", 11.0f, juce::Font::plain);
    const auto width = (float) font.getStringWidth (text) + 4.0f;
    const auto height = std::ceil (font.getHeight()) + 2.0f;
    auto x = anchor.x + 4.0f;
    x = std::min (x, (float) getWidth() - 4.0f - width);
    const auto& a = WaveControlAttributes::get();
    g.setColour (colour (a.HOVER_LABEL_BACK));
    g.fillRoundedRectangle (x, anchor.y - 6.0f - height, width, height, 2.0f);
    g.setColour (colour (a.HOVER_LABEL_TEXT));
    g.setFont (font);
    g.drawSingleLineText (text, (int) (x + 2.0f), (int) (anchor.y - 7.0f));
}

void WaveControl::paintPenPreview (juce::Graphics& g) const
{
    const auto& a = WaveControlAttributes::get();
    const auto& border = m_geometry.waveBorder;
    const auto ww = (float) m_geometry.getWaveWidth();
    const auto wh = (float) m_geometry.getWaveHeight();
    if (ww <= 0.0f || wh <= 0.0f)
        return;
    const auto& pen = m_pen;
    const auto left = (float) border.getLeft(), top = (float) border.getTop();
    const auto ia = (int) (left + pen.x0 * ww);
    const auto ib = (int) (left + (pen.x0 + pen.w) * ww);
    const auto l = pen.w >= 0.0f ? ia : ib;
    const auto span = std::abs (ib - ia);
    g.setColour (colour (a.PEN_BACKGROUND));
    g.fillRect (l, border.getTop() + 1, span, getHeight() - border.getBottom() - border.getTop() - 1);
    const auto lineHeight = getHeight() - border.getBottom() - border.getTop();
    if (lineHeight > 0)
    {
        g.setColour (colour (a.PEN_BACKGROUND_LINE));
        g.fillRect (l, border.getTop(), 1, lineHeight);
        g.fillRect (l + span, border.getTop(), 1, lineHeight);
    }

    const auto& wavePen = pen.getCurrentPen();
    const auto& samples = wavePen.getPreviewSamples();
    const juce::Point<float> start{ left + pen.x0 * ww, top + pen.y0 * wh };
    const auto lastY = wavePen.getShape().empty() ? 0.0f : wavePen.getShape().back().y;
    const juce::Point<float> end{ left + ww * (pen.x0 + pen.w), top + wh * (pen.y0 + pen.h * lastY) };
    juce::Path path;
    path.startNewSubPath (start);
    auto lastAdded = start;
    for (int i = 1; i < 256; ++i)
    {
        const juce::Point<float> p{ left + ww * (pen.x0 + pen.w * (float) i / 256.0f),
                                    top + wh * (pen.y0 + pen.h * samples[(size_t) i]) };
        if (p.getDistanceFrom (lastAdded) >= 3.0f)
        {
            path.lineTo (p);
            lastAdded = p;
        }
    }
    if (end != lastAdded)
        path.lineTo (end);
    g.setColour (colour (a.PEN_PATH));
    g.strokePath (path, juce::PathStrokeType (2.5f));

    const auto toWave = [&] (juce::Point<float> fractions)
    { return juce::Point<float> (fractions.x * 8192.0f, 1.0f - 2.0f * fractions.y); };
    const auto dragging = m_current != nullptr && m_current->isPen ({});
    if (dragging)
        paintHoverLabel (g, end, toWave ({ pen.x0 + pen.w, pen.y0 + pen.h * lastY }));
    else
        paintHoverLabel (g, start, toWave ({ pen.x0, pen.y0 }));

    g.setColour (juce::Colours::black);
    WaveControlDetail::disc (g, start, 5.0f);
    paintPoint (g, start, WavePoint::soft, false, false);
    paintPoint (g, end, WavePoint::hard, false, false);
}

void WaveControl::paintOverChildren (juce::Graphics& g)
{
    const auto& a = WaveControlAttributes::get();
    auto& points = m_points;
    const auto* hovered = points.getHoveredPoint().get();
    const auto& border = m_geometry.waveBorder;
    const auto ww = m_geometry.getWaveWidth();
    const auto wh = m_geometry.getWaveHeight();

    if (m_current->showsCrosshairs() && hovered != nullptr)
    {
        const auto pixel = m_geometry.toPixel (*hovered);
        g.setColour (colour (a.CROSSHAIRS));
        const auto height = wh + crosshairBorder.getTop() + crosshairBorder.getBottom();
        if (height > 0)
            g.fillRect (pixel.x, border.getTop() - crosshairBorder.getTop(), 1, height);
        const auto width = ww + crosshairBorder.getLeft() + crosshairBorder.getRight();
        if (width > 0)
            g.fillRect (border.getLeft() - crosshairBorder.getLeft(), pixel.y, width, 1);
    }

    const auto penActive = penTakesMouse (m_geometry.getRealtimeModifiers());
    // Points belong to a drawn curve: a panel that hides the curve (the scope) shows none.
    if (isEnabled() && m_curve != nullptr && m_curve->isVisible() && ! penActive)
    {
        const auto* popupTarget = points.getPopupTarget().get();
        const auto* highlighted = popupTarget != nullptr ? popupTarget : hovered;
        for (const auto& p : m_wave.getPoints())
        {
            if (p.get() == highlighted)
                continue;
            const auto pending = points.getPendingFactorFor (p.get());
            paintPoint (g, m_geometry.toPixel (*p).toFloat(), pending > 0 ? pending : p->factor, false, false);
        }
        if (const auto& candidate = points.getCurveCandidate())
        {
            const juce::Point<float> c{ m_geometry.xToPixel ((float) candidate->x),
                                        m_geometry.yToPixel (candidate->y) };
            paintHoverLabel (g, c, { (float) candidate->x, candidate->y });
            g.setColour (colour (a.WAVE));
            WaveControlDetail::disc (g, c, 8.0f);
        }
        if (highlighted != nullptr)
        {
            const auto c = m_geometry.toPixel (*highlighted).toFloat();
            const auto clicked = highlighted == popupTarget || m_current->updatesCurve();
            const auto pending = points.getPendingFactorFor (highlighted);
            paintHoverLabel (g, c, { (float) highlighted->x, highlighted->y });
            paintPoint (g, c, pending > 0 ? pending : highlighted->factor, true, clicked);
        }
    }

    if (m_pen.hovering)
        paintPenPreview (g);
}

#include "ui/wave/WaveEditUtil.h"

#include "core/Preferences.h"
#include "tables/PreferenceKeys.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WaveControl.h"
#include "wave/WaveClipboardService.h"
#include "wave/WaveScaling.h"
#include "wave/WaveSettingsState.h"

#include <cstdlib>

namespace WaveEditUtilDetail
{
void addValue (WaveStateModel& scratch, const WavePoint& value)
{
    scratch.getWaveModifier().addPoint (value, {});
}

/** The selection data of the scratch wave, or null. */
const WaveSelectionData* selectionOf (const WaveStateModel& scratch)
{
    return scratch.getData()->selection.get();
}

void selectPoints (WaveStateModel& scratch, const std::vector<const WavePoint*>& chosen)
{
    const auto data = WaveSelection::createSelectionData (scratch.getPoints(), chosen);
    scratch.getWaveModifier().setSelection (&data, {});
}

int randomFactor()
{
    const auto k = (int) (WaveEditUtil::random() * 3.0f);
    return k < 2 ? k + 1 : WavePoint::hard;
}

float randomY()
{
    return WaveEditUtil::random() * 2.0f - 1.0f;
}

} // namespace WaveEditUtilDetail

WaveEditUtil::WaveEditUtil (const ServiceProvider& serviceProvider, WaveControl& control)
    : ServiceProviderCarrier (serviceProvider)
    , m_control (control)
    , m_preferences (serviceProvider.findService<Preferences> (ServiceDomain::shared))
    , m_clipboard (nullptr)
{
    if (auto* service = serviceProvider.findService<WaveClipboardService> (ServiceDomain::shared))
        m_clipboard = &service->clipboard;
}

WaveStateModel& WaveEditUtil::wave() const
{
    return *m_control.getWaveReference().wave;
}

bool WaveEditUtil::hasSelection() const
{
    return m_control.hasSelection() && wave().getData()->selection != nullptr;
}

int WaveEditUtil::columns() const
{
    return m_control.getGrid().getTimeSteps();
}

int WaveEditUtil::rowsPerUnit() const
{
    auto& grid = m_control.getGrid();
    return grid.settings.showNoteGrid.getValue() ? 12 : grid.m1 * grid.m2 * grid.m3 / 2;
}

void WaveEditUtil::postTip (const juce::String& text) const
{
    m_control.getGeometry().postTip (text);
}

void WaveEditUtil::replace (const WaveChange& build)
{
    // The new wave is built aside first: one that equals the live wave point for point (and leaves no selection to
    // drop) is no change, so it records no undo step.
    WaveStateModel built;
    build (built);
    const auto& live = wave();
    if (live.getData()->selection == nullptr && built.getPointValues() == live.getPointValues())
        return;
    performWaveReplacement (m_control.getWaveReference(),
                            [&built] (WaveStateModel& scratch)
                            {
                                StateUpdateContext context;
                                scratch.getWaveModifier().assign (built, context);
                            });
}

float WaveEditUtil::random()
{
    return (float) std::rand() * (1.0f / 2147483648.0f);
}

int WaveEditUtil::snapToColumns (int x, int columns) noexcept
{
    if (columns <= 0)
        return x;
    const auto b = (int) std::floor ((float) (columns * x) / (float) WavePoint::waveSize) * WavePoint::waveSize;
    const auto lo = b / columns;
    const auto hi = std::max ((b + WavePoint::waveSize) / columns, lo);
    return pickNearestGridValue (x, lo, hi);
}

float WaveEditUtil::snapToRows (float y, int rowsPerUnit) noexcept
{
    if (rowsPerUnit <= 0)
        return y;
    const auto r = (float) rowsPerUnit;
    const auto f = std::floor (y * r);
    const auto lo = f / r;
    const auto hi = std::max ((f + 1.0f) / r, lo);
    return pickNearestGridValue (y, lo, hi);
}

//==============================================================================
void WaveEditUtil::applyModifier (WaveModifier modifier)
{
    auto& settings = m_control.getGrid().settings;
    const auto snapped = settings.isSnapped.getValue();
    const auto noteGrid = settings.showNoteGrid.getValue();
    switch (modifier)
    {
        case WaveModifier::MoveLeft: waveMove (-1, false); break;
        case WaveModifier::MoveLeftSlow: waveMove (-1, true); break;
        case WaveModifier::MoveRight: waveMove (1, false); break;
        case WaveModifier::MoveRightSlow: waveMove (1, true); break;
        case WaveModifier::DoublePattern: waveMultiplyPattern (2); break;
        case WaveModifier::TriplePattern: waveMultiplyPattern (3); break;
        case WaveModifier::Random: waveRandom (snapped, snapped || noteGrid); break;
        case WaveModifier::RandomY: waveRandomY (snapped || noteGrid); break;
        case WaveModifier::None: break;
        case WaveModifier::DeletePoints: deletePoints(); break;
        case WaveModifier::Undo: undo(); break;
        case WaveModifier::Redo: redo(); break;
        case WaveModifier::ResetBottom: setWave ({ { 0, -1.0f, WavePoint::hard } }); break;
        case WaveModifier::ResetMiddle: setWave ({ { 0, 0.0f, WavePoint::soft } }); break;
        case WaveModifier::ResetTop: setWave ({ { 0, 1.0f, WavePoint::hard } }); break;
    }
}

void WaveEditUtil::waveMove (int direction, bool fine)
{
    const auto step = direction * WavePoint::waveSize / (fine ? 256 : 16);
    if (hasSelection())
    {
        m_control.getSelectionController().getSelection()->move ({ (float) step, 0.0f });
        return;
    }
    if (wave().getPoints().empty())
        return;
    const auto values = wave().getPointValues();
    const auto w = direction > 0 ? WavePoint::waveSize : 0;
    replace (
                            [&] (WaveStateModel& scratch)
                            {
                                std::vector<WavePoint> moved;
                                for (const auto& p : values)
                                {
                                    const auto t = juce::jlimit (0, WavePoint::waveSize, p.x) + step - w;
                                    if (t > 0)
                                        moved.push_back ({ t, p.y, p.factor });
                                }
                                for (const auto& p : values)
                                {
                                    const auto t = juce::jlimit (0, WavePoint::waveSize, p.x) + step - w;
                                    if (t <= 0)
                                        moved.push_back ({ t + WavePoint::waveSize, p.y, p.factor });
                                }
                                // A point that lands on the wave's end stands for its start.
                                if (! moved.empty() && moved.back().x == WavePoint::waveSize)
                                    moved.back().x = 0;
                                for (const auto& p : moved)
                                    WaveEditUtilDetail::addValue (scratch, p);
                            });
}

void WaveEditUtil::waveMultiplyPattern (int k)
{
    static const juce::StringArray words{ "double", "triple" };
    const auto word = k == 2 || k == 3 ? words[k - 2] : juce::String();
    const auto n = (int) wave().getPoints().size();
    const auto refuse = [&] {
        postTip (TextManager::format (texts().wavePatternTooManyPoints, { { "action", word } }));
    };

    if (! hasSelection())
    {
        if (n * k >= 500)
        {
            refuse();
            return;
        }
        const auto values = wave().getPointValues();
        replace (
                                [&] (WaveStateModel& scratch)
                                {
                                    for (int i = 0; i < k; ++i)
                                        for (const auto& p : values)
                                            WaveEditUtilDetail::addValue (
                                                scratch, { p.x / k + (i * WavePoint::waveSize) / k, p.y, p.factor });
                                });
        return;
    }

    const auto m = (int) wave().getData()->selection->points.size();
    if (m * (k - 1) + n > 499)
    {
        refuse();
        return;
    }
    if (m < 2)
        return;
    performWaveModification (m_control.getWaveReference(),
                             [&] (WaveStateModel& scratch)
                             {
                                 const auto* selection = WaveEditUtilDetail::selectionOf (scratch);
                                 if (selection == nullptr)
                                     return;
                                 std::vector<WavePoint> chosen;
                                 for (const auto* p : selection->points)
                                     chosen.push_back (*p);
                                 int minX = chosen.front().x, maxX = minX;
                                 for (const auto& g : chosen)
                                 {
                                     minX = std::min (minX, g.x);
                                     maxX = std::max (maxX, g.x);
                                 }
                                 if (minX == maxX)
                                     return;
                                 auto& modifier = scratch.getWaveModifier();
                                 const auto old = selection->points;
                                 for (const auto* p : old)
                                     modifier.deletePoint (p, {});
                                 std::vector<const WavePoint*> added;
                                 for (int i = 0; i < k; ++i)
                                     for (const auto& g : chosen)
                                         added.push_back (modifier.addPoint (
                                             { minX + (g.x - minX) / k + ((maxX - minX) * i) / k, g.y, g.factor }, {}));
                                 WaveEditUtilDetail::selectPoints (scratch, added);
                             });
}

void WaveEditUtil::waveRandom (bool snapX, bool snapY)
{
    const auto c = columns();
    const auto r = rowsPerUnit();
    const auto drawYAndFactor = [&] (WavePoint& p)
    {
        p.y = WaveEditUtilDetail::randomY();
        if (snapY)
            p.y = snapToRows (p.y, r);
        p.factor = WaveEditUtilDetail::randomFactor();
    };

    if (! hasSelection())
    {
        performWaveModification (m_control.getWaveReference(),
                                 [&] (WaveStateModel& scratch)
                                 {
                                     const auto points = scratch.getPoints();
                                     for (const auto& point : points)
                                     {
                                         WavePoint p;
                                         p.x = std::min ((int) (random() * 8193.0f), WavePoint::waveSize);
                                         if (snapX)
                                             p.x = snapToColumns (p.x, c);
                                         drawYAndFactor (p);
                                         scratch.getWaveModifier().replacePoint (point.get(), p, {});
                                     }
                                 });
        return;
    }

    performWaveModification (
        m_control.getWaveReference(),
        [&] (WaveStateModel& scratch)
        {
            const auto* selection = WaveEditUtilDetail::selectionOf (scratch);
            if (scratch.getPoints().empty() || selection == nullptr || selection->points.empty())
                return;
            const auto chosen = selection->points;
            const WavePoint* left = chosen.front();
            const WavePoint* right = chosen.front();
            for (const auto* p : chosen)
            {
                if (p->x < left->x)
                    left = p;
                if (p->x > right->x)
                    right = p;
            }
            const auto minX = left->x, maxX = right->x;
            std::vector<const WavePoint*> replaced;
            for (const auto* b : chosen)
            {
                auto p = *b;
                if (b != left && b != right)
                {
                    p.x = minX + std::min ((int) ((float) (maxX - minX + 1) * random()), maxX - minX);
                    if (snapX)
                        p.x = juce::jlimit (minX, maxX, snapToColumns (p.x, c));
                }
                drawYAndFactor (p);
                replaced.push_back (scratch.getWaveModifier().replacePoint (b, p, {}));
            }
            WaveEditUtilDetail::selectPoints (scratch, replaced);
        });
}

void WaveEditUtil::waveRandomY (bool snapY)
{
    const auto r = rowsPerUnit();
    const auto withSelection = hasSelection();
    performWaveModification (m_control.getWaveReference(),
                             [&] (WaveStateModel& scratch)
                             {
                                 std::vector<const WavePoint*> chosen;
                                 if (withSelection)
                                 {
                                     if (const auto* selection = WaveEditUtilDetail::selectionOf (scratch))
                                         chosen = selection->points;
                                 }
                                 else
                                 {
                                     for (const auto& p : scratch.getPoints())
                                         chosen.push_back (p.get());
                                 }
                                 std::vector<const WavePoint*> replaced;
                                 for (const auto* b : chosen)
                                 {
                                     auto p = *b;
                                     p.y = WaveEditUtilDetail::randomY();
                                     if (snapY)
                                         p.y = snapToRows (p.y, r);
                                     replaced.push_back (scratch.getWaveModifier().replacePoint (b, p, {}));
                                 }
                                 if (withSelection && ! replaced.empty())
                                     WaveEditUtilDetail::selectPoints (scratch, replaced);
                             });
}

void WaveEditUtil::snapPoints()
{
    const auto c = columns();
    const auto r = rowsPerUnit();
    const auto snapped = [&] (WavePoint p) { return WavePoint{ snapToColumns (p.x, c), snapToRows (p.y, r), p.factor }; };
    if (hasSelection())
    {
        performWaveModification (m_control.getWaveReference(),
                                 [&] (WaveStateModel& scratch)
                                 {
                                     const auto* selection = WaveEditUtilDetail::selectionOf (scratch);
                                     if (selection == nullptr || selection->points.empty())
                                         return;
                                     std::vector<WavePoint> values;
                                     for (const auto* p : selection->points)
                                         values.push_back (snapped (*p));
                                     const auto replaced
                                         = scratch.getWaveModifier().replacePoints (selection->points, values, {});
                                     WaveEditUtilDetail::selectPoints (scratch, replaced);
                                 });
        return;
    }
    const auto values = wave().getPointValues();
    replace (
                            [&] (WaveStateModel& scratch)
                            {
                                for (const auto& p : values)
                                    WaveEditUtilDetail::addValue (scratch, snapped (p));
                            });
}

void WaveEditUtil::flipHorizontal()
{
    if (hasSelection())
    {
        m_control.getSelectionController().getSelection()->flipHorizontal();
        return;
    }
    const auto values = wave().getPointValues();
    replace (
                            [&] (WaveStateModel& scratch)
                            {
                                auto& modifier = scratch.getWaveModifier();
                                for (const auto& p : values)
                                {
                                    const auto& points = scratch.getPoints();
                                    const WavePoint flipped{ WavePoint::waveSize - p.x, p.y, p.factor };
                                    modifier.insertPoint (points.empty() ? nullptr : points.front().get(), flipped, {});
                                }
                            });
}

void WaveEditUtil::flipVertical()
{
    if (hasSelection())
    {
        m_control.getSelectionController().getSelection()->flipVertical();
        return;
    }
    performWaveModification (m_control.getWaveReference(),
                             [] (WaveStateModel& scratch)
                             {
                                 std::vector<const WavePoint*> points;
                                 std::vector<WavePoint> values;
                                 for (const auto& p : scratch.getPoints())
                                 {
                                     points.push_back (p.get());
                                     values.push_back ({ p->x, -p->y, p->factor });
                                 }
                                 if (! points.empty())
                                     scratch.getWaveModifier().replacePoints (points, values, {});
                             });
}

void WaveEditUtil::deletePoints()
{
    if (hasSelection())
    {
        performWaveModification (m_control.getWaveReference(),
                                 [] (WaveStateModel& scratch)
                                 {
                                     if (const auto* selection = WaveEditUtilDetail::selectionOf (scratch))
                                     {
                                         const auto chosen = selection->points;
                                         for (const auto* p : chosen)
                                             scratch.getWaveModifier().deletePoint (p, {});
                                     }
                                     scratch.getWaveModifier().setSelection (nullptr, {});
                                 });
        return;
    }
    replace ([] (WaveStateModel&) {});
}

void WaveEditUtil::setWave (const std::vector<WavePoint>& points)
{
    replace (
                            [&] (WaveStateModel& scratch)
                            {
                                for (const auto& p : points)
                                    WaveEditUtilDetail::addValue (scratch, p);
                            });
}

void WaveEditUtil::selectAll()
{
    if (wave().getPoints().size() < 2)
        return;
    auto& controller = m_control.getSelectionController();
    auto& selection = controller.replaceSelection ({});
    selection.activateForModel (controller.shown, false, false, std::nullopt);
}

//==============================================================================
bool WaveEditUtil::clipboardHasWave() const
{
    return m_clipboard != nullptr && m_clipboard->refresh();
}

bool WaveEditUtil::copy()
{
    if (m_clipboard == nullptr)
        return false;
    const auto written = m_clipboard->storeWave (wave());
    postTip (written ? texts().waveCopyConfirm.value : texts().waveCopyFailed.value);
    return written;
}

void WaveEditUtil::paste (bool inRange)
{
    if (! clipboardHasWave())
        return;
    if (inRange)
        wavePasteInRange();
    else
        wavePaste();
    postTip (texts().wavePasteConfirm.value);
}

void WaveEditUtil::wavePaste()
{
    if (! clipboardHasWave())
        return;
    const auto& source = m_clipboard->getWave();
    replace (
                            [&] (WaveStateModel& scratch)
                            {
                                StateUpdateContext context;
                                scratch.getWaveModifier().assign (source, context);
                            });
}

void WaveEditUtil::wavePasteInRange()
{
    if (! clipboardHasWave())
        return;
    const auto [lo, hi] = waveValueRange (wave());
    const auto scaled = makeScaledWave (m_clipboard->getWave(), lo, hi);
    const auto& source = scaled != nullptr ? *scaled : m_clipboard->getWave();
    replace (
                            [&] (WaveStateModel& scratch)
                            {
                                StateUpdateContext context;
                                scratch.getWaveModifier().assign (source, context);
                            });
}

void WaveEditUtil::undo()
{
    if (auto* log = m_control.getWaveReference().findLog(); log != nullptr && log->canUndo())
        log->undo();
}

void WaveEditUtil::redo()
{
    if (auto* log = m_control.getWaveReference().findLog(); log != nullptr && log->canRedo())
        log->redo();
}

//==============================================================================
void WaveEditUtil::buildPopup (CallbackPopupMenu& menu)
{
    const auto& setup = m_control.popupSetup;
    auto& settings = m_control.getGrid().settings;
    const auto n = wave().getPoints().size();
    const auto selecting = m_control.getSelectionController().shown.getValue();

    const auto& key = setup.isPitch ? PreferenceKeys::snapPitchToGridByDefault()
                                    : PreferenceKeys::snapToGridByDefault();
    const auto stored = m_preferences != nullptr ? m_preferences->getValue (key) : juce::String();
    const auto snapDefault = setup.isPitch ? PreferenceKeys::readNoMeansOff (stored)
                                           : PreferenceKeys::readYesMeansOn (stored);

    auto& builder = menu.getBuilder();
    builder.addSectionHeader ("WAVE");
    menu.addItem ([this] { selectAll(); }, "Select all points", n >= 2);
    menu.addItem ([this] { snapPoints(); }, "Move points to grid", n >= 1);
    menu.addItem ([this] { flipHorizontal(); }, "Flip horizontal", n >= 1);
    menu.addItem ([this] { flipVertical(); }, "Flip vertical", n >= 1);
    menu.addItem ([this] { copy(); }, "Copy wave", ! selecting);
    menu.addItem (
        [this]
        {
            auto* keys = getServiceProvider().findService<UiModifierState> (ServiceDomain::editor);
            paste (keys != nullptr && keys->shift.getValue());
        },
        "Paste wave",
        ! selecting && clipboardHasWave());

    builder.addSectionHeader ("GRID");
    menu.addItem (
        [&settings] { settings.showTripletGrid.set (! settings.showTripletGrid.getValue()); },
        "Triplet",
        true,
        settings.showTripletGrid.getValue());
    menu.addItem (
        [this, &key, &settings, snapDefault]
        {
            if (m_preferences != nullptr)
                m_preferences->setValue (key, snapDefault ? "No" : "Yes");
            settings.isSnapped.set (! snapDefault);
        },
        setup.isPitch ? "Snap Pitch by default" : "Snap on by default",
        true,
        snapDefault);

    if (setup.withOscilloscopeSection)
    {
        builder.addSectionHeader ("OSCILLOSCOPE");
        const auto mode = (int) settings.oscilloscopeViewMode.getValue();
        int value = 0;
        for (const auto* text : { "Stereo", "Combined", "Magnitude", "Auto" })
        {
            menu.addItem ([&settings, value] { settings.oscilloscopeViewMode.set ((OscilloscopeViewMode) value); },
                          text,
                          true,
                          mode == value);
            ++value;
        }
    }
    builder.addBottomMarker();
}

void WaveEditUtil::showPopup (std::optional<juce::Point<int>> screenPosition, juce::Component& target)
{
    CallbackPopupMenu menu (getServiceProvider(),
                            getServiceProvider().findService<BxLookAndFeel> (ServiceDomain::editor));
    buildPopup (menu);
    auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    if (screenPosition)
        options = options.withTargetScreenArea ({ screenPosition->x, screenPosition->y, 1, 1 });
    juce::Component::SafePointer<WaveControl> control (&m_control);
    menu.showMenuAsync (options,
                        [control]
                        {
                            if (control == nullptr)
                                return;
                            if (control->getGeometry().popupClosed)
                                control->getGeometry().popupClosed();
                            control->repaint();
                        },
                        {});
}

#pragma once

#include "core/ServiceProviderCarrier.h"
#include "wave/WavePoint.h"

#include <functional>
#include <optional>
#include <vector>

class CallbackPopupMenu;
class Preferences;
class WaveClipboard;
class WaveControl;
class WaveStateModel;

/** The tool actions of the wave editor; the reset values are consecutive, top last. */
enum class WaveModifier : int
{
    MoveLeft = 0,
    MoveLeftSlow = 1,
    MoveRight = 2,
    MoveRightSlow = 3,
    DoublePattern = 4,
    TriplePattern = 5,
    Random = 6,
    RandomY = 7,
    None = 8,
    DeletePoints = 9,
    Undo = 10,
    Redo = 11,
    ResetBottom = 12,
    ResetMiddle = 13,
    ResetTop = 14
};

/** The edits of a wave control that act on the whole wave or on its selection at once (move, pattern, random, snap,
    flip, delete, reset, copy, paste, undo, redo) and the wave editor's context menu. Every operation that changes the
    wave is one recorded change of it, and none when the wave stays as it was. Copy and paste go through the instance's
    "WaveClipboard" service, whose file every instance of the user shares. Message thread. */
class WaveEditUtil : public ServiceProviderCarrier
{
public:
    WaveEditUtil (const ServiceProvider& serviceProvider, WaveControl& control);

    /** Opens the context menu at a screen position, or at the target without one. */
    void showPopup (std::optional<juce::Point<int>> screenPosition, juce::Component& target);
    /** Fills a menu with the context menu's sections and entries (showPopup shows it). */
    void buildPopup (CallbackPopupMenu& menu);

    void applyModifier (WaveModifier modifier);

    void waveMove (int direction, bool fine);
    void waveMultiplyPattern (int factor);
    void waveRandom (bool snapX, bool snapY);
    void waveRandomY (bool snapY);
    void deletePoints();
    void snapPoints();
    void flipHorizontal();
    void flipVertical();
    void selectAll();
    /** Copies the wave to the clipboard; false (and a failure tip) when its file could not be written: the copy can
        then be pasted in this instance only. */
    bool copy();
    /** Pastes the clipboard (rescaled onto the wave's value range with Shift); nothing when it is empty. */
    void paste (bool inRange);
    void wavePaste();
    void wavePasteInRange();
    void setWave (const std::vector<WavePoint>& points);
    void undo();
    void redo();

    /** Whether the clipboard holds a wave (re-reads its file when another instance wrote it). */
    bool clipboardHasWave() const;

    /** A random number in [0, 1) from the process's generator. */
    static float random();
    /** x snapped to C columns, y to R rows per unit; the lower line on a tie. */
    static int snapToColumns (int x, int columns) noexcept;
    static float snapToRows (float y, int rowsPerUnit) noexcept;

private:
    WaveStateModel& wave() const;
    /** Replaces the wave by the one the function builds on an empty wave, unless that is the same wave. */
    void replace (const std::function<void (WaveStateModel&)>& build);
    bool hasSelection() const;
    int columns() const;
    int rowsPerUnit() const;
    void postTip (const juce::String& text) const;

    WaveControl& m_control;
    Preferences* m_preferences;
    WaveClipboard* m_clipboard;
};

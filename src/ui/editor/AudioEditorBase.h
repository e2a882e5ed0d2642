#pragma once

#include "core/EventDispatcher.h"
#include "core/JuceHeaders.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

#include <functional>
#include <optional>
#include <vector>

namespace juce
{
class OpenGLContext;
}

class AudioProcessorBase;
class CallbackPopupMenu;
class DawParameterHandler;
class Dialogs;
class EventFactory;
class MainMenuBuilder;
class OpenGlHandler;
class PluginStateBase;
class Preferences;
class ProductFactoryBase;
class TimerSlaves;
class UiFactory;

/** The plug-in's editor component. Its constructor builds the editor domain of the instance's registry (the message
    side's state and event machinery borrowed, the editor's own services, then the product's UI services) before
    any of its bases exist, so that every UI element finds its services by type. It owns the editor's geometry (a
    base size given by the product, a user scale chosen from a short list and kept in the "Scaling" preference, and
    the host's scale factor), drives the one 50 ms tick of every `TimerSlave`, answers the host's question which
    parameter a control edits, and keeps the state's "editorOpen" flag true while it exists.
    Message thread only. */
class AudioEditorBase : public ServiceProviderCarrier,
                        public juce::AudioProcessorEditor,
                        public juce::DragAndDropContainer,
                        public EventResponder,
                        public juce::Timer,
                        public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AudioEditorBase)

    /** The user area of the display that holds a screen point; empty when there is no display. */
    using DisplayAreaLookup = std::function<std::optional<juce::Rectangle<int>> (juce::Point<int>)>;

    /** provider: the processor's registry; owner: the processor. displays: where the editor finds its display's user
       area; empty for the desktop's own display list (the display containing the point, else the nearest). */
    AudioEditorBase (const ServiceProvider& provider, AudioProcessorBase& owner, DisplayAreaLookup displays = {});
    ~AudioEditorBase() override;

    /** The unscaled editor size (width, height), in which every child is laid out. */
    virtual juce::Point<int> getBaseSize() const = 0;
    /** The offered user scales in percent, ascending: 75, 100, 125, 150, 175, 200. */
    virtual const std::vector<int>& getAvailableScales() const;

    /** The host parameter the component edits, -1 when none. */
    int getControlParameterIndex (juce::Component& component) override;
    /** The shared tick: the X events left unread in JUCE's queue handed to JUCE (`XEventQueueWatch`), then every
        `TimerSlave`, unless one is leaving the list right now. */
    void timerCallback() override;
    /** Opaque black. */
    void paint (juce::Graphics& g) override;
    /** The host's scale: JUCE transforms the editor, then the user scale is fitted again for the new host scale. */
    void setScaleFactor (float newScale) override;

    /** Applies a user scale (percent), limited to what fits the editor's display: the editor takes the scaled base
        size and every direct child the scale as its transform. When the host refuses the new size, the scale stays
        as it was and only the layout runs again. */
    void applyScale (int requestedPercent);
    /** The largest offered scale that fits the editor's display. */
    int getMaxFittingScale() const;
    /** The largest offered scale strictly below the percentage m at which the base size, times the host scale, fits
        the user area (10 pixels narrower and 80 lower); the smallest offered scale when none is. */
    static int computeMaxFittingScale (juce::Rectangle<int> userArea,
                                       float hostScale,
                                       juce::Point<int> baseSize,
                                       const std::vector<int>& scales);

    /** Reads the "Scaling" preference (an offered scale, else 100) and applies it. */
    void applyStoredScale();

    /** The entries of the main menu's "SCALING" section: one per offered scale ("75%" ...), enabled up to the fitting
        scale, ticked for the current one; choosing one stores it in "Scaling" and applies it. */
    void addScalingEntries (CallbackPopupMenu& menu);

    int getScalePercent() const noexcept { return m_scalePercent; }
    float getHostScale() const noexcept { return m_hostScale; }
    /** The OpenGL context the deferred initialisation attached; null while drawing in software. */
    juce::OpenGLContext* getOpenGlContext() const noexcept { return m_openGlContext.get(); }

    /** Whether an OpenGL context can work in this process: not when software drawing is asked for (the tests and
        "KESTRELON_SOFTWARE_RENDERING") and not without a system OpenGL library. */
    static bool canUseOpenGl();

protected:
    /** Posts the rest of the initialisation to the message thread: texts reloaded, OpenGL attached when wanted and
        possible, the look-and-feel prepared, then `deferred`. Nothing happens when the editor is gone by then. */
    void init (std::function<void()> deferred);

    /** Deletes the editor's children, the last one first (children are owned by their parent). */
    void deleteChildrenLastFirst();

    ProductFactoryBase* m_productFactory = nullptr;
    Preferences* m_preferences = nullptr;
    AudioProcessorBase* m_processor = nullptr;
    DawParameterHandler* m_dawParameters = nullptr;
    EventFactory* m_eventFactory = nullptr;
    UiFactory* m_uiFactory = nullptr;
    Dialogs* m_dialogs = nullptr;
    TimerSlaves* m_timerSlaves = nullptr;
    MainMenuBuilder* m_mainMenuBuilder = nullptr;
    OpenGlHandler* m_openGlHandler = nullptr;
    PluginStateBase* m_pluginState = nullptr;

private:
    /** Registers the editor domain in the factory's registry and returns that registry. */
    static const ServiceProvider& buildEditorDomain (const ServiceProvider& processorRegistry);
    void setEditorOpen (bool open);
    std::optional<juce::Rectangle<int>> findDisplayUserArea (juce::Point<int> point) const;

    std::unique_ptr<juce::OpenGLContext> m_openGlContext;
    DisplayAreaLookup m_displays;
    float m_hostScale = 1.0f;
    int m_scalePercent = 100;

    JUCE_DECLARE_NON_COPYABLE (AudioEditorBase)
};

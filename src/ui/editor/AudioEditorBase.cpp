#include "ui/editor/AudioEditorBase.h"

#include "core/BaseServiceSetUp.h"
#include "core/EventFactory.h"
#include "core/MessageThreadHold.h"
#include "core/Notifications.h"
#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "core/TaskQueue.h"
#include "engine/AudioProcessorBase.h"
#include "engine/DawParameterHandler.h"
#include "model/PluginStateBase.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/factory/UiFactory.h"
#include "ui/kit/BxMouse.h"
#include "ui/kit/EditorServices.h"
#include "ui/kit/ParameterControl.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/XEventQueueWatch.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/styles/StylesCache.h"
#include "ui/svg/UiCache.h"
#include "ui/texts/Texts.h"
#include "ui/wave/WavePenController.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace AudioEditorBaseDetail
{
/** The message-domain tree's target provider: its own registration when there is one, else the one the message
    side's update context works with. */
Service* findMessageTreeTargetProvider (const ServiceProvider& registry)
{
    if (auto* provider = registry.findService<StateModelTreeTargetProvider> (ServiceDomain::message))
        return provider;
    if (auto* context = registry.findService<StateModelUpdateFactoryContext> (ServiceDomain::message))
        return &context->getTargetProvider();
    return nullptr;
}
} // namespace AudioEditorBaseDetail

const ServiceProvider& AudioEditorBase::buildEditorDomain (const ServiceProvider& processorRegistry)
{
    const ServiceProvider& registry = *processorRegistry.getService<ProductFactoryBase> (ServiceDomain::shared);
    const auto editor = ServiceDomain::editor;
    const auto message = ServiceDomain::message;

    // The message side's state tree and event machinery, borrowed: editor code reaches them through its own domain.
    const auto borrow = [&] (const juce::Identifier& identifier, Service* service)
    {
        if (service != nullptr)
            registry.addExternalService (editor, identifier, service);
    };
    borrow (PluginStateBase::getServiceIdentifier(), registry.findService<PluginStateBase> (message));
    borrow (BaseServiceSetUp::directEventFactoryId(),
            registry.findService<Service> (message, BaseServiceSetUp::directEventFactoryId()));
    borrow (EventFactory::getServiceIdentifier(), registry.findService<EventFactory> (message));
    borrow (AbstractEventDispatcher::getServiceIdentifier(), registry.findService<AbstractEventDispatcher> (message));
    borrow (StateModelTreeTargetProvider::getServiceIdentifier(),
            AudioEditorBaseDetail::findMessageTreeTargetProvider (registry));
    borrow (Notifications::getServiceIdentifier(), registry.findService<Notifications> (message));
    // The kit's task users (modifier state, tip view) find the message side's queue here too.
    borrow (TaskQueue::getServiceIdentifier(), registry.findService<TaskQueue> (message));

    registry.addService (editor, std::make_unique<BufferedImageHandler>());
    registry.addService (editor, std::make_unique<OpenGlHandler> (registry));
    registry.addService (editor, std::make_unique<UiModifierState> (registry));
    registry.addService (editor, std::make_unique<StateControls> (registry));
    registry.addService (editor, std::make_unique<Dialogs> (registry));
    registry.addService (editor, std::make_unique<MainMenuBuilder>());
    registry.addService (editor, std::make_unique<BxLookAndFeel> (registry));
    registry.addService (editor, std::make_unique<BxMouse>());
    registry.addService (editor, std::make_unique<UiCache>());
    registry.addService (editor, std::make_unique<TimerSlaves> (registry));
    registry.addService (editor, std::make_unique<PenProvider>());
    // The cache waits for "StylesBase", which the product's UI services bring next.
    StylesCache::registerIn (registry);

    registry.getService<ProductFactoryBase> (ServiceDomain::shared)->createUiServices();
    return registry;
}

AudioEditorBase::AudioEditorBase (const ServiceProvider& provider,
                                  AudioProcessorBase& owner,
                                  DisplayAreaLookup displays)
    : ServiceProviderCarrier (buildEditorDomain (provider))
    , juce::AudioProcessorEditor (owner)
    , EventResponder (*m_serviceProvider, ServiceDomain::editor)
    , m_displays (std::move (displays))
{
    const auto& registry = getServiceProvider();
    m_productFactory = registry.getService<ProductFactoryBase> (ServiceDomain::shared);
    m_preferences = registry.getService<Preferences> (ServiceDomain::shared);
    m_processor = registry.findService<AudioProcessorBase> (ServiceDomain::audio);
    if (m_processor == nullptr)
        m_processor = &owner;
    m_dawParameters = registry.findService<DawParameterHandler> (ServiceDomain::audio);
    m_eventFactory = registry.findService<EventFactory> (ServiceDomain::editor);
    m_uiFactory = registry.findService<UiFactory> (ServiceDomain::editor);
    m_dialogs = registry.getService<Dialogs> (ServiceDomain::editor);
    m_timerSlaves = registry.getService<TimerSlaves> (ServiceDomain::editor);
    m_mainMenuBuilder = registry.getService<MainMenuBuilder> (ServiceDomain::editor);
    m_openGlHandler = registry.getService<OpenGlHandler> (ServiceDomain::editor);
    m_pluginState = registry.findService<PluginStateBase> (ServiceDomain::editor);
    // Every component of the editor, and every popup menu opened from one, draws with the product's look-and-feel.
    setLookAndFeel (registry.findService<BxLookAndFeel> (ServiceDomain::editor));

    // The builder lives in the editor domain, which goes with this editor.
    m_mainMenuBuilder->addSectionBuilder (MainMenuBuilder::scaling,
                                          [this] (CallbackPopupMenu& menu) { addScalingEntries (menu); });
    setEditorOpen (true);
}

AudioEditorBase::~AudioEditorBase()
{
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    deleteChildrenLastFirst();
    setEditorOpen (false);
    setLookAndFeel (nullptr);
    getServiceProvider().clearDomain (ServiceDomain::editor);
    if (m_openGlContext != nullptr)
        m_openGlContext->detach();
    m_openGlContext.reset();
}

void AudioEditorBase::setEditorOpen (bool open)
{
    if (m_pluginState == nullptr)
        return;
    // The flag's own change kind; opening or closing an editor does not make the document dirty.
    m_pluginState->getMetaData().editorOpen.set (open, StateUpdateContext (StateUpdateContext::noDirtyBit));
}

const std::vector<int>& AudioEditorBase::getAvailableScales() const
{
    static const std::vector<int> scales (PreferenceKeys::offeredScales.begin(), PreferenceKeys::offeredScales.end());
    return scales;
}

//==============================================================================
int AudioEditorBase::getControlParameterIndex (juce::Component& component)
{
    const auto* control = dynamic_cast<const ParameterControl*> (&component);
    if (control == nullptr)
        return -1;
    if (const auto index = control->getParameterIndex())
        return *index;
    auto* value = control->getParameterValueAdapter();
    if (value == nullptr || m_dawParameters == nullptr)
        return -1;
    return m_dawParameters->findParameterForModel (*value).value_or (-1);
}

void AudioEditorBase::timerCallback()
{
    XEventQueueWatch::wakeIfEventsWait();
    m_timerSlaves->tickAll();
}

void AudioEditorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

//==============================================================================
void AudioEditorBase::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    m_hostScale = newScale;
    applyScale (m_scalePercent);
}

void AudioEditorBase::applyScale (int requestedPercent)
{
    const int percent = std::min (requestedPercent, getMaxFittingScale());
    const float scale = (float) percent / 100.0f;
    const auto base = getBaseSize();
    const int width = (int) ((float) base.x * scale);
    const int height = (int) ((float) base.y * scale);

    const auto oldWidth = getWidth();
    const auto oldHeight = getHeight();
    {
        // The wrapper passes a size change on to the host at once; a host thread waiting for this thread must know
        // that it stands inside a call into the host.
        const MessageThreadHold::HostCall intoTheHost;
        setBounds (getX(), getY(), width, height);
    }
    if ((width != oldWidth || height != oldHeight) && getWidth() == oldWidth && getHeight() == oldHeight)
    {
        // The host kept the old size: the old scale stays.
        resized();
        return;
    }

    m_scalePercent = percent;
    // Children are laid out in base-size pixels; only their transform follows the scale.
    for (auto* child : getChildren())
        child->setTransform (juce::AffineTransform::scale (scale));
}

int AudioEditorBase::computeMaxFittingScale (juce::Rectangle<int> userArea,
                                             float hostScale,
                                             juce::Point<int> baseSize,
                                             const std::vector<int>& scales)
{
    if (scales.empty())
        return 100;
    if (hostScale <= 0.0f || baseSize.x <= 0 || baseSize.y <= 0)
        return scales.back();

    const float fit = std::min ((float) (userArea.getHeight() - 80) / (hostScale * (float) baseSize.y),
                                (float) (userArea.getWidth() - 10) / (hostScale * (float) baseSize.x));
    const int fittingPercent = (int) (fit * 100.0f);

    int result = scales.front();
    for (const int scale : scales)
        if (scale < fittingPercent)
            result = std::max (result, scale);
    return result;
}

std::optional<juce::Rectangle<int>> AudioEditorBase::findDisplayUserArea (juce::Point<int> point) const
{
    if (m_displays)
        return m_displays (point);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (point))
        return display->userArea;
    return std::nullopt;
}

int AudioEditorBase::getMaxFittingScale() const
{
    const auto bounds = getScreenBounds();
    const juce::Point<int> centre (bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2);
    const auto& scales = getAvailableScales();
    const auto area = findDisplayUserArea (centre);
    // Without any display there is nothing to fit: every scale is allowed.
    if (! area.has_value())
        return scales.empty() ? 100 : scales.back();
    return computeMaxFittingScale (*area, m_hostScale, getBaseSize(), scales);
}

void AudioEditorBase::applyStoredScale()
{
    applyScale (PreferenceKeys::readScaling (m_preferences->getValue (PreferenceKeys::scaling())));
}

void AudioEditorBase::addScalingEntries (CallbackPopupMenu& menu)
{
    const int fitting = getMaxFittingScale();
    const juce::Component::SafePointer<AudioEditorBase> editor (this);
    for (const int scale : getAvailableScales())
    {
        menu.addItem (
            [editor, scale]
            {
                if (editor == nullptr)
                    return;
                editor->m_preferences->setValue (PreferenceKeys::scaling(), juce::String (scale));
                editor->applyScale (scale);
            },
            juce::String (scale) + "%",
            scale <= fitting,
            scale == m_scalePercent);
    }
}

//==============================================================================
bool AudioEditorBase::canUseOpenGl()
{
    if (juce::SystemStats::getEnvironmentVariable ("KESTRELON_SOFTWARE_RENDERING", {}).isNotEmpty())
        return false;
#if JUCE_LINUX || JUCE_BSD
    // Without an X display and the system's OpenGL library there is nothing to render into.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
    static const bool libraryPresent = []
    {
        juce::DynamicLibrary library;
        return library.open ("libGL.so.1");
    }();
    return libraryPresent;
#else
    return true;
#endif
}

void AudioEditorBase::init (std::function<void()> deferred)
{
    const juce::Component::SafePointer<AudioEditorBase> editor (this);
    juce::MessageManager::callAsync (
        [editor, deferred = std::move (deferred)]
        {
            // Closed before the message thread came here: nothing to build.
            if (editor == nullptr)
                return;

            // Every opening sees the current texts file.
            texts().loadTexts();

            if (editor->m_openGlHandler->m_openGlEnabled && canUseOpenGl())
            {
                auto context = std::make_unique<juce::OpenGLContext>();
                context->setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
                if (editor->m_openGlContext != nullptr)
                    editor->m_openGlContext->detach();
                editor->m_openGlContext = std::move (context);
                editor->m_openGlContext->attachTo (*editor);
            }

            if (editor->m_uiFactory != nullptr)
                editor->m_uiFactory->applyLookAndFeel();

            if (deferred)
                deferred();
        });
}

void AudioEditorBase::deleteChildrenLastFirst()
{
    // The dialogs the user has not seen are held for the next editor before their layer's contents go.
    if (m_dialogs != nullptr)
        m_dialogs->closeLayer();
    while (const int count = getNumChildComponents())
        delete getChildComponent (count - 1);
}

// Opens the editor of each built bundle in JUCE's hosting classes, as a host shows it in its own window, and looks
// at what reaches the screen. Needs an X display with a window manager (ctest runs these under a virtual one);
// skipped without.

#include "HostEventLoop.h"
#include "LogoPixels.h"
#include "PluginLoader.h"
#include "ScreenPixels.h"
#include "support/BuiltPlugins.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace PluginEditorTestDetail
{
/** The host window's own X window. */
unsigned long windowOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** What the host's window shows in the area, read from the screen once the plug-in has drawn its logo into it (a
    screen read during a paint can catch part of it), while the host's event loop handles every X event. */
std::vector<std::uint32_t> readWhenDrawn (juce::Component& window, juce::Rectangle<int> area)
{
    std::vector<std::uint32_t> pixels;
    HostEventLoop::runUntil (
        [&]
        {
            pixels =
                ScreenPixels::read (windowOf (window), area.getX(), area.getY(), area.getWidth(), area.getHeight());
            return LogoPixels::countOrange (pixels) > LogoPixels::drawnCount;
        },
        TestSupport::generousWaitMs);
    return pixels;
}
} // namespace PluginEditorTestDetail

class PluginEditorTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (! ScreenPixels::displayAvailable())
            GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";
    }
};

TEST_P (PluginEditorTest, TheHostOpensTheProductsEditorAtItsSizeAndItDrawsTheTopBar)
{
    const auto vst3 = GetParam();
    juce::String error;
    auto plugin =
        PluginLoader::load (vst3 ? BuiltPlugins::getVst3Bundle() : BuiltPlugins::getLv2Bundle(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr) << "the plug-in offers its own editor; a host shows its generic one only without";
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    TestSupport::runMessageLoopUntil ([&] { return editor->getWidth() == 1040 && editor->getHeight() == 635; });
    EXPECT_EQ (editor->getWidth(), 1040) << "the product's editor, not a generic parameter list";
    EXPECT_EQ (editor->getHeight(), 635);

    // Shown in a window of the host's, the plug-in draws its top bar: the product logo in the accent orange at
    // (45, 7), 164 x 24.
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto logo =
        PluginEditorTestDetail::readWhenDrawn (*editor,
                                               { LogoPixels::x, LogoPixels::y, LogoPixels::width, LogoPixels::height });
    ASSERT_FALSE (logo.empty()) << "the screen could be read";
    EXPECT_GT (LogoPixels::countOrange (logo), LogoPixels::drawnCount) << "the product logo is drawn in the top bar";
    const auto below = ScreenPixels::read (PluginEditorTestDetail::windowOf (*editor),
                                           LogoPixels::x,
                                           300,
                                           LogoPixels::width,
                                           LogoPixels::height);
    EXPECT_LT (LogoPixels::countOrange (below), LogoPixels::drawnCount) << "and not everywhere";

    editor.reset();
    TestSupport::runMessageLoopUntil ([] { return false; }, 200);
}

TEST_P (PluginEditorTest, TheLibrarysNoticeOutlivesAHostsProbeAndGoesOnceTheEditorShowsIt)
{
    // A home of the test's own, with a text file where the library goes: every start keeps it aside and tells the
    // user until the user has seen that.
    const juce::File scratch (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("kestrelon-editor-notice", "", false));
    const auto library = scratch.getChildFile (".config/Brellinox/Kestrelon 3");
    ASSERT_TRUE (library.createDirectory());
    ASSERT_TRUE (library.getChildFile ("presets.db").replaceWithText ("my notes, not a database"));
    // The plug-in's folders are below the home folder (JUCE reads the configuration folder as "~/.config").
    const auto before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    const auto record = library.getChildFile (".kept-aside");
    const auto bundle = GetParam() ? BuiltPlugins::getVst3Bundle() : BuiltPlugins::getLv2Bundle();

    // A host's probe: it loads the plug-in, asks whether it has an editor (JUCE's VST3 client builds the whole editor
    // to answer) and unloads it. Nobody saw anything.
    {
        juce::String error;
        auto probe = PluginLoader::load (bundle, 48000.0, 512, error);
        ASSERT_NE (probe, nullptr) << error;
        EXPECT_TRUE (probe->hasEditor());
        TestSupport::runMessageLoopUntil ([] { return false; }, 300);
    }
    EXPECT_TRUE (record.existsAsFile()) << "the probe took the notice along";

    // The user opens the editor: the notice is on screen, and later starts tell it no more.
    {
        juce::String error;
        auto plugin = PluginLoader::load (bundle, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        HostEventLoop::runUntil (
            [&record] { return ! record.exists(); },
            TestSupport::generousWaitMs);
        EXPECT_FALSE (record.exists()) << "the notice was on screen";
        // JUCE's hosting embeds the LV2's window and answers that window's configure events on a later message without
        // checking that it still exists: the events of a window shown a moment ago land before the host's window goes.
        editor->setVisible (false);
        HostEventLoop::runUntil (
            [] { return false; },
            300);
        editor.reset();
        TestSupport::runMessageLoopUntil ([] { return false; }, 200);
    }
    if (before.isNotEmpty())
        ::setenv ("HOME", before.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");
    scratch.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          PluginEditorTest,
                          ::testing::Values (true, false),
                          [] (const auto& testInfo) { return std::string (testInfo.param ? "VST3" : "LV2"); });

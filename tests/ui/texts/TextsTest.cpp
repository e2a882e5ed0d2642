#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <set>

namespace
{
// The placeholder names that the code supplies, by key (every other key has none).
const std::map<juce::String, std::set<juce::String>> expectedPlaceholders{
    { "pluginName", { "basePluginName", "pluginVersion" } },
    { "welcome", { "basePluginName", "pluginVersion" } },
    { "extendedWelcome", { "basePluginName", "pluginVersion" } },
    { "deletePresetQuestion", { "presetName" } },
    { "fxpLoadFileNotAccessible", { "path" } },
    { "fxpSaveCannotCreateFile", { "path" } },
    { "openGlCountdown", { "countdown" } },
    { "dialogVisitWebsitePrompt", { "url" } },
    { "errorPresetAuthorNotFound", { "name" } },
    { "errorPresetAuthorNotFoundSuggestion", { "name", "similarName" } },
    { "errorInternetServerError", { "serverResponse" } },
    { "errorCouldNotCreateDirectory", { "directory" } },
    { "errorCouldNotCreateFile", { "file" } },
    { "wavePatternTooManyPoints", { "action" } },
    { "waveTooManyPoints", { "maxPoints" } },
    { "wavePosition", { "yLabel", "xValue", "yValue" } },
    { "lfoLinkSettingsKestrelon", { "sectionSpace" } },
    { "kestrelonFlexerScreenAdd", { "flexerName" } },
    { "kestrelonFlexerScreenShow", { "flexerName" } },
    { "kestrelonPerFlexerMenuEntryRevertToPreset", { "presetName" } },
    { "kestrelonSaveFlexerPresetDialogTitle", { "flexer" } },
    { "kestrelonWaveButtonFavoriteHeadline", { "flexer" } },
    { "kestrelonWaveButtonFavorite", { "flexer", "index" } },
    { "kestrelonWaveButtonFavoriteEmpty", { "flexer", "index" } },
    { "kestrelonWaveButtonFavoriteWriteFailed", { "index" } },
    { "kestrelonWaveButtonFactory", { "waveTip" } },
    { "kestrelonWaveButtonUserEmptyMidiSwitchOn", { "note", "section" } },
    { "kestrelonWaveButtonUserMidiSwitchOn", { "note", "section" } },
    { "kestrelonWaveButtonUserAssignedMidiSwitchOn", { "note", "section" } },
    { "kestrelonDialogMidiSetupLinkBox", { "flexerNames" } },
    { "kestrelonNoiseCustomAvailable", { "file" } },
    { "kestrelonNoiseCustomUnavailable", { "file" } },
    { "kestrelonCannotCreateCustomNoiseFolderErrorText", { "folder" } },
    { "kestrelonCannotCreateCustomReverbFolderErrorText", { "folder" } },
    { "kestrelonNotificationNoAudioTriggersDialogMessage", { "flexerNames" } },
    { "kestrelonReverbCustomAvailable", { "file" } },
    { "kestrelonReverbCustomUnavailable", { "file" } },
    { "kestrelonExportWavesFileError", { "path" } },
    { "libraryKeptAside", { "file" } },
    { "libraryKeptAsideCarried", { "file", "carried" } },
    { "libraryKeptAsidePartlyCarried", { "file", "carried", "left" } },
    { "libraryKeptAsideSomeCarried", { "file", "carried" } },
    { "libraryKeptAsideUnread", { "unread", "folder" } },
    { "libraryKeptAsideNotCarried", { "file" } },
    { "libraryFolderNotMade", { "folder", "reason" } },
    { "libraryFileNotWritten", { "folder", "reason" } },
    { "standaloneSettingsKeptAside", { "file" } },
    { "standaloneSettingsNotUsed", { "file" } },
    { "kestrelonSoundPlaysInItsPlace", { "sound" } },
    { "kestrelonSoundNotInLibrary", { "file", "plays" } },
    { "kestrelonSoundTooLong", { "file", "plays" } },
    { "kestrelonSoundUnreadable", { "file", "plays" } },
};

std::set<juce::String> declaredNames (const Text& text)
{
    return { text.placeholderNames.begin(), text.placeholderNames.end() };
}

TEST (Texts, CatalogueHoldsEveryKeyOnceWithItsPlaceholders)
{
    Texts catalogue;
    const auto members = catalogue.getTexts();

    ASSERT_EQ (members.size(), 427u);
    EXPECT_EQ (members.front(), &catalogue.emptyText);
    EXPECT_EQ (members.back(), &catalogue.lfoTriggerIndicator);
    EXPECT_EQ (members[21]->key, "dryFullWetMixKestrelon");
    EXPECT_EQ (members[252]->key, "kestrelonFlexerScreenTeaserOscilloscope");

    std::set<juce::String> keys;
    size_t withPlaceholders = 0;

    for (const auto* text : members)
    {
        EXPECT_TRUE (keys.insert (text->key).second) << "twice: " << text->key;
        EXPECT_EQ (text->manager, &catalogue);

        const auto expected = expectedPlaceholders.find (text->key);
        const auto names = declaredNames (*text);

        if (expected == expectedPlaceholders.end())
        {
            EXPECT_TRUE (names.empty()) << text->key;
            continue;
        }

        EXPECT_EQ (names, expected->second) << text->key;
        ++withPlaceholders;
    }

    EXPECT_EQ (withPlaceholders, expectedPlaceholders.size());
}

TEST (Texts, BeforeInitialisationEveryTextIsEmpty)
{
    Texts catalogue;

    for (const auto* text : catalogue.getTexts())
    {
        EXPECT_TRUE (text->value.isEmpty()) << text->key;
        EXPECT_FALSE (text->found) << text->key;
    }
}

TEST (Texts, ShippedTextsLoadCompleteAndConsistent)
{
    Texts catalogue;
    catalogue.initialise ({ TextSource::internal, {} }, false);

    EXPECT_TRUE (catalogue.getErrors().isEmpty()) << catalogue.getErrors().joinIntoString ("\n");
    EXPECT_TRUE (catalogue.verifyTexts()) << catalogue.getErrors().joinIntoString ("\n");

    for (const auto* text : catalogue.getTexts())
    {
        EXPECT_TRUE (text->found) << text->key;

        // The one text that is empty by intent: the tip of controls that have none.
        if (text == &catalogue.emptyText)
        {
            EXPECT_TRUE (text->value.isEmpty());
            continue;
        }

        EXPECT_TRUE (text->value.isNotEmpty()) << text->key;

        std::set<juce::String> used;
        auto withoutPlaceholders = text->value;

        for (auto it = text->occurrences.rbegin(); it != text->occurrences.rend(); ++it)
        {
            used.insert (it->name);
            withoutPlaceholders = withoutPlaceholders.replaceSection (it->start, it->length, {});
        }

        EXPECT_EQ (used, declaredNames (*text)) << text->key;

        // No stray braces, unresolved references or escapes that a typo would leave behind.
        EXPECT_FALSE (withoutPlaceholders.containsAnyOf ("{}")) << text->key << ": " << text->value;
        EXPECT_FALSE (withoutPlaceholders.contains ("\\")) << text->key << ": " << text->value;
        EXPECT_EQ (text->value, text->value.trim()) << text->key;
    }
}

TEST (Texts, ShippedTextsFillTheirPlaceholders)
{
    Texts catalogue;
    catalogue.initialise ({ TextSource::internal, {} }, false);

    const auto welcome = TextManager::format (catalogue.extendedWelcome,
                                              { { "basePluginName", "Kestrelon" }, { "pluginVersion", "3.6.1" } });
    EXPECT_TRUE (welcome.contains ("Kestrelon 3.6.1")) << welcome;

    const auto question = TextManager::format (catalogue.deletePresetQuestion, { { "presetName", "Wobble" } });
    EXPECT_TRUE (question.contains ("\"Wobble\"")) << question;

    const auto link = TextManager::format (catalogue.lfoLinkSettingsKestrelon, { { "sectionSpace", "" } });
    EXPECT_FALSE (link.contains ("  ")) << link;
}

TEST (Texts, AccessorBuildsOneCatalogueAcrossThreads)
{
    std::vector<std::future<Texts*>> results;

    for (int i = 0; i < 4; ++i)
        results.push_back (std::async (std::launch::async, [] { return &texts(); }));

    for (auto& result : results)
        EXPECT_EQ (result.get(), &texts());

    EXPECT_EQ (texts().getTexts().size(), 427u);
}
} // namespace

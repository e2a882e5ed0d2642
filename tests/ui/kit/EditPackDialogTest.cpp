#include "support/ScratchFolder.h"
#include "support/ui/KitTestEditor.h"

#include "library/LibraryDataFiles.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/EditPackDialog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** A pack dialog whose file chooser answers with the file the test names, at once. */
struct ScriptedPackDialog : EditPackDialog
{
    using EditPackDialog::EditPackDialog;

    void launchFileChooser (std::function<void (const juce::File&)> onChosen) override
    {
        ++launches;
        pending = std::move (onChosen);
    }

    void choose (const juce::File& file)
    {
        auto call = std::exchange (pending, nullptr);
        call (file);
    }

    int launches = 0;
    std::function<void (const juce::File&)> pending;
};

/** The editor's dialog layer, a data folder and a log of the user messages. */
struct PackDialogRig
{
    PackDialogRig()
    {
        auto owned = std::make_unique<Dialogs> (editor.provider);
        // The rig's style sheet is a test sheet, not the product's: these dialogs are laid out unstyled (what the
        // product's dialogs look like is checked through the opened editor).
        owned->setStyles ({});
        dialogs = owned.get();
        editor.provider.addService<Dialogs> (ServiceDomain::editor, std::move (owned));
        layer = std::make_unique<BxComponent> (editor.provider);
        layer->setBounds (0, 0, 1000, 700);
        layer->setVisible (true);
        dialogs->initialize (*layer);
    }

    ~PackDialogRig() { layer.reset(); }

    /** The user messages posted so far; the message dialogs they opened are dismissed, as the user would. */
    std::vector<juce::String> postedErrors()
    {
        editor.drain();
        while (layer != nullptr && layer->getNumChildComponents() > 1)
            delete layer->getChildComponent (layer->getNumChildComponents() - 1);
        return std::exchange (editor.core.errors->texts, {});
    }

    /** Made as the preset browser makes it, but with the scripted chooser. */
    ScriptedPackDialog* open (const PackInfo& info)
    {
        auto* dialog = dialogs->createDialog<ScriptedPackDialog> ("Edit Pack Profile",
                                                                  739,
                                                                  380,
                                                                  info,
                                                                  std::vector{ EditPackDialog::teaserField() },
                                                                  data.folder.getFullPathName());
        dialog->open ([this] (const std::tuple<PackInfo, int>& r) { results.push_back (r); });
        return dialog;
    }

    void click (EditPackDialog& dialog, int index)
    {
        auto& button = *dialog.getButtons()[(size_t) index];
        MouseDriver mouse (button);
        mouse.enter();
        mouse.press ({ 5, 5 });
        mouse.release ({ 5, 5 });
    }

    /** "Set", and the chooser answers with the file. */
    void choosePicture (ScriptedPackDialog& dialog, const juce::File& file)
    {
        click (dialog, 2);
        dialog.choose (file);
    }

    juce::File writePicture (const juce::String& name, int w, int h, bool jpeg = false)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::darkorange);
        g.setColour (juce::Colours::navy);
        g.fillEllipse (10.0f, 10.0f, 40.0f, 40.0f);
        const auto file = pictures.folder.getChildFile (name);
        juce::FileOutputStream out (file);
        out.setPosition (0);
        if (jpeg)
            juce::JPEGImageFormat().writeImageToStream (image, out);
        else
            juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    int openDialogs() const { return layer->getNumChildComponents(); }

    /** Where the library keeps the picture of `hash`, its folder made. */
    juce::File storedFileOf (const juce::String& hash) const
    {
        const juce::File stored (LibraryDataFiles::presetDataFilePath (data.folder.getFullPathName(), hash));
        stored.getParentDirectory().createDirectory();
        return stored;
    }

    KitTestEditor editor;
    Dialogs* dialogs = nullptr;
    std::unique_ptr<BxComponent> layer;
    TestSupport::ScratchFolder data{ "kestrelon-pack-data" };
    TestSupport::ScratchFolder pictures{ "kestrelon-pack-pictures" };
    std::vector<std::tuple<PackInfo, int>> results;
};

/** The hash the dialog names a picture file by: MD5 of the base64url text of its PNG encoding. */
juce::String expectedHash (const juce::File& pictureFile)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (juce::ImageFileFormat::loadFrom (pictureFile), png);
    const auto text = juce::Base64::toBase64 (png.getData(), png.getDataSize())
                          .replaceCharacter ('+', '-')
                          .replaceCharacter ('/', '_')
                          .trimCharactersAtEnd ("=");
    return juce::MD5 (text.toUTF8()).toHexString();
}
} // namespace

TEST (EditPackDialog, APackWithoutARowSavesItsNameTheTypedTextAndNoPicture)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "Drums", "", "" });
    ASSERT_EQ (dialog->getFields().size(), 1u);
    auto* editor = dialog->getFields()[0].editor;
    auto* hint = editor->findPart (PartKeys::EMPTY_ELEMENT);
    ASSERT_NE (hint, nullptr);
    EXPECT_TRUE (hint->isVisible()) << "the hint shows in the empty field";
    EXPECT_TRUE (editor->getEditor().isMultiLine());
    EXPECT_FALSE (dialog->getButtons()[3]->isEnabled()) << "nothing to delete";
    EXPECT_TRUE (dialog->getPackImage()->getPlaceholder()->isVisible());

    auto& field = editor->getEditor();
    field.insertTextAtCaret ("Punchy kicks #1, " + juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_EQ (field.getText(), "Punchy kicks 1, caf") << "characters outside the set are dropped";
    field.setText ({});
    field.insertTextAtCaret (juce::String::repeatedString ("a", 200));
    EXPECT_EQ (field.getText().length(), 160);
    field.setText ("Tight\nand dry");

    rig.click (*dialog, 1);
    ASSERT_EQ (rig.results.size(), 1u);
    EXPECT_EQ (rig.results[0], std::make_tuple (PackInfo{ "Drums", "Tight\nand dry", "" }, 1));
    EXPECT_EQ (rig.openDialogs(), 0);
}

TEST (EditPackDialog, CancelAndDismissalGiveEmptyRows)
{
    struct Case
    {
        bool dismiss;
        int expected;
    };
    for (const auto c : { Case{ false, 0 }, Case{ true, -1 } })
    {
        PackDialogRig rig;
        auto* dialog = rig.open ({ "Keys", "Soft keys", "" });
        EXPECT_EQ (dialog->getFields()[0].editor->getEditor().getText(), "Soft keys");
        if (c.dismiss)
            rig.layer.reset();
        else
            rig.click (*dialog, 0);
        EXPECT_EQ (rig.results, (std::vector<std::tuple<PackInfo, int>>{ { PackInfo(), c.expected } }))
            << "dismiss " << c.dismiss;
    }
}

TEST (EditPackDialog, LayoutPutsTheTextLeftAndThePictureColumnRight)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "Pads", "", "" });
    // Content area of a 739 x 380 dialog: 689 x 297; the right column is 246 wide.
    const auto W = 689, H = 297;
    ASSERT_EQ (dialog->getContent()->getWidth(), W);
    ASSERT_EQ (dialog->getContent()->getHeight(), H);
    EXPECT_EQ (dialog->getFields()[0].editor->getBounds(), juce::Rectangle<int> (128, 0, 290, 88));
    const auto* label = dialog->getFields()[0].labelText;
    EXPECT_LE (label->getWidth(), 103);
    EXPECT_EQ (label->getY(), (26 - label->getHeight()) / 2);

    EXPECT_EQ (dialog->getPackImage()->getBounds(), juce::Rectangle<int> (0, 0, 130, 83)) << "156 x 100 at 130 wide";
    const auto m = W - 246 + 58;
    EXPECT_EQ (dialog->getImageBox()->getBounds(), juce::Rectangle<int> (m, 0, 130, 83));
    EXPECT_EQ (dialog->getImageButtons()->getBounds(), juce::Rectangle<int> (m, 89, 130, 26));
    EXPECT_EQ (dialog->getImageHint()->getBounds().getCentreX(), m + 65);
    const auto* bottomRow = dialog->getButtons()[0]->getParentComponent();
    EXPECT_EQ (bottomRow->getBounds().getCentre(), juce::Point<int> (W - 246 + 123, H - 26 + 13));
    EXPECT_EQ (dialog->getButtons()[0]->getWidth(), 120);
    EXPECT_EQ (dialog->getButtons()[2]->getWidth(), 62);

    auto* placeholder = dialog->getPackImage()->getPlaceholder();
    ASSERT_NE (placeholder, nullptr);
    EXPECT_NEAR (placeholder->getBoundsInParent().getCentreX(), 65, 1) << "centred in 130 x 130, and kept there";
    EXPECT_NEAR (placeholder->getBoundsInParent().getCentreY(), 65, 1);
}

TEST (EditPackDialog, AJpegOfTheRightSizeIsStoredOnceAsPngUnderItsHash)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "Bass", "Deep", "" });
    const auto jpeg = rig.writePicture ("pack.jpg", 156, 100, true);
    const auto hash = expectedHash (jpeg);

    rig.click (*dialog, 2);
    ASSERT_EQ (dialog->launches, 1);
    dialog->choose (jpeg);
    EXPECT_TRUE (rig.postedErrors().empty());
    const juce::File stored (LibraryDataFiles::presetDataFilePath (rig.data.folder.getFullPathName(), hash));
    ASSERT_TRUE (stored.existsAsFile());
    EXPECT_EQ (stored.getParentDirectory().getFileName(), hash.substring (1, 2));
    EXPECT_EQ (stored.getParentDirectory().getParentDirectory().getFileName(), hash.substring (0, 1));
    {
        juce::FileInputStream in (stored);
        EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (in)) << "stored as PNG, whatever was chosen";
    }
    EXPECT_EQ (dialog->getPackImage()->getImageHash(), hash);
    EXPECT_EQ (dialog->getPackImage()->getImage().getBounds(), juce::Rectangle<int> (0, 0, 130, 83));
    EXPECT_FALSE (dialog->getPackImage()->getPlaceholder()->isVisible());
    EXPECT_TRUE (dialog->getButtons()[3]->isEnabled());
    EXPECT_EQ (rig.data.folder.findChildFiles (juce::File::findFiles, true, "*").size(), 1)
        << "no temporary file is left behind";

    // The same picture again finds the stored file and leaves it alone.
    const auto written = stored.getLastModificationTime();
    stored.setLastModificationTime (written - juce::RelativeTime::hours (1));
    const auto marked = stored.getLastModificationTime();
    rig.choosePicture (*dialog, jpeg);
    EXPECT_EQ (stored.getLastModificationTime(), marked);
    EXPECT_EQ (dialog->getPackImage()->getImageHash(), hash);

    rig.click (*dialog, 1);
    ASSERT_EQ (rig.results.size(), 1u);
    EXPECT_EQ (rig.results[0], std::make_tuple (PackInfo{ "Bass", "Deep", hash }, 1));
}

TEST (EditPackDialog, UnusablePicturesPostTheirErrorAndKeepThePreviousOne)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "Leads", "", "" });
    const auto good = rig.writePicture ("good.png", 156, 100);
    rig.choosePicture (*dialog, good);
    const auto hash = dialog->getPackImage()->getImageHash();
    ASSERT_TRUE (LibraryDataFiles::isContentHash (hash));

    const auto notAPicture = rig.pictures.folder.getChildFile ("text.png");
    notAPicture.replaceWithText ("this is not a picture");
    struct Case
    {
        juce::File file;
        const char* error;
    };
    for (const auto& c : { Case{ rig.writePicture ("wide.png", 157, 100), "Image size is wrong." },
                           Case{ rig.writePicture ("tall.png", 156, 101), "Image size is wrong." },
                           Case{ notAPicture, "Image is broken." },
                           Case{ juce::File(), "Image is broken." } })
    {
        rig.choosePicture (*dialog, c.file);
        EXPECT_EQ (rig.postedErrors(), std::vector<juce::String>{ c.error }) << c.file.getFileName();
        EXPECT_EQ (dialog->getPackImage()->getImageHash(), hash) << "the previous picture stays";
    }
}

TEST (EditPackDialog, DeleteThenSaveGivesNoHashAndCancelKeepsTheStoredFile)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "FX", "", "" });
    const auto picture = rig.writePicture ("fx.png", 156, 100);
    rig.choosePicture (*dialog, picture);
    rig.click (*dialog, 3);
    EXPECT_TRUE (dialog->getPackImage()->getPlaceholder()->isVisible());
    EXPECT_FALSE (dialog->getButtons()[3]->isEnabled());
    rig.click (*dialog, 1);
    EXPECT_EQ (rig.results, (std::vector<std::tuple<PackInfo, int>>{ { PackInfo{ "FX", "", "" }, 1 } }));

    auto* second = rig.open ({ "FX", "", "" });
    rig.choosePicture (*second, picture);
    rig.click (*second, 0);
    EXPECT_EQ (std::get<1> (rig.results.back()), 0);
    const juce::File stored (
        LibraryDataFiles::presetDataFilePath (rig.data.folder.getFullPathName(), expectedHash (picture)));
    EXPECT_TRUE (stored.existsAsFile()) << "a stored picture stays when the dialog is cancelled";
}

TEST (EditPackDialog, RowHashesShowAPictureOnlyWhenWellFormedAndStored)
{
    PackDialogRig rig;
    const auto picture = rig.writePicture ("p.png", 156, 100);
    const auto hash = expectedHash (picture);
    const auto stored = rig.storedFileOf (hash);
    ASSERT_TRUE (picture.copyFileTo (stored));
    // A picture that a malformed hash would reach if it were used as a path.
    const auto outside = rig.data.folder.getChildFile ("outside.dat");
    ASSERT_TRUE (picture.copyFileTo (outside));

    struct Case
    {
        juce::String hash;
        bool shown;
    };
    for (const auto& c : { Case{ hash, true },
                           Case{ hash.toUpperCase(), false },
                           Case{ hash.substring (1), false },
                           Case{ "0123456789abcdef0123456789abcdef", false },
                           Case{ "../outside", false },
                           Case{ "outside", false },
                           Case{ "", false } })
    {
        auto* dialog = rig.open ({ "Row", "", c.hash });
        EXPECT_EQ (dialog->getPackImage()->hasImage(), c.shown) << c.hash;
        EXPECT_EQ (dialog->getPackImage()->getImageHash(), c.shown ? hash : juce::String()) << c.hash;
        EXPECT_EQ (dialog->getButtons()[3]->isEnabled(), c.shown) << c.hash;
        rig.click (*dialog, 1);
        EXPECT_EQ (std::get<0> (rig.results.back()).image_hash, c.shown ? hash : juce::String()) << c.hash;
    }
}

TEST (EditPackDialog, AStoredPictureTooLargeOrClaimingAHugeSizeShowsNothingAndStays)
{
    PackDialogRig rig;
    const auto picture = rig.writePicture ("p.png", 156, 100);
    const auto hash = expectedHash (picture);
    const auto stored = rig.storedFileOf (hash);
    juce::MemoryBlock png;
    ASSERT_TRUE (picture.loadFileAsData (png));

    // A synced row may name a file the service sent: a picture whose header claims 100,000 pixels each way (with a
    // valid checksum, so that only its size can refuse it), and a real picture followed by padding past the cap.
    auto claimsHuge = png;
    {
        auto* bytes = static_cast<juce::uint8*> (claimsHuge.getData());
        for (const int at : { 16, 20 })
        {
            const juce::uint32 side = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) 100000);
            std::memcpy (bytes + at, &side, 4);
        }
        juce::uint32 crc = 0xffffffffu; // over "IHDR" and its 13 bytes
        for (int i = 12; i < 29; ++i)
        {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        const auto stamp = juce::ByteOrder::swapIfLittleEndian (crc ^ 0xffffffffu);
        std::memcpy (bytes + 29, &stamp, 4);
    }
    auto padded = png;
    padded.setSize ((size_t) DatabaseImage::maxFileBytes + 1, true);

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        bool shown;
    };
    for (const auto& c : { Case{ "the picture", png, true },
                           Case{ "a header claiming 100000 x 100000", claimsHuge, false },
                           Case{ "padded past the cap", padded, false } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (stored.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        auto* dialog = rig.open ({ "Row", "", hash });
        EXPECT_EQ (dialog->getPackImage()->hasImage(), c.shown);
        EXPECT_EQ (dialog->getPackImage()->getPlaceholder()->isVisible(), ! c.shown);
        EXPECT_EQ (stored.getSize(), (juce::int64) c.bytes.getSize()) << "the file stays as it is";
        rig.click (*dialog, 0);
    }
}

TEST (EditPackDialog, AChooserAnswerAfterTheDialogWentDoesNothing)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "Gone", "", "" });
    rig.click (*dialog, 2);
    auto pending = dialog->pending;
    rig.layer.reset();
    pending (rig.writePicture ("late.png", 156, 100));
    EXPECT_TRUE (rig.postedErrors().empty());
    EXPECT_EQ (rig.data.folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 0);
}

TEST (EditPackDialog, ThePresetBrowsersDialogEditsTheTeaser)
{
    PackDialogRig rig;
    std::vector<std::tuple<PackInfo, int>> results;
    auto* dialog =
        EditPackDialog::createForPack (*rig.dialogs, { "Keys", "Old", "" }, rig.data.folder.getFullPathName());
    dialog->open ([&] (const std::tuple<PackInfo, int>& r) { results.push_back (r); });
    EXPECT_EQ (dialog->getFrame()->getBounds().getWidth(), 739);
    EXPECT_EQ (dialog->getFrame()->getBounds().getHeight(), 380);
    ASSERT_EQ (dialog->getFields().size(), 1u);
    EXPECT_TRUE (dialog->getFields()[0].member == &PackInfo::teaser);
    dialog->getFields()[0].editor->getEditor().setText ("New");
    rig.click (*dialog, 1);
    EXPECT_EQ (results, (std::vector<std::tuple<PackInfo, int>>{ { PackInfo{ "Keys", "New", "" }, 1 } }));
}

TEST (EditPackDialog, APictureThatCannotBeStoredIsNotShownAndPostsNothing)
{
    PackDialogRig rig;
    auto* dialog = rig.open ({ "Vox", "", "" });
    const auto picture = rig.writePicture ("vox.png", 156, 100);
    // Something that is not a file already sits where the picture would go.
    const juce::File target (
        LibraryDataFiles::presetDataFilePath (rig.data.folder.getFullPathName(), expectedHash (picture)));
    ASSERT_TRUE (target.createDirectory());
    rig.choosePicture (*dialog, picture);
    EXPECT_TRUE (rig.postedErrors().empty());
    EXPECT_FALSE (dialog->getPackImage()->hasImage());
    EXPECT_EQ (dialog->getPackImage()->getImageHash(), "");
    EXPECT_FALSE (dialog->getButtons()[3]->isEnabled());
    EXPECT_TRUE (target.isDirectory()) << "what was there stays";
}

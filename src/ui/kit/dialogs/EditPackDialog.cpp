#include "ui/kit/dialogs/EditPackDialog.h"

#include "core/EventFactory.h"
#include "library/LibraryDataFiles.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/elements/BackgroundElements.h"

namespace EditPackDialogDetail
{
constexpr int labelWidth = 103;
constexpr int rowHeight = 26;
constexpr int editorX = 128;
constexpr int editorWidth = 290;
constexpr int firstEditorHeight = 88;
constexpr int columnWidth = 246;
constexpr int columnGap = 14;
constexpr int rowGap = 6;
constexpr int packImageSize = 130;
constexpr int teaserLength = 160;
constexpr int deleteIndex = 3;
} // namespace EditPackDialogDetail

EditPackDialog::EditPackDialog (const juce::String& title,
                                int width,
                                int height,
                                const PackInfo& packInfo,
                                std::vector<Field> fields,
                                const juce::String& dataFolder)
    : ButtonRowDialog (width, height, title, {})
    , DialogCallbackHandler<std::tuple<PackInfo, int>> (static_cast<AbstractDialog&> (*this))
    , m_packInfo (packInfo)
    , m_fields (std::move (fields))
    , m_dataFolder (dataFolder)
{
}

EditPackDialog::~EditPackDialog()
{
    *m_alive = false;
    m_fileChooser.reset();
}

EditPackDialog::Field EditPackDialog::teaserField()
{
    Field teaser;
    teaser.member = &PackInfo::teaser;
    teaser.label = "Pack Text";
    teaser.hint = "Add a Pack teaser text.";
    teaser.maxLength = EditPackDialogDetail::teaserLength;
    teaser.allowedCharacters = InputCharacters::packText;
    teaser.multiLine = true;
    return teaser;
}

EditPackDialog*
EditPackDialog::createForPack (Dialogs& dialogs, const PackInfo& packInfo, const juce::String& dataFolder)
{
    return dialogs.createDialog<EditPackDialog> ("Edit Pack Profile",
                                                 739,
                                                 380,
                                                 packInfo,
                                                 std::vector{ teaserField() },
                                                 dataFolder);
}

void EditPackDialog::createUi (const ServiceProvider& serviceProvider, juce::Component* parent)
{
    using namespace EditPackDialogDetail;
    // The title, frame and content come from TitleDialog; the buttons are laid out by fit, in two rows.
    TitleDialog::createUi (serviceProvider, parent);

    for (auto& field : m_fields)
    {
        field.labelText = addText (field.label);
        setTextWidth (field.labelText, labelWidth);

        field.editor = new EditorControl (serviceProvider, m_styles.textEntry);
        field.editor->addPart (PartKeys::BACK_ELEMENT, new BackgroundElement (serviceProvider, m_styles.textEntryBack));
        if (field.hint.isNotEmpty())
            field.editor->addPart (PartKeys::EMPTY_ELEMENT,
                                   new LabelElement (serviceProvider, LabelText (field.hint), m_styles.textEntryHint));
        auto& editor = field.editor->getEditor();
        editor.setInputFilter (
            new juce::TextEditor::LengthAndCharacterRestriction (field.maxLength, field.allowedCharacters),
            true);
        editor.setText (m_packInfo.*field.member, false);
        editor.setIndents (4, 6);
        if (editor.isMultiLine() != field.multiLine)
            editor.setMultiLine (field.multiLine, field.multiLine);
        field.editor->updateEmptyElement();
        m_content->addAndMakeVisible (field.editor);
    }
    if (! m_fields.empty())
        m_fields.front().editor->getEditor().setInputFilter (
            new juce::TextEditor::LengthAndCharacterRestriction (teaserLength, InputCharacters::packText),
            true);

    m_buttonRow = makeButtonRow (juce::StringArray ("Cancel", "Save"), 120);
    m_content->addAndMakeVisible (m_buttonRow);

    m_imageBox = new Box (serviceProvider, {});
    m_imageBox->setInterceptsMouseClicks (false, true);
    m_content->addAndMakeVisible (m_imageBox);

    m_packImage = new PackImage (serviceProvider, m_dataFolder);
    m_packImage->setSize (packImageSize, packImageSize);
    m_packImage->centrePlaceholder();
    m_packImage->setSize (packImageSize, packImageSize * imageHeight / imageWidth);
    m_imageBox->addAndMakeVisible (m_packImage);

    m_imageButtons = makeButtonRow (juce::StringArray ("Set", "Delete"), 62);
    m_content->addAndMakeVisible (m_imageButtons);

    m_imageHint = addNote ("JPG or PNG (" + juce::String (imageWidth) + "x" + juce::String (imageHeight) + ")");
    setTextWidth (m_imageHint, columnWidth);

    m_packImage->setImageHash (m_packInfo.image_hash);
    updateDeleteButton();
}

void EditPackDialog::fit()
{
    using namespace EditPackDialogDetail;
    const auto W = m_content->getWidth();
    const auto H = m_content->getHeight();

    int y = 0;
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        auto& field = m_fields[i];
        field.labelText->setTopLeftPosition (0, y + (rowHeight - field.labelText->getHeight()) / 2);
        field.editor->setBounds (editorX, y, editorWidth, i == 0 ? firstEditorHeight : rowHeight);
        y = field.editor->getBottom() + rowHeight;
    }

    const auto d = std::min (W, columnWidth);
    const auto c = std::min (H, m_buttonRow->getHeight());
    m_buttonRow->setCentrePosition (W - d + d / 2, H - c + c / 2);

    m_imageBox->setBounds (m_packImage->getBounds());
    const auto l = (d - m_imageBox->getWidth()) / 2;
    const auto m = W - d + l;
    const auto w2 = std::max (0, d - 2 * l);
    auto e = std::max (0, H - c - columnGap);
    const auto h1 = std::min (e, m_imageBox->getHeight());
    m_imageBox->setBounds (m, 0, w2, h1);
    e -= h1;

    const auto g1 = std::min (e, rowGap);
    e -= g1;
    const auto h2 = std::min (e, m_imageButtons->getHeight());
    e -= h2;
    m_imageButtons->setBounds (m, h1 + g1, w2, h2);

    setTextWidth (m_imageHint, columnWidth);
    const auto g2 = std::min (e, rowGap);
    e -= g2;
    const auto h3 = std::min (e, m_imageHint->getHeight());
    m_imageHint->setCentrePosition (m + w2 / 2, h1 + g1 + h2 + g2 + h3 / 2);
}

void EditPackDialog::onButton (ClickControl*, int index)
{
    switch (index)
    {
        case 1:
        {
            auto result = m_packInfo;
            for (const auto& field : m_fields)
                result.*field.member = field.editor->getEditor().getText();
            result.image_hash = m_packImage->getImageHash();
            if (m_callback)
                m_callback ({ result, 1 });
            closeOnce();
            return;
        }
        case 2:
            setImage();
            return;
        case EditPackDialogDetail::deleteIndex:
            m_packImage->setImageHash ({});
            updateDeleteButton();
            return;
        default:
            if (m_callback)
                m_callback ({ PackInfo(), index });
            closeOnce();
            return;
    }
}

void EditPackDialog::setImage()
{
    juce::Component::SafePointer<Box> imageBox (m_imageBox);
    std::weak_ptr<bool> alive = m_alive;
    launchFileChooser (
        [this, imageBox, alive] (const juce::File& file)
        {
            if (imageBox == nullptr || alive.expired())
                return;
            imageChosen (file);
        });
}

void EditPackDialog::launchFileChooser (std::function<void (const juce::File&)> onChosen)
{
    m_fileChooser = std::make_unique<juce::FileChooser> ("Choose a Pack Picture", juce::File(), juce::String());
    m_fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                                { onChosen (chooser.getResult()); });
}

void EditPackDialog::imageChosen (const juce::File& file)
{
    const auto picture = file.existsAsFile() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
    if (! picture.isValid())
    {
        postError ("Image is broken.");
        return;
    }
    if (picture.getWidth() != imageWidth || picture.getHeight() != imageHeight)
    {
        postError ("Image size is wrong.");
        return;
    }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    const auto& bytes = png.getMemoryBlock();
    const auto hash = LibraryDataFiles::contentHash (bytes);
    m_packImage->setImageHash (storePicture (bytes, hash) ? hash : juce::String());
    updateDeleteButton();
}

bool EditPackDialog::storePicture (const juce::MemoryBlock& png, const juce::String& hash) const
{
    const juce::File target (LibraryDataFiles::presetDataFilePath (m_dataFolder, hash));
    if (target == juce::File())
        return false;
    if (! target.getParentDirectory().createDirectory())
        return false;
    if (target.existsAsFile())
        return true;
    if (target.exists())
        return false;

    // Written beside the target and renamed, so that a failed write never leaves a truncated picture under the hash.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (out.failedToOpen() || ! out.write (png.getData(), png.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

void EditPackDialog::postError (const juce::String& text) const
{
    if (TitleDialog::m_provider == nullptr)
        return;
    if (auto* factory = TitleDialog::m_provider->findService<EventFactory> (ServiceDomain::editor))
        postStringEvent (*factory, text);
}

void EditPackDialog::updateDeleteButton()
{
    if ((int) m_buttons.size() > EditPackDialogDetail::deleteIndex)
        m_buttons[(size_t) EditPackDialogDetail::deleteIndex]->setEnabled (m_packImage->hasImage());
}

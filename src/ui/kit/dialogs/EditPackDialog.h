#pragma once

#include "library/PackInfo.h"
#include "ui/kit/DatabaseImage.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/dialogs/Dialog.h"

class Dialogs;

/** Edits a pack's profile: its texts and its picture. A chosen picture of 156 x 100 is stored in the library's data
    folder under the hash of its PNG encoding; the edited row reaches the caller through "Save" (result 1),
    "Cancel" gives an empty row and 0, a dismissal an empty row and -1. Writing the row is the caller's business.
    Message thread. */
class EditPackDialog : public ButtonRowDialog, public DialogCallbackHandler<std::tuple<PackInfo, int>>
{
public:
    bool letsMessagesOver() const override { return true; }
    /** One editable text of the dialog. */
    struct Field
    {
        /** The member of the dialog's PackInfo that the field edits. */
        juce::String PackInfo::*member = &PackInfo::teaser;
        juce::String label;
        /** Shown in the empty, unfocused editor; none when empty. */
        juce::String hint;
        int maxLength = 0;
        juce::String allowedCharacters;
        bool multiLine = false;
        EditorControl* editor = nullptr;
        RegionClickControl* labelText = nullptr;
    };

    /** The pictures the dialog accepts, in pixels. */
    static constexpr int imageWidth = 156, imageHeight = 100;

    /** `dataFolder` is the folder of the library's data files. */
    EditPackDialog (const juce::String& title,
                    int width,
                    int height,
                    const PackInfo& packInfo,
                    std::vector<Field> fields,
                    const juce::String& dataFolder);
    ~EditPackDialog() override;

    /** The pack's teaser: "Pack Text", at most 160 characters of the pack text characters, multi-line. */
    static Field teaserField();
    /** The dialog the preset browser opens for a pack: its teaser text and its picture. */
    static EditPackDialog* createForPack (Dialogs& dialogs, const PackInfo& packInfo, const juce::String& dataFolder);

    void createUi (const ServiceProvider& serviceProvider, juce::Component* parent) override;
    void fit() override;
    void onButton (ClickControl* button, int index) override;

    /** Lets the user choose a picture file and takes it (see imageChosen). */
    void setImage();
    /** Takes a chosen file: posts "Image is broken." or "Image size is wrong." for files it cannot use, otherwise
        stores the picture as PNG under its hash (an existing file of that hash is kept) and shows it. */
    void imageChosen (const juce::File& file);

    const std::vector<Field>& getFields() const noexcept { return m_fields; }
    Box* getImageBox() const noexcept { return m_imageBox; }
    PackImage* getPackImage() const noexcept { return m_packImage; }
    BxComponent* getImageButtons() const noexcept { return m_imageButtons; }
    RegionClickControl* getImageHint() const noexcept { return m_imageHint; }

protected:
    /** Opens the file chooser; `onChosen` gets the chosen file (none when cancelled) while the dialog exists. */
    virtual void launchFileChooser (std::function<void (const juce::File&)> onChosen);

private:
    /** Writes the PNG bytes under the hash unless a file is there already; true when the picture is stored. */
    bool storePicture (const juce::MemoryBlock& png, const juce::String& hash) const;
    void postError (const juce::String& text) const;
    void updateDeleteButton();

    PackInfo m_packInfo;
    std::vector<Field> m_fields;
    juce::String m_dataFolder;
    Box* m_imageBox = nullptr;
    PackImage* m_packImage = nullptr;
    BxComponent* m_imageButtons = nullptr;
    RegionClickControl* m_imageHint = nullptr;
    std::unique_ptr<juce::FileChooser> m_fileChooser;
    std::shared_ptr<bool> m_alive = std::make_shared<bool> (true);
};

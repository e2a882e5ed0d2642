#pragma once

#include "ui/kit/BxComponent.h"
#include "ui/kit/TipClient.h"

/** Shows a picture that the library stores in its data folder under the hash of its content. Only hashes of the
    library's own form (32 lower-case hexadecimal digits) are looked up; any other text, as a synced row may carry,
    shows no picture. Message thread. */
class DatabaseImage : public BxComponent, public Control
{
public:
    using ResizeFunction = std::function<juce::Image (const juce::Image&, int width, int height)>;

    /** `dataFolder` is the folder of the library's data files. */
    DatabaseImage (const ServiceProvider& serviceProvider, const juce::String& dataFolder);
    ~DatabaseImage() override;

    /** The largest stored picture file read: pictures reach the service within an upload's data file cap. */
    static constexpr juce::int64 maxFileBytes = 2097152;
    /** The most pixels each way a stored picture may declare (the library stores 156 x 100). */
    static constexpr int maxPictureSide = 4096;

    /** A stored picture: a PNG file of at most maxFileBytes, decoded only when its header declares at most
        maxPictureSide pixels each way (the decoder sizes its buffers from the header before it reads a row, so a small
        file may claim gigabytes); an invalid image for anything else. The file is left as it is. */
    static juce::Image loadStoredPicture (const juce::File& file);

    /** The process-wide preparation of loaded pictures: rescaled to the size with high resampling quality. */
    static juce::Image rescaleImage (const juce::Image& image, int width, int height);

    /** Shows the stored picture of `hash`; an empty, malformed or missing hash shows the placeholder. */
    void setImageHash (const juce::String& hash);
    const juce::String& getImageHash() const noexcept { return m_imageHash; }
    const juce::Image& getImage() const noexcept { return m_image; }
    bool hasImage() const noexcept { return m_image.isValid(); }

    /** Takes ownership of the component shown while there is no picture. */
    void setPlaceholder (std::unique_ptr<juce::Component> placeholder);
    juce::Component* getPlaceholder() const noexcept { return m_placeholder; }
    /** Centres the placeholder in the component's current bounds; it stays there when the component is resized. */
    void centrePlaceholder();

    void paint (juce::Graphics& g) override;

    ResizeFunction m_resizeImage;

private:
    juce::Image m_image;
    juce::Component* m_placeholder = nullptr;
    juce::String m_imageHash;
    juce::String m_dataFolder;
};

/** The pack picture of the pack dialog, with the pack placeholder art. */
class PackImage : public DatabaseImage
{
public:
    PackImage (const ServiceProvider& serviceProvider, const juce::String& dataFolder);
};

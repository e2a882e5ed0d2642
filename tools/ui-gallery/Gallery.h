#pragma once

#include "core/ServiceProvider.h"

#include <memory>
#include <vector>

class AudioEditorBase;
class Dialogs;

/** The product as the gallery draws it: a product processor of its own (preferences kept in memory, the chosen
    palette stored as the user's "ColourMode") with its editor opened as a host opens it. Pages build their pictures
    with this editor's services: its style sheet, look-and-feel, dialog service and caches. Message thread. */
class GallerySession
{
public:
    explicit GallerySession (bool highContrast = false);
    ~GallerySession();

    /** False when the editor's interface was not built within a generous bound. */
    bool isReady() const noexcept { return m_ready; }
    bool isHighContrast() const noexcept { return m_highContrast; }

    /** The registry with the opened editor's domain: what every kit element is built with. */
    const ServiceProvider& getProvider() const;
    /** The opened editor at its base size. */
    juce::AudioProcessorEditor& getEditor() const { return *m_editor; }
    /** The product's dialog service, wired to the editor's dialog layer. */
    Dialogs& getDialogs() const;
    /** The layer the dialogs are placed on. */
    juce::Component& getDialogLayer() const;

    /** Runs the message loop until every call posted so far has run. */
    static void runPostedCalls();
    /** Runs the message loop until `done` holds, for at most 30 seconds; true when it held. */
    static bool runUntil (const std::function<bool()>& done);

private:
    struct Product;
    std::unique_ptr<Product> m_product;
    std::unique_ptr<juce::AudioProcessorEditor> m_editor;
    bool m_highContrast = false;
    bool m_ready = false;
};

/** One picture of a page: its file name without extension, and the image. */
struct GalleryPicture
{
    juce::String name;
    juce::Image image;
};

/** A page of the gallery: a named function that draws its pictures with the session's services. Pages live in
    files of their own under tools/ui-gallery/ and register themselves with KESTRELON_GALLERY_PAGE. */
struct GalleryPage
{
    using Renderer = std::vector<GalleryPicture> (*) (GallerySession&);

    juce::String name;
    Renderer render = nullptr;
};

/** The registry of the gallery's pages and the helpers pages share. Message thread. */
class Gallery
{
public:
    /** Registers a page; returns true so that it can initialise a file-scope constant. */
    static bool addPage (const juce::String& name, GalleryPage::Renderer render);
    /** The registered pages in the order of their names. */
    static std::vector<GalleryPage> getPages();

    /** Writes "<page>/<picture>.png" for every picture into the folder (created when missing); the number of files
        written, or -1 when a folder cannot be made or a file cannot be written. */
    static int
    writePictures (const juce::String& page, const std::vector<GalleryPicture>& pictures, const juce::File& folder);

    /** Gives JUCE one 1920 x 1080 display when it found none (a machine without a screen), so that popup menus shown
        inside a parent component can be placed and drawn. */
    static void ensureDisplay();

    /** Paints a component with the software renderer (no display needed). */
    static juce::Image snapshot (juce::Component& component);

    /** Paints a component on a backdrop of the colour with a margin around it, as it sits on a screen. */
    static juce::Image snapshotOn (juce::Component& component, juce::Colour backdrop, int margin);

    /** True when the picture holds at least one pixel that is not fully transparent. */
    static bool hasVisiblePixels (const juce::Image& image);

    /** A single-click mouse event on the component at `at`, pressed at `pressedAt`, as a page drives a control. */
    static juce::MouseEvent
    mouseEvent (juce::Component& component, juce::Point<int> at, juce::Point<int> pressedAt, juce::ModifierKeys mods = {});
};

/** Registers `renderer` (a function taking GallerySession& and returning std::vector<GalleryPicture>) as the page
    `name`: one line at the end of a page's file. */
#define KESTRELON_GALLERY_PAGE(name, renderer) \
    [[maybe_unused]] static const bool kestrelonGalleryPage_##name = Gallery::addPage (#name, renderer)

/** Registers `renderer` as one more page writing into the folder `folder` (a string), which other pages may share
    (the editor's screens all write into "editor"); `id` names the registration and must be unique. */
#define KESTRELON_GALLERY_PAGE_IN(folder, id, renderer) \
    [[maybe_unused]] static const bool kestrelonGalleryPage_##id = Gallery::addPage (folder, renderer)

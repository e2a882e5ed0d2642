#pragma once

#include "library/database/LibraryTables.h"
#include "ui/kit/CompositeControl.h"

class BoolState;
class ClickControl;
class CallbackPopupMenu;
class FlexerTags;
class FlipControl;
class LabelElement;
class LambdaControlLayout;
class PresetBrowserControl;

/** The part names of a preset row. */
namespace PresetLineParts
{
inline const juce::Identifier LIKE{ "LIKE" };
inline const juce::Identifier MENU{ "MENU" };
inline const juce::Identifier NAME{ "NAME" };
inline const juce::Identifier TAGS{ "TAGS" };
} // namespace PresetLineParts

/** Sizes a browser control to its parts' preferred size, or to `fallback` when they give none. */
void sizeToPartsOr (CompositeControl& control, ElementSize fallback);

/** One row of the preset list: the like heart, the name and the menu button (the user's own presets only), over a
    background that shows hover and the current preset. Rows are reused: everything shown follows the record last
    given by `setPreset`. A double click loads the preset; a click on the heart stores the like at once.
    Message thread. */
class PresetLine : public CompositeControl
{
public:
    PresetLine (const ServiceProvider& serviceProvider,
                PresetBrowserControl& browser,
                std::unique_ptr<ControlLayout> layout);
    ~PresetLine() override;

    /** Adds the parts; calls `createExtraParts` right after "BACK". */
    void createUi();

    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    bool isOn() const override;
    void controlStateChanged() override;

    /** Shows a copy of the row's own record again (its highlight follows the current preset). */
    void refresh();
    /** Takes a new record and updates everything shown. */
    void setPreset (const Preset& preset);
    const Preset& getPreset() const noexcept { return m_preset; }

    /** Shows the row's menu and keeps the row pressed while it is open. */
    void showPopupMenu (CallbackPopupMenu& menu, const juce::PopupMenu::Options& options);
    /** Opens the row's context menu ("Rename", "Delete"), as its menu button does. */
    void openContextMenu();

    FlipControl* getLikeToggle() const noexcept { return m_likeToggle; }
    ClickControl* getMenuButton() const noexcept { return m_menuButton; }
    LabelElement* getNameLabel() const noexcept { return m_nameLabel; }

    /** The base row layout: like at the left, menu at x 227, the name between them. */
    static void layoutPresetLine (LambdaControlLayout& layout);

protected:
    virtual void createExtraParts() {}
    virtual void addContextMenuEntries (CallbackPopupMenu&) {}
    virtual void updateExtraParts() {}
    void updateButtons();

    PresetBrowserControl& m_browser;
    Preset m_preset;

private:
    struct HoverDelegate : juce::MouseListener
    {
        explicit HoverDelegate (PresetLine& owner)
            : line (owner)
        {
        }
        void mouseEnter (const juce::MouseEvent& e) override { line.mouseEnter (e); }
        void mouseExit (const juce::MouseEvent& e) override { line.mouseExit (e); }
        PresetLine& line;
    };

    void likeClicked();

    std::unique_ptr<BoolState> m_likeState;
    FlipControl* m_likeToggle = nullptr;
    ClickControl* m_menuButton = nullptr;
    LabelElement* m_nameLabel = nullptr;
    HoverDelegate m_hoverDelegate{ *this };
    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLine)
};

/** The product's row: module dots ("TAGS") right of the menu button, the name always 185 pixels wide.
    Message thread. */
class PresetLineKestrelon : public PresetLine
{
public:
    PresetLineKestrelon (const ServiceProvider& serviceProvider, PresetBrowserControl& browser);

    FlexerTags* getTags() const noexcept { return m_tags; }

    /** The product row layout: the base layout, then name width 185, menu 4 pixels after it, the dots after the
        menu, centred. */
    static void layoutProductLine (LambdaControlLayout& layout);

protected:
    void createExtraParts() override;
    void updateExtraParts() override;

private:
    FlexerTags* m_tags = nullptr;
};

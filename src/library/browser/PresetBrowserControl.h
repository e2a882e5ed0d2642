#pragma once

#include "library/PresetViewState.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/BxComponent.h"

class CallbackPopupMenu;
class ClickControl;
class DatabaseController;
class Dialogs;
class FlipControl;
class ImagePanel;
class LabelElement;
class PresetPackFilterControl;
class PresetSearchControl;
class PresetTableView;
class SelectableFlexerTags;
class StateListener;
class TipClient;

/** The preset library's layout record read by the browser: the panel size (W x H) and the width of the list pane
    (R), and the pictures of the pack categories. */
struct PresetBrowserLayout
{
    int width = 1040;
    int height = 511;
    int paneWidth = 432;
    std::vector<LibraryCategory> pictures;

    static PresetBrowserLayout fromSetup (const LibraryViewSetup& setup);
};

/** The preset browser pane: title, pack column, liked-only toggle, search, header with the selected pack's picture,
    title and preset count, the preset list and the close button. Every filter control writes a state of the preset
    filter, which rebuilds the query and makes the list reload. Also the rename and delete actions of a row's menu
    (the user's own presets only). Message thread. */
class PresetBrowserControl : public BxComponent
{
public:
    /** With `createChildren` false a subclass runs `createUi` itself once its members exist. */
    PresetBrowserControl (const ServiceProvider& serviceProvider, PresetViewState& viewState, bool createChildren);
    ~PresetBrowserControl() override;

    /** The eight creation steps, in order. */
    void createUi();

    /** "Rename" and "Delete", enabled for the user's own presets (empty author). */
    void fillContextMenu (CallbackPopupMenu& menu, Preset& preset);
    /** The actions act on the preset's hash as it was chosen, and only while the library still holds it as the
        user's own. */
    void showRenameDialog (Preset& preset);
    void deletePreset (const Preset& preset);

    PresetViewState& getViewState() const noexcept { return m_viewState; }
    PresetFilter& getPresetFilter() const noexcept { return m_filter; }
    DatabaseController& getDatabaseController() const noexcept { return m_controller; }
    PresetPackFilterControl* getPackFilter() const noexcept { return m_packFilter; }
    PresetTableView* getTableView() const noexcept { return m_tableView; }
    ClickControl* getCloseButton() const noexcept { return m_closeButton; }
    LabelElement* getCountLabel() const noexcept { return m_countLabel; }
    LabelElement* getTitleLabel() const noexcept { return m_titleLabel; }
    FlipControl* getLikedFilterButton() const noexcept { return m_likedButton; }
    PresetSearchControl* getSearchControl() const noexcept { return m_search; }
    const PresetBrowserLayout& getLayout() const noexcept { return m_layout; }

    /** The longest preset name the library takes: the limit the document service declares. */
    static int maxNameLength (const ServiceProvider& serviceProvider);

protected:
    virtual void createTitle();
    virtual void createPackFilter();
    virtual void createLikedFilterButton();
    virtual void createSearchControl();
    virtual void createTableHeader();
    virtual void createTableView();
    virtual ClickControl* createCloseButton();
    virtual void createExtraFilterControl() {}
    int maxNameLength() const { return maxNameLength (getServiceProvider()); }
    void placeTableView (PresetTableView* view);

    DatabaseController& m_controller;
    Dialogs& m_dialogs;
    PresetBrowserLayout m_layout;
    PresetViewState& m_viewState;
    PresetFilter& m_filter;
    PresetPackFilterControl* m_packFilter = nullptr;
    PresetTableView* m_tableView = nullptr;
    PresetSearchControl* m_search = nullptr;
    FlipControl* m_likedButton = nullptr;
    ClickControl* m_closeButton = nullptr;
    ImagePanel* m_headerPicture = nullptr;
    ImagePanel* m_headerShadow = nullptr;
    LabelElement* m_titleLabel = nullptr;
    LabelElement* m_countLabel = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};

/** The product's browser: a narrower search field and the module filter (the selectable module dots with the
    hovered module's name above them and a clear button beside them); rows with module dots. Message thread. */
class PresetBrowserControlKestrelon : public PresetBrowserControl
{
public:
    PresetBrowserControlKestrelon (const ServiceProvider& serviceProvider, PresetViewState& viewState);
    ~PresetBrowserControlKestrelon() override;

    SelectableFlexerTags* getModuleFilter() const noexcept { return m_tags; }
    ClickControl* getModuleFilterClearButton() const noexcept { return m_clearTags; }
    LabelElement* getModuleFilterLabel() const noexcept { return m_tagLabel; }

protected:
    void createSearchControl() override;
    void createTableView() override;
    void createExtraFilterControl() override;

private:
    SimpleStateModel<juce::String> m_hoverText;
    SelectableFlexerTags* m_tags = nullptr;
    ClickControl* m_clearTags = nullptr;
    LabelElement* m_tagLabel = nullptr;
    std::unique_ptr<TipClient> m_tagTip;
    std::vector<std::unique_ptr<StateListener>> m_ownListeners;
};

#include "ArtPage.h"
#include "Gallery.h"

#include "model/FlexerCatalogue.h"
#include "ui/kit/ControlState.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleConstants.h"
#include "ui/styles/colours/Colours.h"
#include "ui/svg/UiCache.h"

#include <map>
#include <set>

namespace ArtPage
{
using namespace Resources;

/** Which control states a drawing is shown in. */
enum class Use
{
    button,    // NORMAL, OVER, DOWN, DISABLED
    toggleOff, // a toggle's first face: NORMAL, OVER, DOWN, DISABLED
    toggleOn,  // a toggle's second face: ON, ON_OVER, ON_DOWN
    switcher,  // one face in all seven states
    still      // one picture in its own colours
};

/** How the drawing's controls colour it. */
enum class Colouring
{
    icon,        // "1a" icons: one state colour
    handle,      // "8a" handles: shade 0, body 1 in the state colour, grip 2
    marker,      // "8a" active marker: ground 0, mark 1
    likedFilter, // "8a" favourites filter: heart 0, shine 1
    toolPair,    // "8a" tool selector: outline 0, fill 1 only when chosen
    logo,        // "1" logos: one opaque colour
    joinedAlpha, // drawings without a variant that their callers show in SINGLE_JOIN_ALPHA
    menuArt,     // the popup menu's tick and arrow, made in the accent colour
    optOut,      // the module tag's opt-out mark, switched to EIGHT_JOIN_ALPHA by its caller
    packImage,   // the pack picture placeholder in a translucent white
    asDrawn      // kept as drawn
};

struct Entry
{
    const BinaryObject& art;
    Use use;
    Colouring colouring = Colouring::icon;
};

struct Group
{
    const char* file;
    const char* title;
    std::vector<Entry> entries;
};

std::vector<Group> groups()
{
    const auto button = Use::button, off = Use::toggleOff, on = Use::toggleOn, both = Use::switcher;
    std::vector<Group> out;
    out.push_back ({ "modules", "Module icons: module button (small) and module picker (big)", {} });
    // The icons as the module catalogue hands them out (Delay and Limiter borrow a pair: shown once).
    std::vector<const BinaryObject*> small, big;
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto& config = getFlexerConfig (static_cast<FlexerId> (id));
        if (config.icon != nullptr && std::find (small.begin(), small.end(), config.icon) == small.end())
            small.push_back (config.icon);
        if (config.icon2 != nullptr && std::find (big.begin(), big.end(), config.icon2) == big.end())
            big.push_back (config.icon2);
    }
    for (const auto* icon : small)
        out.back().entries.push_back ({ *icon, both });
    for (const auto* icon : big)
        out.back().entries.push_back ({ *icon, button });

    out.push_back ({ "main_screen",
                     "Main screen, module screen and menus",
                     {
                         { icon_main_power_shape_1a_svg, both },
                         { icon_main_power_1a_svg, both },
                         { icon_info_1a_svg, button },
                         { flexer_button_add_1a_svg, button },
                         { icon_flexer_move_1a_svg, button },
                         { icon_flexer_power_1a_svg, both },
                         { icon_flexer_close_1a_svg, button },
                         { icon_plus_1a_svg, off },
                         { icon_minus_1a_svg, on },
                         { icon_close_preset_browser_1a_svg, button },
                         { button_main_menu_svg, button, Colouring::joinedAlpha },
                         { help_svg, button, Colouring::joinedAlpha },
                         { main_menu_update_marker_svg, Use::still, Colouring::asDrawn },
                         { menu_tick_svg, Use::still, Colouring::menuArt },
                         { sub_menu_caret_svg, Use::still, Colouring::menuArt },
                         { load_file_1a_svg, button },
                     } });

    out.push_back ({ "module_editors",
                     "Module editors",
                     {
                         { icon_expand_1a_svg, off },
                         { icon_shrink_1a_svg, on },
                         { icon_magnify_glass_1a_svg, button },
                         { button_clear_tails_1a_svg, button },
                         { menu_icon_lp_1a_svg, button },
                         { menu_icon_hp_1a_svg, button },
                         { menu_icon_bp_1a_svg, button },
                         { menu_icon_notch_1a_svg, button },
                         { menu_icon_peak_1a_svg, button },
                         { icon_lfo_beat_before_1a_svg, button },
                         { icon_lfo_beat_next_1a_svg, button },
                         { icon_lfo_link_1a_svg, both },
                         { icon_lfo_settings_drop_arrow_down_1a_svg, off },
                         { icon_lfo_settings_drop_arrow_up_1a_svg, on },
                         { icon_lfo_trigger_settings_1a_svg, both },
                         { icon_lfo_oneshot_1a_svg, both },
                         { icon_lfo_audio_sidechain_1a_svg, both },
                         { slider_handle_7_8a_svg, both, Colouring::handle },
                         { slider_handle_8_8a_svg, both, Colouring::handle },
                         { slider_handle_9_8a_svg, both, Colouring::handle },
                         { icon_slider_handle_1a_svg, both },
                         { icon_ball_7px_1a_svg, both },
                         { icon_menu_value_prev_1a_svg, button },
                         { icon_menu_value_next_1a_svg, button },
                         { dot_1a_svg, Use::still },
                         { icon_auto_1a_svg, Use::still },
                         { icon_control_active_marker_8a_svg, both, Colouring::marker },
                         { modulated_1a_svg, both },
                     } });

    out.push_back ({ "panels",
                     "Trigger panel, envelope follower and crossover",
                     {
                         { close_screen_1a_svg, button },
                         { icon_envelope_solo_1a_svg, both },
                         { slider_handle_7_trigger_8a_svg, both, Colouring::handle },
                         { icon_bands_solo_1a_svg, both },
                         { icon_envelope_open_1a_svg, off },
                         { icon_envelope_close_1a_svg, on },
                         { icon_envelope_power_1a_svg, both },
                         { icon_envelope_power_compressor_1a_svg, both },
                         { icon_sidechain_envelope_1a_svg, both },
                         { icon_crossover_drop_arrow_down_1a_svg, off },
                         { icon_crossover_drop_arrow_up_1a_svg, on },
                     } });

    out.push_back ({ "wave_editor",
                     "Wave editor",
                     {
                         { icon_trash_1a_svg, button },
                         { icon_random_1a_svg, button },
                         { icon_random_vertical_1a_svg, button },
                         { icon_double_pattern_1a_svg, button },
                         { icon_triple_pattern_1a_svg, button },
                         { icon_move_left_1a_svg, button },
                         { icon_move_left_slow_1a_svg, button },
                         { icon_move_right_1a_svg, button },
                         { icon_move_right_slow_1a_svg, button },
                         { icon_undo_1a_svg, button },
                         { icon_redo_1a_svg, button },
                         { icon_more_1a_svg, button },
                         { icon_selection_8a_svg, both, Colouring::toolPair },
                         { icon_points_line_1a_svg, both },
                         { icon_points_bow_1a_svg, both },
                         { icon_points_ducking_1a_svg, both },
                         { icon_points_1a_svg, button },
                         { icon_snap_1a_svg, both },
                         { user_wave_save_1a_svg, button },
                         { user_wave_delete_1a_svg, button },
                         { icon_midi_1a_svg, both },
                     } });

    out.push_back ({ "library",
                     "Preset library",
                     {
                         { preset_sync_1a_svg, both },
                         { icon_sync_1a_svg, both },
                         { icon_favorite_1a_svg, both },
                         { preset_chooser_back_1a_svg, button },
                         { preset_chooser_next_1a_svg, button },
                         { icon_favorite_preset_search_8a_svg, both, Colouring::likedFilter },
                         { button_three_dots_1a_svg, button },
                         { icon_favorite_preset_1a_svg, both },
                         { button_reset_1a_svg, button },
                         { lib_arrow_1a_svg, Use::still },
                         { preset_flexer_filter_optout_svg, both, Colouring::optOut },
                     } });

    // The wide drawings apart, so that they do not stretch the other sheets' columns.
    out.push_back ({ "logos_and_shades",
                     "Logos, pack picture and picture shades",
                     {
                         { logo_kestrelon_1_svg, button, Colouring::logo },
                         { logo_brellinox_1_svg, Use::still, Colouring::logo },
                         { pack_image_svg, Use::still, Colouring::packImage },
                         { lib_category_shadow_svg, Use::still, Colouring::asDrawn },
                         { lib_category_shadow_large_svg, Use::still, Colouring::asDrawn },
                     } });
    return out;
}

std::vector<ControlState> statesOf (Use use)
{
    using S = ControlState;
    switch (use)
    {
        case Use::button:
        case Use::toggleOff:
            return { S::NORMAL, S::OVER, S::DOWN, S::DISABLED };
        case Use::toggleOn:
            return { S::ON, S::ON_OVER, S::ON_DOWN };
        case Use::switcher:
            return { S::NORMAL, S::OVER, S::DOWN, S::ON, S::ON_OVER, S::ON_DOWN, S::DISABLED };
        case Use::still:
            break;
    }
    return { S::NORMAL };
}

bool isOn (ControlState state)
{
    return state == ControlState::ON || state == ControlState::ON_OVER || state == ControlState::ON_DOWN;
}

/** The state colour of an icon, as the style sheet gives its icon buttons: text greys, the accent when on. */
juce::Colour stateColour (const Colours& c, ControlState state)
{
    const auto accent = StyleConstants::accentColour();
    switch (state)
    {
        case ControlState::NORMAL:
            return c.text;
        case ControlState::OVER:
            return c.textOver;
        case ControlState::DOWN:
            return c.textDown;
        case ControlState::ON:
            return c.makeOn (accent);
        case ControlState::ON_OVER:
            return c.makeOnOver (accent);
        case ControlState::ON_DOWN:
            return c.makeOnDown (accent);
        case ControlState::DISABLED:
            return c.textDisabled;
    }
    return c.text;
}

using Palette = std::vector<std::pair<int, juce::Colour>>;

Palette paletteOf (Colouring colouring, const Colours& c, ControlState state)
{
    const auto colour = stateColour (c, state);
    const auto accent = StyleConstants::accentColour();
    switch (colouring)
    {
        case Colouring::icon:
        case Colouring::joinedAlpha:
            return { { 0, colour } };
        case Colouring::logo:
            return { { 0, state == ControlState::NORMAL ? c.brightText : colour } };
        case Colouring::handle:
            return { { 1, colour }, { 0, c.iconShade }, { 2, c.text } };
        case Colouring::marker:
        {
            const auto shown = state == ControlState::NORMAL     ? c.clear
                               : state == ControlState::DISABLED ? c.textDisabled
                               : isOn (state)                    ? c.makeMarkerOn (accent)
                               : state == ControlState::DOWN     ? c.makeMarkerDown (accent)
                                                                 : c.makeMarkerOver (accent);
            return { { 1, shown }, { 0, c.iconDark } };
        }
        case Colouring::likedFilter:
        {
            const auto white = juce::Colours::white;
            switch (state)
            {
                case ControlState::NORMAL:
                    return { { 0, juce::Colour (0x66ff4040) }, { 1, white.withAlpha ((juce::uint8) 0) } };
                case ControlState::OVER:
                    return { { 0, juce::Colour (0x80ff4040) }, { 1, white.withAlpha ((juce::uint8) 0x4c) } };
                case ControlState::DOWN:
                    return { { 0, juce::Colour (0xffff8686) }, { 1, white.withAlpha ((juce::uint8) 0x99) } };
                case ControlState::ON:
                    return { { 0, juce::Colour (0xffff4040) }, { 1, white } };
                case ControlState::ON_OVER:
                    return { { 0, juce::Colour (0xffff6666) }, { 1, white } };
                case ControlState::ON_DOWN:
                    return { { 0, juce::Colour (0xffff8686) }, { 1, white } };
                case ControlState::DISABLED:
                    break;
            }
            return { { 0, white.withAlpha ((juce::uint8) 0x0d) }, { 1, white.withAlpha ((juce::uint8) 0x0d) } };
        }
        case Colouring::toolPair:
            return { { 0, colour }, { 1, isOn (state) ? colour : juce::Colour (0x00ffffff) } };
        case Colouring::menuArt:
            return { { 0, accent } };
        case Colouring::optOut:
            return { { 0, c.iconDark.withAlpha (0.85f) }, { 1, colour } };
        case Colouring::packImage:
            return { { 0, juce::Colours::white.withAlpha ((juce::uint8) 0x4c) } };
        case Colouring::asDrawn:
            break;
    }
    return {};
}

std::unique_ptr<Svg> makeDrawing (UiCache& cache, const Entry& entry, const Colours& c, ControlState state)
{
    auto svg = cache.getSvg (entry.art);
    if (entry.colouring == Colouring::joinedAlpha || entry.colouring == Colouring::menuArt
        || entry.colouring == Colouring::packImage)
        svg->setColourSpace (Svg::IndexedColourSpace::SINGLE_JOIN_ALPHA());
    else if (entry.colouring == Colouring::optOut)
        svg->setColourSpace (Svg::IndexedColourSpace::EIGHT_JOIN_ALPHA());
    for (const auto& [index, colour] : paletteOf (entry.colouring, c, state))
        svg->setIndexedColour (index, colour);
    return svg;
}

const int labelWidth = 300;
const int pad = 8;
const int headerHeight = 64;

/** Wide drawings show their 200 % copy below the 100 % one rather than beside it. */
bool stacks (juce::Rectangle<int> bounds)
{
    return bounds.getWidth() > 100;
}

juce::Point<int> cellSize (juce::Rectangle<int> bounds)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    return stacks (bounds) ? juce::Point<int> (2 * w + 2 * pad, 3 * h + 3 * pad)
                           : juce::Point<int> (3 * w + 3 * pad, 2 * h + 2 * pad);
}

juce::Image renderGroup (UiCache& cache, const Group& group, const Colours& c)
{
    // Columns: the states that the group's drawings are shown in, each as wide as its widest drawing.
    std::map<ControlState, int> columnWidths;
    std::vector<int> rowHeights;
    for (const auto& entry : group.entries)
    {
        const auto size = cellSize (cache.parseSvg (entry.art).bounds);
        for (const auto state : statesOf (entry.use))
            columnWidths[state] = juce::jmax (columnWidths[state], juce::jmax (96, size.x));
        rowHeights.push_back (juce::jmax (34, size.y));
    }
    std::map<ControlState, int> columnX;
    int width = labelWidth;
    for (const auto& [state, columnWidth] : columnWidths)
    {
        columnX[state] = width;
        width += columnWidth + 2;
    }
    int height = headerHeight;
    for (auto h : rowHeights)
        height += h + 2;

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (c.deepBack);
    g.setColour (c.brightText);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (juce::String (group.title) + (c.highContrast ? "  (high-contrast palette)" : "  (default palette)"),
                pad,
                6,
                width - 2 * pad,
                26,
                juce::Justification::centredLeft);
    g.setFont (juce::Font (12.0f));
    g.setColour (c.text);
    g.drawText ("each state: 100 % then 200 %", pad, 34, labelWidth, 24, juce::Justification::centredLeft);
    for (const auto& [state, x] : columnX)
        g.drawText (getControlStateName (state), x, 34, columnWidths[state], 24, juce::Justification::centred);

    int y = headerHeight;
    for (size_t i = 0; i < group.entries.size(); ++i)
    {
        const auto& entry = group.entries[i];
        const auto rowHeight = rowHeights[i];
        g.setColour (c.text);
        g.setFont (juce::Font (13.0f));
        g.drawText (entry.art.name, pad, y, labelWidth - 2 * pad, rowHeight, juce::Justification::centredLeft);
        const auto bounds = cache.parseSvg (entry.art).bounds;
        for (const auto state : statesOf (entry.use))
        {
            const int x = columnX[state];
            g.setColour (c.background);
            g.fillRect (x, y, columnWidths[state], rowHeight);
            const auto svg = makeDrawing (cache, entry, c, state);
            svg->draw (g, 1.0f, juce::AffineTransform::translation ((float) (x + pad), (float) (y + pad)));
            const auto second = stacks (bounds) ? juce::Point<int> (x + pad, y + 2 * pad + bounds.getHeight())
                                                : juce::Point<int> (x + 2 * pad + bounds.getWidth(), y + pad);
            svg->draw (g, 1.0f, juce::AffineTransform::scale (2.0f).translated ((float) second.x, (float) second.y));
        }
        y += rowHeight + 2;
    }
    return image;
}

juce::Image renderBackground (UiCache& cache, const BinaryObject& art, float scale)
{
    const auto bounds = cache.parseSvg (art).bounds;
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt ((float) bounds.getWidth() * scale),
                       juce::roundToInt ((float) bounds.getHeight() * scale),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    cache.getSvg (art)->draw (g, 1.0f, juce::AffineTransform::scale (scale));
    return image;
}

struct Picture
{
    const BinaryObject& small;
    const BinaryObject& large;
};

std::vector<Picture> pictures()
{
    return { { lib_category_rhythmic_png, lib_category_rhythmic_large_png },
             { lib_category_motion_png, lib_category_motion_large_png },
             { lib_category_sidechain_png, lib_category_sidechain_large_png },
             { lib_category_color_png, lib_category_color_large_png },
             { lib_category_pitch_n_time_png, lib_category_pitch_n_time_large_png },
             { lib_category_mixing_png, lib_category_mixing_large_png },
             { lib_category_sound_design_png, lib_category_sound_design_large_png },
             { lib_category_rhythm_png, lib_category_rhythm_large_png },
             { lib_category_time_png, lib_category_time_large_png },
             { lib_category_lofi_png, lib_category_lofi_large_png },
             { lib_category_space_png, lib_category_space_large_png },
             { lib_showcase_png, lib_showcase_large_png },
             { lib_all_png, lib_all_large_png },
             { lib_user_png, lib_user_large_png },
             { empty_png, empty_png } };
}

juce::Image load (const BinaryObject& resource)
{
    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}

/** Each picture at its display size with its shade over it, then at its full size; `large` chooses the pair's
    member and the shade. */
juce::Image renderPictures (UiCache& cache, bool large)
{
    const auto list = pictures();
    const int displayW = large ? 360 : 120, displayH = large ? 180 : 60;
    const int rowHeight = 2 * displayH + 2 * pad + 18;
    const int columns = large ? 2 : 4;
    const int cellWidth = displayW + 2 * displayW + 3 * pad;
    const int rows = ((int) list.size() + columns - 1) / columns;
    juce::Image image (juce::Image::ARGB, columns * cellWidth, rows * rowHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff0c0c0f));
    auto shade = cache.getSvg (large ? lib_category_shadow_large_svg : lib_category_shadow_svg);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& resource = large ? list[i].large : list[i].small;
        const int x = (int) (i % (size_t) columns) * cellWidth + pad;
        const int y = (int) (i / (size_t) columns) * rowHeight + pad;
        const auto picture = load (resource);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f));
        g.drawText (resource.name, x, y, cellWidth, 14, juce::Justification::centredLeft);
        g.drawImage (picture, juce::Rectangle<float> ((float) x, (float) y + 18, (float) displayW, (float) displayH));
        shade->draw (g, 1.0f, juce::AffineTransform::translation ((float) x, (float) y + 18));
        g.drawImageAt (picture, x + displayW + pad, y + 18);
    }
    return image;
}

const Colours& coloursOf (const ServiceProvider& provider)
{
    static const Colours fallback (Colours::Default{});
    const auto* styles = dynamic_cast<const ProductStyles*> (provider.findService<StylesBase> (ServiceDomain::editor));
    return styles != nullptr ? styles->getColours() : fallback;
}

juce::StringArray findArtMissingFromTheSheets()
{
    std::set<const BinaryObject*> shown{ &background_svg, &background_small_svg, &background_preset_browser_svg };
    for (const auto& group : groups())
        for (const auto& entry : group.entries)
            shown.insert (&entry.art);
    for (const auto& picture : pictures())
        shown.insert ({ &picture.small, &picture.large });
    juce::StringArray missing;
#define KESTRELON_ART_PAGE_CHECK(record)       \
    if (shown.count (&Resources::record) == 0) \
        missing.add (Resources::record.name);
    KESTRELON_ART_RESOURCES (KESTRELON_ART_PAGE_CHECK)
#undef KESTRELON_ART_PAGE_CHECK
    return missing;
}

std::vector<GalleryPicture> render (GallerySession& session)
{
    const auto& provider = session.getProvider();
    auto* cache = provider.findService<UiCache> (ServiceDomain::editor);
    if (cache == nullptr)
        return {};
    const auto& colours = coloursOf (provider);

    std::vector<GalleryPicture> out;
    for (const auto& group : groups())
        out.push_back ({ group.file, renderGroup (*cache, group, colours) });
    if (session.isHighContrast())
        return out; // the backgrounds and the pictures keep their own colours: the default page has them

    for (const auto* background : { &background_svg, &background_small_svg, &background_preset_browser_svg })
        for (const auto scale : { 1, 2 })
            out.push_back (
                { background->name.upToFirstOccurrenceOf (".", false, false) + "_" + juce::String (scale * 100),
                  renderBackground (*cache, *background, (float) scale) });
    out.push_back ({ "library_pictures_small", renderPictures (*cache, false) });
    out.push_back ({ "library_pictures_large", renderPictures (*cache, true) });
    return out;
}
} // namespace ArtPage

KESTRELON_GALLERY_PAGE (art, ArtPage::render);

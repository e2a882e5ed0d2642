#pragma once

#include <cstdint>
#include <vector>

/** Where the product's editor draws its logo, and how its colour is told apart on the screen. */
namespace LogoPixels
{
/** The product logo in the top bar, in the editor's own coordinates at 100 %. */
constexpr int x = 45, y = 7, width = 164, height = 24;

/** More orange pixels than this in that area: the logo is drawn there (an area without it has far fewer). */
constexpr int drawnCount = 150;

/** Pixels of the product logo's orange in the area: red well above green, green above blue. The hue is what counts,
    not the brightness: on a fresh instance the editor soon puts its sound-file question over everything, and the
    dialog's overlay darkens the logo to a seventh without changing its hue. */
inline int countOrange (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
    {
        const auto r = (int) ((pixel >> 16) & 0xff), g = (int) ((pixel >> 8) & 0xff), b = (int) (pixel & 0xff);
        count += (r >= 24 && 4 * r > 5 * g && 5 * g > 6 * b && r > 2 * b) ? 1 : 0;
    }
    return count;
}
} // namespace LogoPixels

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

/** Pixels of the product logo's orange in the area: strong red, middling green, little blue. */
inline int countOrange (const std::vector<std::uint32_t>& pixels)
{
    int count = 0;
    for (const auto pixel : pixels)
    {
        const auto r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        count += (r > 180 && g > 70 && g < 170 && b < 90) ? 1 : 0;
    }
    return count;
}
} // namespace LogoPixels

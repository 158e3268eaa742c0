#pragma once

#include <QRect>

namespace corvane {

// Window geometry is designed in twips; 15 twips are one logical pixel.
// Qt's high-DPI scaling maps logical pixels to the screen.
constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15);
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

} // namespace corvane

#pragma once

#include <QtGlobal>

#include <cstdint>

/// The geometry the data display's files share.
namespace displaymetrics {

// Room around the text, as Qt's own text views leave it.
inline constexpr int kMargin = 4;
inline constexpr qreal kUnitsPerPixel = 64;

/// A pen position in 1/64 pixel as an x in the viewport.
inline qreal pixels(std::int32_t units)
{
    return kMargin + units / kUnitsPerPixel;
}

} // namespace displaymetrics

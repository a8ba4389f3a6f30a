#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace wayland {

// vistrel-render's picture of the given patterns at pen 1 and 21 divisions, as RGB32.
QImage Rendered(QSize size, const std::string& patterns);

// vistrel-render's start picture: black, with the hint drawn for the density `scale` ("1.5").
QImage RenderedStart(QSize size, const std::string& scale);

// How many pixels of a and b differ in colour; -1 when their sizes differ.
int PixelsDiffering(const QImage& a, const QImage& b);

}  // namespace wayland

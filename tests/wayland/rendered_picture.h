#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace wayland {

// vistrel-render's picture of the given patterns at pen 1 and 21 divisions, as RGB32.
QImage Rendered(QSize size, const std::string& patterns);

// How many pixels of a and b differ in colour; -1 when their sizes differ.
int PixelsDiffering(const QImage& a, const QImage& b);

}  // namespace wayland

#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

// A PNG decoded to RGBA8888 with libpng, which the toolkit loads anyway: its own image reader
// would first load and ask every image-format plugin installed. A null image if it is no PNG.
QImage DecodePng(const QByteArray& png);

// The program's icon, from its resources; an empty icon if it cannot be read.
QIcon WindowIcon();

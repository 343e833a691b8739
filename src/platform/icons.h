#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Loads an icon of the resource tree (SVG or any image format) at size x size
// pixels; cached. A missing file gives a null image.
QImage load_icon(const QString& relative_path, int size = 32);

} // namespace platform

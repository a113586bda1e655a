#include "ui/ApplicationIcon.h"

#include <QDirIterator>
#include <QImageReader>

namespace pulmetra {

QIcon ApplicationIcon() {
    QIcon icon;
    QDirIterator pictures(QStringLiteral(":/icons"), QDir::Files, QDirIterator::Subdirectories);
    while (pictures.hasNext()) {
        const QString path = pictures.next();
        // Without an image plugin for a format (SVG comes with qt6-svg), Qt
        // cannot draw that picture: leave it to the sizes it can.
        if (!QImageReader::imageFormat(path).isEmpty()) {
            icon.addFile(path);
        }
    }
    return icon;
}

} // namespace pulmetra

/*
 * Turns a picture number into a pixmap or icon. The number is looked up in the table of its kind,
 * and the SVG resource named there is drawn at the wanted size, or taken from QPixmapCache when an
 * earlier call drew it. QPixmap and its cache belong to the GUI thread, so both loaders must be
 * called there.
 */
#include "resources/Resources.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <iterator>

namespace resources {
namespace {

struct Picture {
    int id;
    const char* path;
    int width;
    int height;
};

// Bitmaps at their own size.
constexpr Picture kBitmaps[] = {
    {IDB_VELMORA, ":/velmora/art/toolbox.svg", 16, 15},
    {IDB_DEFAULT_PICTURE, ":/velmora/art/person.svg", 48, 48},
    {IDB_FOUR11, ":/velmora/art/four11.svg", 90, 26},
    {IDB_MIRABOLD, ":/velmora/art/mirabold.svg", 90, 26},
};

// Icons, drawn at 16 and 32 pixels.
constexpr Picture kIcons[] = {
    {IDI_WEB_SEARCH, ":/velmora/art/web-search.svg", 32, 32},
    {IDI_PERSON, ":/velmora/art/person-head.svg", 32, 32},
    {IDI_ULS_SERVERS, ":/velmora/art/uls-servers.svg", 32, 32},
    {IDI_ADDRESS_BOOK, ":/velmora/art/address-book.svg", 32, 32},
    {IDI_CALL_LOG, ":/velmora/art/call-log.svg", 32, 32},
    {IDI_PERSON_BUSY, ":/velmora/art/person-busy.svg", 32, 32},
};

template <std::size_t N>
const Picture* Find(const Picture (&pictures)[N], int id) {
    for (const Picture& picture : pictures) {
        if (picture.id == id) return &picture;
    }
    return nullptr;
}

// Each picture is drawn once per size and then shared: the summary asks for the default picture
// on every selection, and drawing SVG costs far more than a lookup.
QPixmap Render(const char* path, QSize size) {
    // The size is part of the key, since one drawing may be wanted at several: the 48 x 48 person
    // is kept under velmora-art::/velmora/art/person.svg:48x48.
    const QString key = QStringLiteral("velmora-art:%1:%2x%3")
                            .arg(QLatin1String(path))
                            .arg(size.width())
                            .arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    QSvgRenderer renderer{QString::fromLatin1(path)};
    // A drawing that cannot be read is not cached, so the next call tries again.
    if (!renderer.isValid()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary pixels, which would show wherever the drawing paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

QPixmap LoadBitmap(int id) {
    const Picture* picture = Find(kBitmaps, id);
    return picture != nullptr ? Render(picture->path, QSize(picture->width, picture->height))
                              : QPixmap();
}

QIcon LoadIcon(int id) {
    const Picture* picture = Find(kIcons, id);
    if (picture == nullptr) return {};
    QIcon icon;
    // The sizes come from this list, not from the table. addPixmap passes over a null pixmap, so a
    // failed drawing leaves the icon empty.
    for (const int side : {16, 32}) icon.addPixmap(Render(picture->path, QSize(side, side)));
    return icon;
}

}  // namespace resources

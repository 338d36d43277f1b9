#include "ui/ResourceImages.h"

namespace ui {
namespace {

struct Loaders {
    BitmapLoader bitmaps = nullptr;
    IconLoader icons = nullptr;
};

// Function-local so that a loader installed during static initialisation is never lost.
Loaders& CurrentLoaders() {
    static Loaders loaders;
    return loaders;
}

}  // namespace

void SetImageLoaders(BitmapLoader bitmaps, IconLoader icons) {
    CurrentLoaders() = Loaders{bitmaps, icons};
}

QPixmap LoadTemplateBitmap(int id) {
    const BitmapLoader load = CurrentLoaders().bitmaps;
    return load != nullptr ? load(id) : QPixmap();
}

QIcon LoadTemplateIcon(int id) {
    const IconLoader load = CurrentLoaders().icons;
    return load != nullptr ? load(id) : QIcon();
}

}  // namespace ui

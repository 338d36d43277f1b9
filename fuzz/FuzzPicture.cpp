#include "ScratchFolder.h"
#include "dialogs/PictureLoader.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// An entry's picture file of any bytes: the size and header checks run before Qt decodes,
// and whatever loads fits the area asked for.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    const auto file =
        folder.Write("picture", std::string_view(reinterpret_cast<const char*>(data), size));
    const QSize area(96, 72);
    const QPixmap picture = PictureLoader::Load(file.string(), area);
    if (!picture.isNull() && (picture.width() > area.width() || picture.height() > area.height()))
        std::abort();
    return 0;
}

#include "dialogs/PictureLoader.h"

#include "resources/Resources.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Qt's allocation limit is process-wide; it is lowered for one read and then put back.
class AllocationLimitScope {
  public:
    explicit AllocationLimitScope(int megabytes) : m_previous(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimitScope() { QImageReader::setAllocationLimit(m_previous); }
    AllocationLimitScope(const AllocationLimitScope&) = delete;
    AllocationLimitScope& operator=(const AllocationLimitScope&) = delete;

  private:
    int m_previous;
};

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

bool FitsTheLimits(QSize size) {
    if (size.width() > PictureLoader::kMaxSide || size.height() > PictureLoader::kMaxSide)
        return false;
    return static_cast<qint64>(size.width()) * size.height() * 4 <= PictureLoader::kMaxDecodedBytes;
}

std::uint32_t Little(const QByteArray& bytes, int at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Qt decodes a truncated uncompressed bitmap as far as it goes and fills in the rest; such a
// file is no readable bitmap. Answers false only when the header proves the pixels missing.
bool BitmapIsComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(34);
    if (header.size() < 26 || !header.startsWith("BM")) return true;
    const std::uint32_t offset = Little(header, 10, 4);
    const std::uint32_t infoSize = Little(header, 14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    if (infoSize == 12) {
        width = Little(header, 18, 2);
        height = Little(header, 20, 2);
        bitsPerPixel = Little(header, 24, 2);
    } else {
        if (header.size() < 34) return false;
        constexpr std::uint32_t kRgb = 0;
        constexpr std::uint32_t kBitFields = 3;
        const std::uint32_t compression = Little(header, 30, 4);
        if (compression != kRgb && compression != kBitFields) return true;
        width = static_cast<std::int32_t>(Little(header, 18, 4));
        height = static_cast<std::int32_t>(Little(header, 22, 4));
        bitsPerPixel = Little(header, 28, 2);
    }
    if (width <= 0 || height == 0 || bitsPerPixel == 0 || bitsPerPixel > 32) return false;
    const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t rows = height < 0 ? -height : height;
    // Divided, not multiplied: rows times row bytes can pass what 64 bits hold.
    const std::int64_t pixelBytes = file.size() - static_cast<std::int64_t>(offset);
    return pixelBytes >= 0 && rows <= pixelBytes / rowBytes;
}

}  // namespace

QPixmap PictureLoader::Load(const std::string& fileName, QSize area) {
    if (IsBlank(fileName) || area.isEmpty()) return {};
    const QString path = QString::fromStdString(fileName);
    if (!QFileInfo(path).isFile() || !BitmapIsComplete(path)) return {};

    AllocationLimitScope limit(static_cast<int>(kMaxDecodedBytes / (1024 * 1024)));
    QImageReader reader(path);
    // The content decides the format, so a picture with the wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        if (full.isEmpty() || !FitsTheLimits(full)) return {};
        // Formats that can decode straight at a smaller size do so; the rest are scaled below.
        reader.setScaledSize(full.scaled(area, Qt::KeepAspectRatio));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    if (!full.isValid() && !FitsTheLimits(image.size())) return {};
    if (image.size() != image.size().scaled(area, Qt::KeepAspectRatio))
        image = image.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(image);
}

QPixmap PictureLoader::LoadOrDefault(const std::string& fileName, QSize area) {
    QPixmap picture = Load(fileName, area);
    return picture.isNull() ? DefaultPicture() : picture;
}

QPixmap PictureLoader::DefaultPicture() {
    return resources::LoadBitmap(resources::IDB_DEFAULT_PICTURE);
}

std::string PictureLoader::ReadablePatterns() {
    std::vector<QByteArray> formats;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        formats.push_back(format.toLower());
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    std::string patterns = "*.bmp";
    for (const QByteArray& format : formats) {
        if (format == "bmp") continue;
        patterns += ";*." + format.toStdString();
    }
    return patterns;
}

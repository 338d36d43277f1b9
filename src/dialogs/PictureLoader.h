#pragma once

#include <QPixmap>
#include <QSize>

#include <string>

// Loads an entry's picture file for the summary and the General page's preview: any format Qt
// reads, fitted into the control's client area. A file that is not a picture, or one too big to
// decode safely, yields the default picture (bitmap 133), so a bad file never stalls a page.
class PictureLoader {
  public:
    // The largest picture decoded, in pixels per side and in decoded bytes.
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxDecodedBytes = 64ll * 1024 * 1024;

    // The picture fitted into `area` (aspect kept), or a null pixmap when the name is empty or
    // blank, or the file is missing, unreadable or refused.
    static QPixmap Load(const std::string& fileName, QSize area);
    // As Load, with the default picture in place of a null one.
    static QPixmap LoadOrDefault(const std::string& fileName, QSize area);
    static QPixmap DefaultPicture();

    // The patterns of every format Qt reads, "*.bmp" first, joined with ';'.
    static std::string ReadablePatterns();
};

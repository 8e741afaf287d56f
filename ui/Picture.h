#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture a picture box holds: nothing, a bitmap (a camera frame), or a
// JPEG whose original bytes are kept so that storing it again writes exactly
// what was read.
class Picture
{
public:
    enum class Kind { Empty, Bitmap, Jpeg };

    Picture() = default;
    static Picture fromBitmap(const QImage &image);
    // Decodes the bytes; throws JpegError when they are not a readable JPEG.
    // With a visible size only the top-left part a box shows unscaled is
    // kept as pixels (image()); size() is always the whole picture's.
    static Picture fromJpeg(const QByteArray &bytes, QSize visible = QSize());
    // Loads by the file's extension (.jpg, .jpeg); throws on a file that
    // cannot be read or an extension no reader handles.
    static Picture fromFile(const QString &path);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    const QImage &image() const { return m_image; }
    QSize size() const { return m_size; }
    const QByteArray &jpegBytes() const { return m_jpeg; }

    // The bytes to store: a bitmap is encoded (baseline, quality 90), a JPEG
    // keeps its bytes.
    QByteArray toJpeg() const;

private:
    Kind m_kind = Kind::Empty;
    QImage m_image;
    QSize m_size;
    QByteArray m_jpeg;
};

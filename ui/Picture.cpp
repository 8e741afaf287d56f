/*
 * Makes a Picture from a camera frame, JPEG bytes or a file, and turns it back into bytes for
 * storing. fromFile ends in fromJpeg, which keeps the bytes beside the decoded pixels; a bitmap
 * has no bytes and is encoded anew at each toJpeg call. Failures leave as exceptions, before a
 * Picture is returned.
 */
#include "ui/Picture.h"

#include "ui/Jpeg.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

Picture Picture::fromBitmap(const QImage &image)
{
    Picture p;
    p.m_kind = Kind::Bitmap;
    p.m_image = image.convertToFormat(QImage::Format_RGB888);
    p.m_size = p.m_image.size();
    return p;
}

Picture Picture::fromJpeg(const QByteArray &bytes, QSize visible)
{
    Picture p;
    // The two sizes may differ: a 4000x3000 photo with a visible size of 200x150 gives a 200x150
    // image and an m_size of 4000x3000.
    p.m_image = Jpeg::decode(bytes, visible, &p.m_size);
    p.m_kind = Kind::Jpeg;
    p.m_jpeg = bytes;
    return p;
}

Picture Picture::fromFile(const QString &path)
{
    const QString extension = QFileInfo(path).suffix();
    const QString lower = extension.toLower();
    if (lower != u"jpg"_s && lower != u"jpeg"_s)
        throw std::runtime_error(
            u"Unknown picture file extension (.%1)"_s.arg(extension).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            u"Não foi possível abrir o arquivo \"%1\": %2"_s.arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got, so only the file's error state tells a broken read from a
    // complete one.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            u"Não foi possível ler o arquivo \"%1\": %2"_s.arg(path, file.errorString()).toStdString());
    return fromJpeg(bytes);
}

QByteArray Picture::toJpeg() const
{
    switch (m_kind) {
    case Kind::Empty:
        return QByteArray();
    case Kind::Bitmap:
        return Jpeg::encode(m_image, 90);
    case Kind::Jpeg:
        return m_jpeg;
    }
    return QByteArray();
}

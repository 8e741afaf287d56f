// The station's INI files are edited by hand and by other programs: any
// bytes must read without a fault, and a write must change only its own key.
//
// Input: the file's bytes, then NUL-separated: section, key and value to
// write, and a second section and key whose value must survive the write.

#include "data/IniFile.h"
#include "data/Windows1252.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QString filePath()
{
    // In memory where the machine has it: every write ends in fsync.
    static const QString folder = QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
    static const QString path =
        folder + u"/quelmora-fuzz-ini-%1.ini"_s.arg(QCoreApplication::applicationPid());
    return path;
}

// A value that reads back exactly as written: nothing the reader trims at
// either end, and no enclosing quotes. (Names the reader could not find
// again are refused by the writer itself.)
bool readsBackAsWritten(const QString &value)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    if (!value.isEmpty() && (blank(value.front()) || blank(value.back())))
        return false;
    return !(value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front());
}

void require(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "property broken: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QByteArray content = parts.value(0);
    const QString section = Windows1252::decode(parts.value(1, "Quelmora"));
    const QString key = Windows1252::decode(parts.value(2, "Database"));
    const QString value = Windows1252::decode(parts.value(3));
    const QString otherSection = Windows1252::decode(parts.value(4, "Parametros"));
    const QString otherKey = Windows1252::decode(parts.value(5, "PortaEtiqueta"));

    {
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            abort();
    }

    const QString absent = u"\x01absent"_s;
    IniFile ini(filePath());
    const QString otherBefore = ini.readString(otherSection, otherKey, absent);
    require(ini.hasKey(otherSection, otherKey) == (otherBefore != absent), "hasKey agrees with readString");

    if (!ini.writeString(section, key, value)) {
        QFile file(filePath());
        require(file.open(QIODevice::ReadOnly) && file.readAll() == content, "a refused write leaves the file");
        return 0;
    }

    const IniFile again(filePath());
    const bool samePair = otherSection.trimmed().compare(section.trimmed(), Qt::CaseInsensitive) == 0
                          && otherKey.trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0;
    if (!samePair)
        require(again.readString(otherSection, otherKey, absent) == otherBefore, "another key kept its value");
    if (readsBackAsWritten(value))
        require(again.readString(section, key, absent) == value, "the written value reads back");
    return 0;
}

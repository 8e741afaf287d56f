/*
 * Reads and edits an INI file as raw bytes, so that whatever is not edited keeps its exact form.
 * load() fills m_bytes, and find() scans them for the offsets of a key's line or of the place
 * where a new one belongs. The readers cut the value out of the bytes last loaded. writeString()
 * loads the file again, takes its offsets from those fresh bytes, edits a copy and replaces
 * m_bytes only once the copy is on disk.
 */
#include "data/IniFile.h"

#include "data/Windows1252.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmedBlanks(QByteArray bytes)
{
    qsizetype b = 0, e = bytes.size();
    while (b < e && isBlank(bytes.at(b)))
        ++b;
    while (e > b && isBlank(bytes.at(e - 1)))
        --e;
    return bytes.mid(b, e - b);
}

QByteArray unquoted(const QByteArray &value)
{
    // A pair needs two bytes, so a lone quote stays as text, and so do two marks of different
    // kinds.
    if (value.size() >= 2) {
        const char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool namesMatch(const QByteArray &raw, const QString &name)
{
    // Decoding comes before comparing so that accented letters match without regard to case as
    // well.
    return Windows1252::decode(raw).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    load();
}

void IniFile::load()
{
    // Cleared first, so a file that is missing or cannot be opened reads as empty and not as its
    // earlier content.
    m_bytes.clear();
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        m_bytes = file.readAll();
}

IniFile::KeyHit IniFile::find(const QString &section, const QString &key) const
{
    KeyHit hit;
    bool inSection = false;
    bool sectionDone = false;
    qsizetype pos = 0;
    // A UTF-8 byte order mark is not part of the first line's text.
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    while (pos < m_bytes.size() && !sectionDone) {
        Line line;
        line.begin = pos;
        qsizetype lf = m_bytes.indexOf('\n', pos);
        line.next = lf < 0 ? m_bytes.size() : lf + 1;
        line.end = lf < 0 ? m_bytes.size() : lf;
        if (line.end > line.begin && m_bytes.at(line.end - 1) == '\r')
            --line.end;
        pos = line.next;

        const QByteArray text = trimmedBlanks(m_bytes.mid(line.begin, line.end - line.begin));
        if (text.startsWith('[')) {
            // The next header ends the search, so a repeated section further down is not looked
            // at.
            if (inSection) {
                sectionDone = true;
                break;
            }
            // A header without "]" takes the rest of the line as its name.
            qsizetype close = text.indexOf(']');
            const QByteArray name = trimmedBlanks(text.mid(1, (close < 0 ? text.size() : close) - 1));
            if (namesMatch(name, section)) {
                inSection = true;
                hit.sectionFound = true;
                hit.insertAt = line.next;
            }
            continue;
        }
        if (!inSection || text.isEmpty() || text.startsWith(';'))
            continue;
        // Blank and comment lines do not move this point. In "[A]", "x=1", an empty line and
        // "[B]", a new key of A goes right below "x=1", above the empty line.
        hit.insertAt = line.next;
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            continue;
        if (namesMatch(trimmedBlanks(text.left(eq)), key)) {
            hit.keyFound = true;
            hit.keyLine = line;
            return hit;
        }
    }
    return hit;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const KeyHit hit = find(section, key);
    if (!hit.keyFound)
        return defaultValue;
    const QByteArray line = m_bytes.mid(hit.keyLine.begin, hit.keyLine.end - hit.keyLine.begin);
    // Blanks are trimmed before the quotes are removed, so blanks inside the quotes survive.
    const QByteArray value = unquoted(trimmedBlanks(line.mid(line.indexOf('=') + 1)));
    return Windows1252::decode(value);
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return find(section, key).keyFound;
}

QByteArray IniFile::lineEnding() const
{
    // The first line feed decides for the whole file; a file without one gets CR LF.
    const qsizetype lf = m_bytes.indexOf('\n');
    if (lf > 0 && m_bytes.at(lf - 1) == '\r')
        return "\r\n"_ba;
    if (lf >= 0)
        return "\n"_ba;
    return "\r\n"_ba;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_error.clear();
    QByteArray sectionBytes, keyBytes, valueBytes;
    if (!Windows1252::encode(section, &sectionBytes) || !Windows1252::encode(key, &keyBytes)
        || !Windows1252::encode(value, &valueBytes)) {
        m_error = u"O texto contém caracteres que não podem ser gravados no arquivo INI."_s;
        return false;
    }
    // Names the reader could not find again are refused: blanks at either
    // end (the reader trims them), a key read as a comment or a section.
    const auto blankAtAnEnd = [](const QString &name) {
        return !name.isEmpty() && (name.front() == u' ' || name.front() == u'\t' || name.back() == u' '
                                   || name.back() == u'\t');
    };
    if (value.contains(u'\n') || value.contains(u'\r') || key.contains(u'=') || key.contains(u'\n')
        || key.startsWith(u';') || key.startsWith(u'[') || blankAtAnEnd(key) || section.contains(u']')
        || section.contains(u'\n') || blankAtAnEnd(section)) {
        m_error = u"Seção, chave ou valor inválido para um arquivo INI."_s;
        return false;
    }

    // Read again so that changes made on disk since the last load are kept, and so that the
    // offsets from find() fit the bytes being edited.
    load();
    const QByteArray eol = lineEnding();
    QByteArray updated = m_bytes;
    const KeyHit hit = find(section, key);
    if (hit.keyFound) {
        // Keep the key as it was written, up to and including "=".
        const qsizetype eq = m_bytes.indexOf('=', hit.keyLine.begin);
        // Everything after "=" goes, old blanks and quotes included, but keyLine.end lies before
        // the line ending, which therefore stays as it was.
        updated.replace(eq + 1, hit.keyLine.end - eq - 1, valueBytes);
    } else {
        QByteArray newLine = keyBytes + '=' + valueBytes + eol;
        // A last line without its line end gets one first; a lone CR left
        // there is completed, not doubled (that would change the line).
        const QByteArray endOfLastLine = updated.endsWith('\r') ? QByteArray("\n") : eol;
        if (hit.sectionFound) {
            qsizetype at = hit.insertAt;
            if (at == updated.size() && !updated.isEmpty() && !updated.endsWith('\n'))
                newLine.prepend(endOfLastLine);
            updated.insert(at, newLine);
        } else {
            if (!updated.isEmpty() && !updated.endsWith('\n'))
                updated += endOfLastLine;
            updated += '[' + sectionBytes + ']' + eol + newLine;
        }
    }

    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure before
    // that leaves the old file whole and m_bytes unchanged.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(updated) != updated.size() || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    m_bytes = updated;
    return true;
}

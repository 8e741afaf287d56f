/*
 * Builds the badge and parcel labels as ZPL bytes and writes such bytes to a device or file. Both
 * builders pass their variable values through field, which encodes and escapes them, and end with
 * joined, which adds the line ends. Writing is a separate step on finished bytes: codeOf turns a
 * system error into one of the desk's codes, and OutputError takes its message from textFor.
 */
#include "desk/devices/LabelZebra.h"

#include "data/Windows1252.h"
#include "data/DateText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace LabelZebra {

namespace {

// Trims every leading and trailing character whose code is 32 or below.
QString trimmed(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// An underscore alone needs no escape, since it is special only in a field that ^FH introduces.
bool needsEscape(const QByteArray &bytes)
{
    // The cast matters where char is signed: an accented letter's byte would be negative and count
    // as a control character.
    for (char c : bytes)
        if (c == '^' || c == '~' || uchar(c) < 32 || c == 127)
            return true;
    return false;
}

// "^FD<value>" with the value made safe for the label's commands.
QByteArray field(const QString &value)
{
    // A character with no place in the code page prints as "?".
    const QByteArray bytes = Windows1252::encodeLossy(value);
    if (!needsEscape(bytes))
        return "^FD" + bytes;
    // After ^FH an underscore starts a hexadecimal pair, so a literal one must be escaped as well:
    // "A_^" becomes "A_5F_5E". The padding keeps each pair at two digits, so a tab gives "_09".
    QByteArray escaped;
    for (char c : bytes) {
        if (c == '^' || c == '~' || c == '_' || uchar(c) < 32 || c == 127)
            escaped += '_' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        else
            escaped += c;
    }
    return "^FH^FD" + escaped;
}

// The label's lines, each ended by CR LF.
QByteArray joined(const QList<QByteArray> &lines)
{
    QByteArray label;
    for (const QByteArray &line : lines)
        label += line + "\r\n";
    return label;
}

} // namespace

QByteArray build(const Values &v)
{
    const QString document = trimmed(v.document);
    const QList<QByteArray> lines{
        "^XA",
        "^XA",
        "^PRC^FS",
        "^LH16,1^FS",
        "^LL424^FS",
        "^PQ1^FS",
        "^FO016,006^GB768,392,2^FS",
        "^FO026,018^A0N,30,30" + field(trimmed(v.name)) + "^FS",
        "^FO356,018^A0N,25,30^FDIDENTIFICACAO DE VISITANTE^FS",
        "^FO18,048^GB768,0,2^FS",
        "^FO026,060^ADN,18,10^FDDOCTO^FS",
        "^FO512,060^ADN,18,10^FDRES^FS",
        "^FO096,060^A0N,30,25" + field(document) + "^FS",
        "^FO026,090^A0N,30,25" + field(trimmed(v.place)) + "^FS",
        "^FO18,120^GB480,0,2^FS",
        "^FO18,182^GB480,0,2^FS",
        "^FO026,190^ADN,18,10^FDLOTE DO FORN.^FS",
        "^FO026,213^A0N,30,25" + field(document) + "^FS",
        "^FO18,243^GB480,0,2^FS",
        "^FO0256,243^GB0,56,2^FS",
        "^FO312,267^A0N,30,25" + field(DateText::format(v.date)) + "^FS",
        "^FO18,297^GB768,0,2^FS",
        "^FO0496,48^GB0,250,2^FS",
        "^FO52,308^BCN,55,Y,N" + field(v.document) + "^FS",
        "^XZ",
    };
    return joined(lines);
}

QByteArray buildShelf(const ShelfValues &v)
{
    // The same bare digits go into the printed number and the bar code, so a scan yields 42 and
    // not "N. 42".
    const QString number = QString::number(v.parcel);
    const QString volumes = QString::number(qMax(1, v.volumes));
    const QList<QByteArray> lines{
        "^XA",
        "^PRC^FS",
        "^LH16,1^FS",
        "^LL424^FS",
        "^PQ1^FS",
        "^FO016,006^GB768,392,2^FS",
        "^FO026,018^A0N,25,30^FDENCOMENDA NA PORTARIA^FS",
        "^FO520,018^A0N,30,30" + field(u"N. "_s + number) + "^FS",
        "^FO18,048^GB768,0,2^FS",
        "^FO026,058^ADN,18,10^FDLOCAL^FS",
        "^FO026,080^A0N,30,25" + field(trimmed(v.place)) + "^FS",
        "^FO026,116^ADN,18,10^FDDESTINATARIO^FS",
        "^FO026,138^A0N,30,25" + field(trimmed(v.recipient)) + "^FS",
        "^FO026,176^ADN,18,10^FDRECEBIDA EM^FS",
        "^FO026,198^A0N,30,25" + field(DateText::format(v.received.date()) + u' '
                                       + v.received.time().toString(u"HH:mm"_s)) + "^FS",
        "^FO400,176^ADN,18,10^FDPRATELEIRA^FS",
        "^FO400,198^A0N,30,25" + field(trimmed(v.shelf)) + "^FS",
        "^FO600,176^ADN,18,10^FDVOLUMES^FS",
        "^FO600,198^A0N,30,25" + field(volumes) + "^FS",
        "^FO18,236^GB768,0,2^FS",
        "^FO052,256^BCN,80,Y,N" + field(number) + "^FS",
        "^XZ",
    };
    return joined(lines);
}

OutputError::OutputError(int code)
    : std::runtime_error(textFor(code).toStdString())
    , m_code(code)
{
}

QString OutputError::textFor(int code)
{
    switch (code) {
    case 2:
        return u"File not found"_s;
    case 3:
        return u"Invalid filename"_s;
    case 4:
        return u"Too many open files"_s;
    case 5:
        return u"File access denied"_s;
    case 101:
        return u"Disk full"_s;
    default:
        return u"I/O error %1"_s.arg(code);
    }
}

namespace {

// The error codes the desk's messages are written in.
int codeOf(int error)
{
    // O_CREAT makes a missing file, so ENOENT from the open points at a missing folder and shares
    // a code with unusable names.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;   // the folder does not exist, or the name cannot be one
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EAGAIN:    // another program holds the output for writing
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    default:
        return error;
    }
}

} // namespace

void write(const QString &output, const QByteArray &label)
{
    if (output.isEmpty())
        throw OutputError(105);   // no output named: nothing to write to
    if (output.size() > 259)
        throw OutputError(3);
    const QByteArray path = QFile::encodeName(output);
    // O_TRUNC empties an existing file, so a shorter label leaves no tail of a longer one.
    // O_NOCTTY keeps a terminal device from becoming the program's controlling terminal.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        throw OutputError(codeOf(errno));

    // Others may read the output meanwhile, but not write it.
    struct flock lock {};
    // Start and length stay zero from the initialiser, which locks the whole output however long
    // it grows.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int failure = 0;
    // EINVAL or ENOLCK lets the writing go on without a lock. Any other refusal skips the writing
    // loop but still reaches the close.
    if (::fcntl(fd, F_SETLK, &lock) != 0 && errno != EINVAL && errno != ENOLCK)
        failure = errno;

    // Line by line, each write checked; the output is closed on every path.
    qsizetype start = 0;
    while (!failure && start < label.size()) {
        // For "^XA\r\n^XZ\r\n" the first piece ends at 5 and the second at 10; bytes after the
        // last CR LF form a final piece.
        qsizetype end = label.indexOf("\r\n", start);
        end = end < 0 ? label.size() : end + 2;
        qsizetype done = start;
        while (done < end) {
            // The output may take fewer bytes than offered, so done moves by what was accepted and
            // the rest is offered again. The leading colons pick the system call over this
            // namespace's own write.
            const ssize_t n = ::write(fd, label.constData() + done, size_t(end - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failure = errno;
                break;
            }
            done += n;
        }
        start = end;
    }
    // Some file systems report a full disk only at close, so its result counts too, but an earlier
    // failure is the one kept.
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure)
        throw OutputError(codeOf(failure));
}

} // namespace LabelZebra

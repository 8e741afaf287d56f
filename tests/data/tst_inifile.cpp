/*
 * Checks how INI files are read and written, down to the single byte, and the Windows-1252
 * conversion beneath. Most tests are table-driven: a row gives the file's bytes, fileWith() puts
 * them on disk, and an IniFile reads or changes them. Written files are compared as raw bytes
 * through bytesOf(), so a changed line end or comment shows up as well as a wrong value. Refused
 * writes must leave the file exactly as it was.
 */
#include "data/IniFile.h"
#include "data/Windows1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The temporary folder lives as long as the test object, so its files are shared by all tests and
// rows.
class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Uses the same path each time and truncates it, so a row never sees the bytes of the one
    // before, and an earlier file does not survive the next call. The file is closed on return,
    // which flushes the bytes before a caller opens the path.
    QString fileWith(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"Conexao.ini"_s);
        QFile f(path);
        // Ends the whole run, because every later result would be meaningless without the file.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the INI fixture");
        f.write(bytes);
        return path;
    }

    // A file that cannot be opened gives the same empty array as an empty file; the comparisons
    // here all expect some content.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Every byte reads as one character and writes back as itself; the
    // characters with no byte are refused, or replaced where output must go on.
    void codePageConvertsEveryByteBothWays()
    {
        QByteArray all;
        // The counter is an int because a char could never reach 256 and the loop would not end.
        for (int b = 0; b < 256; ++b)
            all += char(b);
        const QString text = Windows1252::decode(all);
        QCOMPARE(text.size(), 256);
        // 0x80 and 0x9F are places where Windows-1252 differs from Latin-1. 0x81 has no character
        // assigned, so it decodes to the control character of the same number, which lets the
        // bytes survive the way back.
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x81), QChar(0x0081));
        QCOMPARE(text.at(0x9F), QChar(0x0178));
        QCOMPARE(text.at(0xE7), QChar(u'ç'));
        QByteArray back;
        QVERIFY(Windows1252::encode(text, &back));
        QCOMPARE(back, all);

        QVERIFY(Windows1252::fits(u"€ “aspas” – ção"_s));
        QVERIFY(!Windows1252::fits(u"Ω"_s));
        QVERIFY(!Windows1252::fits(QString(QChar(0x81))));   // a byte, but no character to type
        // A refused text must leave the output alone: even the "a" before the character that does
        // not fit may not be written.
        QByteArray untouched("x");
        QVERIFY(!Windows1252::encode(u"aΩb"_s, &untouched));
        QCOMPARE(untouched, QByteArray("x"));
        QCOMPARE(Windows1252::encodeLossy(u"JOÃO 日本 €"_s), QByteArray("JO\xC3O ?? \x80"));
    }

    void readsByWindowsRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray basic = "[Quelmora]\r\nServer=srv01\r\nDatabase=C:\\Quelmora\\DataBase\\QUELMORAS.FDB\r\n";
        QTest::newRow("plain value") << basic << u"Quelmora"_s << u"Server"_s << u"srv01"_s;
        QTest::newRow("section in another case") << basic << u"QUELMORA"_s << u"Server"_s << u"srv01"_s;
        QTest::newRow("key in another case") << basic << u"Quelmora"_s << u"database"_s
                                             << u"C:\\Quelmora\\DataBase\\QUELMORAS.FDB"_s;
        QTest::newRow("blanks around the value")
            << QByteArray("[Quelmora]\r\nDatabase =   C:\\Q\\QUELMORAS.FDB  \t\r\n")
            << u"Quelmora"_s << u"Database"_s << u"C:\\Q\\QUELMORAS.FDB"_s;
        QTest::newRow("double quotes removed")
            << QByteArray("[Quelmora]\nDatabase= \"C:\\Q\\QUELMORAS.FDB\" \n")
            << u"Quelmora"_s << u"Database"_s << u"C:\\Q\\QUELMORAS.FDB"_s;
        QTest::newRow("single quotes removed") << QByteArray("[A]\nk='v'\n") << u"A"_s << u"k"_s << u"v"_s;
        // Only the outermost pair goes: the value \"\"v\"\" keeps one quote on each side.
        QTest::newRow("only one pair of quotes removed")
            << QByteArray("[A]\nk=\"\"v\"\"\n") << u"A"_s << u"k"_s << u"\"v\""_s;
        // A quote is removed only together with its partner at the other end.
        QTest::newRow("unbalanced quote kept") << QByteArray("[A]\nk=\"v\n") << u"A"_s << u"k"_s << u"\"v"_s;
        // The line is split at its first equals sign; later ones belong to the value.
        QTest::newRow("value holding an equals sign")
            << QByteArray("[A]\nk=a=b\n") << u"A"_s << u"k"_s << u"a=b"_s;
        QTest::newRow("empty value") << QByteArray("[A]\nk=\nz=1\n") << u"A"_s << u"k"_s << QString();
        QTest::newRow("absent key") << basic << u"Quelmora"_s << u"Password"_s << QString();
        QTest::newRow("absent section") << basic << u"Parametros"_s << u"Server"_s << QString();
        QTest::newRow("key of another section not seen")
            << QByteArray("[A]\nk=1\n[B]\nj=2\n") << u"B"_s << u"k"_s << QString();
        QTest::newRow("LF line ends") << QByteArray("[A]\nk=1\nj=2") << u"A"_s << u"j"_s << u"2"_s;
        QTest::newRow("last line without line end") << QByteArray("[A]\r\nk=last") << u"A"_s << u"k"_s << u"last"_s;
        QTest::newRow("duplicate key: the first counts")
            << QByteArray("[A]\nk=first\nk=second\n") << u"A"_s << u"k"_s << u"first"_s;
        // [a] and [A] name the same section, as case does not matter, and the search stays with
        // the first.
        QTest::newRow("duplicate section: the first counts")
            << QByteArray("[A]\nk=first\n[a]\nk=second\nj=only-in-second\n") << u"A"_s << u"k"_s << u"first"_s;
        QTest::newRow("lines without equals ignored")
            << QByteArray("[A]\ngarbage line\nk=1\n") << u"A"_s << u"k"_s << u"1"_s;
        QTest::newRow("comment line ignored")
            << QByteArray("[A]\n;k=commented\nk=1\n") << u"A"_s << u"k"_s << u"1"_s;
        // A key above the first section header belongs to no section, so looking in [A] must not
        // find it.
        QTest::newRow("key before any section ignored")
            << QByteArray("k=orphan\n[A]\nj=1\n") << u"A"_s << u"k"_s << QString();
        QTest::newRow("blanks around the section name")
            << QByteArray("  [ Parametros ]  \r\nNomePortaria=Norte\r\n") << u"Parametros"_s
            << u"NomePortaria"_s << u"Norte"_s;
        // Byte 0x96 is the en dash in Windows-1252, and the accented letters are single bytes too.
        // Reading the file as UTF-8 would spoil them.
        QTest::newRow("accented value in Windows-1252")
            << QByteArray("[Parametros]\r\nNomePortaria=Portaria S\xE3o Jo\xE3o \x96 Recep\xE7\xE3o\r\n")
            << u"Parametros"_s << u"NomePortaria"_s << u"Portaria São João – Recepção"_s;
        QTest::newRow("no sections at all") << QByteArray("Server=x\nDatabase=y\n") << u"Quelmora"_s
                                            << u"Database"_s << QString();
        // The three bytes of the mark stand before the bracket, so unless they are skipped the
        // line would not be seen as a section header.
        QTest::newRow("byte order mark before the first section")
            << QByteArray("\xEF\xBB\xBF[A]\nk=1\n") << u"A"_s << u"k"_s << u"1"_s;
    }

    // An absent key and an empty value both compare equal to the empty string, so rows expecting
    // QString() do not tell the two apart.
    void readsByWindowsRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const IniFile ini(fileWith(file));
        QCOMPARE(ini.readString(section, key), expected);
    }

    void missingOrUnreadableFileReadsEmpty()
    {
        QCOMPARE(IniFile(m_dir.filePath(u"absent.ini"_s)).readString(u"Quelmora"_s, u"Database"_s), QString());
        // The path of a folder: it exists but cannot be read as a file, and has to behave like an
        // absent one.
        QCOMPARE(IniFile(m_dir.path()).readString(u"Quelmora"_s, u"Database"_s), QString());
        // The third argument comes back when there is nothing to read; without it the answer is an
        // empty string.
        QCOMPARE(IniFile(m_dir.filePath(u"absent.ini"_s)).readString(u"A"_s, u"k"_s, u"dflt"_s), u"dflt"_s);
    }

    void writeKeepsEveryOtherByte_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // Everything up to the equals sign stays, including the blank before it and the file's own
        // spelling of the key. The rest is replaced with its blanks, so "Database = old " becomes
        // "Database =new".
        QTest::newRow("value replaced, CR LF and comments kept")
            << QByteArray("; station\r\n[Quelmora]\r\nServer=a\r\nDatabase = old \r\n\r\n[Parametros]\r\nX=1\r\n")
            << u"quelmora"_s << u"DATABASE"_s << u"new"_s
            << QByteArray("; station\r\n[Quelmora]\r\nServer=a\r\nDatabase =new\r\n\r\n[Parametros]\r\nX=1\r\n");
        // The new line goes after the last key and before the blank line, so the gap between the
        // sections is kept.
        QTest::newRow("key added at the end of its section")
            << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n") << u"A"_s << u"n"_s << u"v"_s
            << QByteArray("[A]\r\nk=1\r\nn=v\r\n\r\n[B]\r\nj=2\r\n");
        // The unfinished last line is ended first, or the header would be glued to "k=1". New
        // lines take over the LF the file already uses.
        QTest::newRow("section added after a last line without line end")
            << QByteArray("[A]\nk=1") << u"B"_s << u"n"_s << u"v"_s
            << QByteArray("[A]\nk=1\n[B]\nn=v\n");
        // The file's only line end is CR LF, so both the completed line and the new one get it.
        QTest::newRow("key added to a last section without line end")
            << QByteArray("[A]\r\nk=1") << u"A"_s << u"n"_s << u"v"_s
            << QByteArray("[A]\r\nk=1\r\nn=v\r\n");
        // The line with the lone bracket serves as the section with the empty name. Its CR is
        // completed with an LF, so the new key starts on a line of its own.
        QTest::newRow("key added after a last line ending in a lone CR")
            << QByteArray("[\r") << QString() << u"a"_s << u"v"_s << QByteArray("[\r\na=v\r\n");
        QTest::newRow("accented value written in Windows-1252")
            << QByteArray("[Parametros]\r\nNomePortaria=x\r\n") << u"Parametros"_s << u"NomePortaria"_s
            << u"Portaria Sul – Ação"_s
            << QByteArray("[Parametros]\r\nNomePortaria=Portaria Sul \x96 A\xE7\xE3o\r\n");
        // Reading takes the first of two equal keys, so changing that one is enough for the new
        // value to be seen.
        QTest::newRow("only the first of duplicate keys changes")
            << QByteArray("[A]\nk=1\nk=2\n") << u"A"_s << u"k"_s << u"9"_s << QByteArray("[A]\nk=9\nk=2\n");
    }

    void writeKeepsEveryOtherByte()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = fileWith(before);
        IniFile ini(path);
        QVERIFY2(ini.writeString(section, key, value), qPrintable(ini.errorString()));
        QCOMPARE(bytesOf(path), after);
        // A new IniFile reads from the disk, so the value cannot come from anything the writing
        // object still holds. This also ties writing to reading: the same section and key must
        // find it again.
        QCOMPARE(IniFile(path).readString(section, key), value);
    }

    void writeCreatesAnAbsentFile()
    {
        // A name of its own, because fileWith() leaves its file in the same folder and this test
        // needs a path with nothing behind it.
        const QString path = m_dir.filePath(u"new.ini"_s);
        IniFile ini(path);
        QVERIFY(ini.writeString(u"Quelmora"_s, u"Database"_s, u"/srv/QUELMORAS.FDB"_s));
        // With no existing line ends to follow, a new file gets CR LF.
        QCOMPARE(bytesOf(path), QByteArray("[Quelmora]\r\nDatabase=/srv/QUELMORAS.FDB\r\n"));
    }

    void writeRefusesWhatTheFileCannotHold_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("character outside Windows-1252") << u"A"_s << u"k"_s << u"日本"_s;
        // Written as it stands, the text after the break would become a second key, "b", in the
        // file.
        QTest::newRow("line break in the value") << u"A"_s << u"k"_s << u"a\r\nb=c"_s;
        // Splitting at the first equals sign would read this back as key "k" with the value "j=v".
        QTest::newRow("equals sign in the key") << u"A"_s << u"k=j"_s << u"v"_s;
        // Names the reader could not find again.
        QTest::newRow("key read as a comment") << u"A"_s << u";k"_s << u"v"_s;
        QTest::newRow("key read as a section") << u"A"_s << u"[B]"_s << u"v"_s;
        // The reader drops blanks around names, so a key written as "k " would come back as "k"
        // and would no longer be the one asked for.
        QTest::newRow("blank after the key") << u"A"_s << u"k "_s << u"v"_s;
        QTest::newRow("blank before the section") << u"\tA"_s << u"k"_s << u"v"_s;
    }

    void writeRefusesWhatTheFileCannotHold()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[A]\r\nk=1\r\n");
        const QString path = fileWith(before);
        IniFile ini(path);
        QVERIFY(!ini.writeString(section, key, value));
        QVERIFY(!ini.errorString().isEmpty());
        // The refusal must come before the file is touched: no partial line and no truncated
        // content.
        QCOMPARE(bytesOf(path), before);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

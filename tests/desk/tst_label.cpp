// The badge label: its bytes against golden files, and writing it from the
// main window to files and devices that fail in the usual ways, and to
// print queues of a print scheduler started here.
#include "../support/DeskFixture.h"
#include "../support/PrintScheduler.h"

#include "data/IniFile.h"
#include "data/Windows1252.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/LabelZebra.h"
#include "desk/uFormPrincipal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so callers check
// expected contents with isEmpty() before they compare.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString goldenDir()
{
    return TestDatabase::sourceDir() + u"/tests/desk/golden/label"_s;
}

QByteArray golden(const QString &name)
{
    QByteArray bytes = readAll(goldenDir() + u'/' + name + u"/label.zpl"_s);
    // The golden file holds a placeholder for the date, because the label carries the day it is
    // printed. Digits and slashes are plain ASCII, so Latin-1 loses nothing.
    return bytes.replace("DD/MM/YYYY", QDate::currentDate().toString(u"dd/MM/yyyy"_s).toLatin1());
}

} // namespace

// The window tests call start() with an output, fill the fields of FormPrincipal, click
// btnEtiqueta, and then check the bytes written or the message boxes gathered by m_answerer. The
// golden file tests call LabelZebra directly and need no desk. The desk is finished after each
// test, while the print scheduler, once started, stays for the later ones.
class TestLabel : public QObject
{
    Q_OBJECT

    // The label tests write no rows: one database serves them all.
    DeskFixture m_desk{DeskFixture::Database::Shared};
    // Borrowed from m_desk, which owns it. start() sets it again for each desk, so a test must
    // call start() before using it.
    ModalAnswerer *m_answerer = nullptr;
    std::unique_ptr<PrintScheduler> m_cups;   // started by the first test that needs it
    QTemporaryDir m_dir;

    // The scheduler is created once and kept even when it failed to start: later calls then repeat
    // the warning and return false, without another attempt.
    bool startScheduler()
    {
        if (!m_cups)
            m_cups = std::make_unique<PrintScheduler>();
        if (!m_cups->isValid())
            qWarning("%s", qPrintable(m_cups->error()));
        return m_cups->isValid();
    }

    void start(const QString &output)
    {
        QByteArray port;
        // The output name goes into the settings as Windows-1252 bytes, like the rest of that
        // text; a name that cannot be encoded stops the test here.
        QVERIFY(Windows1252::encode(output, &port));
        QVERIFY(m_desk.start("ImprimeEtiqueta=SIM\r\nPortaEtiqueta=" + port + "\r\n"));
        m_answerer = m_desk.answerer.get();
        // Shows that ImprimeEtiqueta=SIM was taken from the settings; without the button the
        // clicks in the tests would prove nothing.
        QVERIFY(FormPrincipal->btnEtiqueta->isVisible());
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        // The "print server not answering" row leaves the client pointed at a closed port. This
        // points it back before the next row or test. m_cups is null as long as no queue test has
        // run.
        if (m_cups)
            PrintScheduler::pointClientAt(m_cups->server());
        m_desk.finish();
    }

    void cleanupTestCase()
    {
        // Done here and not in cleanup(), because the one scheduler serves all the queue tests and
        // their rows.
        m_cups.reset();
    }

    void labelMatchesItsGoldenFile_data()
    {
        QTest::addColumn<QString>("name");
        // Each folder is a row of its own, so a new case needs only a folder with values.txt and
        // label.zpl.
        for (const QString &dir : QDir(goldenDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QTest::newRow(dir.toUtf8().constData()) << dir;
    }

    void labelMatchesItsGoldenFile()
    {
        QFETCH(QString, name);
        // values.txt: document=[...], name=[...], place=[...]
        const QString values = QString::fromUtf8(readAll(goldenDir() + u'/' + name + u"/values.txt"_s));
        LabelZebra::Values v;
        // The multiline option makes ^ and $ match at each line. The greedy .* runs to the last
        // bracket of the line, so a value may itself hold brackets: name=[A]B] gives "A]B".
        const QRegularExpression line(u"^(\\w+)=\\[(.*)\\]$"_s, QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(values); it.hasNext();) {
            const auto m = it.next();
            // The reference picks the field to fill. A key other than document or name goes to
            // place, so a misspelt key in values.txt would end up there.
            QString &target = m.captured(1) == u"document"_s ? v.document
                              : m.captured(1) == u"name"_s   ? v.name
                                                             : v.place;
            target = m.captured(2);
        }
        // Must be the same day that golden() puts in place of the placeholder.
        v.date = QDate::currentDate();
        const QByteArray expected = golden(name);
        // A missing golden file reads as empty; this reports it as such before the comparison.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(LabelZebra::build(v), expected);
        // The number of lines is fixed: no value, whatever its length or characters, may add a
        // line to the label or drop one.
        QCOMPARE(LabelZebra::build(v).count("\r\n"), 25);
    }

    // The shelf label of a parcel: values.txt holds parcel=[...],
    // place=[...], recipient=[...], received=[ISO date and time],
    // shelf=[...] and volumes=[...].
    void shelfLabelMatchesItsGoldenFile_data()
    {
        QTest::addColumn<QString>("dir");
        const QString shelves = TestDatabase::sourceDir() + u"/tests/desk/golden/shelf"_s;
        for (const QString &dir : QDir(shelves).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QTest::newRow(dir.toUtf8().constData()) << shelves + u'/' + dir;
    }

    void shelfLabelMatchesItsGoldenFile()
    {
        QFETCH(QString, dir);
        QMap<QString, QString> values;
        const QRegularExpression line(u"^(\\w+)=\\[(.*)\\]$"_s, QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromUtf8(readAll(dir + u"/values.txt"_s))); it.hasNext();) {
            const auto m = it.next();
            values.insert(m.captured(1), m.captured(2));
        }
        LabelZebra::ShelfValues v;
        v.parcel = values.value(u"parcel"_s).toInt();
        v.place = values.value(u"place"_s);
        v.recipient = values.value(u"recipient"_s);
        v.received = QDateTime::fromString(values.value(u"received"_s), Qt::ISODate);
        v.shelf = values.value(u"shelf"_s);
        v.volumes = values.value(u"volumes"_s).toInt();
        // A mistyped date in values.txt gives an invalid QDateTime; it is better reported here
        // than as a difference in the label's bytes.
        QVERIFY(v.received.isValid());
        // The date comes from values.txt and not from today, so this golden file has no
        // placeholder and is read as it stands.
        const QByteArray expected = readAll(dir + u"/label.zpl"_s);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(LabelZebra::buildShelf(v), expected);
    }

    void windowWritesTheLabelOfItsFields()
    {
        const QString output = m_dir.filePath(u"etiqueta.txt"_s);
        start(output);
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // If the window wrote over the file without truncating it, some of these 5000 bytes would
        // remain after the label and the comparison would fail.
        old.write(QByteArray(5000, 'x'));   // a longer earlier content
        old.close();
        FormPrincipal->txtDocto->setText(u"12345678900"_s);
        FormPrincipal->txtNome->setText(u"MARIA DA SILVA"_s);
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(2);
        QTest::mouseClick(FormPrincipal->btnEtiqueta, Qt::LeftButton);
        QCOMPARE(m_answerer->seen().size(), 0);
        QCOMPARE(readAll(output), golden(u"ordinary"_s));

        FormPrincipal->txtNome->setText(u"PEDRO"_s);
        FormPrincipal->txtDocto->setText(u"999"_s);
        // A null key clears the place chosen for the first label, which would otherwise be printed
        // again.
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(QVariant());
        QTest::mouseClick(FormPrincipal->btnEtiqueta, Qt::LeftButton);
        QCOMPARE(readAll(output), golden(u"no-place"_s));   // replaces the first
    }

    void emptyDocumentPrintsNothing()
    {
        const QString output = m_dir.filePath(u"nunca.txt"_s);
        start(output);
        FormPrincipal->txtNome->setText(u"ALGUÉM"_s);
        QTest::mouseClick(FormPrincipal->btnEtiqueta, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Coloque algum Nro de Docto que já esteja cadastrado. !!!"_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        // The document is checked before the output is opened, so not even an empty file is left
        // behind.
        QVERIFY(!QFile::exists(output));
        // QApplication::focusWidget() is null unless a window of the application is active, so the
        // window is activated before the focus is checked.
        FormPrincipal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
        QCOMPARE(QApplication::focusWidget(), FormPrincipal->txtDocto);
    }

    void outputFailuresShowTheirText_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output named") << QString() << u"I/O error 105."_s;
        QTest::newRow("a folder") << u"@DIR@"_s << u"File access denied."_s;
        QTest::newRow("missing folder") << u"@DIR@/nao/existe.txt"_s << u"Invalid filename."_s;
        QTest::newRow("read-only output") << u"/proc/version"_s << u"File access denied."_s;
        // /dev/full opens normally and fails only when data is written, so this row covers an
        // error that comes after a successful open.
        QTest::newRow("disk full") << u"/dev/full"_s << u"Disk full."_s;
        // The name alone has 260 characters, so the row goes over the limit however short the
        // temporary folder's path is.
        QTest::newRow("name over 259 characters") << u"@DIR@/"_s + QString(260, u'a') << u"Invalid filename."_s;
    }

    void outputFailuresShowTheirText()
    {
        QFETCH(QString, output);
        QFETCH(QString, message);
        output.replace(u"@DIR@"_s, m_dir.path());
        start(output);
        FormPrincipal->txtDocto->setText(u"123"_s);
        QTest::mouseClick(FormPrincipal->btnEtiqueta, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{message});
        QCOMPARE(m_answerer->seen().first().caption, u"Quelmora"_s);
        QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Critical);
    }

    // "cups:<queue>": the same bytes as a file gets, as one raw job.
    void queueReceivesTheLabelOfAFile_data()
    {
        QTest::addColumn<QString>("label");   // the golden file, also the queue's name
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("place");
        // Each row prints to a queue of its own, so printed() cannot return the label of the other
        // row.
        QTest::newRow("ordinary") << u"ordinary"_s << u"12345678900"_s << u"MARIA DA SILVA"_s << 2;
        QTest::newRow("accents") << u"accents"_s << u"RG123"_s << u"JOSÉ GONÇALVES ÂNGELO"_s << 5;
    }

    void queueReceivesTheLabelOfAFile()
    {
        QFETCH(QString, label);
        QFETCH(QString, document);
        QFETCH(QString, name);
        QFETCH(int, place);
        QVERIFY(startScheduler());
        QVERIFY2(m_cups->addRawQueue(label), qPrintable(m_cups->error()));
        start(u"cups:"_s + label);
        FormPrincipal->txtDocto->setText(document);
        FormPrincipal->txtNome->setText(name);
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(place);
        QTest::mouseClick(FormPrincipal->btnEtiqueta, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList());
        // The click returns once the job is handed over, and the scheduler prints it in its own
        // time, so the result is polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(m_cups->printed(label), golden(label), 20000);
    }

    void queueFailuresShowTheirText_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("setUp");     // the tool that puts the queue in its state
        QTest::addColumn<QString>("message");   // empty: the print system's own words, as lp says them
        QTest::newRow("unknown queue") << u"nenhuma"_s << QString()
                                       << u"Fila de impressão \"nenhuma\" não encontrada."_s;
        QTest::newRow("no queue named") << QString() << QString()
                                        << u"Fila de impressão \"\" não encontrada."_s;
        QTest::newRow("stopped queue") << u"parada"_s << u"cupsdisable"_s
                                       << u"Fila de impressão \"parada\" parada: Sem etiquetas."_s;
        // The message is left empty because the print system words this refusal itself. The test
        // asks lp for the text at run time and so does not depend on its wording.
        QTest::newRow("queue refusing jobs") << u"recusa"_s << u"cupsreject"_s << QString();
        QTest::newRow("print server not answering") << u"zebra"_s << u"no server"_s
                                                    << u"O sistema de impressão não responde em \"@SERVER@\"."_s;
    }

    void queueFailuresShowTheirText()
    {
        QFETCH(QString, queue);
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        QVERIFY(startScheduler());
        // "no server" is a mark for this branch, not a tool to run. A row with an empty setUp
        // takes neither branch, so its queue is never created.
        if (setUp == u"no server"_s) {
            QTcpServer closed;   // a port that refuses connections
            // Port 0 lets the system pick a free port. Its number must be read before close(),
            // after which nothing listens there and connections are refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            const QString server = u"127.0.0.1:%1"_s.arg(closed.serverPort());
            closed.close();
            message.replace(u"@SERVER@"_s, server);
            PrintScheduler::pointClientAt(server);
        } else if (!setUp.isEmpty()) {
            QVERIFY2(m_cups->addRawQueue(queue), qPrintable(m_cups->error()));
            int code = -1;
            // The reason given with -r is what the stopped queue's message must repeat after the
            // colon: "Sem etiquetas".
            const QString said = m_cups->runTool(setUp, {u"-r"_s, u"Sem etiquetas"_s, queue}, &code);
            QVERIFY2(code == 0, qPrintable(said));
        }
        if (message.isEmpty()) {
            int code = -1;
            message = m_cups->runTool(u"lp"_s, {u"-d"_s, queue}, &code);   // "<program>: <text>"
            const qsizetype colon = message.indexOf(u": "_s);
            // lp has to fail as well, or there is no text to compare. From "lp: Some text" the
            // colon is at 2 and mid(4) leaves "Some text".
            QVERIFY2(code != 0 && colon > 0, qPrintable(message));
            message = message.mid(colon + 2);
            if (!message.endsWith(u'.'))
                message += u'.';   // the error box ends every text with a full stop
        }
        start(u"cups:"_s + queue);
        FormPrincipal->txtDocto->setText(u"123"_s);
        QTest::mouseClick(FormPrincipal->btnEtiqueta, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{message});
        QCOMPARE(m_answerer->seen().first().caption, u"Quelmora"_s);
        QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Critical);
        // Only the cupsdisable and cupsreject rows have a real queue to ask. lpstat -o lists
        // waiting jobs, so empty output means the refused label will not come out later, when the
        // queue is working again.
        if (setUp.startsWith(u"cups"_s))   // nothing left waiting in the queue
            QCOMPARE(m_cups->runTool(u"lpstat"_s, {u"-o"_s, queue}), QString());
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"

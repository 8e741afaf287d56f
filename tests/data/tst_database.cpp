// The schema and procedure contracts through our data layer, once with the
// embedded engine and once through the server on 127.0.0.1.
#include "../support/DataFixture.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"

#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using Dir = StoredProc::Direction;

// QtTest runs each test once per access row, with init() and cleanup() around it, so each run
// starts on a fixture of its own. Tests write through the desk's connection or a second one and
// mostly read back through m_other, which sees only what has been committed.
class TestDatabaseContracts : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;     // its connection is the desk's
    // Reads go through a connection of its own, so that a row the desk has stored but not
    // committed would be missing from the result.
    std::unique_ptr<FDConnection> m_other;   // another station

    // Usable only between init() and cleanup(), because m_data is null outside them.
    FDConnection &connection() { return m_data->connection(); }

    // The caller owns the returned procedure object; c stays the property of whoever passed it.
    std::unique_ptr<StoredProc> visitantesInsUpd(FDConnection *c)
    {
        QList<StoredProc::Param> params;
        // fromUtf16() without a length reads up to the terminating zero, so each literal becomes
        // one whole name.
        for (const char16_t *n : {u"CPF", u"NOME", u"EMPRESA", u"TELEFONE", u"RG", u"ID_LOCAL_VISITADO",
                                  u"VISITADO", u"FOTO", u"OBS", u"TIPO", u"VECTO_INTEGRACAO"})
            params.append({QString::fromUtf16(n), Dir::Input});
        return std::make_unique<StoredProc>(c, u"VISITANTES_INS_UPD"_s, params);
    }

    // Only the four arguments vary between tests; the other columns get fixed values. A null photo
    // or note is accepted, and a refused value surfaces as a DatabaseError from execProc().
    void storeVisitor(const QString &cpf, const QString &nome, const QByteArray &foto, const QString &obs)
    {
        auto sp = visitantesInsUpd(&connection());
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"NOME"_s, nome);
        sp->setParam(u"EMPRESA"_s, u"ACME"_s);
        sp->setParam(u"TELEFONE"_s, u"(11) 5555-0000"_s);
        sp->setParam(u"RG"_s, u"RG1"_s);
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1);
        sp->setParam(u"VISITADO"_s, u"SR. SILVA"_s);
        sp->setParam(u"FOTO"_s, foto);
        sp->setParam(u"OBS"_s, obs);
        sp->setParam(u"TIPO"_s, 1);
        sp->setParam(u"VECTO_INTEGRACAO"_s, QDate(2027, 3, 31));
        sp->execProc();
    }

    // A null station means the desk's own connection. The procedure object is local to the call,
    // so threads may call this at the same time if each passes a connection of its own. Date and
    // time are fixed, so two visits of one visitor with the same badge differ only in their
    // status.
    void storeVisit(const QString &cpf, int cracha, const QString &situacao = u"ABERTO"_s,
                    FDConnection *station = nullptr)
    {
        StoredProc sp(station ? station : &connection(), u"VISITAS_INS_UPD"_s,
                      {{u"CPF"_s}, {u"ID_LOCAL_VISITADO"_s}, {u"VISITADO"_s}, {u"DATA_VISITA"_s},
                       {u"HORA_VISITA"_s}, {u"CRACHA"_s}, {u"SITUACAO_CRACHA"_s}, {u"PORTARIA"_s},
                       {u"LIBERADO_POR"_s}});
        sp.setParam(u"CPF"_s, cpf);
        sp.setParam(u"ID_LOCAL_VISITADO"_s, 1);
        sp.setParam(u"VISITADO"_s, u"SR. SILVA"_s);
        sp.setParam(u"DATA_VISITA"_s, QDate(2026, 12, 13));
        sp.setParam(u"HORA_VISITA"_s, QTime(9, 30, 0));
        sp.setParam(u"CRACHA"_s, cracha);
        sp.setParam(u"SITUACAO_CRACHA"_s, situacao);
        sp.setParam(u"PORTARIA"_s, u"PORTARIA NORTE"_s);
        sp.setParam(u"LIBERADO_POR"_s, u"JOÃO"_s);
        sp.execProc();
    }

    // The departure time is passed as text, and the tests compare it with the same text read back
    // from the column.
    void baixa(const QString &cpf, int cracha, const QString &hora)
    {
        StoredProc sp(&connection(), u"BAIXA_CRACHA"_s,
                      {{u"CPF"_s}, {u"CRACHA"_s}, {u"SITUACAO_CRACHA"_s}, {u"HORA_SAIDA"_s}});
        sp.setParam(u"CPF"_s, cpf);
        sp.setParam(u"CRACHA"_s, cracha);
        sp.setParam(u"SITUACAO_CRACHA"_s, u"FECHADO"_s);
        sp.setParam(u"HORA_SAIDA"_s, hora);
        sp.execProc();
    }

    // Rows as another station sees them right now.
    QList<QStringList> seenByOtherStation(const QStringList &sql)
    {
        return TestDatabase::rows(m_other.get(), sql);
    }

private slots:
    // Rows added here are global: they multiply every test in the class, and init() finds the
    // current one through accessOfRow().
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    // The fixture has to come first, since m_other is configured from its database. If it is not
    // valid, the check leaves init() and QtTest does not run the test body.
    void init()
    {
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow());
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_other = std::make_unique<FDConnection>();
        m_data->database().configure(m_other.get());
    }

    // The second connection goes before the fixture whose database it uses.
    void cleanup()
    {
        m_other.reset();
        m_data.reset();
    }

    // The server's clock has to fall between two local readings, widened by two seconds on each
    // side. A time cut to whole seconds still passes: a call at 10:00:00.700 may answer 10:00:00,
    // as the lower bound is 09:59:58.700.
    void serverDateAndTimeAreNow()
    {
        StoredProc sp(&connection(), u"DATA_HORA_SERVER"_s,
                      {{u"DATA"_s, Dir::Output}, {u"HORA"_s, Dir::Output}});
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        sp.execProc();
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        // The types are checked before the values, because toDate() and toTime() would also
        // convert from text and hide a wrong type.
        QCOMPARE(sp.param(u"DATA"_s).metaType().id(), QMetaType::QDate);
        QCOMPARE(sp.param(u"HORA"_s).metaType().id(), QMetaType::QTime);
        const QDateTime server(sp.param(u"DATA"_s).toDate(), sp.param(u"HORA"_s).toTime());
        QVERIFY2(server >= before && server <= after, qPrintable(server.toString(Qt::ISODate)));
    }

    void secondRegistrationOverwritesTheVisitor()
    {
        // The second photo is shorter than the first (51,200 against 71,680 bytes), so bytes left
        // over from the first registration would show up in the comparison.
        QByteArray photo1(70 * 1024, '\0'), photo2(50 * 1024, '\0');
        // 7 is odd, so the pattern runs through all 256 byte values, zero included, before it
        // repeats.
        for (int i = 0; i < photo1.size(); ++i)
            photo1[i] = char(i * 7);
        // The values fall from 255 to 5 and start again after 251 bytes. That period does not
        // divide a power of two, so a block moved by 1024 bytes would differ: 1024 % 251 is 20.
        for (int i = 0; i < photo2.size(); ++i)
            photo2[i] = char(255 - i % 251);
        storeVisitor(u"12345678900"_s, u"MARIA"_s, photo1, u"primeira"_s);
        storeVisitor(u"12345678900"_s, u"MARIA DA CONCEIÇÃO"_s, photo2, u"linha 1\r\nlinha 2"_s);

        FDQuery q(m_other.get(), {u"SELECT NOME, FOTO, OBS, TIPO, VECTO_INTEGRACAO FROM VISITANTES"_s,
                                  u"WHERE CPF = :CPF"_s});
        // The name is given in lower case although the statement says :CPF, so parameter lookup
        // must ignore case.
        q.setParam(u"cpf"_s, u"12345678900"_s);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName(u"NOME"_s).toString(), u"MARIA DA CONCEIÇÃO"_s);
        QCOMPARE(q.fieldByName(u"FOTO"_s).toByteArray(), photo2);
        // An open dataset keeps its photos: each must hold its bytes, not
        // the room the driver grew while reading it.
        QCOMPARE(q.fieldByName(u"FOTO"_s).toByteArray().capacity(), photo2.size());
        QCOMPARE(q.fieldByName(u"OBS"_s).toString(), u"linha 1\r\nlinha 2"_s);
        QCOMPARE(q.fieldByName(u"TIPO"_s).toInt(), 1);
        QCOMPARE(q.fieldByName(u"VECTO_INTEGRACAO"_s).toDate(), QDate(2027, 3, 31));
    }

    void windows1252TextRoundTrips()
    {
        // The euro sign, curly quotes, dash and ellipsis have codes between 0x80 and 0x9F in
        // Windows-1252, where Latin-1 has control characters. A conversion through Latin-1 would
        // lose them while the accented letters still passed.
        const QString nome = u"JOSÉ ÁLVARO GONÇALVES ÂÊÔ ÃÕ ÀÜ ª º § £ € “ok” – …"_s;
        storeVisitor(u"1"_s, nome, QByteArray(), QString());
        const auto rows = seenByOtherStation({u"SELECT NOME FROM VISITANTES WHERE CPF = '1'"_s});
        QCOMPARE(rows, QList<QStringList>{QStringList{nome}});
    }

    void textTheColumnsCannotHoldIsRefused_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("character outside Windows-1252") << u"NOME 日本"_s;
        // Each of the 61 letters fits the code page, so only the length can cause the refusal.
        QTest::newRow("longer than the column") << QString(61, u'A');
    }

    // A refused call must throw and must leave no row behind, not even one with a shortened or
    // altered name.
    void textTheColumnsCannotHoldIsRefused()
    {
        QFETCH(QString, nome);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, storeVisitor(u"2"_s, nome, QByteArray(), QString()));
        QVERIFY(seenByOtherStation({u"SELECT CPF FROM VISITANTES"_s}).isEmpty());
        // The connection stays usable after the refused call.
        storeVisitor(u"2"_s, u"OUTRO"_s, QByteArray(), QString());
        QCOMPARE(seenByOtherStation({u"SELECT NOME FROM VISITANTES"_s}),
                 QList<QStringList>{QStringList{u"OUTRO"_s}});
    }

    void checkOutClosesOnlyTheMatchingOpenVisit()
    {
        storeVisit(u"111"_s, 7);                 // the visit to close
        storeVisit(u"111"_s, 8);                 // same visitor, another badge
        storeVisit(u"222"_s, 9);                 // another visitor, another badge
        storeVisit(u"111"_s, 7, u"FECHADO"_s);   // an older, closed visit
        baixa(u"111"_s, 7, u"10:15:00"_s);

        const auto rows = seenByOtherStation(
            {u"SELECT CPF, CRACHA, SITUACAO_CRACHA, COALESCE(HORA_SAIDA, '') FROM VISITAS"_s,
             u"ORDER BY 1, 2, 3, 4"_s});
        // The two rows for visitor 111 and badge 7 tie on the first three columns, so the
        // departure time orders them. The empty one is the visit stored as closed from the start,
        // which the check-out must not stamp.
        const QList<QStringList> expected{
            {u"111"_s, u"7"_s, u"FECHADO"_s, u""_s},
            {u"111"_s, u"7"_s, u"FECHADO"_s, u"10:15:00"_s},
            {u"111"_s, u"8"_s, u"ABERTO"_s, u""_s},
            {u"222"_s, u"9"_s, u"ABERTO"_s, u""_s},
        };
        QCOMPARE(rows, expected);

        // The badge can be handed out again; it is then open only through
        // the new visit, and the closed one keeps its departure time.
        storeVisit(u"333"_s, 7);
        // Badge 7 is open again, but for visitor 333. This check-out names 111, finds no open
        // visit that matches, and must change nothing and raise no error.
        baixa(u"111"_s, 7, u"11:00:00"_s);
        QCOMPARE(seenByOtherStation({u"SELECT CPF FROM VISITAS WHERE CRACHA = 7 AND SITUACAO_CRACHA = 'ABERTO'"_s}),
                 QList<QStringList>{QStringList{u"333"_s}});
        QCOMPARE(seenByOtherStation({u"SELECT HORA_SAIDA FROM VISITAS WHERE HORA_SAIDA IS NOT NULL"_s}),
                 QList<QStringList>{QStringList{u"10:15:00"_s}});
    }

    void anOpenBadgeCannotBeHandedOutTwice()
    {
        storeVisit(u"111"_s, 5);
        try {
            storeVisit(u"222"_s, 5);
            // QFAIL returns from the test, so nothing below runs if the second visit was accepted.
            QFAIL("the badge was handed out twice");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(u"E_CRACHA_EM_USO"_s), qPrintable(e.message()));
        }
        // Badge 0 means none was handed out: any number of visits carry it.
        storeVisit(u"333"_s, 0);
        storeVisit(u"444"_s, 0);
        // Once the first visit is closed, the very call that was refused above has to succeed.
        baixa(u"111"_s, 5, u"12:00:00"_s);
        storeVisit(u"222"_s, 5);
        // The outer parentheses keep the commas between the braces from splitting the macro's
        // arguments.
        QCOMPARE(seenByOtherStation({u"SELECT CPF, CRACHA FROM VISITAS WHERE SITUACAO_CRACHA = 'ABERTO' ORDER BY CPF"_s}),
                 (QList<QStringList>{{u"222"_s, u"5"_s}, {u"333"_s, u"0"_s}, {u"444"_s, u"0"_s}}));
    }

    void twoDesksHandingOutOneBadgeStoreOneVisit()
    {
        // Each round, two stations register a visit with the same badge at
        // the same moment, each on its own connection and thread.
        const int rounds = 10;
        // Both threads count into these, hence atomics.
        std::atomic<int> stored{0}, refused{0}, other{0};
        // Each thread creates and opens its own connection, because a Qt SQL connection may be
        // used only in the thread that created it. Opening comes before the latch so that the time
        // it takes does not give one desk a head start.
        auto desk = [&](const QString &cpf, std::latch *go) {
            FDConnection conn;
            m_data->database().configure(&conn);
            conn.open();
            go->arrive_and_wait();
            // No visit is closed here, so badges 100 to 109 stay open once stored. For each badge
            // one desk succeeds and the other is refused: 20 calls give 10 stored and 10 refused,
            // whichever desk comes first.
            for (int badge = 100; badge < 100 + rounds; ++badge) {
                try {
                    storeVisit(cpf, badge, u"ABERTO"_s, &conn);
                    ++stored;
                } catch (const DatabaseError &e) {
                    (e.message().contains(u"E_CRACHA_EM_USO"_s) ? refused : other)++;
                }
            }
        };
        std::latch go(2);
        std::thread a(desk, u"AAA"_s, &go), b(desk, u"BBB"_s, &go);
        a.join();
        b.join();
        // The counters are compared only after both joins, when no thread writes to them any more.
        // Errors of another kind come first, as they would also upset the two other totals.
        QCOMPARE(other.load(), 0);
        QCOMPARE(stored.load(), rounds);
        QCOMPARE(refused.load(), rounds);
        // Equal counts of rows and of distinct badges show that no badge was stored twice.
        QCOMPARE(seenByOtherStation({u"SELECT COUNT(*), COUNT(DISTINCT CRACHA) FROM VISITAS"_s}),
                 QList<QStringList>{(QStringList{QString::number(rounds), QString::number(rounds)})});
    }

    void placesAreListedByName()
    {
        FDQuery q(&connection(), {u"select * from LOCALIDADES"_s, u"ORDER BY LOCALIDADE"_s});
        q.open();
        QCOMPARE(q.fieldNames(), (QStringList{u"ID"_s, u"LOCALIDADE"_s}));
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names.append(q.fieldByName(u"LOCALIDADE"_s).toString());
        // sort() compares UTF-16 code units, which puts an accented capital after Z. The check
        // therefore holds only for place names that the database's collation orders in the same
        // way.
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        QVERIFY(names.contains(u"ADMINISTRAÇÃO"_s));
    }

    // Goes to QSqlQuery directly, where a failed statement returns false. The ID is taken from an
    // existing row, so the insert collides with it.
    void placeCodesAreUnique()
    {
        FDQuery q(&connection(), {u"select first 1 ID from LOCALIDADES"_s});
        q.open();
        const int id = q.fieldByName(u"ID"_s).toInt();
        QSqlDatabase db = connection().database();
        QSqlQuery insert(db);
        QVERIFY(db.transaction());
        // Preparing must succeed, so that the failure of exec() comes from the duplicate ID and
        // not from the statement's text.
        QVERIFY(insert.prepare(u"INSERT INTO LOCALIDADES (ID, LOCALIDADE) VALUES (?, 'DUPLICADO')"_s));
        insert.addBindValue(id);
        QVERIFY(!insert.exec());
        // Ends the transaction begun by hand above, so the refused insert leaves nothing pending
        // on the desk's connection.
        db.rollback();
    }

    void reopeningAQuerySeesNewRows()
    {
        FDQuery q(&connection(), {u"SELECT CPF FROM VISITAS WHERE SITUACAO_CRACHA = 'ABERTO'"_s});
        q.open();
        QCOMPARE(q.recordCount(), 0);
        storeVisit(u"999"_s, 3, u"ABERTO"_s, m_other.get());   // another station
        // The result fetched by the first open() predates the other station's visit; only closing
        // and opening again runs the statement anew.
        q.close();
        q.open();
        QCOMPARE(q.recordCount(), 1);
    }

    void parametersAreCheckedByName()
    {
        // The colon follows the equals sign without a blank, so the placeholder must be recognised
        // there too.
        FDQuery q(&connection(), {u"SELECT CPF FROM VISITANTES WHERE CPF =:CPF"_s});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.setParam(u"CPFX"_s, u"1"_s));
        // A placeholder left without a value is an error, not a silent NULL.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
        // The same query object must still work after both errors. Index 0 is the first
        // placeholder, and the result is empty because no visitor has been stored in this run.
        q.setParam(0, u"1"_s);
        q.open();
        QVERIFY(q.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseContracts)
#include "tst_database.moc"

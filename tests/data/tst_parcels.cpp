// Parcels received at the gatehouse: Correios codes and their check
// digit; a parcel waits with a pickup code known only by its hash (and, for
// its host's page, in clear while it waits); the waiting list, oldest
// first, found by tracking code, place, recipient or pickup code; the
// e-mail to a host who asked for it, with the code, written in the
// parcel's transaction and not in another's; a wait that ends once, even
// with two desks at once; the period's parcels; a database without the
// steps.
#include "../support/DataFixture.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/MailOutbox.h"
#include "data/Parcels.h"
#include "data/StorableText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;
using Parcels::State;

// Runs the parcel functions against a Firebird database and reads the tables back with plain SQL
// to see what was really written. init() builds one database for a test function and access kind,
// and the function's data rows then share it, so a row has to cope with what earlier rows left
// there. Parcels are mostly made through receive(), whose result holds the new id and the pickup
// code in clear, and aged with receivedDaysAgo(). Functions whose rows only need the same few
// parcels receive them in their first row and keep them in m_received.
class TestParcels : public QObject
{
    Q_OBJECT

    // The database of a test function: its rows share it, each working on
    // parcels of its own (or reading those its first row received).
    std::unique_ptr<DataFixture> m_data;
    // The test function and access kind that the present database was built for; init() compares
    // it with the row about to run to decide whether the database can stay.
    QString m_dataOf;
    // Filled by the first row that finds it empty and cleared by init() together with the
    // database, because its ids and codes mean nothing in another one.
    QList<Parcels::Received> m_received;

    // This and value() go through m_data, which is null in the functions that init() lists as
    // needing no shared database.
    FDConnection &conn() { return m_data->connection(); }
    QString value(const QString &sql) { return m_data->value(sql); }

    // A complete parcel that receive() accepts, from which tests change one field at a time. Host
    // 0 stands for no host. The notes, shelf and gatehouse set here are compared literally in
    // later tests, so changing one means changing those expectations too.
    static Parcels::Parcel parcel(int host, int place, const QString &recipient, const QString &tracking = QString())
    {
        Parcels::Parcel p;
        p.hostId = host;
        p.placeId = place;
        p.recipient = recipient;
        p.carrier = tracking.startsWith(u"TBA"_s) ? u"Amazon"_s : u"Correios"_s;
        p.tracking = tracking;
        p.shelf = u"PRATELEIRA 7"_s;
        p.receivedBy = u"PORTEIRO JOSÉ"_s;
        p.gatehouse = u"PORTARIA NORTE"_s;
        p.obs = u"Frágil"_s;
        return p;
    }

    Parcels::Received receive(int host, int place, const QString &recipient, const QString &tracking = QString())
    {
        return Parcels::receive(conn(), parcel(host, place, recipient, tracking));
    }

    // The parcel received the given days ago, at the hour given.
    void receivedDaysAgo(int id, int days, int hour = 9)
    {
        // Counts from the database's own CURRENT_DATE, not the clock of the test program. With
        // days 5 and hour 10, the parcel was received at 10:00 on the date five days back,
        // whatever the time is now.
        m_data->execute(u"UPDATE ENCOMENDAS SET RECEBIDA_EM = DATEADD(%1 HOUR TO CAST(CURRENT_DATE - %2 AS TIMESTAMP)) "
                        u"WHERE ID = %3"_s.arg(hour)
                            .arg(days)
                            .arg(id));
    }

    // Keeps the order of the list, so comparing its result checks the sorting as well as the
    // choice of parcels.
    static QList<int> ids(const QList<Parcels::Parcel> &parcels)
    {
        QList<int> out;
        for (const Parcels::Parcel &p : parcels)
            out.append(p.id);
        return out;
    }

private slots:
    // Rows added here are global data: QtTest runs the test functions once for each of them, with
    // a function's own rows inside.
    void initTestCase_data() { TestDatabase::addAccessRows(); }

    // Called by QtTest before each data row, not once per function, which is why it first looks
    // whether the database at hand can be kept.
    void init()
    {
        // The first two test plain functions, and the last builds a database of its own for each
        // row.
        static const QSet<QByteArray> withoutDatabase{"correiosCodes", "pickupCodes", "aDatabaseWithoutTheSteps"};
        const QByteArray function = QTest::currentTestFunction();
        // The access kind is part of the key because the same function comes round again for the
        // next global row, and must then get a database opened that other way.
        const QString key = QString::fromLatin1(function) + QString::number(int(DataFixture::accessOfRow()));
        if (key == m_dataOf)
            return;
        m_data.reset();   // its station file goes before another's is written
        m_received.clear();
        m_dataOf = key;
        if (withoutDatabase.contains(function))
            return;
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow());
        // A check that fails in init() makes QtTest pass over the test itself, so no row goes on
        // to use a database that could not be built.
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        // 1 wants the e-mail; 2 did not ask; 3 did not confirm the address;
        // 4 is no longer active.
        for (const char *host : {"'SRA. CLARA', 2, 'clara@condominio.exemplo', 'S', 'S', 'S'",
                                 "'SR. MENDES', 2, 'mendes@condominio.exemplo', 'S', NULL, 'S'",
                                 "'SR. NUNES', 3, 'nunes@condominio.exemplo', 'N', 'S', 'S'",
                                 "'SRA. LIMA', 3, 'lima@condominio.exemplo', 'S', 'S', 'N'"})
            m_data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_ENCOMENDA, "
                            u"ATIVO) VALUES (%1)"_s.arg(QString::fromUtf8(host)));
    }
    // No later init() comes to replace the last function's database, so it is dropped here.
    void cleanupTestCase() { m_data.reset(); }

    // Real object codes and their check digits, computed by the rule; a
    // wrong digit or a wrong shape is refused.
    void correiosCodes_data()
    {
        // "looks" is about the shape alone: two letters, nine digits, two letters. "valid" asks
        // for the right check digit as well, so a row can have the first without the second, but
        // not the reverse.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("looks");
        QTest::addColumn<bool>("valid");
        // The first eight digits are weighted 8, 6, 4, 2, 3, 5, 9, 7 and summed:
        // 8+12+12+8+15+30+63+56 = 204. 204 mod 11 is 6, and 11 - 6 gives the check digit 5, the
        // ninth digit.
        QTest::newRow("digit 11 - r") << u"AA123456785BR"_s << true << true;
        QTest::newRow("another, 11 - r") << u"SX473124829BR"_s << true << true;
        // The sum is 0, so the remainder is 0 and 11 - 0 would be no single digit; the rule puts 5
        // in its place.
        QTest::newRow("remainder 0 gives 5") << u"PN000000005BR"_s << true << true;
        // The sum is 133 and 133 mod 11 is 1; 11 - 1 would be 10, for which the rule writes 0.
        QTest::newRow("remainder 1 gives 0") << u"OB101583800BR"_s << true << true;
        // The sum is 252 and 252 mod 11 is 10, so the digit is 1 with no special case. The row
        // also shows that the last two letters need not be BR.
        QTest::newRow("remainder 10 gives 1") << u"LB523846971HK"_s << true << true;
        QTest::newRow("lower case and blanks") << u" sx 473 124 829 br "_s << true << true;
        QTest::newRow("wrong digit") << u"AA123456784BR"_s << true << false;
        // Keeps the two special cases apart: 5 belongs to remainder 0, and must not be taken for
        // remainder 1.
        QTest::newRow("5 where remainder 1 gives 0") << u"OB101583805BR"_s << true << false;
        QTest::newRow("eight digits") << u"AA12345678BR"_s << false << false;
        QTest::newRow("ten digits") << u"AA1234567850BR"_s << false << false;
        QTest::newRow("one letter first") << u"A123456785BR"_s << false << false;
        QTest::newRow("a digit for a letter") << u"A1123456785BR"_s << false << false;
        QTest::newRow("one letter last") << u"AA123456785B"_s << false << false;
        QTest::newRow("a letter for a digit") << u"AA12345678XBR"_s << false << false;
        // Refused as a Correios code, yet not as a parcel: other tests receive one with a TBA
        // code, so the check is no condition for storing.
        QTest::newRow("another carrier's") << u"TBA123456789000"_s << false << false;
        QTest::newRow("accented letter") << u"ÁA123456785BR"_s << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void correiosCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, looks);
        QFETCH(bool, valid);
        QCOMPARE(Parcels::looksLikeCorreios(code), looks);
        QCOMPARE(Parcels::validCorreios(code), valid);
    }

    // The code is six digits; its hash is of "<id>:<code>", so the same
    // digits hash apart on two parcels.
    void pickupCodes()
    {
        // A code is text, not a number: one that begins with zeros must keep them to have its six
        // digits.
        static const QRegularExpression six(u"^[0-9]{6}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString code = Parcels::newPickupCode();
            QVERIFY2(six.match(code).hasMatch(), qPrintable(code));
            seen.insert(code);
        }
        // The set folds repeats together, so this allows up to four among fifty codes. Chance
        // repeats are rare among a million possible codes, while a generator stuck on a few values
        // would fail.
        QVERIFY(seen.size() > 45);
        // sha256("7:012345"), computed apart.
        QCOMPARE(Parcels::pickupCodeHash(7, u"012345"_s),
                 u"2c64e10a0b9d66eff58682bccc9aee6306475d78169f552ce3ed6c93af34d684"_s);
        QVERIFY(Parcels::pickupCodeHash(8, u"012345"_s) != Parcels::pickupCodeHash(7, u"012345"_s));
    }

    // Received parcels wait, the oldest first, with the whole days since
    // each came; a parcel for a host without a recipient typed is the
    // host's. The list carries no photo nor code; byId gives the photo when
    // asked.
    void receivedParcelsWaitOldestFirst()
    {
        // Leaves the recipient empty and types the tracking code in lower case with blanks, to see
        // below that the host's name fills the first and that the second is stored in capitals
        // without blanks.
        Parcels::Parcel withPhoto = parcel(1, 2, QString(), u"sx 473 124 829 br"_s);
        withPhoto.photo = "jpeg";
        withPhoto.volumes = 2;
        const Parcels::Received today = Parcels::receive(conn(), withPhoto);
        const Parcels::Received threeDays = receive(0, 3, u"  João Araújo "_s, u"TBA998877"_s);
        const Parcels::Received yesterday = receive(0, 5, u"Buffet Sabor"_s);
        // Ids grow in the order of receiving, and the dates set next deliberately disagree with
        // them. The expected list therefore cannot come from sorting by id: it has to follow the
        // time received.
        QVERIFY(today.id > 0 && threeDays.id > today.id && yesterday.id > threeDays.id);
        receivedDaysAgo(threeDays.id, 3);
        receivedDaysAgo(yesterday.id, 1);

        const QList<Parcels::Parcel> list = Parcels::waiting(conn());
        QCOMPARE(ids(list), (QList<int>{threeDays.id, yesterday.id, today.id}));
        // Days are counted between dates, not in spans of 24 hours. The parcel was set to 09:00
        // three days back, so at 08:00 today only 71 hours have passed and the count must still be
        // 3.
        QCOMPARE(list.at(0).daysWaiting, 3);
        QCOMPARE(list.at(1).daysWaiting, 1);
        QCOMPARE(list.at(2).daysWaiting, 0);
        const Parcels::Parcel &p = list.at(2);
        QCOMPARE(p.recipient, u"SRA. CLARA"_s);
        QCOMPARE(p.host, u"SRA. CLARA"_s);
        QCOMPARE(p.hostId, 1);
        QCOMPARE(p.placeId, 2);
        QCOMPARE(p.place, u"BLOCO A - APARTAMENTOS"_s);
        QCOMPARE(p.tracking, u"SX473124829BR"_s);
        QCOMPARE(p.carrier, u"Correios"_s);
        QCOMPARE(p.volumes, 2);
        QCOMPARE(p.shelf, u"PRATELEIRA 7"_s);
        QCOMPARE(p.receivedBy, u"PORTEIRO JOSÉ"_s);
        QCOMPARE(p.gatehouse, u"PORTARIA NORTE"_s);
        QCOMPARE(p.obs, u"Frágil"_s);
        QCOMPARE(p.state, State::Waiting);
        QVERIFY(p.receivedAt.isValid() && !p.handedAt.isValid());
        // The list tells that there is a photo without loading it; a caller who needs the bytes
        // asks byId() for them, as below.
        QVERIFY(p.hasPhoto && p.photo.isEmpty());
        QVERIFY(p.pickupCode.isEmpty());
        QCOMPARE(list.at(0).recipient, u"João Araújo"_s);
        // A parcel without a host reads back as host 0, the same value that was given to
        // receive().
        QCOMPARE(list.at(0).hostId, 0);
        QVERIFY(!list.at(0).hasPhoto);

        QCOMPARE(Parcels::byId(conn(), today.id, true).photo, QByteArray("jpeg"));
        QCOMPARE(Parcels::byId(conn(), today.id).recipient, u"SRA. CLARA"_s);
        // An id that no parcel has gives an empty Parcel with id 0 and no exception, so callers
        // have to look at the id.
        QCOMPARE(Parcels::byId(conn(), 9999).id, 0);
        // The code in clear for the host's page, its hash for the desk.
        QCOMPARE(value(u"SELECT CODIGO_RETIRADA FROM ENCOMENDAS WHERE ID = %1"_s.arg(today.id)), today.pickupCode);
        // The hash takes in the parcel's id, so the expected value can be worked out only from the
        // id that receive() returned.
        QCOMPARE(value(u"SELECT CODIGO_RETIRADA_HASH FROM ENCOMENDAS WHERE ID = %1"_s.arg(today.id)),
                 Parcels::pickupCodeHash(today.id, today.pickupCode));
    }

    // The filter finds by tracking code, place, recipient (without regard
    // to letter case or blanks around) or, six digits, by pickup code.
    void theWaitingListFilter_data()
    {
        // Pickup codes are random and no parcel exists yet when this table is built, so the rows
        // carry placeholders that the test replaces.
        QTest::addColumn<QString>("filter");   // {code N}: parcel N's pickup code
        // Positions counted from 1 in the order received, turned into real ids by the test.
        QTest::addColumn<QList<int>>("found"); // parcels 1 to 3
        QTest::newRow("none") << QString() << QList<int>{1, 2, 3};
        QTest::newRow("part of a tracking code") << u"4731248"_s << QList<int>{1};
        QTest::newRow("tracking code typed in pieces") << u"sx 473 124"_s << QList<int>{1};
        QTest::newRow("another carrier's code") << u"tba"_s << QList<int>{2};
        // Six digits may be a pickup code, but they must still be looked for in the tracking codes
        // too.
        QTest::newRow("six digits of a tracking code") << u"998877"_s << QList<int>{2};
        QTest::newRow("place") << u"bloco b"_s << QList<int>{2};
        QTest::newRow("two places") << u"Apartamentos"_s << QList<int>{1, 2};
        QTest::newRow("accented place") << u"salão"_s << QList<int>{3};
        QTest::newRow("accented recipient") << u"joão"_s << QList<int>{2};
        // This parcel was received without a recipient, so it is found by the host's name that was
        // stored for it.
        QTest::newRow("host's name, blanks around") << u"  clara "_s << QList<int>{1};
        QTest::newRow("pickup code") << u"{code 2}"_s << QList<int>{2};
        QTest::newRow("pickup code in two pieces") << u"{code 3 spaced}"_s << QList<int>{3};
        QTest::newRow("no parcel's code") << u"{no code}"_s << QList<int>{};
        // Text the database cannot store is simply not found when it is searched for. An exception
        // here, like the one that storing it raises, would fail the row.
        QTest::newRow("a character no column holds") << u"🙂"_s << QList<int>{};
        QTest::newRow("nothing like it") << u"XYZW"_s << QList<int>{};
    }
    void theWaitingListFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, found);
        // The parcels must be received once only: a second set in the same database would match
        // the same filters and add ids that no row expects.
        if (m_received.isEmpty())
            m_received = {receive(1, 2, QString(), u"SX473124829BR"_s), receive(0, 3, u"João Araújo"_s, u"TBA998877"_s),
                          receive(0, 5, u"Buffet Sabor"_s)};
        const QList<Parcels::Received> &r = m_received;
        filter.replace(u"{code 2}"_s, r.at(1).pickupCode);
        filter.replace(u"{code 3 spaced}"_s, r.at(2).pickupCode.left(3) + u" "_s + r.at(2).pickupCode.mid(3));
        if (filter == u"{no code}"_s) {
            // Counts up from the first parcel's code to the next six digits that are free.
            // "004209" becomes 4209, then 4210, and is padded back to "004210"; 999999 goes on to
            // 000000.
            int n = r.at(0).pickupCode.toInt();
            do
                filter = u"%1"_s.arg(n = (n + 1) % 1000000, 6, 10, QChar(u'0'));
            // Skips the other two parcels' codes and also any six digits found inside a tracking
            // code, such as 473124, which would rightly find a parcel and spoil the empty result.
            // The first parcel's own code needs no check, since the count has already moved past
            // it.
            while (filter == r.at(1).pickupCode || filter == r.at(2).pickupCode
                   || u"SX473124829BR TBA998877"_s.contains(filter));
        }
        QList<int> expected;
        for (int n : found)
            expected.append(r.at(n - 1).id);
        QCOMPARE(ids(Parcels::waiting(conn(), filter)), expected);
    }

    // A host who asked for it and confirmed an active address gets one
    // e-mail naming the parcel, with the code and never the shelf; others
    // none.
    void theHostIsToldByMail_data()
    {
        QTest::addColumn<int>("host");
        QTest::addColumn<int>("mails");
        QTest::newRow("asked and confirmed") << 1 << 1;
        QTest::newRow("did not ask") << 2 << 0;
        QTest::newRow("address not confirmed") << 3 << 0;
        QTest::newRow("no longer active") << 4 << 0;
        QTest::newRow("no host") << 0 << 0;
    }
    void theHostIsToldByMail()
    {
        QFETCH(int, host);
        QFETCH(int, mails);
        // Earlier rows share this database and their mails are still in it, so what counts is the
        // growth and not the total.
        const int before = value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s).toInt();
        // The parcel is received in the same way whether or not a mail follows: a host who is not
        // to be told is no reason to refuse it.
        const Parcels::Received r = receive(host, 2, u"Morador"_s, u"SX473124829BR"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s).toInt(), before + mails);
        if (!mails)
            return;
        const QString itsMail = u" FROM AVISOS_EMAIL WHERE ID_ENCOMENDA = %1"_s.arg(r.id);
        // The mail is waiting as soon as receive() returns, linked to both the host and the
        // parcel, which is what lets it be picked out by the parcel's id.
        QCOMPARE(m_data->rows(u"SELECT DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, ID_ENCOMENDA, SITUACAO"_s + itsMail),
                 (QList<QStringList>{{u"clara@condominio.exemplo"_s, u"Encomenda na portaria"_s, MailOutbox::parcel,
                                      u"1"_s, QString::number(r.id), u"PENDENTE"_s}}));
        // Compared as a whole, so that anything added to the text shows. The parcel does have a
        // shelf, PRATELEIRA 7, and the body must not mention it.
        QCOMPARE(value(u"SELECT CAST(CORPO AS VARCHAR(1000))"_s + itsMail),
                 u"Chegou uma encomenda para você na portaria.\n\n"
                 u"Transportadora: Correios\n"
                 u"Código de rastreio: SX473124829BR\n"
                 u"Portaria: PORTARIA NORTE\n"
                 u"Código de retirada: %1\n\n"
                 u"Apresente este código na portaria para retirar.\n"_s.arg(r.pickupCode));
    }

    // The code named in a transaction goes with the first parcel stored in
    // it only: a second insert in the same transaction, or one in another,
    // carries none.
    void theCodeGoesWithItsParcelOnly()
    {
        receive(1, 2, u"Morador"_s);
        // A plain insert for the same host on the heels of a received parcel: it still gets a
        // mail, but must not inherit the code that receive() named before.
        m_data->execute(u"INSERT INTO ENCOMENDAS (ID_LOCALIDADE, ID_ANFITRIAO, DESTINATARIO) VALUES (2, 1, 'OUTRA')"_s);
        // Names a code by hand through a context variable of the transaction, then inserts twice.
        // The first insert uses the code up, which is why the fourth mail below has none although
        // the transaction is the same.
        conn().runInTransaction([&](QSqlQuery &q) {
            // The row is fetched as well as selected, so that the call that sets the variable has
            // certainly been evaluated before the inserts run.
            if (!q.exec(u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'CODIGO_RETIRADA', '424242') FROM RDB$DATABASE"_s)
                || !q.next())
                return q.lastError();
            for (int i = 0; i < 2; ++i)
                if (!q.exec(u"INSERT INTO ENCOMENDAS (ID_LOCALIDADE, ID_ANFITRIAO) VALUES (2, 1)"_s))
                    return q.lastError();
            // An empty QSqlError stands for success, while the returns above hand over the error
            // of the statement that failed.
            return QSqlError();
        });
        // Each mail is cut down to its parcel, whether it has the line for a code, and whether
        // that code is 424242. The first parcel's code is random, so its presence is all that is
        // compared.
        QList<QStringList> told;
        for (const QStringList &mail :
             m_data->rows(u"SELECT ID_ENCOMENDA, CAST(CORPO AS VARCHAR(1000)) FROM AVISOS_EMAIL ORDER BY ID"_s))
            told.append({mail.at(0), mail.at(1).contains(u"Código de retirada: "_s) ? u"code"_s : u"no code"_s,
                         mail.at(1).contains(u"424242"_s) ? u"424242"_s : QString()});
        QCOMPARE(told, (QList<QStringList>{{u"1"_s, u"code"_s, QString()},
                                           {u"2"_s, u"no code"_s, QString()},
                                           {u"3"_s, u"code"_s, u"424242"_s},
                                           {u"4"_s, u"no code"_s, QString()}}));
    }

    // Once the mail server took it, a parcel's mail keeps no code; an
    // arrival's keeps its body.
    void aSentParcelMailLosesItsCode()
    {
        receive(1, 2, u"Morador"_s);
        // A mail of the other kind in the same queue, to show that the body is removed because of
        // the kind and not from whatever has been sent.
        m_data->execute(u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO) "
                        u"VALUES ('clara@condominio.exemplo', 'Seu convidado chegou', 'Convidado: X', 'CHEGADA', 1)"_s);
        const QList<MailOutbox::Mail> due = MailOutbox::due(conn());
        QCOMPARE(due.size(), 2);
        for (const MailOutbox::Mail &mail : due) {
            // A mail is claimed before it is marked as sent, the order a sender follows, and the
            // claim must succeed on a mail nobody else has taken.
            QVERIFY(MailOutbox::claim(conn(), mail));
            MailOutbox::sent(conn(), mail);
        }
        QCOMPARE(m_data->rows(u"SELECT TIPO, SITUACAO, COALESCE(CAST(CORPO AS VARCHAR(1000)), '<none>') FROM AVISOS_EMAIL ORDER BY ID"_s),
                 (QList<QStringList>{{MailOutbox::parcel, u"ENVIADO"_s, u"<none>"_s},
                                     {MailOutbox::arrival, u"ENVIADO"_s, u"Convidado: X"_s}}));
    }

    // The code typed at the desk, blanks ignored, against the parcel's hash.
    void theTypedCode_data()
    {
        QTest::addColumn<QString>("typed");   // {own}, {other}: the parcels' codes
        QTest::addColumn<bool>("matches");
        QTest::newRow("its code") << u"{own}"_s << true;
        QTest::newRow("its code in pieces") << u" {own3} {own-3} "_s << true;
        QTest::newRow("another parcel's code") << u"{other}"_s << false;
        QTest::newRow("one digit wrong") << u"{wrong}"_s << false;
        // The beginning of the right code is not enough: the whole code has to be typed.
        QTest::newRow("five digits") << u"{own5}"_s << false;
        QTest::newRow("letters") << u"abcdef"_s << false;
        QTest::newRow("nothing") << QString() << false;
    }
    void theTypedCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        if (m_received.isEmpty())
            m_received = {receive(0, 2, u"Morador"_s), receive(0, 2, u"Morador"_s)};
        const Parcels::Received &own = m_received.at(0);
        const Parcels::Received &other = m_received.at(1);
        const QString c = own.pickupCode;
        // The closing brace belongs to each placeholder, so replacing {own} leaves {own3} and
        // {own5} alone. The wrong code raises the last digit by one and takes 9 round to 0: 123459
        // becomes 123450.
        typed.replace(u"{own}"_s, c)
            .replace(u"{own3}"_s, c.left(3))
            .replace(u"{own-3}"_s, c.mid(3))
            .replace(u"{own5}"_s, c.left(5))
            .replace(u"{other}"_s, other.pickupCode)
            .replace(u"{wrong}"_s, c.left(5) + QChar(u'0' + (c.at(5).unicode() - u'0' + 1) % 10));
        QCOMPARE(Parcels::codeMatches(conn(), own.id, typed), matches);
    }

    // A wait ends once, handed over or given back: the clear code goes in
    // that update, the hash stays, and the second call changes nothing.
    void aWaitEndsOnce_data()
    {
        // The four rows are the pairs of the two ways to end a wait, so neither way can undo or
        // overwrite the other.
        QTest::addColumn<bool>("firstHandsOver");
        QTest::addColumn<bool>("secondHandsOver");
        QTest::newRow("handed over, then again") << true << true;
        QTest::newRow("handed over, then given back") << true << false;
        QTest::newRow("given back, then handed over") << false << true;
        QTest::newRow("given back, then again") << false << false;
    }
    void aWaitEndsOnce()
    {
        QFETCH(bool, firstHandsOver);
        QFETCH(bool, secondHandsOver);
        // Each row receives a parcel of its own, because ending a wait cannot be taken back for
        // the next row.
        const Parcels::Received r = receive(1, 2, QString());
        // Both ways give true when they ended the wait and false when there was none to end. The
        // name applies to a hand-over; a return has a reason in its place.
        const auto end = [&](bool handOver, const QString &who) {
            return handOver ? Parcels::handOver(conn(), r.id, who, u"12.345.678-9"_s, u"PORTEIRO ANA"_s)
                            : Parcels::giveBack(conn(), r.id, u"Destinatário mudou-se"_s, u"PORTEIRO ANA"_s);
        };
        QVERIFY(end(firstHandsOver, u"Clara Souza"_s));
        // A different name is given the second time, so that a late call which still wrote
        // something would show in the fields compared below.
        QVERIFY(!end(secondHandsOver, u"Outra Pessoa"_s));

        const Parcels::Parcel p = Parcels::byId(conn(), r.id);
        QCOMPARE(p.state, firstHandsOver ? State::HandedOver : State::Returned);
        // The time and the porter are recorded for a return too; the name and document of who
        // picked it up stay empty then.
        QVERIFY(p.handedAt.isValid());
        QCOMPARE(p.handedBy, u"PORTEIRO ANA"_s);
        QCOMPARE(p.pickedUpName, firstHandsOver ? u"Clara Souza"_s : QString());
        // Kept as every document is kept: punctuation removed.
        QCOMPARE(p.pickedUpDocument, firstHandsOver ? u"123456789"_s : QString());
        // A return adds its reason after the notes already there, while a hand-over leaves them as
        // they were.
        QCOMPARE(p.obs, firstHandsOver ? u"Frágil"_s : u"Frágil; Devolvida: Destinatário mudou-se"_s);
        // The clear code becomes NULL, but the hash still answers to the code given on receipt.
        QCOMPARE(m_data->rows(u"SELECT COALESCE(CODIGO_RETIRADA, '<none>'), CODIGO_RETIRADA_HASH FROM ENCOMENDAS "
                              u"WHERE ID = %1"_s.arg(r.id)),
                 (QList<QStringList>{{u"<none>"_s, Parcels::pickupCodeHash(r.id, r.pickupCode)}}));
        QVERIFY(!ids(Parcels::waiting(conn())).contains(r.id));
        QVERIFY(!ids(Parcels::ofHost(conn(), 1)).contains(r.id));
        // An unknown id is answered with false, just like a wait already over, so the result alone
        // does not tell the two apart.
        QVERIFY(!Parcels::handOver(conn(), 9999, u"Clara"_s, u"1"_s, u"PORTEIRO ANA"_s));
    }

    // The return's note is kept whole; what OBS held before gives way.
    void aLongReturnNoteKeepsItsWords()
    {
        Parcels::Parcel p = parcel(0, 2, u"Morador"_s);
        p.obs = QString(200, u'x');
        const Parcels::Received r = Parcels::receive(conn(), p);
        const QString reason = QString(150, u'y');
        QVERIFY(Parcels::giveBack(conn(), r.id, reason, u"PORTEIRO ANA"_s));
        const QString obs = Parcels::byId(conn(), r.id).obs;
        // "Devolvida: " takes 11 of the note's 140 characters, leaving 129 for the reason, so the
        // last 21 of its 150 are cut. With "; " before it the note takes 142 of the 200, and the
        // old notes keep their first 58.
        QCOMPARE(obs.size(), 200);
        QVERIFY2(obs.startsWith(u"xxx"_s) && obs.endsWith(u"; Devolvida: "_s + reason.left(140 - 11)), qPrintable(obs));
    }

    // What the database cannot take, or the desk must ask for, is refused
    // before any SQL: nothing is written and the parcel still waits.
    void refusedBeforeAnySql_data()
    {
        // The text steers the test: its first word picks the field or call to spoil, and a final
        // emoji means text that cannot be stored instead of a missing value.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("unstorable");   // else std::invalid_argument
        QTest::newRow("no recipient nor host") << u"recipient"_s << false;
        QTest::newRow("no place") << u"place"_s << false;
        QTest::newRow("no volume") << u"volumes"_s << false;
        QTest::newRow("emoji in the recipient") << u"recipient 🙂"_s << true;
        QTest::newRow("emoji in the carrier") << u"carrier 🙂"_s << true;
        QTest::newRow("emoji in the shelf") << u"shelf 🙂"_s << true;
        QTest::newRow("emoji in the notes") << u"obs 🙂"_s << true;
        QTest::newRow("hand-over without a name") << u"handOver name"_s << false;
        QTest::newRow("hand-over without a document") << u"handOver document"_s << false;
        QTest::newRow("emoji in the name of who picks it up") << u"handOver 🙂"_s << true;
        QTest::newRow("return without a reason") << u"giveBack"_s << false;
        QTest::newRow("emoji in the reason") << u"giveBack 🙂"_s << true;
    }
    void refusedBeforeAnySql()
    {
        QFETCH(QString, change);
        QFETCH(bool, unstorable);
        // One parcel for host 1, who asked for the e-mail, serves all rows as the parcel that must
        // stay untouched; its single mail is the one counted at the end.
        if (m_received.isEmpty())
            m_received = {receive(1, 2, QString())};
        const Parcels::Received &waiting = m_received.at(0);
        // Valid as it stands and without a host, so clearing the recipient leaves nobody to
        // receive it.
        Parcels::Parcel p = parcel(0, 2, u"Morador"_s);
        const QString emoji = u"Caixa 🙂"_s;
        const bool withEmoji = change.endsWith(u"🙂"_s);
        // Wrapped in a lambda so that the same call can be checked for either exception. It
        // changes p, which is built anew for each row.
        const auto attempt = [&] {
            // A name made of blanks counts as no name. The other argument stays acceptable in each
            // case, so the refusal can come from just one cause.
            if (change.startsWith(u"handOver"_s))
                Parcels::handOver(conn(), waiting.id, change.endsWith(u"name"_s) ? u"  "_s : withEmoji ? emoji : u"Ana"_s,
                                  change.endsWith(u"document"_s) ? QString() : u"123"_s, u"PORTEIRO"_s);
            else if (change.startsWith(u"giveBack"_s))
                Parcels::giveBack(conn(), waiting.id, withEmoji ? emoji : QString(), u"PORTEIRO"_s);
            else {
                // The exact words are tested before the beginnings further down; otherwise
                // "recipient" would match its emoji branch and the missing value would never be
                // tried.
                if (change == u"recipient"_s)
                    p.recipient.clear();
                else if (change == u"place"_s)
                    p.placeId = 0;
                else if (change == u"volumes"_s)
                    p.volumes = 0;
                else if (change.startsWith(u"recipient"_s))
                    p.recipient = emoji;
                else if (change.startsWith(u"carrier"_s))
                    p.carrier = emoji;
                else if (change.startsWith(u"shelf"_s))
                    p.shelf = emoji;
                else if (change.startsWith(u"obs"_s))
                    p.obs = emoji;
                Parcels::receive(conn(), p);
            }
        };
        if (unstorable)
            QVERIFY_THROWS_EXCEPTION(UnstorableText, attempt());
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, attempt());
        // Covers the three kinds of attempt at once: a parcel stored by mistake would add a row,
        // and a wait ended by mistake would change the state and clear the code.
        QCOMPARE(m_data->rows(u"SELECT ID, SITUACAO, CODIGO_RETIRADA FROM ENCOMENDAS"_s),
                 (QList<QStringList>{{QString::number(waiting.id), u"AGUARDANDO"_s, waiting.pickupCode}}));
        QCOMPARE(value(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s), u"1"_s);
    }

    // Two desks end the same wait at once, from two connections: one wins.
    void twoDesksAtOnce_data()
    {
        QTest::addColumn<bool>("secondHandsOver");
        QTest::newRow("two hand-overs") << true;
        QTest::newRow("a hand-over and a return") << false;
    }
    void twoDesksAtOnce()
    {
        QFETCH(bool, secondHandsOver);
        const int id = receive(1, 2, QString()).id;
        std::atomic<int> won{0};
        std::atomic<bool> handOverWon{false};
        std::atomic<bool> go{false};
        std::vector<std::thread> desks;
        // The first desk hands over in both rows. Its flag is copied into the lambda, since the
        // loop variable changes while the threads run; what is captured by reference lives until
        // they are joined.
        for (bool handOver : {true, secondHandsOver})
            desks.emplace_back([&, handOver] {
                // A connection of Qt's SQL module may be used only in the thread that created it,
                // so each desk opens and closes its own inside the thread.
                FDConnection own;
                m_data->database().configure(&own);
                own.open();
                // Holds back a desk that is ready early until both threads have been started, to
                // bring the two updates close together.
                while (!go)
                    std::this_thread::yield();
                const bool changed = handOver ? Parcels::handOver(own, id, u"Clara"_s, u"123"_s, u"DESK"_s)
                                              : Parcels::giveBack(own, id, u"Recusada"_s, u"DESK"_s);
                if (changed) {
                    ++won;
                    handOverWon = handOver;
                }
                own.close();
            });
        go = true;
        for (auto &t : desks)
            t.join();
        // Two would mean that the later desk overwrote the earlier one, and none that they blocked
        // each other.
        QCOMPARE(won.load(), 1);
        // The state stored must be that of the desk which was told it had won. Reading the flags
        // here is in order because both threads have been joined.
        QCOMPARE(Parcels::byId(conn(), id).state, handOverWon ? State::HandedOver : State::Returned);
    }

    // The host's page lists the host's own waiting parcels, the oldest
    // first, with their codes.
    void aHostsWaitingParcels()
    {
        const Parcels::Received newer = receive(1, 2, QString());
        // Received after the other but dated two days back below, so the order expected is that of
        // the dates and not of the ids.
        const Parcels::Received older = receive(1, 2, u"Clara Souza"_s);
        const Parcels::Received others = receive(2, 2, QString());
        const Parcels::Received handed = receive(1, 2, QString());
        receivedDaysAgo(older.id, 2);
        QVERIFY(Parcels::handOver(conn(), handed.id, u"Clara"_s, u"123"_s, u"PORTEIRO"_s));
        const QList<Parcels::Parcel> mine = Parcels::ofHost(conn(), 1);
        QCOMPARE(ids(mine), (QList<int>{older.id, newer.id}));
        // Unlike the desk's waiting list, the host's list carries the codes in clear.
        QCOMPARE(mine.at(0).pickupCode, older.pickupCode);
        QCOMPARE(mine.at(1).pickupCode, newer.pickupCode);
        // A recipient who was typed is kept; the host's name fills in only when none was given.
        QCOMPARE(mine.at(0).recipient, u"Clara Souza"_s);
        QCOMPARE(mine.at(0).daysWaiting, 2);
        QCOMPARE(ids(Parcels::ofHost(conn(), 2)), QList<int>{others.id});
    }

    // The period's parcels in any state, of one place or all, in the order
    // received.
    void thePeriodsParcels_data()
    {
        // Both ends are counted back from today and belong to the period, so 5 and 1 cover five
        // dates. Place 0 stands for all places.
        QTest::addColumn<int>("firstDaysAgo");
        QTest::addColumn<int>("lastDaysAgo");
        QTest::addColumn<int>("place");
        QTest::addColumn<QList<int>>("found");   // parcels 1 to 4
        QTest::newRow("every day") << 10 << 0 << 0 << QList<int>{1, 2, 3, 4};
        QTest::newRow("the days between") << 5 << 1 << 0 << QList<int>{2, 3};
        QTest::newRow("one place") << 5 << 1 << 2 << QList<int>{3};
        // This parcel came at 23:00, so the row fails if the period stops at the start of its last
        // day.
        QTest::newRow("the first day alone") << 10 << 10 << 0 << QList<int>{1};
        QTest::newRow("today") << 0 << 0 << 0 << QList<int>{4};
        QTest::newRow("no parcel") << 9 << 6 << 0 << QList<int>{};
    }
    void thePeriodsParcels()
    {
        QFETCH(int, firstDaysAgo);
        QFETCH(int, lastDaysAgo);
        QFETCH(int, place);
        QFETCH(QList<int>, found);
        if (m_received.isEmpty()) {
            m_received = {receive(0, 2, u"A"_s), receive(0, 3, u"B"_s), receive(0, 2, u"C"_s), receive(0, 2, u"D"_s)};
            receivedDaysAgo(m_received.at(0).id, 10, 23);
            receivedDaysAgo(m_received.at(1).id, 5, 9);
            receivedDaysAgo(m_received.at(2).id, 5, 10);
            // Parcel 2 no longer waits but is still expected in the rows, which shows that the
            // state does not matter to the period.
            QVERIFY(Parcels::handOver(conn(), m_received.at(1).id, u"B"_s, u"1"_s, u"PORTEIRO"_s));
        }
        QList<int> r;
        for (const Parcels::Received &x : m_received)
            r.append(x.id);
        // Taken from the database because receivedDaysAgo() dates the parcels by it; another clock
        // could be a day off around midnight.
        const QDate today = QDate::fromString(value(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s), Qt::ISODate);
        QVERIFY(today.isValid());
        QList<int> expected;
        for (int n : found)
            expected.append(r.at(n - 1));
        QCOMPARE(ids(Parcels::inPeriod(conn(), today.addDays(-firstDaysAgo), today.addDays(-lastDaysAgo), place)),
                 expected);
    }

    // A database before the steps has no parcels to offer; one before the
    // e-mail's has parcels without it.
    void aDatabaseWithoutTheSteps_data()
    {
        // The fixture's database stops short of the step named; an empty text applies them all.
        QTest::addColumn<QString>("beforeStep");
        QTest::addColumn<bool>("parcels");
        QTest::addColumn<bool>("parcelMail");
        QTest::newRow("before the parcels") << u"0073"_s << false << false;
        // The table alone is not enough: parcels are offered only once the later step for their
        // number is there too.
        QTest::newRow("before their number") << u"0075"_s << false << false;
        QTest::newRow("before the host's wish") << u"0079"_s << true << false;
        // The host's wish can already be stored here, but the e-mail is still reported as absent
        // until its own step has been applied.
        QTest::newRow("before the e-mail") << u"0081"_s << true << false;
        QTest::newRow("every step") << QString() << true << true;
    }
    void aDatabaseWithoutTheSteps()
    {
        QFETCH(QString, beforeStep);
        QFETCH(bool, parcels);
        QFETCH(bool, parcelMail);
        // Lives for one row, since each row needs a database stopped at a different step; init()
        // leaves m_data empty for this function.
        DataFixture older(DataFixture::accessOfRow(), beforeStep);
        QVERIFY2(older.isValid(), qPrintable(older.error()));
        QCOMPARE(older.connection().features().parcels(), parcels);
        QCOMPARE(older.connection().features().parcelMail(), parcelMail);
    }
};

// The guiless form starts a core application without a window system, which is enough for tests of
// data alone.
QTEST_GUILESS_MAIN(TestParcels)
#include "tst_parcels.moc"

// The checks that stop a registration before anything is written, without
// a window: what the form holds, and what the database says of the badge
// and the document.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/StorableText.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "data/VisitRegistration.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using VisitRegistration::FormState;
using VisitRegistration::Refusal;

// Lets Refusal serve as a data column: addColumn and QFETCH carry their values by meta type.
Q_DECLARE_METATYPE(VisitRegistration::Refusal)

class TestVisitCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    // Declared after m_data, so it is also destroyed before it, the same order cleanup() keeps.
    std::unique_ptr<TDM> m_dm;

    // Builds the fixture first and the data module on top of it; TDM takes no arguments and must
    // have its connection open as soon as it is constructed. A non-empty beforeStep is handed to
    // the fixture, which is how a test asks for another state of the database.
    void start(const QString &beforeStep = QString())
    {
        m_data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, beforeStep);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->FDConn->isOpen());
    }

    // Badge 5 is out (visitor 777); document 666 is restricted.
    void storeOpenBadgeAndRestriction()
    {
        StoredProc *sp = m_dm->SP_GravaVisita;
        sp->clearParams();
        sp->setParam(u"CPF"_s, u"777"_s);
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1);
        sp->setParam(u"VISITADO"_s, QString());
        sp->setParam(u"DATA_VISITA"_s, QDate::currentDate());
        sp->setParam(u"HORA_VISITA"_s, QTime(9, 0));
        // This number with the ABERTO state below is what the rows with badge 5 run into; the
        // other badges those rows use, 1 and 8, stay free.
        sp->setParam(u"CRACHA"_s, 5);
        sp->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
        sp->setParam(u"PORTARIA"_s, u"PORTARIA NORTE"_s);
        sp->setParam(u"LIBERADO_POR"_s, QString());
        sp->execProc();
        FDQuery restriction(m_dm->FDConn, {u"INSERT INTO RESTRICOES (CPF, MOTIVO, INCLUIDO_POR) "
                                           u"VALUES ('666', 'Briga na portaria', 'PORTARIA SUL')"_s});
        restriction.execute();
    }

private slots:
    // Runs after each data row as well as after each plain test. The data module goes first
    // because its connection is on the fixture's database.
    void cleanup()
    {
        m_dm.reset();
        m_data.reset();
    }

    // The rows that break two rules at once fix the order of the checks: a missing photo comes
    // before everything else, a wrong plate before a badge that is out, and a badge that is out
    // before a restriction. The number column is the badge the verdict must carry: 0 for none, -1
    // for text that is no badge number.
    void checksInTheirOrder_data()
    {
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("plate");
        const QString place = u"ADMINISTRAÇÃO"_s;
        QTest::newRow("everything in order") << true << u"123.456-7"_s << place << u"1"_s << Refusal::None << 1 << QString();
        QTest::newRow("no badge handed out") << true << u"123"_s << place << u""_s << Refusal::None << 0 << QString();
        QTest::newRow("badge with blanks") << true << u"123"_s << place << u" 8 "_s << Refusal::None << 8 << QString();
        QTest::newRow("no photo, nothing else either") << false << u""_s << u""_s << u"x"_s << Refusal::NoPhoto << 0 << QString();
        QTest::newRow("document of blanks and tabs") << true << u" \t "_s << place << u"1"_s << Refusal::NoDocument << 0 << QString();
        // The check for an empty document looks at blanks, not at what is left once punctuation is
        // dropped, so this text counts as filled in.
        QTest::newRow("document of punctuation only passes") << true << u"-./"_s << place << u"1"_s << Refusal::None << 1 << QString();
        QTest::newRow("no place shown") << true << u"123"_s << u""_s << u"1"_s << Refusal::NoPlace << 0 << QString();
        QTest::newRow("badge of letters") << true << u"123"_s << place << u"A1"_s << Refusal::InvalidBadge << -1 << QString();
        QTest::newRow("negative badge") << true << u"123"_s << place << u"-3"_s << Refusal::InvalidBadge << -1 << QString();
        QTest::newRow("badge out") << true << u"123"_s << place << u"5"_s << Refusal::BadgeInUse << 5 << QString();
        // The restriction is stored as 666, so the match has to ignore the dot and the dash typed
        // here.
        QTest::newRow("restricted, typed with punctuation") << true << u"6.6-6"_s << place << u""_s
                                                             << Refusal::Restricted << 0 << QString();
        QTest::newRow("badge out wins over the restriction") << true << u"666"_s << place << u"5"_s
                                                              << Refusal::BadgeInUse << 5 << QString();
        QTest::newRow("an older plate with its dash") << true << u"123"_s << place << u"1"_s << Refusal::None << 1
                                                      << u"abc-1234"_s;
        QTest::newRow("a plate of neither form") << true << u"123"_s << place << u"1"_s << Refusal::InvalidPlate << 1
                                                 << u"AB-12345"_s;
        // The plate ends in a letter where AAA1A23 has a digit. The verdict still carries 5, so
        // the badge text is read before the plate is refused.
        QTest::newRow("a wrong plate before the badge out") << true << u"123"_s << place << u"5"_s
                                                            << Refusal::InvalidPlate << 5 << u"ABC1D2E"_s;
    }

    // Every row starts a database of its own with the same open badge and restriction, so no row
    // depends on another.
    void checksInTheirOrder()
    {
        QFETCH(bool, photo);
        QFETCH(QString, document);
        QFETCH(QString, place);
        QFETCH(QString, badge);
        QFETCH(Refusal, refusal);
        QFETCH(int, number);
        QFETCH(QString, plate);
        start();
        storeOpenBadgeAndRestriction();
        FormState form;
        form.hasPhoto = photo;
        form.document = document;
        form.placeShown = place;
        form.badgeText = badge;
        form.plateText = plate;
        const VisitRegistration::Verdict verdict = VisitRegistration::check(*m_dm, form);
        QCOMPARE(verdict.refusal, refusal);
        // These three refusals come before the badge matters, so the number in their rows is a
        // filler and is not compared.
        if (refusal != Refusal::NoPhoto && refusal != Refusal::NoDocument && refusal != Refusal::NoPlace)
            QCOMPARE(verdict.badge, number);
        // The reason is expected with Refusal::Restricted alone. Document 666 with badge 5 is
        // refused for the badge, and its restriction text must then be empty.
        QCOMPARE(verdict.restriction, refusal == Refusal::Restricted ? u"Briga na portaria"_s : QString());
    }

    // A text the database cannot hold, wherever it is in the visit (pasted
    // past the fields' own checks, or from a caller to come), stops the
    // registration before anything is written: not the visitor without the
    // visit. The connection is as good as before.
    void aTextTheDatabaseCannotHoldStopsTheWholeVisit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("name") << u"name"_s;
        QTest::newRow("released by") << u"releasedBy"_s;
        QTest::newRow("remarks") << u"obs"_s;
    }
    void aTextTheDatabaseCannotHoldStopsTheWholeVisit()
    {
        QFETCH(QString, field);
        start();
        VisitRecord visit;
        visit.document = u"52998224725"_s;
        visit.name = u"ANA LIMA"_s;
        visit.placeId = 1;
        visit.photo = QByteArray("\xFF\xD8\xFF\xD9", 4);
        visit.gatehouse = u"PORTARIA NORTE"_s;
        // A reference into the record, so the same lines can spoil and later restore whichever
        // field the row names. Any name other than the first two falls through to releasedBy; a
        // new data row needs its own branch here.
        QString &typed = field == u"name"_s ? visit.name : field == u"obs"_s ? visit.obs : visit.releasedBy;
        const QString good = typed;
        typed = u"ANA 😀"_s;
        QString refused;
        // Caught by hand to keep the message. If nothing is thrown, refused stays empty and the
        // comparison below fails.
        try {
            VisitRegistration::record(*m_dm, visit);
        } catch (const UnstorableText &e) {
            refused = e.message();
        }
        QCOMPARE(refused, u"Há caracteres que não podem ser gravados (como emojis)."_s);
        const QStringList empty{u"0"_s};
        QCOMPARE(TestDatabase::rows(m_dm->FDConn, {u"SELECT COUNT(*) FROM VISITANTES"_s}).value(0), empty);
        QCOMPARE(TestDatabase::rows(m_dm->FDConn, {u"SELECT COUNT(*) FROM VISITAS"_s}).value(0), empty);
        typed = good;
        // The same record on the same connection, with just the one text put back, must now go
        // through.
        QCOMPARE(VisitRegistration::record(*m_dm, visit), VisitRegistration::Outcome::Registered);
        // A statement of the utility's, through the same binding.
        FDQuery place(m_dm->FDConn, {u"INSERT INTO LOCALIDADES (ID, LOCALIDADE) VALUES (99, :NOME)"_s});
        // Binding the value is expected to pass; the refusal comes when the statement is executed.
        place.setParam(u"NOME"_s, u"SALA ☕"_s);
        QVERIFY_THROWS_EXCEPTION(UnstorableText, place.execute());
    }

    void aDatabaseWithoutRestrictionsRestrictsNobody()
    {
        // No restriction is stored here and the database is prepared with another step, so
        // document 666, refused in the table above, must pass without an error.
        start(u"0001"_s);
        FormState form{true, u"666"_s, u"ADMINISTRAÇÃO"_s, u""_s, u""_s};
        QCOMPARE(VisitRegistration::check(*m_dm, form).refusal, Refusal::None);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below.
QTEST_MAIN(TestVisitCheck)
#include "tst_visitcheck.moc"

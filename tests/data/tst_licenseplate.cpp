// A car's plate: the forms taken, how each is kept, and which plates are
// one car for a search.
#include "data/LicensePlate.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Drives LicensePlate through two data-driven tests, and no state passes between rows. The first
// checks the normalised text and the validity flag that stored() gives for what was typed. The
// second checks that searchPrefixes() turns typed text into an exact, ordered list of plate
// beginnings, and that sameCar() gives that same list once the text is a whole plate.
class TestLicensePlate : public QObject
{
    Q_OBJECT
private slots:
    void stored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Mercosul") << u"ABC1D23"_s << true << u"ABC1D23"_s;
        QTest::newRow("lower-case, blanks around") << u" abc1d23 "_s << true << u"ABC1D23"_s;
        QTest::newRow("older with the dash") << u"abc-1234"_s << true << u"ABC1234"_s;
        QTest::newRow("older without it") << u"ABC1234"_s << true << u"ABC1234"_s;
        // Blanks alone mean no plate, which is valid and kept empty, hence the isEmpty() check in
        // sameCarAndSearch().
        QTest::newRow("none") << u"  "_s << true << QString();
        QTest::newRow("two letters") << u"AB-1234"_s << false << QString();
        QTest::newRow("a dash in a Mercosul plate") << u"ABC-1D23"_s << false << QString();
        QTest::newRow("one digit too many") << u"ABC12345"_s << false << QString();
        QTest::newRow("an accented letter") << u"ABÇ1234"_s << false << QString();
        QTest::newRow("a digit first") << u"1BC1234"_s << false << QString();
        QTest::newRow("a blank inside") << u"ABC 1234"_s << false << QString();
        QTest::newRow("a letter as the last") << u"ABC1D2E"_s << false << QString();
    }

    void stored()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, kept);
        // Starts as the opposite of the expected flag, so a stored() that left ok untouched would
        // fail below.
        bool ok = !valid;
        QCOMPARE(LicensePlate::stored(typed, &ok), kept);
        QCOMPARE(ok, valid);
    }

    void sameCarAndSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("looked");
        // The two forms differ in the fifth character, where 0 to 9 become A to J: the 2 of
        // ABC1234 gives ABC1C34. The form typed comes first in the list.
        QTest::newRow("older plate") << u"ABC-1234"_s << QStringList{u"ABC1234"_s, u"ABC1C34"_s};
        QTest::newRow("its Mercosul conversion") << u"abc1c34"_s << QStringList{u"ABC1C34"_s, u"ABC1234"_s};
        QTest::newRow("0 is A") << u"XYZ9012"_s << QStringList{u"XYZ9012"_s, u"XYZ9A12"_s};
        QTest::newRow("9 is J") << u"XYZ0J12"_s << QStringList{u"XYZ0J12"_s, u"XYZ0912"_s};
        QTest::newRow("K onwards came from no older plate") << u"ABC1K34"_s << QStringList{u"ABC1K34"_s};
        QTest::newRow("the start of a plate") << u"abc"_s << QStringList{u"ABC"_s};
        QTest::newRow("a start up to the fifth") << u"ABC-12"_s << QStringList{u"ABC12"_s, u"ABC1C"_s};
        QTest::newRow("nothing a plate begins with") << u"1ABC"_s << QStringList();
        QTest::newRow("too long") << u"ABC12345"_s << QStringList();
    }

    void sameCarAndSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, looked);
        QCOMPARE(LicensePlate::searchPrefixes(typed), looked);
        bool valid = false;
        const QString plate = LicensePlate::stored(typed, &valid);
        // A beginning such as "abc" is searchable but no whole plate, so sameCar() is not asked
        // about it.
        if (valid && !plate.isEmpty())
            QCOMPARE(LicensePlate::sameCar(plate), looked);
    }
};

QTEST_MAIN(TestLicensePlate)
#include "tst_licenseplate.moc"

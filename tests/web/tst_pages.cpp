// The hosts' pages as pure functions, without a request or a database: what
// a host or a guest typed comes out as text wherever it is shown, and only
// escaped text or the code's own markup can make a page.
#include "data/Invitations.h"
#include "web/Html.h"
#include "web/InvitationForm.h"
#include "web/Pages.h"

#include <QtTest>

#include <type_traits>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Invitations::Invitation)

// A raw text cannot become a piece of a page, not even by accident.
static_assert(!std::is_constructible_v<Html::Safe, QString>);
static_assert(!std::is_convertible_v<QString, Html::Safe>);
static_assert(!std::is_constructible_v<Html::Safe, const char *>);

class TestPages : public QObject
{
    Q_OBJECT

    static const QString hostile;   // markup, quotes and a marker
    static QString escaped() { return u"&lt;b onclick=&quot;x()&quot;&gt;O&#39;Hara %2&amp;&lt;/b&gt;"_s; }

private slots:
    void whatWasTypedIsShownAsText_data()
    {
        QTest::addColumn<QString>("page");
        Invitations::Invitation i;
        i.id = 7;
        i.guest = hostile;
        i.document = hostile;
        i.obs = hostile;
        i.first = i.last = QDate(2026, 12, 14);
        InvitationForm f;
        f.nome = f.documento = f.obs = f.horaInicio = hostile;
        const Pages::Host host{hostile, hostile};
        QTest::newRow("sign-in, the user and the error") << Pages::signIn(hostile, hostile, hostile).text();
        QTest::newRow("password, the message") << Pages::password(host, false, Html::Kind::Error, hostile).text();
        QTest::newRow("list") << Pages::invitations(host, {i}, QDate(2026, 12, 14)).text();
        QTest::newRow("form") << Pages::newInvitation(host, f, hostile).text();
        QTest::newRow("invitation") << Pages::invitation(host, i, QDate(2026, 12, 14), QString()).text();
        QTest::newRow("an error's title and message") << Pages::error(hostile, hostile).text();
    }
    void whatWasTypedIsShownAsText()
    {
        QFETCH(QString, page);
        QVERIFY(page.startsWith(u"<!DOCTYPE html>"_s));
        QVERIFY2(!page.contains(hostile), qPrintable(page));
        QVERIFY2(!page.contains(u"<b "_s), qPrintable(page));
        QVERIFY2(page.contains(escaped()), qPrintable(page));
    }

    // The heading of a signed-in page names the host, links the password
    // page and signs out with the session's token.
    void aSignedInPageHasItsHeading()
    {
        const QString page = Pages::invitations({u"SRA. CLARA"_s, u"abc123"_s}, {}, QDate(2026, 12, 14)).text();
        QVERIFY(page.contains(u"<span>SRA. CLARA</span> <a href=\"/senha\">Alterar senha</a>"_s));
        QVERIFY(page.contains(u"<input type=\"hidden\" name=\"token\" value=\"abc123\">"_s));
        QVERIFY(page.contains(u"<p>Nenhum convite ainda.</p>"_s));
        QVERIFY(!Pages::signIn(u"t"_s, QString(), QString()).text().contains(u"Alterar senha"_s));
    }

    // A piece put in by arg() is not read again for markers.
    void piecesGoInInOneStep()
    {
        const Html::Safe made = Html::literal(u"<p>%1 %2</p>").arg(Html::escape(u"%2"_s), Html::number(5));
        QCOMPARE(made.text(), u"<p>%2 5</p>"_s);
    }

    // Where an invitation stands and how its entries and period read.
    void theListWordsEachInvitation_data()
    {
        QTest::addColumn<Invitations::Invitation>("invitation");
        QTest::addColumn<QString>("words");
        const QDate today(2026, 12, 14);
        Invitations::Invitation waiting;
        waiting.first = today;
        waiting.last = today.addDays(2);
        waiting.entries = 2;
        Invitations::Invitation arrived = waiting;
        arrived.entries = 0;
        arrived.used = 3;
        arrived.lastUse = QDateTime(today, QTime(9, 41));
        Invitations::Invitation past = waiting;
        past.first = past.last = today.addDays(-1);
        Invitations::Invitation cancelled = arrived;
        cancelled.cancelled = true;
        QTest::newRow("waiting") << waiting << u"14/12/2026 a 16/12/2026 | 0/2 | Aguardando"_s;
        QTest::newRow("arrived") << arrived << u"14/12/2026 a 16/12/2026 | 3/- | Chegou em 14/12/2026 09:41"_s;
        QTest::newRow("past") << past << u"13/12/2026 | 0/2 | Vencido"_s;
        QTest::newRow("cancelled") << cancelled << u"14/12/2026 a 16/12/2026 | 3/- | Cancelado"_s;
    }
    void theListWordsEachInvitation()
    {
        QFETCH(Invitations::Invitation, invitation);
        QFETCH(QString, words);
        const QDate today(2026, 12, 14);
        QCOMPARE(Pages::period(invitation) + u" | "_s + Pages::entries(invitation) + u" | "_s
                     + Pages::state(invitation, today),
                 words);
    }

    void theStyleSheetIsPartOfTheProgram()
    {
        const QByteArray css = Html::styleSheet();
        QVERIFY(css.startsWith("*{box-sizing:border-box}"));
        QVERIFY(css.contains(".qr{"));
    }
};

const QString TestPages::hostile = u"<b onclick=\"x()\">O'Hara %2&</b>"_s;

QTEST_GUILESS_MAIN(TestPages)
#include "tst_pages.moc"

// The hosts' pages as pure functions, without a request or a database: what
// a host or a guest typed comes out as text wherever it is shown, and only
// escaped text or the code's own markup can make a page.
#define ZX_USE_UTF8   // decoded text as UTF-8
#include "data/Invitations.h"
#include "web/Html.h"
#include "web/InvitationForm.h"
#include "web/Pages.h"
#include "web/QrCode.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>

#include <QtTest>

#include <type_traits>

using namespace Qt::StringLiterals;

// Checks what the page functions return as plain text, so no server or stored data is needed.
// Slots ending in _data fill a table, and Qt Test runs the slot of the same name once for each
// row, reading the columns back with QFETCH. Each slot builds its own values, so their order does
// not matter; what they share is one awkward string and its escaped form. The fixed day is Monday
// 14/12/2026, handed to the functions as today, so results do not depend on the clock. One slot
// goes further and decodes a QR picture from its pixels.
Q_DECLARE_METATYPE(Invitations::Invitation)
Q_DECLARE_METATYPE(Parcels::Parcel)

// A raw text cannot become a piece of a page, not even by accident.
static_assert(!std::is_constructible_v<Html::Safe, QString>);
// These are checked while compiling: a constructor taking plain text would stop the build before a
// test could run.
static_assert(!std::is_convertible_v<QString, Html::Safe>);
static_assert(!std::is_constructible_v<Html::Safe, const char *>);

class TestPages : public QObject
{
    Q_OBJECT

    static const QString hostile;   // markup, quotes and a marker
    // Written out by hand instead of calling Html::escape, so a mistake there cannot hide by
    // appearing on both sides of a comparison. The %2 stays as it is: escaping does not touch
    // markers.
    static QString escaped() { return u"&lt;b onclick=&quot;x()&quot;&gt;O&#39;Hara %2&amp;&lt;/b&gt;"_s; }

private slots:
    // The pages are built here, once per row, and the test only examines the finished text. A new
    // page that shows typed text needs just another row.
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
        ReleaseRequests::Request asked;
        asked.id = 3;
        asked.name = asked.company = asked.gatehouse = hostile;
        asked.hasPhoto = true;
        Parcels::Parcel parcel;
        parcel.pickupCode = parcel.carrier = parcel.tracking = parcel.place = hostile;
        // The view is filled by position, so the order of the values must follow the order of the
        // members in Pages::ListView.
        QTest::newRow("list, its notice, a request and a parcel")
            << Pages::invitations(host, {{i}, QDate(2026, 12, 14), hostile, true, {asked}, {hostile}, {parcel}}).text();
        const Invitations::Refusal refusal{Invitations::Refusal::Field::Guest, hostile};
        // This row and the next use the same function: here the last two values are 0 and an empty
        // text, in the change form they are 7 and the guest's name.
        QTest::newRow("form, its error at the field")
            << Pages::invitationForm(host, {f, hostile, QDate(2026, 12, 14), refusal, 0, QString()}).text();
        QTest::newRow("change form, the guest")
            << Pages::invitationForm(host, {f, hostile, QDate(2026, 12, 14), {}, 7, hostile}).text();
        QTest::newRow("invitation, its notice")
            << Pages::invitation(host, {i, QDate(2026, 12, 14), QString(), QString(), hostile, QString()}).text();
        QTest::newRow("cancel, asked first") << Pages::confirm(host, i, Pages::Action::Cancel, hostile).text();
        Pages::AccountView account;
        account.mail = account.awaitingCode = true;
        account.email = account.once = account.notice = account.error = hostile;
        account.errorField = u"email"_s;
        QTest::newRow("account, the address and the messages") << Pages::account(host, account).text();
        QTest::newRow("help, the host's name") << Pages::help(host).text();
        QTest::newRow("created, the guest's e-mail")
            << Pages::invitation(host, {i, QDate(2026, 12, 14), u"12345678901234567890"_s, hostile, QString(), hostile})
                   .text();
        QTest::newRow("an error's title and message") << Pages::error(hostile, hostile).text();
    }
    void whatWasTypedIsShownAsText()
    {
        QFETCH(QString, page);
        // A whole document is expected, not a fragment.
        QVERIFY(page.startsWith(u"<!DOCTYPE html>"_s));
        QVERIFY2(!page.contains(hostile), qPrintable(page));
        // Catches text escaped only in part, such as quotes replaced but the tag left open. The
        // space matters: <body> does not match. It also means the pages' own markup cannot use a b
        // tag with attributes in these rows.
        QVERIFY2(!page.contains(u"<b "_s), qPrintable(page));
        // The two checks before would also pass on a page that dropped the text, so it must appear
        // escaped at least once. Its %2 must survive too, which fails if inserted text is searched
        // for markers again.
        QVERIFY2(page.contains(escaped()), qPrintable(page));
    }

    // The heading of a signed-in page names the host, links the password
    // page and signs out with the session's token.
    void aSignedInPageHasItsHeading()
    {
        // Only the day is set, so the lists stay empty and the page must say that there are no
        // invitations.
        Pages::ListView none;
        none.today = QDate(2026, 12, 14);
        const QString page = Pages::invitations({u"SRA. CLARA"_s, u"abc123"_s}, none).text();
        QVERIFY(page.contains(u"<span>SRA. CLARA</span> <a href=\"/conta\">Minha conta</a> "
                              u"<a href=\"/senha\">Alterar senha</a> <a href=\"/ajuda\">Ajuda</a>"_s));
        // The token is the second value of the host given above, carried in a hidden field of the
        // form.
        QVERIFY(page.contains(u"<input type=\"hidden\" name=\"token\" value=\"abc123\">"_s));
        QVERIFY(page.contains(u"<p>Nenhum convite ainda.</p>"_s));
        // Before sign-in: the help, nothing of an account.
        const QString signIn = Pages::signIn(u"t"_s, QString(), QString()).text();
        QVERIFY(!signIn.contains(u"Alterar senha"_s) && !signIn.contains(u"Minha conta"_s));
        QVERIFY(signIn.contains(u"<a href=\"/ajuda\">Ajuda</a>"_s));
    }

    // The parcels waiting for the host, each with its pickup code, what
    // the gatehouse knows of it and when it came, between the requests to
    // release a visitor and the invitations; no section when none waits.
    void theParcelsWaitingAreListedWithTheirCodes_data()
    {
        QTest::addColumn<Parcels::Parcel>("parcel");
        QTest::addColumn<QString>("shown");
        Parcels::Parcel p;
        // The code is text, so its leading zero is kept.
        p.pickupCode = u"042731"_s;
        p.place = u"BLOCO A - APARTAMENTOS"_s;
        p.receivedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 5));
        Parcels::Parcel full = p;
        full.carrier = u"Correios"_s;
        full.tracking = u"AA123456785BR"_s;
        QTest::newRow("carrier and tracking code")
            << full
            << u"<div class=\"encomenda\"><p class=\"codigo\">042731</p><p>Correios · AA123456785BR<br>"
               u"Recebida em 14/12/2026 09:05<br>BLOCO A - APARTAMENTOS</p></div>"_s;
        // Without a tracking code the number of volumes follows the carrier directly, with no
        // empty separator between them. The expected piece stops before the place, which the other
        // rows cover.
        Parcels::Parcel untracked = p;
        untracked.carrier = u"Loggi"_s;
        untracked.volumes = 2;
        QTest::newRow("no tracking code, two volumes")
            << untracked << u"<p>Loggi · 2 volumes<br>Recebida em 14/12/2026 09:05<br>"_s;
        Parcels::Parcel typed = p;
        typed.pickupCode = typed.carrier = typed.place = hostile;
        // One arg() call replaces %1 in all three places. The %2 inside the escaped text stays,
        // because no second call follows that would take it for a marker.
        QTest::newRow("what the desk typed, as text")
            << typed << u"<p class=\"codigo\">%1</p><p>%1<br>Recebida em 14/12/2026 09:05<br>%1</p>"_s.arg(escaped());
        // With no carrier the paragraph starts at the day, without a line break left in front.
        QTest::newRow("nothing but the code, the day and the place")
            << p << u"<p class=\"codigo\">042731</p><p>Recebida em 14/12/2026 09:05<br>BLOCO A - APARTAMENTOS</p>"_s;
    }
    void theParcelsWaitingAreListedWithTheirCodes()
    {
        QFETCH(Parcels::Parcel, parcel);
        QFETCH(QString, shown);
        ReleaseRequests::Request asked;
        asked.id = 3;
        asked.name = u"ANA"_s;
        Pages::ListView view;
        view.today = QDate(2026, 12, 14);
        // A request is present in both pages, so its section is there to compare positions with.
        view.requests = {asked};
        const QString none = Pages::invitations({u"SR. MENDES"_s, u"t"_s}, view).text();
        QVERIFY(!none.contains(u"encomendas"_s) && !none.contains(u"Encomendas na portaria"_s));
        view.parcels = {parcel};
        const QString page = Pages::invitations({u"SR. MENDES"_s, u"t"_s}, view).text();
        QVERIFY2(page.contains(shown), qPrintable(page));
        // indexOf gives -1 when the text is missing. The comparisons below then fail as well: -1
        // is not greater than the position of the requests, which must itself be above 0.
        const qsizetype section = page.indexOf(u"<section id=\"encomendas\"><h2>Encomendas na portaria</h2>"
                                               u"<p class=\"nota\">Apresente o código na portaria para retirar.</p>"_s);
        QVERIFY2(section > page.indexOf(u"<section id=\"pedidos\">"_s)
                     && page.indexOf(u"<section id=\"pedidos\">"_s) > 0,
                 qPrintable(page));
        // If the link were missing, its -1 would be below any position and the check would fail.
        QVERIFY(section < page.indexOf(u"Novo convite</a>"_s));
        // The closing quote keeps the section's own id, encomendas, out of the count.
        QCOMPARE(page.count(u"class=\"encomenda\""_s), 1);
    }

    // A piece put in by arg() is not read again for markers.
    void piecesGoInInOneStep()
    {
        // The first piece is itself the text %2. Replacing one marker at a time would turn it into
        // 5 and give "5 5"; both go in with one call, so it stays.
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
        // Zero entries means no limit, not none left: three uses are still worded as an arrival.
        arrived.entries = 0;
        arrived.used = 3;
        arrived.lastUse = QDateTime(today, QTime(9, 41));
        Invitations::Invitation past = waiting;
        // First and last day are equal, so the period reads as one date instead of a range.
        past.first = past.last = today.addDays(-1);
        Invitations::Invitation cancelled = arrived;
        // Copied from the arrived one, so the row shows that cancelling wins over an arrival
        // today.
        cancelled.cancelled = true;
        Invitations::Invitation once = waiting;
        once.entries = 1;
        Invitations::Invitation half = waiting;
        half.used = 1;
        // An arrival on an earlier day is worded with its date, one from today with the time
        // alone.
        half.lastUse = QDateTime(today.addDays(-1), QTime(17, 35));
        const QString days = u"segunda-feira, 14/12/2026 a quarta-feira, 16/12/2026"_s;
        QTest::newRow("waiting") << waiting << days + u" | ainda não entrou (pode entrar 2 vezes) | Aguardando"_s;
        QTest::newRow("once") << once << days + u" | ainda não entrou | Aguardando"_s;
        QTest::newRow("half used, yesterday")
            << half << days + u" | entrou 1 de 2 vezes | Chegou em 13/12 às 17:35"_s;
        QTest::newRow("arrived") << arrived << days + u" | entrou 3 vezes · entradas sem limite | Chegou às 09:41"_s;
        QTest::newRow("past") << past << u"domingo, 13/12/2026 | ainda não entrou (pode entrar 2 vezes) | Encerrado"_s;
        QTest::newRow("cancelled") << cancelled << days + u" | entrou 3 vezes · entradas sem limite | Cancelado"_s;
    }
    void theListWordsEachInvitation()
    {
        QFETCH(Invitations::Invitation, invitation);
        QFETCH(QString, words);
        const QDate today(2026, 12, 14);
        // The three texts are joined so that one column holds them all and a failure shows them
        // together.
        QCOMPARE(Pages::period(invitation) + u" | "_s + Pages::entries(invitation) + u" | "_s
                     + Pages::state(invitation, today),
                 words);
    }

    // Weekdays and documents as a host reads them, and the list's section
    // of an invitation on Monday 14/12/2026.
    void wordsAndSections_data()
    {
        // Seven letters starting at Sunday, S for a day that counts: NNSNNSN has S at the third
        // and sixth place, Tuesday and Friday. An empty text means every day.
        QTest::addColumn<QString>("weekdays");
        QTest::addColumn<int>("firstInDays");
        QTest::addColumn<int>("lastInDays");
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("section");
        QTest::newRow("every day, today") << QString() << 0 << 0 << 0 << QString() << int(Pages::Section::Today);
        // The period already includes today, but today is a Monday and not among the days. The
        // next that counts is Tuesday the 15th, so the invitation is still coming.
        QTest::newRow("Tuesdays and Fridays, from tomorrow")
            << u"NNSNNSN"_s << 0 << 59 << 0 << u"Dias: terças e sextas"_s << int(Pages::Section::Coming);
        QTest::newRow("Mondays to Fridays, today")
            << u"NSSSSSN"_s << -3 << 4 << 0 << u"Dias: segundas, terças, quartas, quintas e sextas"_s
            << int(Pages::Section::Today);
        // The period runs from Sunday the 13th to Saturday the 19th. Its only Sunday has passed
        // and the next, the 20th, lies outside, so it is over before its last day.
        QTest::newRow("Sundays, none left") << u"SNNNNNN"_s << -1 << 5 << 0 << u"Dias: domingos"_s
                                            << int(Pages::Section::Over);
        QTest::newRow("all seven are every day") << u"SSSSSSS"_s << 0 << 0 << 0 << QString() << int(Pages::Section::Today);
        // One use exhausts an invitation whose number of entries is left at its default. No time
        // of last use is set, which separates this row from an arrival today.
        QTest::newRow("used up") << QString() << 0 << 0 << 1 << QString() << int(Pages::Section::Over);
        QTest::newRow("ended yesterday") << QString() << -5 << -1 << 0 << QString() << int(Pages::Section::Over);
    }
    void wordsAndSections()
    {
        QFETCH(QString, weekdays);
        QFETCH(int, firstInDays);
        QFETCH(int, lastInDays);
        QFETCH(int, used);
        QFETCH(QString, words);
        QFETCH(int, section);
        const QDate today(2026, 12, 14);
        Invitations::Invitation i;
        i.weekdays = weekdays;
        i.first = today.addDays(firstInDays);
        i.last = today.addDays(lastInDays);
        i.used = used;
        QCOMPARE(Pages::weekdays(i), words);
        QCOMPARE(int(Pages::sectionOf(i, today)), section);
    }
    // A guest who came in today stays under "Hoje", even on the last entry
    // of the last day; cancelled, it is over.
    void anArrivalTodayStaysUnderToday()
    {
        const QDate today(2026, 12, 14);
        Invitations::Invitation i;
        i.first = i.last = today;
        i.used = 1;
        // The time of the last use is what keeps this invitation under today; the same single use
        // without it counts as over.
        i.lastUse = QDateTime(today, QTime(17, 35));
        QCOMPARE(Pages::sectionOf(i, today), Pages::Section::Today);
        QCOMPARE(Pages::sectionOf(i, today.addDays(1)), Pages::Section::Over);
        i.cancelled = true;
        QCOMPARE(Pages::sectionOf(i, today), Pages::Section::Over);
    }
    void documents()
    {
        QCOMPARE(Pages::document(u"52998224725"_s), u"529.982.247-25"_s);
        // Only the last check digit differs from the number above, 6 instead of 5, so the digits
        // no longer add up and no punctuation is put in.
        QCOMPARE(Pages::document(u"52998224726"_s), u"52998224726"_s);   // not a CPF: as stored
        QCOMPARE(Pages::document(u"12.345.678-X"_s), u"12.345.678-X"_s);
    }

    // The desk's " !!!" is a full stop on the page.
    void messagesEndInAFullStop()
    {
        // The space before the marks goes too, and a text that already ends in a full stop does
        // not get a second one.
        QCOMPARE(Html::sentence(u"Informe o nome do convidado !!!"_s), u"Informe o nome do convidado."_s);
        QCOMPARE(Html::sentence(u"CPF inválido."_s), u"CPF inválido."_s);
        QVERIFY(Html::message(Html::Kind::Error, u"A data final não pode ser anterior à inicial !!!"_s)
                    .text()
                    .contains(u">A data final não pode ser anterior à inicial.</p>"_s));
    }

    // The PNG of a code reads back as the code.
    void theQrPictureReadsBack()
    {
        const QString code = u"12345678901234567890"_s;
        const QImage image = QImage::fromData(QrCode::png(code, 4), "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());
        // One byte of brightness per pixel, the layout that ImageFormat::Lum describes to the
        // reader.
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        // The view only points at the pixels, so grey must outlive it. QImage pads its rows to a
        // multiple of four bytes, so the real row length is passed; otherwise rows could be read
        // shifted.
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        // If no code is found the text is empty and the comparison fails.
        QCOMPARE(QString::fromStdString(ZXing::ReadBarcode(view).text()), code);
    }

    void theStyleSheetIsPartOfTheProgram()
    {
        const QByteArray css = Html::styleSheet();
        // The bytes are compared exactly, so adding spaces to the style sheet here or before the
        // brace below would fail the test.
        QVERIFY(css.startsWith("*{box-sizing:border-box}"));
        QVERIFY(css.contains(".qr{"));
    }
};

// Holds each of the five characters that escaping replaces, and a %2 that a second pass over
// inserted text would swallow. Changing it means changing escaped() by hand to match.
const QString TestPages::hostile = u"<b onclick=\"x()\">O'Hara %2&</b>"_s;

// Runs with a core application only, so no display is needed; QImage works without one.
QTEST_GUILESS_MAIN(TestPages)
#include "tst_pages.moc"

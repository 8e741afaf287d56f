/*
 * Builds the portal's HTML pages from the values passed in. Each page function puts a body
 * together from literal() templates, inserts text through escape(), and wraps the result with
 * Html::page(), in many cases by way of withHost(). Helpers put an invitation into words
 * (period(), weekdays(), entries(), state()) or sort it under a heading (sectionOf()), so that the
 * list, the single page and the message to the guest use the same wording. Forms carry the
 * session's token through Html::tokenField(), and some also a value named envio that the caller
 * supplies.
 */
#include "web/Pages.h"

#include "data/DocumentNumber.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using Html::escape;
using Html::literal;
using Html::Safe;
using Field = Invitations::Refusal::Field;

namespace Pages {

namespace {

QString dmy(const QDate &d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

// Gives Html::page() the host's name and token, which pages shown without a host leave out.
Safe withHost(const Host &host, const QString &title, const Safe &body)
{
    return Html::page(title, body, host.name, host.token);
}

const Safe backToList = literal(u"<p><a class=\"voltar\" href=\"/\">Meus convites</a></p>");

// Takes the address raw and escapes it here, so callers must not escape it first. The caption is
// already Safe and goes in as it is.
Safe link(const QString &href, const Safe &caption, const Safe &cssClass = literal(u"botao"))
{
    return literal(u"<a class=\"%1\" href=\"%2\">%3</a>").arg(cssClass, escape(href), caption);
}

Safe onceField(const QString &once)
{
    return literal(u"<input type=\"hidden\" name=\"envio\" value=\"%1\">").arg(escape(once));
}

// The day an invitation lets its guest in next, from the day given; invalid
// when none is left in its period.
QDate nextDay(const Invitations::Invitation &i, const QDate &from)
{
    // Qt numbers the days from Monday 1 to Sunday 7, so % 7 moves Sunday to 0, the first letter of
    // the mask. An empty mask lets any day through; one that is not empty needs all seven letters.
    for (QDate d = std::max(from, i.first); d <= i.last && d < from.addDays(8); d = d.addDays(1))
        if (i.weekdays.isEmpty() || i.weekdays.at(d.dayOfWeek() % 7) == u'S')
            return d;
    return {};
}

bool usedUp(const Invitations::Invitation &i)
{
    // An entry limit of 0 means no limit, so such an invitation is never used up. With a limit of
    // 3 it is used up from the third entry on.
    return i.entries > 0 && i.used >= i.entries;
}

// The arrival as a badge: "Chegou às 17:35" on its day, with the date
// before.
QString arrival(const Invitations::Invitation &i, const QDate &today)
{
    // Callers take the empty string as "not arrived" when they choose a badge.
    if (!i.lastUse.isValid())
        return QString();
    const QString time = i.lastUse.time().toString(u"HH:mm"_s);
    return i.lastUse.date() == today ? u"Chegou às "_s + time
                                     : u"Chegou em %1 às %2"_s.arg(i.lastUse.date().toString(u"dd/MM"_s), time);
}

// The field's id an error is shown under.
QString fieldId(Field field)
{
    // These must equal the ids written by invitationForm(). A field made of several controls is
    // known by one of them: the start hour for the hours, the first choice for the entries,
    // Sunday's box for the weekdays.
    switch (field) {
    case Field::Guest: return u"nome"_s;
    case Field::Document: return u"documento"_s;
    case Field::Period: return u"data_inicio"_s;
    case Field::Hours: return u"hora_inicio"_s;
    case Field::Entries: return u"entradas_1"_s;
    case Field::Weekdays: return u"dia_dom"_s;
    case Field::Obs: return u"obs"_s;
    case Field::Email: return u"email"_s;
    case Field::Plate: return u"placa"_s;
    case Field::None: break;
    }
    return QString();
}

// What a form field needs when the refusal is about it: its attributes, and
// the message under it.
struct FieldError
{
    // Both parts stay empty for a field without an error, so the templates can insert them without
    // a test.
    Safe attributes;
    Safe message;
};

FieldError errorAt(const Invitations::Refusal &refusal, Field field)
{
    // A refusal names one field, so the attributes, autofocus among them, go to that field and no
    // other.
    if (!refusal || refusal.field != field)
        return {};
    // For the document this gives "documento-erro": aria-describedby on the input points at the
    // paragraph with that id, and a screen reader then reads the message along with the field.
    const QString id = fieldId(field) + u"-erro"_s;
    return {literal(u" aria-invalid=\"true\" aria-describedby=\"%1\" autofocus").arg(escape(id)),
            literal(u"<p class=\"erro-campo\" id=\"%1\">%2</p>").arg(escape(id), escape(Html::sentence(refusal.text)))};
}

Safe required()
{
    return literal(u" <span class=\"obrigatorio\">(obrigatório)</span>");
}

} // namespace

QString day(const QDate &d)
{
    return Invitations::weekdayName(d) + u", "_s + dmy(d);
}

QString period(const Invitations::Invitation &i)
{
    // A single day is written once and not as a range from itself to itself.
    return i.first == i.last ? day(i.first) : day(i.first) + u" a "_s + day(i.last);
}

QString weekdays(const Invitations::Invitation &i)
{
    static const char16_t *const plural[] = {u"domingos", u"segundas", u"terças", u"quartas",
                                             u"quintas",  u"sextas",   u"sábados"};
    // Monday first, as the form lists them.
    QStringList days;
    // d runs from 1 to 7 and d % 7 from 1 to 6 and then 0, which puts Sunday last. The size test
    // in the condition keeps an empty or short mask from being read past its end.
    for (qsizetype d = 1; d <= 7 && i.weekdays.size() == 7; ++d)
        if (i.weekdays.at(d % 7) == u'S')
            days.append(QString::fromUtf16(plural[d % 7]));
    // No day or all seven means there is no restriction to tell, and callers leave the line out.
    if (days.isEmpty() || days.size() == 7)
        return QString();
    // The last name is taken off first so that it can follow "e": "NSNSNSN" gives "Dias: segundas,
    // quartas e sextas", and a single day gives "Dias: segundas". invitation() cuts this
    // six-character prefix off again, so the two must change together.
    const QString last = days.takeLast();
    return u"Dias: "_s + (days.isEmpty() ? last : days.join(u", "_s) + u" e "_s + last);
}

QString entries(const Invitations::Invitation &i)
{
    const auto times = [](int n) { return n == 1 ? u"1 vez"_s : u"%1 vezes"_s.arg(n); };
    // Without a limit there is no total to compare with, only the number of entries so far.
    if (i.entries == 0)
        return i.used == 0 ? u"entradas sem limite"_s : u"entrou %1 · entradas sem limite"_s.arg(times(i.used));
    if (i.used == 0)
        return i.entries == 1 ? u"ainda não entrou"_s : u"ainda não entrou (pode entrar %1)"_s.arg(times(i.entries));
    // One entry used out of three reads "entrou 1 de 3 vezes"; the singular or plural follows the
    // limit, not the entries used.
    return u"entrou %1 de %2"_s.arg(i.used).arg(times(i.entries));
}

QString state(const Invitations::Invitation &i, const QDate &today)
{
    // The order decides: a cancellation hides an arrival, and an arrival hides the end of the
    // period, so a guest who came last month still shows when and not "Encerrado".
    if (i.cancelled)
        return u"Cancelado"_s;
    if (i.lastUse.isValid())
        return arrival(i, today);
    if (i.last < today)
        return u"Encerrado"_s;
    return u"Aguardando"_s;
}

QString document(const QString &stored)
{
    const QString digits = DocumentNumber::normalised(stored).trimmed();
    // Only 11 digits that pass the CPF check are grouped, as 3, 3, 3 and 2. Anything else, such as
    // an RG, is shown exactly as stored.
    if (digits.size() == 11 && DocumentNumber::validCpf(digits))
        return u"%1.%2.%3-%4"_s.arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 3), digits.mid(9, 2));
    return stored;
}

Section sectionOf(const Invitations::Invitation &i, const QDate &today)
{
    // A guest who came in today is today's news, even on the last entry.
    if (!i.cancelled && i.lastUse.isValid() && i.lastUse.date() == today)
        return Section::Today;
    // Comes after the test for today's arrival. An invitation used up yesterday is over even if
    // its period still runs.
    if (i.cancelled || usedUp(i) || i.last < today)
        return Section::Over;
    // The weekdays can leave no day before the period ends: on a Wednesday, an invitation for
    // Mondays only that lasts until Friday has none left and is over.
    const QDate next = nextDay(i, today);
    if (!next.isValid())
        return Section::Over;
    return next == today ? Section::Today : Section::Coming;
}

Safe signIn(const QString &token, const QString &user, const QString &error)
{
    Safe body;
    if (!error.isEmpty())
        body += Html::message(Html::Kind::Error, error);
    // After a failed attempt the user name is filled in again, escaped, while the password has to
    // be typed anew.
    body += literal(u"<form method=\"post\" action=\"/entrar\">%1"
                    u"<label for=\"usuario\">Usuário</label><input id=\"usuario\" name=\"usuario\" type=\"text\" "
                    u"autocomplete=\"username\" autocapitalize=\"none\" maxlength=\"60\" required value=\"%2\">"
                    u"<label for=\"senha\">Senha</label><input id=\"senha\" name=\"senha\" type=\"password\" "
                    u"autocomplete=\"current-password\" maxlength=\"200\" required>"
                    u"<button type=\"submit\">Entrar</button></form>"
                    u"<p class=\"nota\">Esqueceu a senha? Fale com a administração do prédio.</p>")
                .arg(Html::tokenField(token), escape(user));
    // Nobody is signed in yet, so the page gets no host name or token; the form has its own token.
    return Html::page(u"Entrar"_s, body);
}

// One page for two cases: the forced change of a provisional password and a change the host asks
// for. The caller picks the kind of the message, so the same place shows an error or a success.
Safe password(const Host &host, bool mustChange, Html::Kind kind, const QString &message)
{
    Safe body;
    if (!message.isEmpty())
        body += Html::message(kind, message);
    if (mustChange)
        body += literal(u"<p>Troque a senha provisória por uma sua, de pelo menos 10 caracteres.</p>");
    // A template filled three times below. %1 stands for the label's target, the id and the name
    // at once, so the three cannot drift apart; %3 tells password managers whether to fill in the
    // current password or offer a new one.
    const Safe field = literal(u"<label for=\"%1\">%2</label><input id=\"%1\" name=\"%1\" type=\"password\" "
                               u"autocomplete=\"%3\" maxlength=\"200\" required>");
    body += literal(u"<form method=\"post\" action=\"/senha\">%1%2%3%4<button type=\"submit\">%5</button>"
                    u"</form>")
                .arg(Html::tokenField(host.token),
                     field.arg(literal(u"senha_atual"),
                               mustChange ? literal(u"Senha provisória (recebida da administração)")
                                          : literal(u"Senha atual"),
                               literal(u"current-password")),
                     field.arg(literal(u"nova_senha"), literal(u"Nova senha"), literal(u"new-password")),
                     field.arg(literal(u"confirmacao"), literal(u"Confirmação da nova senha"),
                               literal(u"new-password")),
                     mustChange ? literal(u"Criar senha") : literal(u"Trocar senha"));
    // While the change is forced the page offers no link to the list.
    if (!mustChange)
        body += backToList;
    return withHost(host, mustChange ? u"Crie sua senha"_s : u"Senha"_s, body);
}

Safe invitations(const Host &host, const ListView &view)
{
    const QList<Invitations::Invitation> &list = view.invitations;
    const QDate &today = view.today;
    Safe body;
    if (!view.notice.isEmpty())
        body += Html::message(view.noticeRefused ? Html::Kind::Error : Html::Kind::Ok, view.notice);
    // Each withdrawn request gets its own message, with the visitor's name in a separate paragraph
    // where it is escaped.
    for (const QString &name : view.withdrawn)
        body += Html::message(Html::Kind::Error, u"Pedido cancelado pela portaria."_s)
                + literal(u"<p class=\"nota\">Visitante: %1</p>").arg(escape(name));
    // The requests for release come before the parcels and the invitations, and without any the
    // whole section is left out, heading included.
    if (!view.requests.isEmpty()) {
        body += literal(u"<section id=\"pedidos\"><h2>Pedidos de liberação</h2>");
        for (const ReleaseRequests::Request &r : view.requests) {
            // Filled twice for each request. %2 is the last part of the address, so "liberar" and
            // "recusar" post to different paths, and each button has its own form with its own
            // token.
            const Safe answer = literal(u"<form method=\"post\" action=\"/liberacoes/%1/%2\">%3"
                                        u"<button type=\"submit\"%4>%5</button></form>");
            // The image is written only when there is a photo, so the browser does not ask for one
            // that is missing. The company's line goes the same way, and a request without a
            // gatehouse name falls back to "Portaria".
            body += literal(u"<div class=\"pedido\">%1<p><span class=\"nome\">%2</span>%3<br>%4 às %5</p>"
                            u"<div class=\"respostas\">%6%7</div></div>")
                        .arg(!r.hasPhoto ? Safe()
                                               : literal(u"<img class=\"foto\" src=\"/liberacoes/%1/foto\" "
                                                         u"alt=\"Foto do visitante\" width=\"160\" height=\"120\">")
                                                     .arg(Html::number(r.id)),
                             escape(r.name),
                             r.company.isEmpty() ? Safe() : literal(u"<br>%1").arg(escape(r.company)),
                             escape(r.gatehouse.isEmpty() ? u"Portaria"_s : r.gatehouse),
                             escape(r.askedAt.time().toString(u"HH:mm"_s)),
                             answer.arg(Html::number(r.id), literal(u"liberar"), Html::tokenField(host.token), Safe(),
                                        literal(u"Liberar")),
                             answer.arg(Html::number(r.id), literal(u"recusar"), Html::tokenField(host.token),
                                        literal(u" class=\"perigo\""), literal(u"Recusar")));
        }
        body += literal(u"</section>");
    }
    if (!view.parcels.isEmpty()) {
        body += literal(u"<section id=\"encomendas\"><h2>Encomendas na portaria</h2>"
                        u"<p class=\"nota\">Apresente o código na portaria para retirar.</p>");
        for (const Parcels::Parcel &p : view.parcels) {
            // Gathers only what is known. A carrier and 3 volumes, without tracking, give the
            // carrier, a dot and "3 volumes"; one volume goes unsaid. With nothing known the line
            // and its break are left out.
            QStringList what;
            if (!p.carrier.isEmpty())
                what.append(p.carrier);
            if (!p.tracking.isEmpty())
                what.append(p.tracking);
            if (p.volumes > 1)
                what.append(u"%1 volumes"_s.arg(p.volumes));
            body += literal(u"<div class=\"encomenda\"><p class=\"codigo\">%1</p><p>%2Recebida em %3<br>%4</p></div>")
                        .arg(escape(p.pickupCode),
                             what.isEmpty() ? Safe() : literal(u"%1<br>").arg(escape(what.join(u" · "_s))),
                             escape(p.receivedAt.toString(u"dd/MM/yyyy HH:mm"_s)), escape(p.place));
        }
        body += literal(u"</section>");
    }
    body += literal(u"<p><a class=\"botao\" href=\"/convites/novo\">Novo convite</a></p>");
    if (list.isEmpty())
        body += literal(u"<p>Nenhum convite ainda.</p>");

    // Indexed by the number of the Section, so Today, Coming and Over must stay 0, 1 and 2, in
    // step with the titles and ids below.
    QList<Invitations::Invitation> sections[3];
    for (const Invitations::Invitation &i : list)
        sections[int(sectionOf(i, today))].append(i);
    // Today's by the hour they start (all day first), those to come by the
    // day they are next expected, those over the latest first.
    const auto byHour = [](const auto &a, const auto &b) {
        // All day counts as -1 and so sorts before midnight, which is 0; 08:00 is 28800000. Equal
        // hours go by the guest's name.
        return std::pair{a.from.isValid() ? a.from.msecsSinceStartOfDay() : -1, a.guest}
               < std::pair{b.from.isValid() ? b.from.msecsSinceStartOfDay() : -1, b.guest};
    };
    // The sort is stable, so invitations with the same hour and name keep the order they came in.
    std::stable_sort(sections[0].begin(), sections[0].end(), byHour);
    // sectionOf() puts an invitation here only when nextDay() finds a day, so both dates are
    // valid. On the same day the hour decides.
    std::stable_sort(sections[1].begin(), sections[1].end(), [&](const auto &a, const auto &b) {
        const QDate da = nextDay(a, today), db = nextDay(b, today);
        return da != db ? da < db : byHour(a, b);
    });
    // For the same last day the higher id comes first, which keeps the order the same from one
    // page load to the next.
    std::stable_sort(sections[2].begin(), sections[2].end(), [](const auto &a, const auto &b) {
        return a.last != b.last ? a.last > b.last : a.id > b.id;
    });

    static const char16_t *const titles[] = {u"Hoje", u"Próximos", u"Encerrados e cancelados"};
    static const char16_t *const ids[] = {u"hoje", u"proximos", u"encerrados"};
    for (int s = 0; s < 3; ++s) {
        // A heading without cards is not written.
        if (sections[s].isEmpty())
            continue;
        body += literal(u"<section id=\"%1\"><h2>%2</h2>")
                    .arg(escape(QString::fromUtf16(ids[s])), escape(QString::fromUtf16(titles[s])));
        // as_const keeps the loop from detaching the list, which would copy it.
        for (const Invitations::Invitation &i : std::as_const(sections[s])) {
            const QString days = weekdays(i);
            const QString arrived = arrival(i, today);
            Safe badge;
            // A cancellation wins over an arrival. An invitation with neither gets an empty badge,
            // and its state can be read from the section it stands in.
            if (i.cancelled)
                badge = literal(u"<span class=\"selo cancelado\">Cancelado</span>");
            else if (!arrived.isEmpty())
                badge = literal(u"<span class=\"selo chegou\">%1</span>").arg(escape(arrived));
            body += literal(u"<a class=\"convite\" href=\"/convites/%1\"><span class=\"nome\">%2</span>%3"
                            u"<span class=\"linha-convite\">%4</span><span class=\"linha-convite\">%5%6</span>"
                            u"<span class=\"linha-convite\">%7</span></a>")
                        .arg(Html::number(i.id), escape(i.guest), badge, escape(period(i)),
                             escape(Invitations::hoursText(i)),
                             days.isEmpty() ? Safe() : literal(u" · %1").arg(escape(days)), escape(entries(i)));
        }
        body += literal(u"</section>");
    }
    return withHost(host, u"Meus convites"_s, body);
}

Safe invitationForm(const Host &host, const FormView &view)
{
    const InvitationForm &f = view.form;
    // An id above 0 means an existing invitation is being changed. That decides the address posted
    // to, whether the guest's fields appear, and where the link at the end leads.
    const bool change = view.invitationId > 0;
    const Invitations::Refusal &refusal = view.refusal;
    Safe body;
    // The refusal is told at the top as well as under its field, so it is still seen when that
    // field is not on the page.
    if (refusal)
        body += Html::message(Html::Kind::Error, refusal.text);
    body += literal(u"<form method=\"post\" action=\"%1\">%2%3")
                .arg(change ? literal(u"/convites/%1/alterar").arg(Html::number(view.invitationId))
                            : literal(u"/convites"),
                     Html::tokenField(host.token), onceField(view.once));

    // In a change the guest appears as text only. No name or document is posted then, and
    // InvitationForm::read() leaves both empty.
    if (change) {
        body += literal(u"<p class=\"convidado\">Convidado: <strong>%1</strong></p>").arg(escape(view.guest));
    } else {
        const FieldError guest = errorAt(refusal, Field::Guest);
        body += literal(u"<label for=\"nome\">Nome do convidado%1</label><input id=\"nome\" name=\"nome\" "
                        u"type=\"text\" maxlength=\"60\" required autocomplete=\"off\" value=\"%2\"%3>%4")
                    .arg(required(), escape(f.nome), guest.attributes, guest.message);
        const FieldError doc = errorAt(refusal, Field::Document);
        body += literal(u"<label for=\"documento\">CPF ou RG (opcional: com o documento a portaria encontra o "
                        u"convite mesmo sem o código)</label><input id=\"documento\" name=\"documento\" type=\"text\" "
                        u"maxlength=\"20\" inputmode=\"text\" autocomplete=\"off\" value=\"%1\"%2>%3")
                    .arg(escape(f.documento), doc.attributes, doc.message);
    }

    // Asked only for a new invitation, and only when the view says that mail is available.
    if (!change && view.mail) {
        const FieldError email = errorAt(refusal, Field::Email);
        body += literal(u"<label for=\"email\">E-mail do convidado (opcional)</label><input id=\"email\" name=\"email\" "
                        u"type=\"email\" maxlength=\"254\" inputmode=\"email\" autocomplete=\"off\" "
                        u"autocapitalize=\"none\" value=\"%1\"%2>%3")
                    .arg(escape(f.email), email.attributes, email.message);
    }

    const FieldError period = errorAt(refusal, Field::Period);
    // A template for both dates. %1 serves the label, the id and the name, which must be the names
    // that InvitationForm::read() looks up.
    const Safe date = literal(u"<label for=\"%1\">%2%3</label><div class=\"data\"><input id=\"%1\" name=\"%1\" "
                              u"type=\"date\" required min=\"%4\" value=\"%5\"%6><span class=\"formato\">dd/mm/aaaa"
                              u"</span></div>");
    // Date inputs take yyyy-MM-dd for both min and value whatever the browser displays, so the ISO
    // form is needed here.
    const Safe min = escape(view.firstAllowed.toString(Qt::ISODate));
    body += date.arg(literal(u"data_inicio"), literal(u"Primeiro dia"), required(), min, escape(f.inicio),
                     period.attributes);
    // The last day gets no error attributes: an error of the period belongs to both dates, but
    // only one input may take the focus. Its message follows the pair.
    body += date.arg(literal(u"data_fim"), literal(u"Último dia"), required(), min, escape(f.fim), Safe());
    body += period.message;

    const FieldError hours = errorAt(refusal, Field::Hours);
    // An error of either hour is marked on the first one, as fieldId() names it, and the message
    // stands below both.
    body += literal(u"<div class=\"horario\"><span>Horário:</span> <label for=\"hora_inicio\">das</label>"
                    u"<input id=\"hora_inicio\" name=\"hora_inicio\" type=\"time\" value=\"%1\"%2>"
                    u"<label for=\"hora_fim\">às</label><input id=\"hora_fim\" name=\"hora_fim\" type=\"time\" "
                    u"value=\"%3\"> <span class=\"nota\">(em branco: o dia todo)</span></div>%4")
                .arg(escape(f.horaInicio), hours.attributes, escape(f.horaFim), hours.message);

    const FieldError days = errorAt(refusal, Field::Weekdays);
    body += literal(u"<fieldset class=\"dias\"><legend>Somente nestes dias (nenhum marcado: todos os dias)</legend>");
    // All seven boxes share the name "dias", so each ticked one is posted as a repeated field that
    // InvitationForm::read() collects.
    for (qsizetype d = 1; d <= 7; ++d) {
        const qsizetype k = d % 7;   // Monday first, Sunday last
        // Index 0 is Sunday in weekdayValues. Its box is listed last but carries the error
        // attributes, to agree with the id that fieldId() gives for the weekdays.
        const QString &value = InvitationForm::weekdayValues.at(k);
        body += literal(u"<input class=\"dia\" type=\"checkbox\" id=\"dia_%1\" name=\"dias\" value=\"%1\"%2%3>"
                        u"<label for=\"dia_%1\">%4</label>")
                    .arg(escape(value), f.dias.contains(value) ? literal(u" checked") : Safe(),
                         k == 0 ? days.attributes : Safe(), escape(InvitationForm::weekdayCaptions.at(k)));
    }
    body += literal(u"</fieldset>") + days.message;

    // Nothing chosen yet: the page's script picks by the period as it is
    // typed, and without it the service does the same.
    const FieldError entries = errorAt(refusal, Field::Entries);
    // %1 and %2 give the id and the value, %3 the tick, %4 the error attributes and %5 the
    // caption. The shared name makes the three choices exclude one another.
    const Safe option = literal(u"<label class=\"opcao\"><input type=\"radio\" id=\"entradas_%1\" name=\"entradas\" "
                                u"value=\"%2\"%3%4> %5</label>");
    // The mark is there only while nothing is chosen, so a choice the host has posted is shown
    // again as it was.
    body += literal(u"<fieldset class=\"entradas\"%1><legend>Quantas vezes pode entrar?</legend>")
                .arg(f.entradas.isEmpty() ? literal(u" data-automatico=\"sim\"") : Safe());
    body += option.arg(literal(u"1"), literal(u"1"), f.entradas == u"1"_s ? literal(u" checked") : Safe(),
                       entries.attributes, literal(u"uma vez"));
    body += option.arg(literal(u"0"), literal(u"0"), f.entradas == u"0"_s ? literal(u" checked") : Safe(), Safe(),
                       literal(u"sem limite"));
    body += option.arg(literal(u"n"), literal(u"n"), f.entradas == u"n"_s ? literal(u" checked") : Safe(), Safe(),
                       literal(u"outro número:"));
    // Shown whatever the choice, but InvitationForm::parse() reads the number only when "n" is
    // chosen. min and max guide the browser alone.
    body += literal(u"<input id=\"entradas_numero\" name=\"entradas_numero\" type=\"number\" min=\"1\" max=\"%1\" "
                    u"inputmode=\"numeric\" aria-label=\"Número de entradas\" value=\"%2\"></fieldset>%3")
                .arg(Html::number(Invitations::maxEntries), escape(f.entradasNumero), entries.message);

    // The plate is asked for only when the view says so; otherwise the form posts none and the
    // field reads as empty.
    if (view.plates) {
        const FieldError plate = errorAt(refusal, Field::Plate);
        body += literal(u"<label for=\"placa\">Placa do carro (opcional)</label><input id=\"placa\" name=\"placa\" "
                        u"type=\"text\" maxlength=\"8\" autocomplete=\"off\" autocapitalize=\"characters\" "
                        u"placeholder=\"AAA1A23\" value=\"%1\"%2>%3")
                    .arg(escape(f.placa), plate.attributes, plate.message);
    }

    const FieldError obs = errorAt(refusal, Field::Obs);
    // A textarea holds its text between its tags and not in an attribute. The text must be escaped
    // there too, or a closing tag typed into the remarks would end the field early.
    body += literal(u"<label for=\"obs\">Observações</label><textarea id=\"obs\" name=\"obs\" maxlength=\"200\" "
                    u"rows=\"2\"%1>%2</textarea>%3")
                .arg(obs.attributes, escape(f.obs), obs.message);
    body += literal(u"<button type=\"submit\">%1</button></form>")
                .arg(change ? literal(u"Salvar alterações") : literal(u"Criar convite"));
    if (!change)
        body += literal(u"<p class=\"nota\">O documento do convidado é opcional. Os dados do convidado são usados "
                        u"apenas pela portaria e apagados 90 dias após o fim do convite.</p>");
    body += change ? literal(u"<p><a class=\"voltar\" href=\"/convites/%1\">Voltar ao convite</a></p>")
                         .arg(Html::number(view.invitationId))
                   : backToList;
    // The script stands after the form, so the fields it works on already exist when it runs.
    return Html::page(change ? u"Alterar o convite de %1"_s.arg(view.guest) : u"Novo convite"_s,
                      body + literal(u"<script src=\"/portal.js\"></script>"), host.name, host.token);
}

Safe invitation(const Host &host, const InvitationView &view)
{
    const Invitations::Invitation &i = view.invitation;
    Safe body;
    if (!view.notice.isEmpty())
        body += Html::message(Html::Kind::Ok, view.notice);
    // The code reaches the page apart from the invitation, and only when the caller has it. Its
    // presence also decides below whether sending links, the offer to invite someone else and the
    // note about a lost code appear.
    if (!view.code.isEmpty())
        body += Html::message(Html::Kind::Ok, view.codeMessage)
                + literal(u"<p class=\"codigo\">%1</p>").arg(escape(Invitations::grouped(view.code)))
                + literal(u"<img class=\"qr\" src=\"/convites/%1/qr.png\" alt=\"QR code do convite\" width=\"264\" "
                          u"height=\"264\"><p class=\"nota\">Para guardar o QR code, toque nele e segure.</p>")
                      .arg(Html::number(i.id));
    if (!view.code.isEmpty()) {
        if (!view.guestEmail.isEmpty())
            body += literal(u"<p class=\"nota\">O convite e o código também vão por e-mail para %1.</p>")
                        .arg(escape(view.guestEmail));
        // The host's own phone sends it: no script, no mail server.
        const QString text = invitationText(host.name, i, view.code);
        // Percent-encoding keeps line breaks and signs such as an ampersand in a name inside the
        // text parameter; unencoded, an ampersand would start another parameter.
        const QString whatsapp = u"https://wa.me/?text="_s + QString::fromLatin1(QUrl::toPercentEncoding(text));
        // All three values go in with one call of arg(). The encoded texts are full of sequences
        // such as %20, which a further arg() could take for its own place marker.
        const QString mailto = u"mailto:%1?subject=%2&body=%3"_s.arg(
            QString::fromLatin1(QUrl::toPercentEncoding(view.guestEmail, "@")),
            QString::fromLatin1(QUrl::toPercentEncoding(invitationSubject(host.name, i))),
            QString::fromLatin1(QUrl::toPercentEncoding(QString(text).replace(u"\n"_s, u"\r\n"_s))));
        // link() escapes the whole address for HTML, including the ampersand between subject and
        // body, so it is passed unescaped here.
        body += literal(u"<div class=\"acoes\">%1%2</div>")
                    .arg(link(whatsapp, literal(u"Enviar pelo WhatsApp")), link(mailto, literal(u"Enviar por e-mail")));
    }
    // A template for each row of the description list. Rows for the document, weekdays, plate and
    // remarks are left out when there is nothing to show.
    const Safe item = literal(u"<dt>%1</dt><dd>%2</dd>");
    body += literal(u"<dl>") + item.arg(literal(u"Convidado"), escape(i.guest));
    if (!i.document.isEmpty())
        body += item.arg(literal(u"Documento"), escape(document(i.document)));
    body += item.arg(literal(u"Período"), escape(period(i)))
            + item.arg(literal(u"Horário"), escape(Invitations::hoursText(i)));
    // Drops the six characters of "Dias: " that weekdays() puts in front, as the row has that
    // label already: "Dias: segundas" becomes "segundas".
    if (const QString days = weekdays(i); !days.isEmpty())
        body += item.arg(literal(u"Dias"), escape(days.mid(6)));
    body += item.arg(literal(u"Entradas"), escape(entries(i)));
    const QString arrived = arrival(i, view.today);
    // state() is reached only for an invitation neither cancelled nor used, so here it gives
    // "Encerrado" or "Aguardando". The other two cases get a badge.
    body += item.arg(literal(u"Situação"),
                     i.cancelled          ? literal(u"<span class=\"selo cancelado\">Cancelado</span>")
                     : arrived.isEmpty()  ? escape(state(i, view.today))
                                          : literal(u"<span class=\"selo chegou\">%1</span>").arg(escape(arrived)));
    if (!i.plate.isEmpty())
        body += item.arg(literal(u"Placa do carro"), escape(i.plate));
    if (!i.obs.isEmpty())
        body += item.arg(literal(u"Observações"), escape(i.obs));
    body += literal(u"</dl>");
    // A cancelled invitation offers no further action, only the way back to the list.
    if (!i.cancelled) {
        const QString base = u"/convites/%1"_s.arg(i.id);
        body += literal(u"<div class=\"acoes\">");
        // Passes this invitation's id in "como", so the new form can start from it. Offered only
        // while the code is on the page.
        if (!view.code.isEmpty())
            body += link(u"/convites/novo?como=%1"_s.arg(i.id), literal(u"Convidar outra pessoa para o mesmo horário"));
        body += link(base + u"/alterar"_s, literal(u"Alterar"));
        // The note on a lost code would be out of place while the code is still shown.
        if (view.code.isEmpty())
            body += literal(u"<p class=\"nota\">Perdeu o código? Gere um novo (o anterior deixa de valer).</p>");
        // Both links only open the page built by confirm(); the change itself takes the post of
        // the form there.
        body += link(base + u"/codigo"_s, literal(u"Gerar novo código"));
        body += link(base + u"/cancelar"_s, literal(u"Cancelar convite"), literal(u"botao perigo"));
        body += literal(u"</div>");
    }
    body += backToList;
    return withHost(host, u"Convite de "_s + i.guest, body);
}

Safe invitationNotFound(const Host &host)
{
    return withHost(host, u"Convite não encontrado."_s, backToList);
}

// Asks before a code stops being valid. Both actions share one template, and the form posts to the
// address that matches the action: "cancelar" or "codigo".
Safe confirm(const Host &host, const Invitations::Invitation &i, Action action, const QString &once)
{
    const bool cancel = action == Action::Cancel;
    // The guest's name goes in as plain text here, and the finished question is escaped as a whole
    // below.
    const QString question = cancel ? u"Cancelar o convite de %1? O código deixará de valer."_s.arg(i.guest)
                                    : u"Gerar um novo código? O anterior deixará de valer."_s;
    const Safe body =
        literal(u"<p class=\"pergunta\">%1</p><form method=\"post\" action=\"/convites/%2/%3\">%4%5"
                u"<button type=\"submit\"%6>%7</button></form>"
                u"<p><a class=\"voltar\" href=\"/convites/%2\">Voltar sem %8</a></p>")
            .arg(escape(question), Html::number(i.id), cancel ? literal(u"cancelar") : literal(u"codigo"),
                 Html::tokenField(host.token), onceField(once), cancel ? literal(u" class=\"perigo\"") : Safe(),
                 cancel ? literal(u"Cancelar convite") : literal(u"Gerar novo código"),
                 cancel ? literal(u"cancelar") : literal(u"gerar"));
    return withHost(host, (cancel ? u"Cancelar o convite de "_s : u"Novo código para "_s) + i.guest, body);
}

QString invitationSubject(const QString &hostName, const Invitations::Invitation &i)
{
    // Without a place the dash is dropped too, so the subject does not end in an empty half.
    return i.place.isEmpty() ? u"Convite de %1"_s.arg(hostName) : u"Convite de %1 — %2"_s.arg(hostName, i.place);
}

QString invitationText(const QString &hostName, const Invitations::Invitation &i, const QString &code)
{
    // The empty strings become blank lines between the paragraphs when the list is joined.
    QStringList lines{u"Olá, %1."_s.arg(i.guest), QString(),
                      i.place.isEmpty() ? u"%1 convidou você."_s.arg(hostName)
                                        : u"%1 convidou você para %2."_s.arg(hostName, i.place),
                      QString(), u"Período: "_s + period(i)};
    // Used with its "Dias: " prefix, unlike on the page, because here the line has no label of its
    // own.
    if (const QString days = weekdays(i); !days.isEmpty())
        lines.append(days);
    lines << u"Horário: "_s + Invitations::hoursText(i) << QString()
          << u"Código do convite: "_s + Invitations::grouped(code) << QString()
          << u"Apresente este código na portaria."_s;
    // Lines end in a plain line feed; the mailto link in invitation() turns them into the CR LF
    // that mail addresses call for.
    return lines.join(u'\n');
}

Safe account(const Host &host, const AccountView &view)
{
    Safe body;
    if (!view.notice.isEmpty())
        body += Html::message(Html::Kind::Ok, view.notice);
    if (!view.error.isEmpty())
        body += Html::message(Html::Kind::Error, view.error);
    // Without mail there is nothing to set, so the page ends here with an explanation and no form.
    // A notice or an error given by the caller is still shown above it.
    if (!view.mail) {
        body += literal(u"<p>Este prédio ainda não envia e-mails pelo portal. Fale com a administração.</p>");
        return withHost(host, u"Minha conta"_s, body + backToList);
    }
    // The counterpart of errorAt() for this page, where the error is tied to a field by its name.
    // The names used are "email" and "codigo", which are also the ids of the inputs.
    const auto errorFor = [&](const QString &field) -> FieldError {
        if (view.error.isEmpty() || view.errorField != field)
            return {};
        const QString id = field + u"-erro"_s;
        return {literal(u" aria-invalid=\"true\" aria-describedby=\"%1\" autofocus").arg(escape(id)),
                literal(u"<p class=\"erro-campo\" id=\"%1\">%2</p>").arg(escape(id), escape(view.error))};
    };
    const FieldError email = errorFor(u"email"_s);
    QString state;
    // Without an address there is nothing to confirm, and the line about its state is left out.
    if (!view.email.isEmpty())
        state = view.confirmed ? u"E-mail confirmado."_s
                               : u"E-mail ainda não confirmado: nada é enviado a ele antes disso."_s;
    // All nine places are filled in one call. The boxes for requests and parcels appear only when
    // offered; a box that is absent and one left unticked both post nothing, so the form alone
    // does not tell them apart.
    body += literal(u"<form method=\"post\" action=\"/conta\">%1%2"
                    u"<label for=\"email\">Seu e-mail</label><input id=\"email\" name=\"email\" type=\"email\" "
                    u"maxlength=\"254\" inputmode=\"email\" autocomplete=\"email\" autocapitalize=\"none\" "
                    u"value=\"%3\"%4>%5%6"
                    u"<label class=\"opcao\"><input type=\"checkbox\" name=\"avisar_chegada\" value=\"S\"%7> "
                    u"Avisar quando um convidado chegar</label>%8%9"
                    u"<button type=\"submit\">Salvar</button></form>")
                .arg(Html::tokenField(host.token),
                     literal(u"<input type=\"hidden\" name=\"envio\" value=\"%1\">").arg(escape(view.once)),
                     escape(view.email), email.attributes, email.message,
                     state.isEmpty() ? Safe() : literal(u"<p class=\"nota\">%1</p>").arg(escape(state)),
                     view.notify ? literal(u" checked") : Safe(),
                     view.offerRequests
                         ? literal(u"<label class=\"opcao\"><input type=\"checkbox\" name=\"avisar_liberacao\" "
                                   u"value=\"S\"%1> Avisar quando a portaria pedir liberação</label>")
                               .arg(view.notifyRequests ? literal(u" checked") : Safe())
                         : Safe(),
                     view.offerParcels
                         ? literal(u"<label class=\"opcao\"><input type=\"checkbox\" name=\"avisar_encomenda\" "
                                   u"value=\"S\"%1> Avisar quando chegar uma encomenda</label>")
                               .arg(view.notifyParcels ? literal(u" checked") : Safe())
                         : Safe());
    // A separate form with its own address and its own envio value, since it is submitted apart
    // from the one above. It appears only while a code is awaited, and it shows the address the
    // code went to.
    if (view.awaitingCode) {
        const FieldError code = errorFor(u"codigo"_s);
        body += literal(u"<form method=\"post\" action=\"/conta/confirmar\">%1%2"
                        u"<label for=\"codigo\">Código enviado para %3</label><input id=\"codigo\" name=\"codigo\" "
                        u"type=\"text\" inputmode=\"numeric\" autocomplete=\"one-time-code\" maxlength=\"6\" "
                        u"required%4>%5<button type=\"submit\">Confirmar e-mail</button></form>"
                        u"<p class=\"nota\">Não chegou? Confira o endereço e toque em Salvar para receber um novo "
                        u"código.</p>")
                    .arg(Html::tokenField(host.token), onceField(view.codeOnce), escape(view.email), code.attributes,
                         code.message);
    }
    return withHost(host, u"Minha conta"_s, body + backToList);
}

Safe help(const Host &host)
{
    // Fixed text with no values put in. Its figures must follow the code: the 6 numbers of the
    // confirmation, for one, match the maxlength of that field in account().
    const Safe body = literal(
        u"<h2>Convidar</h2>"
        u"<p>Em <a href=\"/convites/novo\">Novo convite</a>, informe o nome do convidado, os dias e, se quiser, "
        u"o horário e os dias da semana. O CPF ou RG é opcional: com ele a portaria encontra o convite mesmo sem o "
        u"código.</p>"
        u"<p>Ao criar o convite aparecem um código de 20 números e um QR code. Envie ao convidado na hora (pelo "
        u"WhatsApp, por e-mail ou como preferir): por segurança o código não aparece de novo. Perdeu? Abra o convite "
        u"e gere um novo código; o anterior deixa de valer.</p>"
        u"<h2>Na portaria</h2>"
        u"<p>O convidado mostra o código ou o QR code na portaria, ou informa o documento, quando você o cadastrou. "
        u"A portaria confere o dia, o horário e quantas vezes ele ainda pode entrar.</p>"
        u"<h2>E-mails</h2>"
        u"<p>Em <a href=\"/conta\">Minha conta</a> você cadastra seu e-mail. Enviamos um código de 6 números para "
        u"confirmar o endereço. Marque \"Avisar quando um convidado chegar\" para receber um e-mail a cada chegada; "
        u"desmarque para parar. Se você informar o e-mail do convidado no convite, ele recebe o código e o QR code "
        u"por e-mail.</p>"
        u"<h2>Senha</h2>"
        u"<p>Para trocar a senha, use <a href=\"/senha\">Alterar senha</a>, no alto da página.</p>"
        u"<h2>Não tem acesso?</h2>"
        u"<p>O acesso ao portal é dado pela administração do prédio. Esqueceu a senha ou o acesso foi bloqueado? "
        u"Fale com a administração.</p>");
    const QString title = u"Ajuda"_s;
    // The help can also be read without signing in. An empty host name marks that case, and the
    // link then leads to the sign-in page instead of the list.
    return host.name.isEmpty() ? Html::page(title, body + literal(u"<p><a class=\"voltar\" href=\"/entrar\">Entrar</a></p>"))
                               : withHost(host, title, body + backToList);
}

// Needs no host, so it can answer a request whose sender is unknown. The link leads to the start
// page, where a fresh form can be opened.
Safe refused()
{
    return Html::page(u"Pedido recusado"_s,
                      Html::message(Html::Kind::Error, u"O pedido não pôde ser aceito. Abra a página de novo."_s)
                          + literal(u"<p><a class=\"voltar\" href=\"/\">Voltar</a></p>"));
}

Safe notFound()
{
    return Html::page(u"Página não encontrada"_s, backToList);
}

Safe tooLarge()
{
    // The title alone carries the message, so the body is empty.
    return Html::page(u"Pedido grande demais"_s, Safe());
}

Safe error(const QString &title, const QString &message)
{
    return Html::page(title, Html::message(Html::Kind::Error, message));
}

} // namespace Pages

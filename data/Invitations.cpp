/*
 * Creates, changes, cancels and looks up invitations in CONVITES, and decides whether one lets its
 * guest in at a given moment. The lookups share selectSql() for the statement and read() for
 * turning rows into Invitation values, which stateAt() judges without touching the database.
 * create() and change() pass their input through refusal() or changeRefusal(), then test again in
 * the statement what another session could alter meanwhile, such as the host being active.
 * CONVITES holds only the hash of a code, so create() and replaceCode() must hand the plain code
 * to their caller.
 */
#include "data/Invitations.h"

#include "data/DatabaseError.h"
#include "data/DocumentNumber.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/LicensePlate.h"
#include "data/MailOutbox.h"
#include "data/SqlParameters.h"
#include "data/StorableText.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace Invitations {

namespace {

// codeIn() insists on this length too, so another value here would make it reject codes already
// given out.
constexpr int codeDigits = 20;

QString hhmm(const QTime &time)
{
    return time.toString(u"HH:mm"_s);
}

QString ddmmyyyy(const QDate &date)
{
    return date.toString(u"dd/MM/yyyy"_s);
}

} // namespace

// The digits come from the system's random source and not from a seeded generator, since the code
// alone is enough for byCode() to find an invitation. Leading zeros count, so a code is kept as
// text and not as a number.
QString newCode()
{
    QString code;
    code.reserve(codeDigits);
    QRandomGenerator *source = QRandomGenerator::system();
    for (int i = 0; i < codeDigits; ++i)
        code.append(QChar(u'0' + source->bounded(10)));
    return code;
}

// A blank goes in after every four digits when more follow: 12345678 becomes 1234 5678. codeIn()
// takes the blanks out again but codeHash() does not, so the grouped form must not be hashed.
QString grouped(const QString &code)
{
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out.append(u' ');
        out.append(code.at(i));
    }
    return out;
}

// Blanks are skipped wherever they stand, while any other character outside 0 to 9 rejects the
// whole text, as does a wrong number of digits. The direct comparison also shuts out digits of
// other scripts, which QChar::isDigit() would accept. An empty result means the text is not a
// code.
QString codeIn(const QString &typed)
{
    QString digits;
    for (const QChar c : typed) {
        if (c.isSpace())
            continue;
        if (c < u'0' || c > u'9')
            return QString();
        digits.append(c);
    }
    return digits.size() == codeDigits ? digits : QString();
}

// SHA-256 as 64 lower-case hexadecimal characters. Storing and looking up must both go through
// here, because byCode() compares the hashes as text; another form would no longer match the
// hashes already stored.
QString codeHash(const QString &code)
{
    return QString::fromLatin1(QCryptographicHash::hash(code.toLatin1(), QCryptographicHash::Sha256).toHex());
}

// Hours that run past midnight: 22:00 to 06:00 is a night, 08:00 to 18:00 is not. Both times must
// be set, so an all-day invitation is not one.
bool night(const Invitation &invitation)
{
    return invitation.from.isValid() && invitation.to.isValid() && invitation.from > invitation.to;
}

// The first test that fails names the state, so a cancelled invitation is reported as cancelled
// even when its period is over too. Take 22:00 to 06:00 with the 10th as the only day: the 11th at
// 05:00 is shifted back to the 10th and can hold, while the 10th at 05:00 is shifted to the 9th
// and is out of the period.
State stateAt(const Invitation &invitation, const QDate &day, const QTime &time)
{
    if (invitation.cancelled)
        return State::Cancelled;
    // A night's morning belongs to the evening before: that is the day the
    // period and the weekdays are asked about.
    const bool morning = night(invitation) && time <= invitation.to;
    const QDate shift = morning ? day.addDays(-1) : day;
    if (shift < invitation.first || shift > invitation.last)
        return State::OutOfPeriod;
    // Qt counts Monday as 1 and Sunday as 7; the stored days start on Sunday.
    if (invitation.weekdays.size() == 7 && invitation.weekdays.at(shift.dayOfWeek() % 7) != u'S')
        return State::NotThisDay;
    if (invitation.from.isValid()) {
        // Both ends are included. For a night one bound is enough, as 23:00 is after the start and
        // 05:00 is before the end; a range within one day needs both.
        const bool inHours = night(invitation) ? time >= invitation.from || time <= invitation.to
                                               : time >= invitation.from && time <= invitation.to;
        if (!inHours)
            return State::OutOfHours;
    }
    // Zero entries means no limit, so the uses are then not compared.
    if (invitation.entries > 0 && invitation.used >= invitation.entries)
        return State::UsedUp;
    return State::Holds;
}

QString hoursText(const Invitation &invitation)
{
    if (!invitation.from.isValid())
        return u"Dia todo"_s;
    return hhmm(invitation.from) + u" - "_s + hhmm(invitation.to);
}

// The first invitation that holds is taken, so the order of the list decides between several. When
// none holds, the reason given is that of the first one alone; in a list from ofDocument() that is
// the newest. An empty list gives neither an invitation nor a reason.
AtTheDesk atTheDesk(const QList<Invitation> &invitations, const QDate &today, const QTime &now)
{
    AtTheDesk verdict;
    for (const Invitation &i : invitations) {
        if (stateAt(i, today, now) == State::Holds) {
            verdict.holding = i;
            return verdict;
        }
    }
    if (!invitations.isEmpty())
        verdict.reason = reason(stateAt(invitations.first(), today, now), invitations.first(), today);
    return verdict;
}

// The day must be valid. dayOfWeek() runs from 1 for Monday to 7 for Sunday, which fits the array
// after subtracting 1, but it is 0 for an invalid date.
QString weekdayName(const QDate &day)
{
    static const char16_t *const names[] = {u"segunda-feira", u"terça-feira", u"quarta-feira", u"quinta-feira",
                                            u"sexta-feira",   u"sábado",      u"domingo"};
    return QString::fromUtf16(names[day.dayOfWeek() - 1]);
}

QString reason(State state, const Invitation &invitation, const QDate &day)
{
    switch (state) {
    case State::Holds:
        return QString();
    case State::Cancelled:
        return u"Convite cancelado pelo anfitrião."_s;
    case State::OutOfPeriod:
        return u"Convite fora do período: válido de %1 a %2."_s.arg(ddmmyyyy(invitation.first),
                                                                    ddmmyyyy(invitation.last));
    case State::NotThisDay:
        return u"Convite não vale hoje (%1)."_s.arg(weekdayName(day));
    case State::OutOfHours:
        return u"Convite fora do horário: válido das %1 às %2."_s.arg(hhmm(invitation.from), hhmm(invitation.to));
    case State::UsedUp:
        return u"Convite já utilizado."_s;
    }
    return QString();
}

namespace {

// The invitations with their host and place; with the car's plate where
// the database keeps it.
QStringList selectSql(FDConnection &connection)
{
    // ofHost() reaches into this list by position: entry 2 must stay the end of the selected
    // columns and entry 3 the FROM line. The plate is therefore added to entry 2 and not as an
    // entry of its own.
    return {u"SELECT C.ID, C.ID_ANFITRIAO, A.NOME AS ANFITRIAO, C.ID_LOCALIDADE, L.LOCALIDADE, C.NOME, C.CPF,"_s,
            u"  C.DATA_INICIO, C.DATA_FIM, C.DIAS_SEMANA, C.HORA_INICIO, C.HORA_FIM, C.ENTRADAS,"_s,
            u"  C.ENTRADAS_USADAS, C.SITUACAO, C.OBS, C.CRIADO_EM, C.CODIGO_HASH"_s
                + (connection.features().invitationPlates() ? u", C.PLACA"_s : QString()),
            u"FROM CONVITES C JOIN ANFITRIOES A ON A.ID = C.ID_ANFITRIAO"_s,
            u"LEFT JOIN LOCALIDADES L ON L.ID = C.ID_LOCALIDADE"_s};
}

// The rows of the statement, opened here unless it is already open.
QList<Invitation> read(FDQuery &q)
{
    if (!q.isActive())
        q.open();
    QList<Invitation> found;
    for (int r = 0; r < q.recordCount(); ++r) {
        Invitation i;
        i.id = q.value(r, u"ID"_s).toInt();
        i.hostId = q.value(r, u"ID_ANFITRIAO"_s).toInt();
        i.host = q.value(r, u"ANFITRIAO"_s).toString();
        // Without a place this is NULL, which toInt() turns into 0, and the LEFT JOIN leaves the
        // place's name empty.
        i.placeId = q.value(r, u"ID_LOCALIDADE"_s).toInt();
        i.place = q.value(r, u"LOCALIDADE"_s).toString();
        i.guest = q.value(r, u"NOME"_s).toString();
        i.document = q.value(r, u"CPF"_s).toString();
        i.first = q.value(r, u"DATA_INICIO"_s).toDate();
        i.last = q.value(r, u"DATA_FIM"_s).toDate();
        i.weekdays = q.value(r, u"DIAS_SEMANA"_s).toString().trimmed();
        i.from = q.value(r, u"HORA_INICIO"_s).toTime();
        i.to = q.value(r, u"HORA_FIM"_s).toTime();
        i.entries = q.value(r, u"ENTRADAS"_s).toInt();
        i.used = q.value(r, u"ENTRADAS_USADAS"_s).toInt();
        i.cancelled = q.value(r, u"SITUACAO"_s).toString().trimmed() == u"CANCELADO"_s;
        i.obs = q.value(r, u"OBS"_s).toString();
        i.createdAt = q.value(r, u"CRIADO_EM"_s).toDateTime();
        // CHAR comes back padded with blanks.
        i.codeHash = q.value(r, u"CODIGO_HASH"_s).toString().trimmed();
        // The column is there only when selectSql() asked for it, so the result itself is asked
        // and read() needs no connection.
        if (q.fieldIndex(u"PLACA"_s) >= 0)
            i.plate = q.value(r, u"PLACA"_s).toString();
        found.append(i);
    }
    q.close();
    return found;
}

} // namespace

QList<Invitation> ofDocument(FDConnection &connection, const QString &document)
{
    FDQuery q(&connection, selectSql(connection) + QStringList{u"WHERE C.CPF = :CPF"_s, u"ORDER BY C.CRIADO_EM DESC, C.ID DESC"_s});
    q.setParam(u"CPF"_s, document);
    return read(q);
}

Invitation byId(FDConnection &connection, int id)
{
    FDQuery q(&connection, selectSql(connection) + QStringList{u"WHERE C.ID = :ID"_s});
    q.setParam(u"ID"_s, id);
    // value(0) of an empty list is a default Invitation, so an unknown id raises no error here;
    // change() recognises it by an id of 0.
    return read(q).value(0);
}

Invitation byCode(FDConnection &connection, const QString &code)
{
    FDQuery q(&connection, selectSql(connection) + QStringList{u"WHERE C.CODIGO_HASH = :HASH"_s});
    q.setParam(u"HASH"_s, codeHash(code));
    return read(q).value(0);
}

QList<Invitation> expectedOn(FDConnection &connection, const QDate &day, const QTime &now)
{
    // From yesterday on: a night of yesterday may still be running.
    FDQuery q(&connection, selectSql(connection) + QStringList{u"WHERE C.DATA_FIM >= :ONTEM AND C.DATA_INICIO <= :DIA"_s,
                                                   u"AND C.SITUACAO = 'ATIVO'"_s});
    q.setParam(u"ONTEM"_s, day.addDays(-1));
    q.setParam(u"DIA"_s, day);
    QList<Invitation> expected;
    // The statement narrows the rows by date and status only; weekdays, hours and remaining
    // entries are left to stateAt(), so a used-up invitation is dropped here.
    for (const Invitation &i : read(q)) {
        // Today at some time: at the hour it starts, or at noon all day.
        const bool today = stateAt(i, day, i.from.isValid() ? i.from : QTime(12, 0)) == State::Holds;
        // With 22:00 to 06:00 and now at 01:00, stateAt() asks about yesterday's shift, so a guest
        // of last night stays on the list until 06:00.
        const bool lastNight = night(i) && now <= i.to && stateAt(i, day, now) == State::Holds;
        if (today || lastNight)
            expected.append(i);
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Invitation &a, const Invitation &b) {
        // All-day invitations come first, then the others by starting hour, and equal hours by the
        // guest's name in the locale's order. The hours are compared only after both are known to
        // be set or both unset.
        if (a.from.isValid() != b.from.isValid())
            return !a.from.isValid();
        if (a.from != b.from)
            return a.from < b.from;
        return a.guest.localeAwareCompare(b.guest) < 0;
    });
    return expected;
}

// An id above 0 narrows the list to that invitation. The host remains part of the condition, so
// the id of another host's invitation gives an empty list.
QList<Invitation> ofHost(FDConnection &connection, int hostId, int id)
{
    QStringList sql = selectSql(connection);
    // The subquery becomes one more selected column, so the line before it needs a comma.
    sql[2] += u","_s;
    // In SQL a NULL hour would make the whole sum NULL; COALESCE counts a use without an hour as
    // midnight instead.
    sql.insert(3, u"  (SELECT FIRST 1 U.DATA_VISITA + COALESCE(U.HORA_VISITA, TIME '00:00') FROM CONVITES_USOS U"_s
                  u"   WHERE U.ID_CONVITE = C.ID ORDER BY U.DATA_VISITA DESC, U.HORA_VISITA DESC) AS ULTIMO_USO"_s);
    sql.append(u"WHERE C.ID_ANFITRIAO = :ANFITRIAO"_s);
    if (id > 0)
        sql.append(u"AND C.ID = :ID"_s);
    sql.append(u"ORDER BY C.DATA_INICIO DESC, C.DATA_FIM DESC, C.ID DESC"_s);
    FDQuery q(&connection, sql);
    q.setParam(u"ANFITRIAO"_s, hostId);
    if (id > 0)
        q.setParam(u"ID"_s, id);
    q.open();
    // read() closes the query and does not fill lastUse, so these values are collected first and
    // matched by row number afterwards. An invitation without uses gets an invalid date and time.
    QList<QDateTime> uses;
    for (int r = 0; r < q.recordCount(); ++r)
        uses.append(q.value(r, u"ULTIMO_USO"_s).toDateTime());
    QList<Invitation> found = read(q);
    for (qsizetype r = 0; r < found.size(); ++r)
        found[r].lastUse = uses.value(r);
    return found;
}

namespace {

// Why a change of an invitation found no row: its host no longer active, or
// no such invitation.
[[noreturn]] void refuseChange(FDConnection &connection, int id)
{
    // Any row found is put down to the host, without looking at ATIVO. A caller whose update has
    // further conditions must rule those out first, as change() does for a cancelled invitation
    // and for the entries.
    FDQuery q(&connection, {u"SELECT A.ATIVO FROM CONVITES C JOIN ANFITRIOES A ON A.ID = C.ID_ANFITRIAO"_s,
                            u"WHERE C.ID = :ID"_s});
    q.setParam(u"ID"_s, id);
    q.open();
    if (q.isEmpty())
        throw DatabaseError(u"Convite não encontrado."_s);
    throw DatabaseError(inactiveHost());
}

// Added to the updates so that the host is tested by the same statement that writes; for an
// inactive host it matches no row. It refers to CONVITES by name, so it fits only statements on
// that table.
const QString ofActiveHost =
    u"AND EXISTS (SELECT 1 FROM ANFITRIOES A WHERE A.ID = CONVITES.ID_ANFITRIAO AND A.ATIVO = 'S')"_s;

} // namespace

QString replaceCode(FDConnection &connection, int id)
{
    const QString code = newCode();
    // Overwriting the hash ends the earlier code at once, as byCode() no longer finds it. The new
    // code cannot be read back from this table, so the returned text must not be lost.
    FDQuery q(&connection, {u"UPDATE CONVITES SET CODIGO_HASH = :HASH WHERE ID = :ID"_s, ofActiveHost});
    q.setParam(u"HASH"_s, codeHash(code));
    q.setParam(u"ID"_s, id);
    if (q.execute() != 1)
        refuseChange(connection, id);
    return code;
}

void cancel(FDConnection &connection, int id)
{
    FDQuery q(&connection, {u"UPDATE CONVITES SET SITUACAO = 'CANCELADO' WHERE ID = :ID"_s, ofActiveHost});
    q.setParam(u"ID"_s, id);
    // The present status is not part of the condition, so cancelling an invitation a second time
    // matches its row again and raises no error.
    if (q.execute() != 1)
        refuseChange(connection, id);
}

QString cancelledInvitation()
{
    return u"Este convite foi cancelado e não pode ser alterado."_s;
}

void change(FDConnection &connection, const Invitation &changed)
{
    const Invitation stored = byId(connection, changed.id);
    if (stored.id == 0)
        throw DatabaseError(u"Convite não encontrado."_s);
    if (stored.cancelled)
        throw DatabaseError(cancelledInvitation());
    // Starting from the stored row limits the change to the fields copied below; another guest,
    // document or host in the argument has no effect.
    Invitation next = stored;
    next.first = changed.first;
    next.last = changed.last;
    next.weekdays = changed.weekdays;
    next.from = changed.from;
    next.to = changed.to;
    next.entries = changed.entries;
    next.obs = changed.obs.trimmed().left(200);
    next.plate = changed.plate;
    const bool plates = connection.features().invitationPlates();
    // The day is taken from the database server, as in create(), so computers with different
    // clocks apply the same rules.
    FDQuery clock(&connection, {u"SELECT CURRENT_DATE AS HOJE FROM RDB$DATABASE"_s});
    clock.open();
    const QDate today = clock.value(0, u"HOJE"_s).toDate();
    clock.close();
    if (const Refusal refused = changeRefusal(next, stored, today, connection.features().nightInvitations()))
        throw DatabaseError(refused.text);
    // Entries used by a desk since the reading above are counted by the
    // statement itself.
    FDQuery q(&connection,
              {u"UPDATE CONVITES SET DATA_INICIO = :INICIO, DATA_FIM = :FIM, DIAS_SEMANA = :DIAS,"_s,
               u"  HORA_INICIO = :DE, HORA_FIM = :ATE, ENTRADAS = :ENTRADAS, OBS = :OBS"_s
                   + (plates ? u", PLACA = :PLACA"_s : QString()),
               u"WHERE ID = :ID AND SITUACAO <> 'CANCELADO'"_s,
               u"  AND (:ENTRADAS_OU_ZERO = 0 OR ENTRADAS_USADAS <= :LIMITE)"_s, ofActiveHost});
    q.setParam(u"INICIO"_s, next.first);
    q.setParam(u"FIM"_s, next.last);
    // No weekdays are stored as NULL, which read() turns back into an empty text and stateAt()
    // takes as every day.
    q.setParam(u"DIAS"_s, next.weekdays.isEmpty() ? QVariant() : QVariant(next.weekdays));
    q.setParam(u"DE"_s, next.from);
    q.setParam(u"ATE"_s, next.to);
    q.setParam(u"ENTRADAS"_s, next.entries);
    q.setParam(u"OBS"_s, next.obs.isEmpty() ? QVariant() : QVariant(next.obs));
    if (plates) {
        const QString plate = LicensePlate::stored(next.plate);
        q.setParam(u"PLACA"_s, valueOrNull(plate, !plate.isEmpty()));
    }
    q.setParam(u"ID"_s, next.id);
    // Both carry the same number as ENTRADAS, under names of their own, for the test in the WHERE
    // clause. With 0 any number of uses passes; with 3 the row matches only while ENTRADAS_USADAS
    // is at most 3.
    q.setParam(u"ENTRADAS_OU_ZERO"_s, next.entries);
    q.setParam(u"LIMITE"_s, next.entries);
    if (q.execute() == 1)
        return;
    // No row matched, so the invitation is read again to find out why. If 3 entries were asked for
    // and a desk has meanwhile brought the uses to 4, the message is built from the row just read.
    // Cancellation is asked about first, and refuseChange() explains what is left.
    const Invitation now = byId(connection, changed.id);
    if (now.cancelled)
        throw DatabaseError(cancelledInvitation());
    if (now.id != 0 && next.entries != 0 && now.used > next.entries)
        throw DatabaseError(changeRefusal(next, now, today).text);
    refuseChange(connection, changed.id);
}

QList<Host> activeHosts(FDConnection &connection)
{
    // The LEFT JOIN keeps hosts without a place in the list, with a place id of 0 and an empty
    // name. The id in the ordering gives hosts of the same name a fixed order.
    FDQuery q(&connection, {u"SELECT A.ID, A.NOME, A.ID_LOCALIDADE, L.LOCALIDADE FROM ANFITRIOES A"_s,
                            u"LEFT JOIN LOCALIDADES L ON L.ID = A.ID_LOCALIDADE"_s,
                            u"WHERE A.ATIVO = 'S' ORDER BY A.NOME, A.ID"_s});
    q.open();
    QList<Host> hosts;
    for (int r = 0; r < q.recordCount(); ++r)
        hosts.append({q.value(r, u"ID"_s).toInt(), q.value(r, u"NOME"_s).toString(),
                      q.value(r, u"ID_LOCALIDADE"_s).toInt(), q.value(r, u"LOCALIDADE"_s).toString()});
    q.close();
    return hosts;
}

QString weekdaysMessage()
{
    return u"Escolha os dias da semana entre domingo e sábado."_s;
}

QString inactiveHost()
{
    return u"Este anfitrião foi desativado: seus convites não podem ser criados nem alterados."_s;
}

Refusal changeRefusal(const Invitation &changed, const Invitation &stored, const QDate &today, bool nightsAllowed)
{
    // Under way since a day already past: checked as if it began today.
    Invitation asNew = changed;
    // Say the stored first day is the 1st, today is the 10th and the last day is the 20th:
    // refusal() is then given the 10th to the 20th and does not object to a past date. A first day
    // moved to a different past date is not replaced, and refusal() turns it down.
    if (changed.first.isValid() && changed.first < today && changed.first == stored.first) {
        if (changed.last.isValid() && changed.last < today)
            return {Refusal::Field::Period, u"O último dia não pode estar no passado."_s};
        asNew.first = today;
    }
    if (const Refusal refused = refusal(asNew, today, nightsAllowed))
        return refused;
    // The limit may not drop below the uses already made, but 0 is accepted whatever their number,
    // since it lifts the limit.
    if (changed.entries != 0 && changed.entries < stored.used)
        return {Refusal::Field::Entries,
                u"Este convite já foi usado %1 vezes: informe pelo menos %1 entradas, ou sem limite."_s.arg(stored.used)};
    return {};
}

// The first failed check is returned together with its field, and the order matters: the weekday
// search at the end relies on valid dates with the last not before the first. The empty Refusal
// returned when all checks pass is what callers test as false.
Refusal refusal(const Invitation &invitation, const QDate &today, bool nightsAllowed)
{
    using Field = Refusal::Field;
    const QString guest = invitation.guest.trimmed().toUpper();
    if (guest.isEmpty())
        return {Field::Guest, u"Informe o nome do convidado !!!"_s};
    // Upper case may leave the code page ("µ" becomes a Greek letter), so
    // the name is asked about as it will be stored.
    const QList<StorableText::Field> texts{{u"Nome do convidado"_s, guest},
                                           {u"Documento (opcional)"_s, invitation.document},
                                           {u"Observações"_s, invitation.obs, true}};
    if (const QString unstorable = StorableText::refusal(texts); !unstorable.isEmpty()) {
        // This array runs parallel to texts: the position of the first text that is not typeable
        // selects the field to report, so both must keep the same order.
        const Field fields[] = {Field::Guest, Field::Document, Field::Obs};
        for (qsizetype f = 0; f < texts.size(); ++f)
            if (!StorableText::typeable(texts.at(f).text, texts.at(f).lines))
                return {fields[f], unstorable};
    }
    if (!invitation.first.isValid() || !invitation.last.isValid())
        return {Field::Period, u"Informe as datas do convite."_s};
    if (invitation.first < today)
        return {Field::Period, u"A data não pode estar no passado."_s};
    // Nothing kept for years ahead: an invitation is for the coming months.
    if (invitation.first > today.addMonths(12))
        return {Field::Period, u"O primeiro dia deve estar nos próximos 12 meses."_s};
    if (invitation.last < invitation.first)
        return {Field::Period, u"A data final não pode ser anterior à inicial !!!"_s};
    // Both ends count, hence the 1: from the 1st to the 3rd is three days.
    if (invitation.first.daysTo(invitation.last) + 1 > maxDays)
        return {Field::Period, u"O período não pode passar de %1 dias."_s.arg(maxDays)};
    const QString document = DocumentNumber::normalised(invitation.document).trimmed();
    // Just eleven digits in a row are tested as a CPF. Any other document is accepted as it is, up
    // to 20 characters, and an empty one passes too.
    static const QRegularExpression elevenDigits(u"^[0-9]{11}$"_s);
    if (elevenDigits.match(document).hasMatch() && !DocumentNumber::validCpf(document))
        return {Field::Document, u"CPF inválido."_s};
    if (document.size() > 20)
        return {Field::Document, u"Documento longo demais."_s};
    if (!invitation.email.trimmed().isEmpty() && !MailOutbox::validAddress(invitation.email.trimmed()))
        return {Field::Email, u"Informe um e-mail válido para o convidado, ou deixe o campo em branco."_s};
    // Called for its verdict alone; create() and change() work out the text to store themselves.
    bool plateValid = true;
    LicensePlate::stored(invitation.plate, &plateValid);
    if (!plateValid)
        return {Field::Plate, LicensePlate::invalidMessage()};
    // stateAt() looks at the first hour alone to decide whether hours apply, so a single hour
    // would be compared with a missing one.
    if (invitation.from.isValid() != invitation.to.isValid())
        return {Field::Hours, u"Informe as duas horas, ou nenhuma para o dia todo."_s};
    // Equal hours are not a night, so stateAt() would accept that one instant and nothing else.
    if (invitation.from.isValid() && invitation.from == invitation.to)
        return {Field::Hours, u"A hora final deve ser diferente da inicial."_s};
    if (night(invitation) && !nightsAllowed)
        return {Field::Hours, u"Horários que passam da meia-noite pedem a atualização do banco de dados "
                              u"(db/upgrade-database)."_s};
    if (invitation.entries < 0 || invitation.entries > maxEntries)
        return {Field::Entries, u"Informe o número de entradas (0 = sem limite)."_s};
    if (!invitation.weekdays.isEmpty()) {
        static const QRegularExpression sevenDays(u"^[SN]{7}$"_s);
        if (!sevenDays.match(invitation.weekdays).hasMatch())
            return {Field::Weekdays, weekdaysMessage()};
        bool falls = false;
        // Seven days in a row contain every weekday, so the search ends after a week or with the
        // period. For Friday to Sunday and NSNNNNN, which chooses Monday alone, positions 5, 6 and
        // 0 are all N and the choice is refused.
        for (QDate d = invitation.first; !falls && d <= invitation.last && d < invitation.first.addDays(7); d = d.addDays(1))
            falls = invitation.weekdays.at(d.dayOfWeek() % 7) == u'S';
        if (!falls)
            return {Field::Weekdays, u"Nenhum dos dias escolhidos cai no período."_s};
    }
    return {};
}

QString create(FDConnection &connection, const Invitation &invitation, const QString &createdBy,
               const std::function<MailOutbox::Mail(const QString &code, int id)> &guestMail)
{
    // The tidied copy is what gets checked and stored. A name beyond 60 characters or a note
    // beyond 200 is cut, not refused.
    Invitation stored = invitation;
    stored.guest = invitation.guest.trimmed().toUpper().left(60);
    stored.document = DocumentNumber::normalised(invitation.document).trimmed();
    stored.obs = invitation.obs.trimmed().left(200);
    stored.email = invitation.email.trimmed();
    // RDB$DATABASE has a single row, so this gives the date even when the host does not exist;
    // ATIVO is then NULL and the host counts as inactive.
    FDQuery state(&connection, {u"SELECT CURRENT_DATE AS HOJE,"_s,
                                u"  (SELECT ATIVO FROM ANFITRIOES WHERE ID = :ANFITRIAO) AS ATIVO FROM RDB$DATABASE"_s});
    state.setParam(u"ANFITRIAO"_s, invitation.hostId);
    state.open();
    const QDate today = state.value(0, u"HOJE"_s).toDate();
    const bool active = state.value(0, u"ATIVO"_s).toString().trimmed() == u"S"_s;
    state.close();
    if (const Refusal refused = refusal(stored, today, connection.features().nightInvitations()))
        throw DatabaseError(refused.text);
    if (!active)
        throw DatabaseError(inactiveHost());
    // Where the database keeps no address, none is kept and none is sent.
    const bool mail = connection.features().mail();
    if (!mail)
        stored.email.clear();
    const bool plates = connection.features().invitationPlates();
    const QString plate = LicensePlate::stored(stored.plate);

    const QString code = newCode();
    // The order is that of the columns from NOME to CRIADO_POR in the INSERT below, since the
    // values are bound by position. Optional fields left blank become NULL.
    const QList<QVariant> values{stored.guest,
                                 valueOrNull(stored.document, !stored.document.isEmpty()),
                                 stored.first,
                                 stored.last,
                                 valueOrNull(stored.weekdays, !stored.weekdays.isEmpty()),
                                 valueOrNull(stored.from, stored.from.isValid()),
                                 valueOrNull(stored.to, stored.to.isValid()),
                                 stored.entries,
                                 valueOrNull(stored.obs, !stored.obs.isEmpty()),
                                 codeHash(code),
                                 createdBy.left(30)};
    // refusal() has not seen createdBy, so the finished values are checked here, before the
    // transaction starts.
    for (const QVariant &v : values)
        StorableText::require(v);
    // The invitation and the mail that carries its code to the guest, in
    // one transaction: both or neither.
    connection.runInTransaction([&](QSqlQuery &q) {
        // Selecting from ANFITRIOES takes the place from the host's own row and inserts nothing
        // when the host is inactive. The address and the plate are added in the same order to the
        // columns and to the question marks, and the host's id is bound last, for the WHERE
        // clause.
        q.prepare(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, DIAS_SEMANA, "
                  u"HORA_INICIO, HORA_FIM, ENTRADAS, OBS, CODIGO_HASH, CRIADO_POR%1%3) "
                  u"SELECT A.ID, A.ID_LOCALIDADE, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2%4 "
                  u"FROM ANFITRIOES A WHERE A.ID = ? AND A.ATIVO = 'S'"_s.arg(mail ? u", EMAIL"_s : QString(),
                                                                              mail ? u", ?"_s : QString(),
                                                                              plates ? u", PLACA"_s : QString(),
                                                                              plates ? u", ?"_s : QString()));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (mail)
            q.addBindValue(valueOrNull(stored.email, !stored.email.isEmpty()));
        if (plates)
            q.addBindValue(valueOrNull(plate, !plate.isEmpty()));
        q.addBindValue(stored.hostId);
        if (!q.exec())
            return q.lastError();
        // Made inactive since the look above.
        if (q.numRowsAffected() != 1)
            throw DatabaseError(inactiveHost());
        if (mail && !stored.email.isEmpty() && guestMail) {
            // The INSERT does not give back the new id, so the row is found by the hash of the
            // code just made.
            q.prepare(u"SELECT ID FROM CONVITES WHERE CODIGO_HASH = ?"_s);
            q.addBindValue(codeHash(code));
            if (!q.exec() || !q.next())
                return q.lastError();
            const int id = q.value(0).toInt();
            // Ends the SELECT so that the same query object can be used for the outbox.
            q.finish();
            MailOutbox::Mail m = guestMail(code, id);
            // Set after guestMail() has run, so recipient, kind and ids match the stored row
            // whatever the callback put there.
            m.to = stored.email;
            m.kind = MailOutbox::invitation;
            m.hostId = stored.hostId;
            m.invitationId = id;
            MailOutbox::enqueue(q, m);
        }
        return QSqlError();
    });
    return code;
}

} // namespace Invitations

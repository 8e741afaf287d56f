/*
 * Takes in, finds and closes the parcels kept in ENCOMENDAS. receive() checks the parcel, makes
 * its pickup code and writes row and hash in one transaction through execNamed(); the reads share
 * one column list and one row reader, parcelAt(), and differ in their conditions and in whether
 * they add the photo or the code. codeMatches() only compares a typed code with the stored hash,
 * while handOver() and giveBack() make the change, both through endWait(), which tells the caller
 * whether its update was the one that took effect. Texts are cut to their column lengths and
 * checked as storable before a statement that writes them runs.
 */
#include "data/Parcels.h"

#include "data/DatabaseError.h"
#include "data/DocumentNumber.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/SqlParameters.h"
#include "data/StorableText.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace Parcels {

namespace {

// In the order of the enum State: stateOf() turns an index here into a State and stateName() does
// the reverse, so a new state must take the same position in both.
const char16_t *const stored[] = {u"AGUARDANDO", u"ENTREGUE", u"DEVOLVIDA"};

// The longest text a filter can find: the longest of the columns it looks in.
constexpr int longestSearched = 60;
// The return's note is kept whole in OBS (200): what was written before
// gives way.
constexpr int longestReason = 140;

// Compares without the blanks around the text; a null, empty or unknown text is read as Waiting.
State stateOf(const QString &text)
{
    for (int s = 0; s < 3; ++s)
        if (text.trimmed() == QString::fromUtf16(stored[s]))
            return State(s);
    return State::Waiting;
}

// Trims before cutting, so leading blanks do not use up the column's length; a text of blanks
// alone counts as no value.
QVariant textOrNull(const QString &text, int length)
{
    const QString t = text.trimmed().left(length);
    return valueOrNull(t, !t.isEmpty());
}

// Drops blanks inside the text as well as around it: "AA 123 456 785 BR" becomes "AA123456785BR".
QString withoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

// Takes the ASCII digits 0 to 9 only. Callers pass text already through withoutBlanks(), so a code
// typed as "123 456" passes.
bool sixDigits(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{6}$"_s);
    return digits.match(text).hasMatch();
}

// Runs a statement of named parameters on the transaction's query, each
// value bound where its name stands (the driver's own emulation binds a
// misspelt name as NULL without a word). A name without a value, or a
// value no name asks for, is this file's fault: thrown before the server
// sees the statement.
bool execNamed(QSqlQuery &q, const QString &sql, const QHash<QString, QVariant> &values)
{
    // A name may stand more than once in a statement, as :ANFITRIAO does in the insert of
    // receive(), so the number of values is compared with the distinct names.
    const SqlParameters parsed = parseSqlParameters(sql);
    if (parsed.distinctNames().size() != values.size())
        throw std::logic_error("Parcels: the values do not match the statement's parameters");
    if (!q.prepare(parsed.positionalSql))
        return false;
    // Walks the names in the order they stand, repeats included, since the prepared statement has
    // only positions. With equal counts, finding a value for every name also proves that no value
    // is left over.
    for (const QString &name : parsed.names) {
        const auto value = values.constFind(name);
        if (value == values.cend())
            throw std::logic_error("Parcels: a parameter without a value");
        q.addBindValue(*value);
    }
    return q.exec();
}

// What every read of a parcel selects, from ENCOMENDAS E and its host A.
// A place is read by its number (LOCALIDADES has no key that would keep a
// join to one row).
const QString columns =
    u"E.ID, E.ID_LOCALIDADE, (SELECT FIRST 1 L.LOCALIDADE FROM LOCALIDADES L WHERE L.ID = E.ID_LOCALIDADE) AS LOCALIDADE, "
    u"E.ID_ANFITRIAO, A.NOME AS ANFITRIAO, E.DESTINATARIO, E.TRANSPORTADORA, E.RASTREIO, E.VOLUMES, "
    u"IIF(E.FOTO IS NULL, 0, 1) AS TEM_FOTO, E.LOCAL_GUARDA, E.RECEBIDA_EM, E.RECEBIDA_POR, E.PORTARIA, E.SITUACAO, "
    u"E.ENTREGUE_EM, E.RETIRADA_POR_NOME, E.RETIRADA_POR_DOC, E.ENTREGUE_POR, E.OBS, "
    u"DATEDIFF(DAY FROM CAST(E.RECEBIDA_EM AS DATE) TO CURRENT_DATE) AS DIAS"_s;
// A left join, so that a parcel addressed by a typed recipient, with no host, still gives a row.
const QString fromParcels = u"FROM ENCOMENDAS E LEFT JOIN ANFITRIOES A ON A.ID = E.ID_ANFITRIAO"_s;

// Reads row r of a query that selects the shared columns, by the names given there: renaming an
// alias in the list means renaming it here. The photo and the pickup code are filled only when the
// query selected them.
Parcel parcelAt(const FDQuery &q, int r)
{
    Parcel p;
    p.id = q.value(r, u"ID"_s).toInt();
    p.placeId = q.value(r, u"ID_LOCALIDADE"_s).toInt();
    p.place = q.value(r, u"LOCALIDADE"_s).toString();
    p.hostId = q.value(r, u"ID_ANFITRIAO"_s).toInt();
    p.host = q.value(r, u"ANFITRIAO"_s).toString();
    p.recipient = q.value(r, u"DESTINATARIO"_s).toString();
    p.carrier = q.value(r, u"TRANSPORTADORA"_s).toString();
    p.tracking = q.value(r, u"RASTREIO"_s).toString();
    p.volumes = q.value(r, u"VOLUMES"_s).toInt();
    // Tells that a photo exists without fetching its bytes, so lists stay light.
    p.hasPhoto = q.value(r, u"TEM_FOTO"_s).toInt() == 1;
    p.shelf = q.value(r, u"LOCAL_GUARDA"_s).toString();
    p.receivedAt = q.value(r, u"RECEBIDA_EM"_s).toDateTime();
    p.receivedBy = q.value(r, u"RECEBIDA_POR"_s).toString();
    p.gatehouse = q.value(r, u"PORTARIA"_s).toString();
    p.state = stateOf(q.value(r, u"SITUACAO"_s).toString());
    p.handedAt = q.value(r, u"ENTREGUE_EM"_s).toDateTime();
    p.pickedUpName = q.value(r, u"RETIRADA_POR_NOME"_s).toString();
    p.pickedUpDocument = q.value(r, u"RETIRADA_POR_DOC"_s).toString();
    p.handedBy = q.value(r, u"ENTREGUE_POR"_s).toString();
    p.obs = q.value(r, u"OBS"_s).toString();
    // Counts changes of date, not spans of 24 hours: a parcel received at 23:50 yesterday gives 1
    // just after midnight.
    p.daysWaiting = q.value(r, u"DIAS"_s).toInt();
    // byId() adds this column on request; elsewhere the field is absent and photo stays empty.
    if (q.fieldIndex(u"FOTO"_s) >= 0)
        p.photo = q.value(r, u"FOTO"_s).toByteArray();
    // Selected by ofHost() alone, so a parcel from any other read has an empty pickupCode.
    if (q.fieldIndex(u"CODIGO_RETIRADA"_s) >= 0)
        p.pickupCode = q.value(r, u"CODIGO_RETIRADA"_s).toString().trimmed();
    return p;
}

// A conditional update that ends a parcel's wait: true when this call
// changed the row. Another desk's update of the same row, committed first
// or still open, makes this one's fail as a concurrent write: theirs won.
bool endWait(FDQuery &q)
{
    // The callers' updates ask for both the ID and the waiting state, so one row changed means
    // this call ended the wait; none means the parcel is unknown or its wait was already over.
    try {
        return q.execute() == 1;
    } catch (const DatabaseError &e) {
        // Only a concurrent write counts as losing to another desk; any other database error must
        // reach the caller and not pass for a parcel already gone.
        if (e.isConcurrentWrite())
            return false;
        throw;
    }
}

} // namespace

QString stateName(State state)
{
    return QString::fromUtf16(stored[int(state)]);
}

QStringList usualCarriers()
{
    return {u"Correios"_s, u"Jadlog"_s,        u"Loggi"_s,      u"Mercado Livre"_s, u"Amazon"_s,
            u"Total Express"_s, u"Azul Cargo"_s, u"Sequoia"_s, u"DHL"_s,           u"FedEx"_s};
}

bool looksLikeCorreios(const QString &code)
{
    static const QRegularExpression shape(u"^[A-Z]{2}[0-9]{9}[A-Z]{2}$"_s);
    return shape.match(withoutBlanks(code).toUpper()).hasMatch();
}

// The shape is tested first because the positions read below exist, and hold digits, only in a
// code of that shape.
bool validCorreios(const QString &code)
{
    if (!looksLikeCorreios(code))
        return false;
    // Case is left as typed: only the digits, at positions 2 to 10, are read.
    const QString c = withoutBlanks(code);
    static constexpr int weights[] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (c.at(2 + i).unicode() - u'0') * weights[i];
    // For AA123456785BR the eight digits 12345678 give 8+12+12+8+15+30+63+56 = 204, and 204 % 11 =
    // 6, so the check digit is 11 - 6 = 5. Remainders 0 and 1 have their own digits because 11 - r
    // would give 11 or 10, which do not fit in one place.
    const int r = sum % 11;
    const int digit = r == 0 ? 5 : r == 1 ? 0 : 11 - r;
    return c.at(10).unicode() - u'0' == digit;
}

// Codes of other shapes keep their letter case, as nothing here tells whether case matters in
// them.
QString normalTracking(const QString &code)
{
    const QString compact = withoutBlanks(code);
    return looksLikeCorreios(compact) ? compact.toUpper() : compact;
}

QString newPickupCode()
{
    // The bound is exclusive, so the number runs from 0 to 999999; padding keeps six digits, 42
    // becoming "000042", which sixDigits() needs when the code is typed back.
    return u"%1"_s.arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar(u'0'));
}

QString pickupCodeHash(int id, const QString &code)
{
    // Parcel 7 with code 000042 hashes the text "7:000042". Stored hashes were made from exactly
    // this form, so changing it would stop the codes of parcels already waiting from matching.
    return QString::fromLatin1(
        QCryptographicHash::hash(u"%1:%2"_s.arg(id).arg(code).toLatin1(), QCryptographicHash::Sha256).toHex());
}

Received receive(FDConnection &connection, const Parcel &parcel)
{
    const QString recipient = parcel.recipient.trimmed();
    // An empty recipient passes when a host is named: the insert then takes the host's name.
    if (recipient.isEmpty() && parcel.hostId <= 0)
        throw std::invalid_argument("Informe o destinatário da encomenda.");
    if (parcel.placeId <= 0)
        throw std::invalid_argument("Informe o local da encomenda.");
    if (parcel.volumes < 1)
        throw std::invalid_argument("A encomenda tem ao menos um volume.");

    Received received;
    received.pickupCode = newPickupCode();
    // The keys must be exactly the parameter names of the insert below; an absent value still
    // needs its entry, as a null, or execNamed() throws.
    const QHash<QString, QVariant> values{
        {u"LOCAL"_s, parcel.placeId},
        {u"ANFITRIAO"_s, valueOrNull(parcel.hostId, parcel.hostId > 0)},
        {u"DESTINATARIO"_s, textOrNull(recipient, 60)},
        {u"TRANSPORTADORA"_s, textOrNull(parcel.carrier, 40)},
        {u"RASTREIO"_s, textOrNull(normalTracking(parcel.tracking), 40)},
        {u"VOLUMES"_s, parcel.volumes},
        {u"FOTO"_s, valueOrNull(parcel.photo, !parcel.photo.isEmpty())},
        {u"GUARDA"_s, textOrNull(parcel.shelf, 30)},
        {u"RECEBIDA_POR"_s, textOrNull(parcel.receivedBy, 50)},
        {u"PORTARIA"_s, textOrNull(parcel.gatehouse, 30)},
        {u"CODIGO"_s, received.pickupCode},
        {u"OBS"_s, textOrNull(parcel.obs, 200)},
    };
    // Checked after the cut, so a character beyond the column's length does not cause a refusal.
    for (const QVariant &v : values)
        StorableText::require(v);

    // The code is named in the transaction for the trigger that writes the
    // host's e-mail (it is set as its row is fetched), then the row, then
    // its hash, which needs the row's number: all or nothing. INSERT ...
    // RETURNING reads as a select, which the driver does not commit by
    // itself.
    connection.runInTransaction([&](QSqlQuery &q) {
        if (!execNamed(q, u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'CODIGO_RETIRADA', :CODIGO) FROM RDB$DATABASE"_s,
                       {{u"CODIGO"_s, received.pickupCode}})
            || !q.next())
            return q.lastError();
        // Without a recipient typed, the host's name.
        if (!execNamed(q,
                       u"INSERT INTO ENCOMENDAS (ID_LOCALIDADE, ID_ANFITRIAO, DESTINATARIO, TRANSPORTADORA, RASTREIO, "
                       u"VOLUMES, FOTO, LOCAL_GUARDA, RECEBIDA_POR, PORTARIA, CODIGO_RETIRADA, OBS) "
                       u"VALUES (:LOCAL, :ANFITRIAO, COALESCE(CAST(:DESTINATARIO AS VARCHAR(60)), "
                       u"(SELECT NOME FROM ANFITRIOES WHERE ID = :ANFITRIAO)), :TRANSPORTADORA, :RASTREIO, :VOLUMES, "
                       u":FOTO, :GUARDA, :RECEBIDA_POR, :PORTARIA, :CODIGO, :OBS) RETURNING ID, DESTINATARIO"_s,
                       values)
            || !q.next())
            return q.lastError();
        received.id = q.value(0).toInt();
        // The recipient is null here when none was typed and the host's number led to no name,
        // which only the database could tell.
        if (q.value(1).isNull())
            throw std::invalid_argument("O anfitrião da encomenda não foi encontrado.");
        // A second statement because the hash includes the ID, known only once the insert has
        // returned it.
        if (!execNamed(q, u"UPDATE ENCOMENDAS SET CODIGO_RETIRADA_HASH = :HASH WHERE ID = :ID"_s,
                       {{u"HASH"_s, pickupCodeHash(received.id, received.pickupCode)}, {u"ID"_s, received.id}}))
            return q.lastError();
        return QSqlError();
    });
    return received;
}

QList<Parcel> waiting(FDConnection &connection, const QString &filter)
{
    const QString text = filter.trimmed();
    const QString compact = withoutBlanks(text);
    // Nothing stored holds a text longer than its columns or one outside
    // their character set.
    if (text.size() > longestSearched || !StorableText::fits(text))
        return {};
    // Tested on the text without blanks, so "123 456" also searches as a code.
    const bool byCode = sixDigits(compact);
    // The conditions name P, the derived table, so that LOCALIDADE, a subselect inside it, can be
    // searched by its alias. The casts give the parameters 60 characters whatever the column's
    // length, and must not be shorter than longestSearched.
    const QString matches =
        u"(P.RASTREIO CONTAINING CAST(:TEXTO AS VARCHAR(60)) OR P.RASTREIO CONTAINING CAST(:COMPACTO AS VARCHAR(60))"
        u" OR P.LOCALIDADE CONTAINING CAST(:TEXTO AS VARCHAR(60)) OR P.DESTINATARIO CONTAINING CAST(:TEXTO AS VARCHAR(60)))"_s;
    // For six digits the text match becomes a column, PELO_TEXTO, instead of a condition:
    // filtering by it in SQL would drop the parcels that only their hash can identify.
    QStringList sql{u"SELECT P.*%1 FROM (SELECT "_s.arg(byCode ? u", IIF("_s + matches + u", 1, 0) AS PELO_TEXTO"_s
                                                             : QString()),
                    columns + u", E.CODIGO_RETIRADA_HASH"_s, fromParcels, u"WHERE E.SITUACAO = 'AGUARDANDO') P"_s};
    // Six digits may be a pickup code, known only by its hash with the
    // parcel's number: the waiting parcels are read and each checked here.
    if (!text.isEmpty() && !byCode)
        sql.append(u"WHERE "_s + matches);
    sql.append(u"ORDER BY P.RECEBIDA_EM, P.ID"_s);
    FDQuery q(&connection, sql);
    // Without a filter the statement has neither parameter, so none is set.
    if (!text.isEmpty()) {
        q.setParam(u"TEXTO"_s, text);
        q.setParam(u"COMPACTO"_s, compact);
    }
    q.open();
    QList<Parcel> found;
    for (int r = 0; r < q.recordCount(); ++r) {
        const Parcel p = parcelAt(q, r);
        // With the filter 123456, a parcel whose tracking code contains those digits stays, and so
        // does one whose own hash they give; a row is skipped only when both tests fail.
        if (byCode && q.value(r, u"PELO_TEXTO"_s).toInt() != 1
            && q.value(r, u"CODIGO_RETIRADA_HASH"_s).toString().trimmed() != pickupCodeHash(p.id, compact))
            continue;
        found.append(p);
    }
    q.close();
    return found;
}

Parcel byId(FDConnection &connection, int id, bool withPhoto)
{
    FDQuery q(&connection, {u"SELECT "_s + columns + (withPhoto ? u", E.FOTO"_s : QString()), fromParcels,
                            u"WHERE E.ID = :ID"_s});
    q.setParam(u"ID"_s, id);
    q.open();
    Parcel p;
    if (!q.isEmpty()) {
        p = parcelAt(q, 0);
        // Once the bytes are read they decide: a stored photo of zero length is not null in the
        // database, yet there is nothing to show.
        if (withPhoto)
            p.hasPhoto = !p.photo.isEmpty();
    }
    q.close();
    return p;
}

QList<Parcel> ofHost(FDConnection &connection, int hostId)
{
    FDQuery q(&connection, {u"SELECT "_s + columns + u", E.CODIGO_RETIRADA"_s, fromParcels,
                            u"WHERE E.ID_ANFITRIAO = :ANFITRIAO AND E.SITUACAO = 'AGUARDANDO'"_s,
                            u"ORDER BY E.RECEBIDA_EM, E.ID"_s});
    q.setParam(u"ANFITRIAO"_s, hostId);
    q.open();
    QList<Parcel> found;
    for (int r = 0; r < q.recordCount(); ++r)
        found.append(parcelAt(q, r));
    q.close();
    return found;
}

bool codeMatches(FDConnection &connection, int id, const QString &typed)
{
    const QString code = withoutBlanks(typed);
    if (!sixDigits(code))
        return false;
    FDQuery q(&connection, {u"SELECT CODIGO_RETIRADA_HASH FROM ENCOMENDAS WHERE ID = :ID"_s});
    q.setParam(u"ID"_s, id);
    q.open();
    // A missing parcel and a parcel without a hash both end as an empty text, answered with false.
    // The updates that end a wait clear CODIGO_RETIRADA but leave the hash, so the code can still
    // be checked afterwards.
    const QString hash = q.isEmpty() ? QString() : q.value(0, u"CODIGO_RETIRADA_HASH"_s).toString().trimmed();
    q.close();
    return !hash.isEmpty() && hash == pickupCodeHash(id, code);
}

bool handOver(FDConnection &connection, int id, const QString &name, const QString &document, const QString &handedBy)
{
    if (name.trimmed().isEmpty())
        throw std::invalid_argument("Informe o nome de quem retira a encomenda.");
    if (document.trimmed().isEmpty())
        throw std::invalid_argument("Informe o documento de quem retira a encomenda.");
    const QVariant nome = textOrNull(name, 60);
    // Kept as every table keeps a document: punctuation removed.
    const QVariant doc = textOrNull(DocumentNumber::normalised(document), 20);
    const QVariant by = textOrNull(handedBy, 50);
    for (const QVariant &v : {nome, doc, by})
        StorableText::require(v);
    // The state in the condition is what lets one desk win: a second update finds the row no
    // longer waiting and changes nothing. The readable code is cleared in the same statement, so
    // it cannot outlast the wait.
    FDQuery q(&connection, {u"UPDATE ENCOMENDAS SET SITUACAO = 'ENTREGUE', ENTREGUE_EM = CURRENT_TIMESTAMP,"_s,
                            u"  CODIGO_RETIRADA = NULL, RETIRADA_POR_NOME = :NOME, RETIRADA_POR_DOC = :DOC,"_s,
                            u"  ENTREGUE_POR = :POR"_s,
                            u"WHERE ID = :ID AND SITUACAO = 'AGUARDANDO'"_s});
    q.setParam(u"NOME"_s, nome);
    q.setParam(u"DOC"_s, doc);
    q.setParam(u"POR"_s, by);
    q.setParam(u"ID"_s, id);
    return endWait(q);
}

bool giveBack(FDConnection &connection, int id, const QString &reason, const QString &by)
{
    if (reason.trimmed().isEmpty())
        throw std::invalid_argument("Informe o motivo da devolução.");
    // Line breaks and repeated blanks in the reason become single blanks. The limit of 140
    // includes the 11 characters of "Devolvida: ", which leaves 129 for the reason.
    const QString note = QString(u"Devolvida: "_s + reason.simplified()).left(longestReason);
    const QVariant who = textOrNull(by, 50);
    StorableText::require(note);
    StorableText::require(who);
    // The note goes after what OBS held, separated by "; ", the earlier
    // text cut where both would not fit.
    FDQuery q(&connection,
              {u"UPDATE ENCOMENDAS SET SITUACAO = 'DEVOLVIDA', ENTREGUE_EM = CURRENT_TIMESTAMP,"_s,
               u"  CODIGO_RETIRADA = NULL, ENTREGUE_POR = :POR,"_s,
               u"  OBS = IIF(TRIM(COALESCE(OBS, '')) = '', CAST(:NOTA AS VARCHAR(200)),"_s,
               u"            LEFT(TRIM(OBS), CAST(:ESPACO AS INTEGER)) || '; ' || CAST(:NOTA AS VARCHAR(200)))"_s,
               u"WHERE ID = :ID AND SITUACAO = 'AGUARDANDO'"_s});
    q.setParam(u"POR"_s, who);
    q.setParam(u"NOTA"_s, note);
    // What is left of OBS's 200 characters after the separator and the note. The reason "Recusada"
    // makes a note of 19, leaving 179 for the earlier text: 179 + 2 + 19 = 200. The longest note,
    // 140, still leaves 58, so the length given to LEFT is never negative.
    q.setParam(u"ESPACO"_s, 200 - 2 - int(note.size()));
    q.setParam(u"ID"_s, id);
    return endWait(q);
}

QList<Parcel> inPeriod(FDConnection &connection, const QDate &first, const QDate &last, int placeId)
{
    // An invalid date or a reversed period gives an empty list without asking the database.
    if (!first.isValid() || !last.isValid() || last < first)
        return {};
    FDQuery q(&connection, {u"SELECT "_s + columns, fromParcels,
                            u"WHERE E.RECEBIDA_EM >= :DESDE AND E.RECEBIDA_EM < :ATE"_s
                                + (placeId > 0 ? u" AND E.ID_LOCALIDADE = :LOCAL"_s : QString()),
                            u"ORDER BY E.RECEBIDA_EM, E.ID"_s});
    q.setParam(u"DESDE"_s, QDateTime(first, QTime(0, 0)));
    // The end is the midnight after the last day, itself excluded: a period ending on 31 January
    // takes in everything before 1 February 00:00, down to the last fraction of a second.
    q.setParam(u"ATE"_s, QDateTime(last.addDays(1), QTime(0, 0)));
    // Set under the same test that put :LOCAL in the statement; the two must change together.
    if (placeId > 0)
        q.setParam(u"LOCAL"_s, placeId);
    q.open();
    QList<Parcel> found;
    for (int r = 0; r < q.recordCount(); ++r)
        found.append(parcelAt(q, r));
    q.close();
    return found;
}

} // namespace Parcels

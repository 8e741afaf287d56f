/*
 * Runs a mail queue held in one table, whose rows start pending and end sent, failed or expired.
 * enqueue() adds a row within the caller's transaction; a sender then calls due(), claim() on each
 * mail it got, and sent() or failed() according to the outcome. The Mail read by due() must reach
 * the later calls with its tries unchanged: claim() compares that number with the row's, and
 * failed() derives the next wait from it.
 */
#include "data/MailOutbox.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/SqlParameters.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace MailOutbox {

bool validAddress(const QString &address)
{
    static const QRegularExpression shape(u"^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]{1,64}@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}"
                                          u"[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$"_s);
    // The pattern sets no limit on the number of labels, so the total length is checked apart.
    return address.size() <= 254 && shape.match(address).hasMatch();
}

int retryMinutes(int tries)
{
    // Indexed by tries - 1: the third failure waits 15 minutes. Anything outside 1 to 4 gets 60.
    static constexpr int schedule[] = {1, 5, 15, 60};
    return tries >= 1 && tries <= 4 ? schedule[tries - 1] : 60;
}

void enqueue(QSqlQuery &query, const Mail &mail)
{
    // State, creation time, next try and try count are not given here; due() relies on the table
    // filling them in.
    query.prepare(u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, ANEXO, TIPO, ID_ANFITRIAO, ID_CONVITE) "
                  u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
    query.addBindValue(mail.to);
    // A longer subject is cut, not refused.
    query.addBindValue(mail.subject.left(200));
    query.addBindValue(mail.body);
    query.addBindValue(valueOrNull(mail.attachment, !mail.attachment.isEmpty()));
    query.addBindValue(mail.kind);
    // An id of 0 means none and is stored as NULL; due() reads it back as 0.
    query.addBindValue(valueOrNull(mail.hostId, mail.hostId > 0));
    query.addBindValue(valueOrNull(mail.invitationId, mail.invitationId > 0));
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
}

QList<Mail> due(FDConnection &connection, int limit)
{
    // News too late to tell: an arrival after two hours, a request to
    // release a visitor after ten minutes.
    FDQuery late(&connection, {u"UPDATE AVISOS_EMAIL SET SITUACAO = 'EXPIRADO'"_s,
                               u"WHERE SITUACAO = 'PENDENTE' AND TIPO = :TIPO"_s,
                               u"  AND CRIADO_EM < DATEADD(-CAST(:MINUTOS AS INTEGER) MINUTE TO CURRENT_TIMESTAMP)"_s});
    // Other kinds do not expire here; they stay pending until sent() or failed() settles them.
    for (const auto &[kind, minutes] : {std::pair{arrival, arrivalLateHours * 60}, std::pair{releaseRequest, releaseLateMinutes}}) {
        late.setParam(u"TIPO"_s, kind);
        late.setParam(u"MINUTOS"_s, minutes);
        late.execute();
    }

    // PROXIMA_TENTATIVA serves both retries and claims: a claimed mail is still pending, but its
    // time lies ahead, so it is not read.
    FDQuery q(&connection, {u"SELECT FIRST (CAST(:LIMITE AS INTEGER)) ID, DESTINO, ASSUNTO, CORPO, ANEXO, TIPO,"_s,
                            u"  ID_ANFITRIAO, ID_CONVITE, CRIADO_EM, TENTATIVAS FROM AVISOS_EMAIL"_s,
                            u"WHERE SITUACAO = 'PENDENTE' AND PROXIMA_TENTATIVA <= CURRENT_TIMESTAMP"_s,
                            u"ORDER BY PROXIMA_TENTATIVA, ID"_s});
    q.setParam(u"LIMITE"_s, limit);
    q.open();
    QList<Mail> mails;
    for (int r = 0; r < q.recordCount(); ++r) {
        Mail m;
        m.id = q.value(r, u"ID"_s).toInt();
        m.to = q.value(r, u"DESTINO"_s).toString();
        m.subject = q.value(r, u"ASSUNTO"_s).toString();
        m.body = q.value(r, u"CORPO"_s).toString();
        m.attachment = q.value(r, u"ANEXO"_s).toByteArray();
        m.kind = q.value(r, u"TIPO"_s).toString().trimmed();
        m.hostId = q.value(r, u"ID_ANFITRIAO"_s).toInt();
        m.invitationId = q.value(r, u"ID_CONVITE"_s).toInt();
        m.createdAt = q.value(r, u"CRIADO_EM"_s).toDateTime();
        m.tries = q.value(r, u"TENTATIVAS"_s).toInt();
        mails.append(m);
    }
    q.close();
    return mails;
}

bool claim(FDConnection &connection, const Mail &mail)
{
    // Of two senders that both read a mail at 2 tries, the first raises it to 3, so the second's
    // condition matches no row and it gets false.
    FDQuery q(&connection, {u"UPDATE AVISOS_EMAIL SET TENTATIVAS = TENTATIVAS + 1,"_s,
                            u"  PROXIMA_TENTATIVA = DATEADD(CAST(:MINUTOS AS INTEGER) MINUTE TO CURRENT_TIMESTAMP)"_s,
                            u"WHERE ID = :ID AND SITUACAO = 'PENDENTE' AND TENTATIVAS = :TENTATIVAS"_s,
                            u"  AND PROXIMA_TENTATIVA <= CURRENT_TIMESTAMP"_s});
    q.setParam(u"MINUTOS"_s, claimMinutes);
    q.setParam(u"ID"_s, mail.id);
    q.setParam(u"TENTATIVAS"_s, mail.tries);
    try {
        return q.execute() == 1;
    } catch (const DatabaseError &e) {
        // Another sender's claim of the same row, not yet committed or
        // committed since this one began: theirs.
        if (e.isConcurrentWrite())
            return false;
        throw;
    }
}

void sent(FDConnection &connection, const Mail &mail)
{
    // Arrivals and release requests keep their text. The kinds are spelled out in the SQL and must
    // match the header's constants.
    FDQuery q(&connection, {u"UPDATE AVISOS_EMAIL SET SITUACAO = 'ENVIADO', ENVIADO_EM = CURRENT_TIMESTAMP,"_s,
                            u"  ULTIMO_ERRO = NULL,"_s,
                            u"  CORPO = IIF(TIPO IN ('CONVITE', 'CONFIRMACAO', 'ENCOMENDA'), NULL, CORPO),"_s,
                            u"  ANEXO = IIF(TIPO IN ('CONVITE', 'CONFIRMACAO', 'ENCOMENDA'), NULL, ANEXO)"_s,
                            u"WHERE ID = :ID"_s});
    q.setParam(u"ID"_s, mail.id);
    q.execute();
}

void failed(FDConnection &connection, const Mail &mail, const QString &answer)
{
    // The row's own count was already raised by claim(), so the update leaves it alone. A first
    // failure has mail.tries 0 and waits 1 minute, replacing the claim's 10.
    const int tries = mail.tries + 1;   // with the claim's
    // Age decides, not the number of tries: a mail failing at 23 h 59 min is tried once more an
    // hour later, and only that failure ends it.
    FDQuery q(&connection,
              {u"UPDATE AVISOS_EMAIL SET ULTIMO_ERRO = :ERRO,"_s,
               // (TRIM: the literals' common type would pad FALHOU.)
               u"  SITUACAO = TRIM(IIF(CRIADO_EM <= DATEADD(-CAST(:HORAS AS INTEGER) HOUR TO CURRENT_TIMESTAMP),"_s,
               u"                      'FALHOU', 'PENDENTE')),"_s,
               u"  PROXIMA_TENTATIVA = DATEADD(CAST(:MINUTOS AS INTEGER) MINUTE TO CURRENT_TIMESTAMP)"_s,
               u"WHERE ID = :ID AND SITUACAO = 'PENDENTE'"_s});
    // The server's answer as text the column can hold.
    QString kept;
    // Line breaks become single blanks, and control characters from 0x80 to 0x9F become question
    // marks.
    for (const QChar c : answer.simplified())
        kept += c.unicode() < 0x80 || c.unicode() >= 0xA0 ? c : u'?';
    q.setParam(u"ERRO"_s, kept.left(500));
    q.setParam(u"HORAS"_s, giveUpHours);
    q.setParam(u"MINUTOS"_s, retryMinutes(tries));
    q.setParam(u"ID"_s, mail.id);
    q.execute();
}

QList<Line> lastOfHost(FDConnection &connection, int hostId, int count)
{
    // Mails in every state are listed; the ID settles the order of those created at the same
    // moment.
    FDQuery q(&connection, {u"SELECT FIRST (CAST(:QUANTOS AS INTEGER)) TIPO, DESTINO, SITUACAO, ULTIMO_ERRO,"_s,
                            u"  CRIADO_EM, ENVIADO_EM FROM AVISOS_EMAIL WHERE ID_ANFITRIAO = :ANFITRIAO"_s,
                            u"ORDER BY CRIADO_EM DESC, ID DESC"_s});
    q.setParam(u"QUANTOS"_s, count);
    q.setParam(u"ANFITRIAO"_s, hostId);
    q.open();
    QList<Line> lines;
    // The values follow the order of Line's fields; a mail not yet sent has an invalid sentAt.
    for (int r = 0; r < q.recordCount(); ++r)
        lines.append({q.value(r, u"TIPO"_s).toString().trimmed(), q.value(r, u"DESTINO"_s).toString(),
                      q.value(r, u"SITUACAO"_s).toString().trimmed(), q.value(r, u"ULTIMO_ERRO"_s).toString(),
                      q.value(r, u"CRIADO_EM"_s).toDateTime(), q.value(r, u"ENVIADO_EM"_s).toDateTime()});
    q.close();
    return lines;
}

} // namespace MailOutbox

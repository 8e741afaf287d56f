#include "web/Pages.h"

#include "web/InvitationForm.h"
#include "web/QrSvg.h"

using namespace Qt::StringLiterals;
using Html::escape;
using Html::literal;
using Html::Safe;

namespace Pages {

namespace {

QString dmy(const QDate &d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

Safe withHost(const Host &host, const QString &title, const Safe &body)
{
    return Html::page(title, body, host.name, host.token);
}

const Safe backToList = literal(u"<p><a href=\"/\">Meus convites</a></p>");

} // namespace

QString period(const Invitations::Invitation &i)
{
    return i.first == i.last ? dmy(i.first) : dmy(i.first) + u" a "_s + dmy(i.last);
}

QString entries(const Invitations::Invitation &i)
{
    return u"%1/%2"_s.arg(i.used).arg(i.entries == 0 ? u"-"_s : QString::number(i.entries));
}

QString state(const Invitations::Invitation &i, const QDate &today)
{
    if (i.cancelled)
        return u"Cancelado"_s;
    if (i.lastUse.isValid())
        return u"Chegou em "_s + i.lastUse.toString(u"dd/MM/yyyy HH:mm"_s);
    if (i.last < today)
        return u"Vencido"_s;
    return u"Aguardando"_s;
}

Safe signIn(const QString &token, const QString &user, const QString &error)
{
    Safe body;
    if (!error.isEmpty())
        body += Html::message(Html::Kind::Error, error);
    body += literal(u"<form method=\"post\" action=\"/entrar\">%1"
                    u"<label for=\"usuario\">Usuário</label><input id=\"usuario\" name=\"usuario\" type=\"text\" "
                    u"autocomplete=\"username\" autocapitalize=\"none\" maxlength=\"60\" required value=\"%2\">"
                    u"<label for=\"senha\">Senha</label><input id=\"senha\" name=\"senha\" type=\"password\" "
                    u"autocomplete=\"current-password\" maxlength=\"200\" required>"
                    u"<button type=\"submit\">Entrar</button></form>")
                .arg(Html::tokenField(token), escape(user));
    return Html::page(u"Entrar"_s, body);
}

Safe password(const Host &host, bool mustChange, Html::Kind kind, const QString &message)
{
    Safe body;
    if (!message.isEmpty())
        body += Html::message(kind, message);
    if (mustChange)
        body += literal(u"<p>Troque a senha provisória por uma sua, de pelo menos 10 caracteres.</p>");
    const Safe field = literal(u"<label for=\"%1\">%2</label><input id=\"%1\" name=\"%1\" type=\"password\" "
                               u"autocomplete=\"%3\" maxlength=\"200\" required>");
    body += literal(u"<form method=\"post\" action=\"/senha\">%1%2%3%4<button type=\"submit\">Trocar senha</button>"
                    u"</form>")
                .arg(Html::tokenField(host.token),
                     field.arg(literal(u"senha_atual"), literal(u"Senha atual"), literal(u"current-password")),
                     field.arg(literal(u"nova_senha"), literal(u"Nova senha"), literal(u"new-password")),
                     field.arg(literal(u"confirmacao"), literal(u"Confirmação da nova senha"),
                               literal(u"new-password")));
    if (!mustChange)
        body += backToList;
    return withHost(host, u"Senha"_s, body);
}

Safe invitations(const Host &host, const QList<Invitations::Invitation> &list, const QDate &today)
{
    Safe body = literal(u"<p><a class=\"botao\" href=\"/convites/novo\">Novo convite</a></p>");
    if (list.isEmpty())
        body += literal(u"<p>Nenhum convite ainda.</p>");
    for (const Invitations::Invitation &i : list)
        body += literal(u"<div class=\"convite\"><a href=\"/convites/%1\">%2</a><br>%3 · %4 · entradas %5<br>"
                        u"<span class=\"estado\">%6</span></div>")
                    .arg(Html::number(i.id), escape(i.guest), escape(period(i)), escape(Invitations::hoursText(i)),
                         escape(entries(i)), escape(state(i, today)));
    return withHost(host, u"Meus convites"_s, body);
}

Safe newInvitation(const Host &host, const InvitationForm &f, const QString &error)
{
    auto field = [](const Safe &label, const Safe &name, const Safe &type, const QString &value, const Safe &extra) {
        return literal(u"<label for=\"%1\">%2</label><input id=\"%1\" name=\"%1\" type=\"%3\" value=\"%4\"%5>")
            .arg(name, label, type, escape(value), extra);
    };
    Safe body;
    if (!error.isEmpty())
        body += Html::message(Html::Kind::Error, error);
    body += literal(u"<form method=\"post\" action=\"/convites\">") + Html::tokenField(host.token);
    body += field(literal(u"Nome do convidado"), literal(u"nome"), literal(u"text"), f.nome,
                  literal(u" maxlength=\"60\" required"));
    body += field(literal(u"Documento (opcional)"), literal(u"documento"), literal(u"text"), f.documento,
                  literal(u" maxlength=\"20\" inputmode=\"numeric\""));
    const Safe row = literal(u"<div class=\"linha\"><div>%1</div><div>%2</div></div>");
    body += row.arg(field(literal(u"De"), literal(u"data_inicio"), literal(u"date"), f.inicio, literal(u" required")),
                    field(literal(u"Até"), literal(u"data_fim"), literal(u"date"), f.fim, literal(u" required")));
    body += row.arg(field(literal(u"Das (vazio: dia todo)"), literal(u"hora_inicio"), literal(u"time"), f.horaInicio,
                          Safe()),
                    field(literal(u"Às"), literal(u"hora_fim"), literal(u"time"), f.horaFim, Safe()));
    body += literal(u"<fieldset><legend>Dias da semana (nenhum: todos)</legend>");
    for (qsizetype d = 1; d <= 7; ++d) {
        const qsizetype k = d % 7;   // Monday first, Sunday last
        const QString &value = InvitationForm::weekdayValues.at(k);
        body += literal(u"<label><input type=\"checkbox\" name=\"dias\" value=\"%1\"%2> %3</label>")
                    .arg(escape(value), f.dias.contains(value) ? literal(u" checked") : Safe(),
                         escape(InvitationForm::weekdayCaptions.at(k)));
    }
    body += literal(u"</fieldset>");
    body += field(literal(u"Entradas (0 = sem limite)"), literal(u"entradas"), literal(u"number"), f.entradas,
                  literal(u" min=\"0\" max=\"999\""));
    body += literal(u"<label for=\"obs\">Observações</label><textarea id=\"obs\" name=\"obs\" maxlength=\"200\" "
                    u"rows=\"2\">%1</textarea>")
                .arg(escape(f.obs));
    body += literal(u"<button type=\"submit\">Criar convite</button></form>");
    body += literal(u"<p class=\"nota\">O documento do convidado é opcional. Os dados do convidado são usados apenas "
                    u"pela portaria e apagados 90 dias após o fim do convite.</p>");
    body += backToList;
    return withHost(host, u"Novo convite"_s, body);
}

Safe invitation(const Host &host, const Invitations::Invitation &i, const QDate &today, const QString &code)
{
    Safe body;
    if (!code.isEmpty())
        body += Html::message(Html::Kind::Ok, u"Convite registrado. Mostre o código ou o QR code na portaria."_s)
                + literal(u"<p class=\"codigo\">%1</p>").arg(escape(Invitations::grouped(code))) + QrSvg::of(code);
    const Safe item = literal(u"<dt>%1</dt><dd>%2</dd>");
    body += literal(u"<dl>") + item.arg(literal(u"Convidado"), escape(i.guest));
    if (!i.document.isEmpty())
        body += item.arg(literal(u"Documento"), escape(i.document));
    body += item.arg(literal(u"Período"), escape(period(i))) + item.arg(literal(u"Horário"), escape(Invitations::hoursText(i)))
            + item.arg(literal(u"Entradas"), escape(entries(i))) + item.arg(literal(u"Situação"), escape(state(i, today)));
    if (!i.obs.isEmpty())
        body += item.arg(literal(u"Observações"), escape(i.obs));
    body += literal(u"</dl>");
    if (code.isEmpty())
        body += literal(u"<p class=\"nota\">O código foi mostrado na criação.</p>");
    if (!i.cancelled) {
        const Safe form = literal(u"<form method=\"post\" action=\"/convites/%1/%2\">%3"
                                  u"<button type=\"submit\">%4</button></form>");
        body += form.arg(Html::number(i.id), literal(u"codigo"), Html::tokenField(host.token),
                         literal(u"Gerar novo código"));
        body += form.arg(Html::number(i.id), literal(u"cancelar"), Html::tokenField(host.token),
                         literal(u"Cancelar convite"));
    }
    body += backToList;
    return withHost(host, u"Convite"_s, body);
}

Safe invitationNotFound(const Host &host)
{
    return withHost(host, u"Convite não encontrado."_s, backToList);
}

Safe refused()
{
    return Html::page(u"Pedido recusado"_s,
                      Html::message(Html::Kind::Error, u"O pedido não pôde ser aceito. Abra a página de novo."_s)
                          + literal(u"<p><a href=\"/\">Voltar</a></p>"));
}

Safe notFound()
{
    return Html::page(u"Página não encontrada"_s, backToList);
}

Safe tooLarge()
{
    return Html::page(u"Pedido grande demais"_s, Safe());
}

Safe error(const QString &title, const QString &message)
{
    return Html::page(title, Html::message(Html::Kind::Error, message));
}

} // namespace Pages

/*
 * Builds the portal's pages from Safe pieces: escape() and number() turn values into markup, and
 * page() and message() set such pieces into literal templates. page() wraps a finished body in the
 * document frame, with a heading that depends on whether a host is signed in. The style sheet and
 * the script are read from the program's resources once and then kept.
 */
#include "web/Html.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace Html {

Safe escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += u"&amp;"_s; break;
        case '<': out += u"&lt;"_s; break;
        case '>': out += u"&gt;"_s; break;
        case '"': out += u"&quot;"_s; break;
        case '\'': out += u"&#39;"_s; break;
        default: out += c;
        }
    }
    return Safe(out);
}

// Digits and a minus sign hold no markup characters, so no escaping is needed.
Safe number(qint64 value)
{
    return Safe(QString::number(value));
}

Safe page(const QString &title, const Safe &body, const QString &signedIn, const QString &token)
{
    Safe heading = literal(u"<header><span class=\"marca\">Portal dos anfitriões</span>");
    if (!signedIn.isEmpty())
        heading += literal(u"<form method=\"post\" action=\"/sair\" class=\"sair\">%1<span>%2</span> "
                           u"<a href=\"/conta\">Minha conta</a> <a href=\"/senha\">Alterar senha</a> "
                           u"<a href=\"/ajuda\">Ajuda</a> <button type=\"submit\">Sair</button></form>")
                       .arg(tokenField(token), escape(signedIn));
    else
        heading += literal(u"<a href=\"/ajuda\">Ajuda</a>");
    heading += literal(u"</header>");
    // The title fills %1 in two places, the head and the h1, so it is escaped once and reused.
    return literal(u"<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
                   u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                   u"<title>%1 — Portal dos anfitriões</title><link rel=\"stylesheet\" href=\"/estilo.css\"></head>"
                   u"<body><a class=\"pular\" href=\"#conteudo\">Pular para o conteúdo</a>%2"
                   u"<main id=\"conteudo\" tabindex=\"-1\"><h1>%1</h1>%3</main></body></html>\n")
        .arg(escape(title), heading, body);
}

QString sentence(const QString &text)
{
    static const QString desk = QStringLiteral(" !!!");
    // "Informe o motivo !!!" becomes "Informe o motivo."; text with another ending, even "!!!"
    // without the space before it, comes back unchanged.
    return text.endsWith(desk) ? text.chopped(desk.size()) + u'.' : text;
}

Safe message(Kind kind, const QString &text)
{
    return literal(u"<p class=\"%1\" role=\"alert\">%2</p>")
        .arg(kind == Kind::Error ? literal(u"erro") : literal(u"ok"), escape(sentence(text)));
}

Safe tokenField(const QString &token)
{
    return literal(u"<input type=\"hidden\" name=\"token\" value=\"%1\">").arg(escape(token));
}

namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray styleSheet()
{
    // Initialised on the first call, so a resource that could not be opened stays an empty array
    // for the rest of the run.
    static const QByteArray css = resource(u":/web/estilo.css"_s);
    return css;
}

QByteArray script()
{
    static const QByteArray js = resource(u":/web/portal.js"_s);
    return js;
}

} // namespace Html

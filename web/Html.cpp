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

Safe number(qint64 value)
{
    return Safe(QString::number(value));
}

Safe page(const QString &title, const Safe &body, const QString &signedIn, const QString &token)
{
    Safe heading = literal(u"<header><span class=\"marca\">Portal dos anfitriões</span>");
    if (!signedIn.isEmpty())
        heading += literal(u"<form method=\"post\" action=\"/sair\" class=\"sair\">%1<span>%2</span> "
                           u"<a href=\"/senha\">Alterar senha</a> <button type=\"submit\">Sair</button></form>")
                       .arg(tokenField(token), escape(signedIn));
    heading += literal(u"</header>");
    return literal(u"<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
                   u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                   u"<title>%1</title><link rel=\"stylesheet\" href=\"/estilo.css\"></head><body>%2"
                   u"<main><h1>%1</h1>%3</main></body></html>\n")
        .arg(escape(title), heading, body);
}

Safe message(Kind kind, const QString &text)
{
    return literal(u"<p class=\"%1\" role=\"alert\">%2</p>")
        .arg(kind == Kind::Error ? literal(u"erro") : literal(u"ok"), escape(text));
}

Safe tokenField(const QString &token)
{
    return literal(u"<input type=\"hidden\" name=\"token\" value=\"%1\">").arg(escape(token));
}

QByteArray styleSheet()
{
    static const QByteArray css = [] {
        QFile file(u":/web/estilo.css"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return css;
}

} // namespace Html

#include "web/Html.h"

using namespace Qt::StringLiterals;

namespace Html {

QString escape(const QString &text)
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
    return out;
}

QString page(const QString &title, const QString &body, const QString &signedIn, const QString &token)
{
    QString heading = u"<header><span class=\"marca\">Portal dos anfitriões</span>"_s;
    if (!signedIn.isEmpty())
        heading += u"<form method=\"post\" action=\"/sair\" class=\"sair\">"_s + tokenField(token)
                   + u"<span>"_s + escape(signedIn)
                   + u"</span> <a href=\"/senha\">Alterar senha</a> <button type=\"submit\">Sair</button></form>"_s;
    heading += u"</header>"_s;
    return u"<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
           u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           u"<title>"_s
           + escape(title) + u"</title><link rel=\"stylesheet\" href=\"/estilo.css\"></head><body>"_s + heading
           + u"<main><h1>"_s + escape(title) + u"</h1>"_s + body + u"</main></body></html>\n"_s;
}

QString message(const QString &kind, const QString &text)
{
    return u"<p class=\"%1\" role=\"alert\">%2</p>"_s.arg(kind, escape(text));
}

QString tokenField(const QString &token)
{
    return u"<input type=\"hidden\" name=\"token\" value=\""_s + escape(token) + u"\">"_s;
}

QByteArray styleSheet()
{
    return QByteArrayLiteral(
        "*{box-sizing:border-box}\n"
        "body{margin:0;font-family:sans-serif;font-size:16px;color:#1d2330;background:#eef1f6}\n"
        "header{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:center;gap:.5em;"
        "padding:.6em 1em;background:#24407a;color:#fff}\n"
        "header .marca{font-weight:bold}\n"
        "header form{margin:0}\n"
        "header a{color:#fff;margin:0 .6em}\n"
        "main{max-width:40em;margin:0 auto;padding:1em}\n"
        "h1{font-size:1.3em}\n"
        "label{display:block;margin:.8em 0 .2em}\n"
        "input,select,textarea{width:100%;max-width:100%;font-size:1em;padding:.45em;border:1px solid #98a3b8;"
        "border-radius:4px;background:#fff}\n"
        "input[type=checkbox]{width:auto}\n"
        "fieldset{border:1px solid #98a3b8;border-radius:4px;margin:.8em 0;padding:.4em .8em}\n"
        "fieldset label{display:inline-block;margin:.2em .8em .2em 0}\n"
        ".linha{display:flex;gap:.6em}\n.linha>div{flex:1;min-width:0}\n"
        "button,.botao{display:inline-block;margin-top:1em;padding:.55em 1.1em;font-size:1em;border:0;"
        "border-radius:4px;background:#24407a;color:#fff;text-decoration:none;cursor:pointer}\n"
        "header button{margin:0;background:#fff;color:#24407a;padding:.3em .8em}\n"
        ".erro{background:#fde2e1;border:1px solid #c0392b;padding:.6em;border-radius:4px}\n"
        ".ok{background:#e0f3e5;border:1px solid #2e8b57;padding:.6em;border-radius:4px}\n"
        ".convite{background:#fff;border:1px solid #c9d1df;border-radius:6px;padding:.6em .8em;margin:.6em 0}\n"
        ".convite a{color:#24407a;font-weight:bold;word-break:break-word}\n"
        ".estado{font-size:.9em;color:#4a5568}\n"
        ".codigo{font-family:monospace;font-size:1.2em;word-break:break-word}\n"
        ".qr{width:100%;max-width:260px;height:auto;background:#fff}\n"
        ".nota{font-size:.9em;color:#4a5568}\n"
        "dl{margin:0}dt{font-weight:bold;margin-top:.5em}dd{margin:0;word-break:break-word}\n");
}

} // namespace Html

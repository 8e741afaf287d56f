#pragma once

// A browser of the hosts' page for the tests, over plain HTTP to the
// service on 127.0.0.1: its session cookie (named as over HTTPS when nginx
// says so), the form token and one-time value of the last page it read,
// forms sent form-encoded with them, and 303s followed as a browser does.
#include <httplib.h>

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

inline QString webText(const std::string &s)
{
    return QString::fromStdString(s);
}

struct WebClient
{
    int port = 0;   // the service's, on 127.0.0.1
    QString cookie;
    bool overHttps = false;
    QString origin;   // sent with each POST; empty: none
    std::string host = "portal.exemplo";
    std::string address;   // the client's, as nginx forwards it; empty: none

    httplib::Headers headers() const
    {
        httplib::Headers h{{"Host", host}};
        if (!address.empty())
            h.emplace("X-Forwarded-For", address);
        if (!cookie.isEmpty())
            h.emplace("Cookie", (overHttps ? "__Host-qm_sessao=" : "qm_sessao=") + cookie.toStdString());
        if (overHttps)
            h.emplace("X-Forwarded-Proto", "https");
        return h;
    }
    void keepCookie(const httplib::Result &r)
    {
        if (!r || !r->has_header("Set-Cookie"))
            return;
        const QString set = webText(r->get_header_value("Set-Cookie"));
        const QRegularExpressionMatch m =
            QRegularExpression(overHttps ? u"^__Host-qm_sessao=([^;]*)"_s : u"^qm_sessao=([^;]*)"_s).match(set);
        if (m.hasMatch())
            cookie = m.captured(1);
    }
    httplib::Result get(const QString &path)
    {
        httplib::Client client("127.0.0.1", port);
        httplib::Result r = client.Get(path.toStdString(), headers());
        keepCookie(r);
        return r;
    }
    // A form sent as a browser sends the last page's: with its token and
    // its one-time value, when it has one and the fields do not.
    httplib::Result post(const QString &path, QList<QPair<QString, QString>> fields, bool withToken = true)
    {
        if (withToken)
            fields.append({u"token"_s, token()});
        const bool hasOnce = std::any_of(fields.cbegin(), fields.cend(), [](const auto &f) { return f.first == u"envio"_s; });
        if (withToken && !hasOnce && !once().isEmpty())
            fields.append({u"envio"_s, once()});
        httplib::Headers h = headers();
        if (!origin.isEmpty())
            h.emplace("Origin", origin.toStdString());
        httplib::Client client("127.0.0.1", port);
        httplib::Params params;   // sent form-encoded, as a browser sends a form
        for (const auto &[name, value] : fields)
            params.emplace(name.toStdString(), value.toStdString());
        httplib::Result r = client.Post(path.toStdString(), h, params);
        keepCookie(r);
        return r;
    }
    // The form token of the last page read.
    QString lastPage;
    QString token()
    {
        const QRegularExpressionMatch m = QRegularExpression(u"name=\"token\" value=\"([0-9a-f]+)\""_s).match(lastPage);
        return m.captured(1);
    }
    // The one-time value of the last page's form.
    QString once()
    {
        return QRegularExpression(u"name=\"envio\" value=\"([0-9a-f]+)\""_s).match(lastPage).captured(1);
    }
    // Where an answer sends the browser (a 303's Location).
    static QString location(const httplib::Result &r) { return webText(r->get_header_value("Location")); }
    // The page a 303 sends to, read as the browser does; the answer
    // itself otherwise.
    httplib::Result follow(const httplib::Result &r)
    {
        if (!r || r->status != 303)
            return httplib::Result(r ? std::make_unique<httplib::Response>(*r) : nullptr, r.error());
        return page(location(r));
    }
    httplib::Result page(const QString &path)
    {
        httplib::Result r = get(path);
        if (r)
            lastPage = webText(r->body);
        return r;
    }
    // Signs in; true when the answer sends on to `expected`.
    bool signIn(const QString &user, const QString &password, const QString &expected = u"/"_s)
    {
        page(u"/entrar"_s);
        httplib::Result r = post(u"/entrar"_s, {{u"usuario"_s, user}, {u"senha"_s, password}});
        lastPage = r ? webText(r->body) : QString();
        return r && r->status == 303 && webText(r->get_header_value("Location")) == expected;
    }
};

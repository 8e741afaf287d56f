#include "web/Portal.h"

#include "data/DataModuleBase.h"
#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/HostAccounts.h"
#include "data/IniFile.h"
#include "data/Invitations.h"
#include "data/StationFile.h"
#include "data/StorableText.h"
#include "data/HostMail.h"
#include "data/MailOutbox.h"
#include "data/Parcels.h"
#include "data/ReleaseRequests.h"
#include "web/EmailConfirmations.h"
#include "web/Html.h"
#include "web/Mail.h"
#include "web/Http.h"
#include "web/InvitationForm.h"
#include "web/LimitedServer.h"
#include "web/Pages.h"
#include "web/QrCode.h"
#include "web/SignInGuard.h"

#include <httplib.h>

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;
using Session = Sessions::Session;

namespace {

const char *const htmlType = "text/html; charset=utf-8";

std::function<void(const QString &)> &logSink()
{
    static std::function<void(const QString &)> sink = [](const QString &line) {
        std::fprintf(stderr, "quelmora-web: %s\n", qPrintable(line));
    };
    return sink;
}

// The method and path of a request as a log shows them: built in one step
// (a "%1" in the path stays as it is), every control or unprintable
// character of the path written as %XX, so that no path forges a line.
QString requestLine(const httplib::Request &req)
{
    QString path;
    for (const QChar c : QString::fromStdString(req.path)) {
        if (c.isPrint() && c != u'%')
            path += c;
        else if (c.unicode() < 0x100)
            path += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            path += u"%u"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    }
    return QString::fromStdString(req.method).left(10) + u' ' + path;
}

void log(const QString &line)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    logSink()(line);
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

std::string bytes(const QString &s)
{
    return s.toStdString();
}

QString param(const httplib::Request &req, const char *name, size_t index = 0)
{
    return req.has_param(name) ? text(req.get_param_value(name, index)) : QString();
}

// The connection of this worker thread, opened again after a failure.
FDConnection &database()
{
    thread_local std::unique_ptr<FDConnection> connection;
    if (!connection) {
        connection = std::make_unique<FDConnection>();
        TDataModuleBase::configureFromStationFile(*connection);
    }
    if (!connection->isOpen())
        connection->open();
    return *connection;
}

void dropDatabase()
{
    try {
        database().close();
    } catch (const std::exception &) {
    }
}

// The server's date and time, as the desks read them.
QDateTime serverNow()
{
    return database().serverNow();
}

// Whether the request came in over HTTPS, as nginx says.
bool https(const httplib::Request &req)
{
    return req.get_header_value("X-Forwarded-Proto") == "https";
}

std::string cookieNameOf(const httplib::Request &req)
{
    return Http::cookieName(https(req));
}

QString sessionCookie(const httplib::Request &req)
{
    return Http::cookie(req.get_header_value("Cookie"), cookieNameOf(req));
}

// The form token, from the body alone: one in the address could be sent in
// a link and would land in logs.
QString formToken(const httplib::Request &req)
{
    return Http::queryHas(req.target, u"token"_s) ? QString() : param(req, "token");
}

std::string expectedOrigin(const httplib::Request &req)
{
    return Http::expectedOrigin(req.get_header_value("Host"), https(req));
}

void setSessionCookie(const httplib::Request &req, httplib::Response &res, const QString &id)
{
    std::string cookie = cookieNameOf(req) + "=" + bytes(id) + "; Path=/; HttpOnly; SameSite=Strict";
    if (https(req))
        cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
}

void clearSessionCookie(const httplib::Request &req, httplib::Response &res)
{
    std::string cookie = cookieNameOf(req) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
    if (https(req))
        cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
}

void redirect(httplib::Response &res, const char *to)
{
    res.set_redirect(to, 303);
}

void show(httplib::Response &res, const Html::Safe &html, int status = 200)
{
    res.status = status;
    res.set_content(bytes(html.text()), htmlType);
}

Pages::Host hostOf(const Session &s)
{
    return {s.name, s.token};
}

// An invitation's own page.
QString landingOf(const Invitations::Invitation &i)
{
    return u"/convites/%1"_s.arg(i.id);
}

QString lockedMessage()
{
    return u"Acesso bloqueado temporariamente. Tente novamente mais tarde. O bloqueio dura %1 minutos."_s.arg(
        HostAccounts::lockMinutes);
}

// The form of the changes to an invitation: its first day may stay where it
// was, before today.
Pages::FormView changeView(const Invitations::Invitation &i, const InvitationForm &form)
{
    Pages::FormView view;
    view.form = form;
    view.invitationId = i.id;
    view.guest = i.guest;
    view.firstAllowed = std::min(i.first, serverNow().date());
    return view;
}

} // namespace

struct Portal::Impl
{
    explicit Impl(Sessions::Clock clock)
        : sessions(clock)
        , guard(clock ? clock : [] { return QDateTime::currentSecsSinceEpoch(); })
    {
    }
    LimitedServer server{LimitedServer::Limits{size_t(maxHeaders), size_t(maxBody)}};
    Sessions sessions;
    SignInGuard guard;
    EmailConfirmations confirmations{sessions.clock()};
    // The site sends mail ([Email] Servidor set), read once at start.
    bool mailSettings = Mail::Settings::read().enabled();

    // Whether the pages offer e-mail: the site sends it and the database
    // keeps the addresses and the outbox.
    bool mailOffered() { return mailSettings && database().features().mail(); }

    // A password check counted by the guard for the user at the client's
    // address (as nginx forwards it): refused unchecked when locked there,
    // with the same work. Answers whether the check went wrong; a 20th
    // failure locks the account in the database for every address.
    template<typename Check>
    auto guarded(const httplib::Request &req, const QString &user, Check check)
    {
        const QString name = HostAccounts::normalisedUser(user);
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        const QString address = text(forwarded.empty() ? req.remote_addr : forwarded);
        const bool admitted = guard.admit(name, address);
        try {
            const auto [answer, failed] = check(!admitted);
            if (admitted && guard.settle(name, address, failed))
                HostAccounts::lock(database(), name);
            return answer;
        } catch (...) {
            if (admitted)
                guard.release(name, address);
            throw;
        }
    }
    int port = 0;

    // The session of the request, if any.
    std::optional<Session> sessionOf(const httplib::Request &req)
    {
        const QString id = sessionCookie(req);
        return id.isEmpty() ? std::nullopt : sessions.find(id);
    }

    // A POST's session, form token and Origin; answers 403 when any fails,
    // but for a session that ended (a form left open too long), which is
    // sent to sign in again with a word on why.
    std::optional<Session> checkedPost(const httplib::Request &req, httplib::Response &res)
    {
        const bool cookieSent = !sessionCookie(req).isEmpty();
        std::optional<Session> s = sessionOf(req);
        // Pages are sent with "Referrer-Policy: no-referrer", under which
        // browsers send a form's Origin as "null": it tells nothing then, and
        // the form token with the SameSite cookie stand alone.
        std::string origin = req.get_header_value("Origin");
        if (origin == "null")
            origin.clear();
        const std::string expected = expectedOrigin(req);
        const char *refused = !origin.empty() && origin != expected              ? "origin"
                              : !s && cookieSent                                   ? "session ended"
                              : !s                                                 ? "no session"
                              : !Sessions::tokenMatches(*s, formToken(req))        ? "form token"
                                                                                   : nullptr;
        if (refused && !s && cookieSent) {
            log(requestLine(req) + u" refused: "_s + QString::fromLatin1(refused));
            clearSessionCookie(req, res);
            redirect(res, "/entrar?sessao=expirada");
            return std::nullopt;
        }
        if (refused) {
            log(requestLine(req) + u" refused: "_s + QString::fromLatin1(refused));
            show(res, Pages::refused(), 403);
            return std::nullopt;
        }
        return s;
    }

    // The signed-in host's session; otherwise the answer sends to the
    // sign-in, or, with a temporary password, to the password page.
    // Pages that leave a held code alone: the invitation's own page and its
    // QR picture; any other forgets it.
    enum class Page { Other, Password, KeepsCode };
    std::optional<Session> signedIn(const httplib::Request &req, httplib::Response &res, Page page = Page::Other)
    {
        const bool passwordPage = page == Page::Password;
        std::optional<Session> s = req.method == "POST" ? checkedPost(req, res) : sessionOf(req);
        if (!s && (res.status == 403 || res.status == 303))
            return std::nullopt;
        if (!s || s->hostId == 0) {
            redirect(res, "/entrar");
            return std::nullopt;
        }
        // Made inactive, or its password replaced, since this session began:
        // the session ends, and nothing this request asked is done.
        if (!HostAccounts::accountHolds(database(), s->hostId, s->account)) {
            sessions.end(s->id);
            clearSessionCookie(req, res);
            redirect(res, "/entrar?sessao=encerrada");
            return std::nullopt;
        }
        if (s->mustChange && !passwordPage) {
            redirect(res, "/senha");
            return std::nullopt;
        }
        if (page != Page::KeepsCode && s->code.invitationId != 0)
            sessions.forgetCode(s->id);
        return s;
    }

    // Runs a form's work once for its one-time value: a second send of the
    // same form lands where the first did (303), and the work runs only for
    // the first. The work answers where it landed (303 there), or nothing
    // when it answered the request itself (a refusal shown with the form,
    // which may then be sent again).
    void once(const httplib::Request &req, httplib::Response &res, const Session &s,
              const std::function<QString()> &work)
    {
        const QString value = param(req, "envio");
        QString landed;
        switch (sessions.claimForm(s.id, value, &landed)) {
        case Sessions::Claim::Again:
            res.set_redirect(bytes(landed), 303);
            return;
        case Sessions::Claim::Busy:
            redirect(res, "/");
            return;
        case Sessions::Claim::Invalid:
            log(requestLine(req) + u" refused: one-time value"_s);
            show(res, Pages::refused(), 403);
            return;
        case Sessions::Claim::First:
            break;
        }
        try {
            landed = work();
        } catch (...) {
            sessions.releaseForm(s.id, value);
            throw;
        }
        if (landed.isEmpty()) {
            sessions.releaseForm(s.id, value);
            return;
        }
        sessions.settleForm(s.id, value, landed);
        res.set_redirect(bytes(landed), 303);
    }

    // How long the page tells of a request the gatehouse withdrew.
    static constexpr int withdrawnSeconds = 60;

    // The host's own request of the path's id; 404 otherwise (another
    // host's, none, or a database without requests).
    std::optional<ReleaseRequests::Request> ownRequest(const httplib::Request &req, httplib::Response &res,
                                                       const Session &s)
    {
        const int id = text(req.matches[1]).toInt();
        ReleaseRequests::Request r;
        if (id > 0 && database().features().releaseRequests())
            r = ReleaseRequests::byId(database(), id);
        if (r.id == 0 || r.hostId != s.hostId) {
            show(res, Pages::error(u"Pedido não encontrado"_s, u"Pedido não encontrado."_s), 404);
            return std::nullopt;
        }
        return r;
    }

    // Requests past their time marked so, and photos a day after the
    // answer removed, at most once a minute whatever the pages asked.
    std::atomic<qint64> lastTidy{0};
    void tidyRequests()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        qint64 last = lastTidy;
        if (now - last >= 60 && lastTidy.compare_exchange_strong(last, now))
            ReleaseRequests::tidy(database());
    }

    // A POST on one of the host's own invitations, its work run once for
    // its form; a cancelled invitation lands on its page unchanged. The
    // work answers where it landed, or nothing when it answered itself.
    void invitationPost(const httplib::Request &req, httplib::Response &res,
                        const std::function<QString(const Session &, const Invitations::Invitation &)> &work)
    {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        const auto i = ownInvitation(req, res, *s);
        if (!i)
            return;
        once(req, res, *s, [&]() -> QString { return i->cancelled ? landingOf(*i) : work(*s, *i); });
    }

    // "Minha conta" as stored, or as typed when refused.
    void accountPage(httplib::Response &res, const Session &s, Pages::AccountView view, int status = 200)
    {
        view.mail = mailOffered();
        if (view.mail) {
            const HostMail::Account stored = HostMail::of(database(), s.hostId);
            if (view.errorField != u"email"_s) {
                view.email = stored.email;
                view.notify = stored.notify;
                view.notifyRequests = stored.notifyRequests;
                view.notifyParcels = stored.notifyParcels;
            }
            view.offerRequests = database().features().releaseMail();
            view.offerParcels = database().features().parcelMail();
            view.confirmed = stored.confirmed && view.email.compare(stored.email, Qt::CaseInsensitive) == 0;
            view.awaitingCode = !stored.confirmed && confirmations.pending(s.hostId, stored.email);
        }
        if (view.once.isEmpty())
            view.once = Sessions::newFormValue();
        view.codeOnce = Sessions::newFormValue();
        view.notice = sessions.takeNotice(s.id);
        show(res, Pages::account(hostOf(s), view), status);
    }

    // The form of a new invitation or of a change, refused or fresh.
    void invitationForm(httplib::Response &res, const Session &s, Pages::FormView view, int status = 200)
    {
        if (view.once.isEmpty())
            view.once = Sessions::newFormValue();
        view.plates = database().features().invitationPlates();
        show(res, Pages::invitationForm(hostOf(s), view), status);
    }

    void signInPage(httplib::Response &res, const Session &s, const QString &user, const QString &error)
    {
        show(res, Pages::signIn(s.token, user, error));
    }

    void passwordPage(httplib::Response &res, const Session &s, Html::Kind kind, const QString &message)
    {
        show(res, Pages::password(hostOf(s), s.mustChange, kind, message));
    }

    // The host's own invitation of the path's id, with its last entry; 404
    // otherwise.
    std::optional<Invitations::Invitation> ownInvitation(const httplib::Request &req, httplib::Response &res,
                                                         const Session &s)
    {
        // An id of 0 would ask for the whole list.
        const int id = text(req.matches[1]).toInt();
        const Invitations::Invitation i =
            id > 0 ? Invitations::ofHost(database(), s.hostId, id).value(0) : Invitations::Invitation();
        if (i.id == 0) {
            show(res, Pages::invitationNotFound(hostOf(s)), 404);
            return std::nullopt;
        }
        return i;
    }

    // Runs a route; a database failure answers 503 and says only its kind
    // in the log (never a value of the request).
    httplib::Server::Handler route(std::function<void(const httplib::Request &, httplib::Response &)> handler)
    {
        return [handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
            try {
                handler(req, res);
            } catch (const UnstorableText &e) {
                // A text no form checked before it reached the database:
                // refused as typed, the connection as good as before.
                show(res, Pages::error(u"Erro"_s, e.message()), 422);
            } catch (const DatabaseError &e) {
                log(u"database failure (SQL code "_s + QString::number(e.sqlCode()) + u") on "_s + requestLine(req));
                dropDatabase();
                show(res,
                     Pages::error(u"Indisponível"_s,
                                  u"O serviço está indisponível no momento. Tente novamente em instantes."_s),
                     503);
            } catch (const std::exception &) {
                log(u"failure on "_s + requestLine(req));
                show(res, Pages::error(u"Erro"_s, u"Ocorreu um erro. Tente novamente."_s), 500);
            }
        };
    }

    void setRoutes();
};

void Portal::Impl::setRoutes()
{
    server.Get("/estilo.css", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray css = Html::styleSheet();
        res.set_content(css.constData(), size_t(css.size()), "text/css; charset=utf-8");
    });

    server.Get("/entrar", route([this](const httplib::Request &req, httplib::Response &res) {
        std::optional<Session> s = sessionOf(req);
        if (s && s->hostId > 0) {
            redirect(res, "/");
            return;
        }
        if (!s) {
            s = sessions.create();
            setSessionCookie(req, res, s->id);
        }
        const std::string why = req.get_param_value("sessao");
        signInPage(res, *s, QString(),
                   why == "encerrada"  ? u"Sua sessão foi encerrada. Entre novamente."_s
                   : why == "expirada" ? u"Sua sessão expirou. Entre novamente."_s
                                       : QString());
    }));

    server.Post("/entrar", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = checkedPost(req, res);
        if (!s)
            return;
        const QString user = param(req, "usuario");
        const HostAccounts::SignIn in = guarded(req, user, [&](bool refuse) {
            const HostAccounts::SignIn answer = HostAccounts::signIn(database(), user, param(req, "senha"), refuse);
            return std::pair{answer, answer.result != HostAccounts::SignIn::Result::Ok};
        });
        if (in.result == HostAccounts::SignIn::Result::Locked) {
            signInPage(res, *s, user, lockedMessage());
            return;
        }
        if (in.result != HostAccounts::SignIn::Result::Ok) {
            signInPage(res, *s, user, u"Usuário ou senha inválidos."_s);
            return;
        }
        // A new session id at sign-in: the one before it is forgotten.
        sessions.end(s->id);
        const Session signedIn = sessions.create(in.hostId, in.user, in.name, in.mustChange, in.account);
        setSessionCookie(req, res, signedIn.id);
        redirect(res, in.mustChange ? "/senha" : "/");
    }));

    server.Post("/sair", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = checkedPost(req, res);
        if (!s)
            return;
        sessions.end(s->id);
        clearSessionCookie(req, res);
        redirect(res, "/entrar");
    }));

    server.Get("/senha", route([this](const httplib::Request &req, httplib::Response &res) {
        if (const std::optional<Session> s = signedIn(req, res, Page::Password))
            passwordPage(res, *s, Html::Kind::Ok, QString());
    }));

    server.Post("/senha", route([this](const httplib::Request &req, httplib::Response &res) {
        std::optional<Session> s = signedIn(req, res, Page::Password);
        if (!s)
            return;
        QByteArray account;
        bool refused = false;
        const HostAccounts::Change change = guarded(req, s->user, [&](bool refuse) {
            refused = refuse;
            const HostAccounts::Change answer =
                HostAccounts::changePassword(database(), s->hostId, param(req, "senha_atual"), param(req, "nova_senha"),
                                             param(req, "confirmacao"), &account, refuse);
            return std::pair{answer, answer == HostAccounts::Change::WrongCurrent};
        });
        if (refused)
            return passwordPage(res, *s, Html::Kind::Error, lockedMessage());
        switch (change) {
        case HostAccounts::Change::WrongCurrent:
            return passwordPage(res, *s, Html::Kind::Error, u"Senha atual incorreta."_s);
        case HostAccounts::Change::TooShort:
            return passwordPage(res, *s, Html::Kind::Error, u"A senha deve ter pelo menos 10 caracteres."_s);
        case HostAccounts::Change::EqualsUser:
            return passwordPage(res, *s, Html::Kind::Error, u"A senha não pode ser igual ao usuário."_s);
        case HostAccounts::Change::ConfirmationDiffers:
            return passwordPage(res, *s, Html::Kind::Error, u"A confirmação não confere."_s);
        case HostAccounts::Change::SameAsCurrent:
            return passwordPage(res, *s, Html::Kind::Error, u"A nova senha deve ser diferente da atual."_s);
        case HostAccounts::Change::Done: {
            // Every other session of the host ends; this one goes on under a
            // new id, holding the new password's fingerprint.
            const Session renewed = sessions.create(s->hostId, s->user, s->name, false, account);
            sessions.endAllOf(s->hostId, renewed.id);
            setSessionCookie(req, res, renewed.id);
            sessions.setNotice(renewed.id, u"Senha alterada."_s);
            return redirect(res, "/");
        }
        }
    }));

    server.Get("/", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        Pages::ListView view;
        view.today = serverNow().date();
        view.invitations = Invitations::ofHost(database(), s->hostId);
        view.notice = sessions.takeNotice(s->id, &view.noticeRefused);
        if (database().features().releaseRequests()) {
            tidyRequests();
            view.requests = ReleaseRequests::pendingOf(database(), s->hostId);
            view.withdrawn = ReleaseRequests::withdrawnSince(database(), s->hostId, withdrawnSeconds);
            // While the gatehouse waits, the page asks again by itself.
            if (!view.requests.isEmpty() || !view.withdrawn.isEmpty())
                res.set_header("Refresh", "5");
        }
        if (database().features().parcels())
            view.parcels = Parcels::ofHost(database(), s->hostId);
        show(res, Pages::invitations(hostOf(*s), view));
    }));

    server.Get("/portal.js", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray js = Html::script();
        res.set_content(js.constData(), size_t(js.size()), "text/javascript; charset=utf-8");
    });

    // A new invitation; "?como=<id>" fills it like one of the host's own
    // (another guest for the same meeting).
    server.Get("/convites/novo", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        const QDate today = serverNow().date();
        Pages::FormView view;
        view.firstAllowed = today;
        view.mail = mailOffered();
        const int like = param(req, "como").toInt();
        const Invitations::Invitation model =
            like > 0 ? Invitations::ofHost(database(), s->hostId, like).value(0) : Invitations::Invitation();
        if (model.id != 0 && !model.cancelled) {
            view.form = InvitationForm::of(model);
            if (model.first < today) {
                view.form.inicio = today.toString(Qt::ISODate);
                if (model.last < today)
                    view.form.fim = view.form.inicio;
            }
        } else {
            view.form.inicio = view.form.fim = today.toString(Qt::ISODate);
        }
        invitationForm(res, *s, view);
    }));

    server.Post("/convites", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        once(req, res, *s, [&]() -> QString {
            Pages::FormView view;
            view.form = InvitationForm::read(req.params);
            view.once = param(req, "envio");
            view.mail = mailOffered();
            const QDate today = serverNow().date();
            view.firstAllowed = today;
            Invitations::Invitation i;
            view.refusal = view.form.parse(i);
            if (!view.refusal)
                view.refusal = Invitations::refusal(i, today, database().features().nightInvitations());
            if (view.refusal) {
                invitationForm(res, *s, view, 422);
                return QString();
            }
            i.hostId = s->hostId;
            const bool mail = mailOffered() && !i.email.trimmed().isEmpty();
            if (!mail)
                i.email.clear();
            // The code goes to the guest in the invitation's own transaction.
            const auto guestMail = [&](const QString &code, int) {
                Invitations::Invitation told = i;
                told.guest = i.guest.trimmed().toUpper();
                for (const Invitations::Host &h : Invitations::activeHosts(database()))
                    if (h.id == s->hostId)
                        told.place = h.place;
                MailOutbox::Mail m;
                m.subject = Pages::invitationSubject(s->name, told);
                m.body = Pages::invitationText(s->name, told, code);
                m.attachment = QrCode::png(code);
                return m;
            };
            const QString code = Invitations::create(database(), i, u"WEB"_s, guestMail);
            const int id = Invitations::byCode(database(), code).id;
            sessions.holdCode(s->id, id, code,
                              u"Convite criado. Envie agora o código ao convidado: por segurança ele não aparece "
                              u"de novo."_s,
                              mail ? i.email.trimmed() : QString());
            return u"/convites/%1"_s.arg(id);
        });
    }));

    server.Get(R"(/convites/(\d{1,9}))", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res, Page::KeepsCode);
        if (!s)
            return;
        if (const auto i = ownInvitation(req, res, *s)) {
            Pages::InvitationView view{*i, serverNow().date(), {}, {}, sessions.takeNotice(s->id), {}};
            if (const auto held = sessions.showCode(s->id, i->id)) {
                view.code = held->code;
                view.codeMessage = held->message;
                view.guestEmail = held->email;
            }
            show(res, Pages::invitation(hostOf(*s), view));
        }
    }));

    // The QR picture of a code, while the page that shows the code is the
    // one open.
    server.Get(R"(/convites/(\d{1,9})/qr\.png)", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res, Page::KeepsCode);
        if (!s)
            return;
        const QString code = sessions.shownCode(s->id, text(req.matches[1]).toInt());
        if (code.isEmpty()) {
            show(res, Pages::notFound(), 404);
            return;
        }
        const QByteArray png = QrCode::png(code);
        res.set_content(png.constData(), size_t(png.size()), "image/png");
    }));

    server.Get(R"(/convites/(\d{1,9})/alterar)", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        if (const auto i = ownInvitation(req, res, *s)) {
            if (i->cancelled) {
                res.set_redirect(bytes(landingOf(*i)), 303);
                return;
            }
            invitationForm(res, *s, changeView(*i, InvitationForm::of(*i)));
        }
    }));

    server.Post(R"(/convites/(\d{1,9})/alterar)", route([this](const httplib::Request &req, httplib::Response &res) {
        invitationPost(req, res, [&](const Session &s, const Invitations::Invitation &i) -> QString {
            Pages::FormView view = changeView(i, InvitationForm::read(req.params));
            view.once = param(req, "envio");
            Invitations::Invitation changed = i;
            view.refusal = view.form.parse(changed);
            changed.guest = i.guest;
            changed.document = i.document;
            const QDate today = serverNow().date();
            if (!view.refusal)
                view.refusal =
                    Invitations::changeRefusal(changed, i, today, database().features().nightInvitations());
            if (view.refusal) {
                invitationForm(res, s, view, 422);
                return QString();
            }
            try {
                Invitations::change(database(), changed);
            } catch (const DatabaseError &e) {
                // Refused by the database's own reading (an entry made by a
                // desk meanwhile, a host made inactive): said at the form.
                if (e.sqlCode() != 0)
                    throw;
                view.refusal = {Invitations::Refusal::Field::None, e.message()};
                invitationForm(res, s, view, 422);
                return QString();
            }
            sessions.setNotice(s.id, u"Convite alterado."_s);
            return landingOf(i);
        });
    }));

    server.Get("/ajuda", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = sessionOf(req);
        show(res, Pages::help(s && s->hostId > 0 && !s->mustChange ? hostOf(*s) : Pages::Host{}));
    }));

    server.Get("/conta", route([this](const httplib::Request &req, httplib::Response &res) {
        if (const std::optional<Session> s = signedIn(req, res))
            accountPage(res, *s, {});
    }));

    server.Post("/conta", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        once(req, res, *s, [&]() -> QString {
            if (!mailOffered())
                return u"/conta"_s;
            const QString email = param(req, "email").trimmed();
            const bool notify = param(req, "avisar_chegada") == u"S"_s;
            const bool notifyRequests = param(req, "avisar_liberacao") == u"S"_s;
            const bool notifyParcels = param(req, "avisar_encomenda") == u"S"_s;
            if (!email.isEmpty() && !MailOutbox::validAddress(email)) {
                Pages::AccountView view;
                view.email = email;
                view.notify = notify;
                view.notifyRequests = notifyRequests;
                view.notifyParcels = notifyParcels;
                view.once = param(req, "envio");
                view.error = u"Informe um e-mail válido, como nome@exemplo.com.br."_s;
                view.errorField = u"email"_s;
                accountPage(res, *s, view, 422);
                return QString();
            }
            const HostMail::Account before = HostMail::of(database(), s->hostId);
            const bool same = !email.isEmpty() && email.compare(before.email, Qt::CaseInsensitive) == 0;
            std::optional<MailOutbox::Mail> confirmation;
            if (!email.isEmpty() && !(same && before.confirmed)) {
                MailOutbox::Mail m;
                m.to = email;
                m.subject = u"Código para confirmar seu e-mail"_s;
                m.body = u"Seu código para confirmar este e-mail no Portal dos anfitriões: %1\n\n"
                         u"Digite-o em Minha conta. Se você não pediu, ignore esta mensagem."_s
                             .arg(confirmations.start(s->hostId, email));
                m.kind = MailOutbox::confirmation;
                m.hostId = s->hostId;
                confirmation = m;
            }
            HostMail::save(database(), s->hostId, email, notify, notifyRequests, notifyParcels, confirmation);
            sessions.setNotice(s->id, confirmation ? u"Enviamos um código para %1. Digite-o abaixo para confirmar o "
                                                     u"e-mail."_s.arg(email)
                                                   : u"Dados salvos."_s);
            return u"/conta"_s;
        });
    }));

    server.Post("/conta/confirmar", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        once(req, res, *s, [&]() -> QString {
            if (!mailOffered())
                return u"/conta"_s;
            const HostMail::Account account = HostMail::of(database(), s->hostId);
            Pages::AccountView view;
            view.errorField = u"codigo"_s;
            switch (confirmations.check(s->hostId, account.email, param(req, "codigo"))) {
            case EmailConfirmations::Check::Confirmed:
                if (HostMail::confirm(database(), s->hostId, account.email)) {
                    sessions.setNotice(s->id, u"E-mail confirmado."_s);
                    return u"/conta"_s;
                }
                view.error = u"O e-mail mudou desde o envio do código. Toque em Salvar para receber um novo."_s;
                break;
            case EmailConfirmations::Check::Wrong:
                view.error = u"Código incorreto."_s;
                break;
            case EmailConfirmations::Check::TooMany:
                view.error = u"Código incorreto cinco vezes. Toque em Salvar para receber um novo código."_s;
                break;
            case EmailConfirmations::Check::None:
                view.error = u"Não há código a confirmar. Toque em Salvar para receber um novo."_s;
                break;
            }
            accountPage(res, *s, view, 422);
            return QString();
        });
    }));

    // The host's answer to a desk's request: the first counts; a later
    // one, or one to a request withdrawn or past its time, changes nothing.
    server.Post(R"(/liberacoes/(\d{1,9})/(liberar|recusar))",
                route([this](const httplib::Request &req, httplib::Response &res) {
                    const std::optional<Session> s = signedIn(req, res);
                    if (!s)
                        return;
                    const std::optional<ReleaseRequests::Request> r = ownRequest(req, res, *s);
                    if (!r)
                        return;
                    const bool release = req.matches[2] == "liberar";
                    if (ReleaseRequests::answer(database(), r->id, s->hostId, release))
                        sessions.setNotice(s->id, release ? u"Entrada de %1 liberada."_s.arg(r->name)
                                                          : u"Entrada de %1 recusada."_s.arg(r->name));
                    else
                        sessions.setNotice(s->id, u"Este pedido não está mais aguardando resposta."_s, true);
                    redirect(res, "/");
                }));

    // The visitor's photo, to the host asked only, while it is kept.
    server.Get(R"(/liberacoes/(\d{1,9})/foto)", route([this](const httplib::Request &req, httplib::Response &res) {
        const std::optional<Session> s = signedIn(req, res);
        if (!s)
            return;
        const std::optional<ReleaseRequests::Request> r = ownRequest(req, res, *s);
        if (!r)
            return;
        const QByteArray photo = ReleaseRequests::photoOf(database(), r->id, s->hostId);
        if (photo.isEmpty()) {
            show(res, Pages::notFound(), 404);
            return;
        }
        res.set_content(photo.constData(), size_t(photo.size()), "image/jpeg");
    }));

    for (const auto action : {Pages::Action::Cancel, Pages::Action::NewCode}) {
        const std::string path = action == Pages::Action::Cancel ? R"(/convites/(\d{1,9})/cancelar)"
                                                                 : R"(/convites/(\d{1,9})/codigo)";
        // Asks first.
        server.Get(path, route([this, action](const httplib::Request &req, httplib::Response &res) {
            const std::optional<Session> s = signedIn(req, res);
            if (!s)
                return;
            if (const auto i = ownInvitation(req, res, *s)) {
                if (i->cancelled)
                    res.set_redirect(bytes(landingOf(*i)), 303);
                else
                    show(res, Pages::confirm(hostOf(*s), *i, action, Sessions::newFormValue()));
            }
        }));
        server.Post(path, route([this, action](const httplib::Request &req, httplib::Response &res) {
            invitationPost(req, res, [&](const Session &s, const Invitations::Invitation &i) {
                if (action == Pages::Action::Cancel) {
                    Invitations::cancel(database(), i.id);
                    sessions.setNotice(s.id, u"Convite cancelado."_s);
                } else {
                    sessions.holdCode(s.id, i.id, Invitations::replaceCode(database(), i.id),
                                      u"Novo código gerado; o anterior não vale mais."_s);
                }
                return landingOf(i);
            });
        }));
    }
}

Portal::Settings Portal::readSettings()
{
    Settings settings;
    const IniFile ini(stationFilePath());
    const QString address = ini.readString(u"Web"_s, u"Endereco"_s);
    if (!address.isEmpty())
        settings.address = address;
    bool ok = false;
    const int port = ini.readString(u"Web"_s, u"Porta"_s).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        settings.port = port;
    return settings;
}

Portal::Portal(Sessions::Clock clock)
    : d(std::make_unique<Impl>(std::move(clock)))
{
    httplib::Server &s = d->server;
    s.set_payload_max_length(maxBody);
    // Workers enough that a few slow clients, each held for at most the
    // request's deadline, leave the others served.
    s.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: a worker thread is never held by a
    // client's idle connection (nginx opens one for each request anyway).
    s.set_keep_alive_max_count(1);
    // The port is this service's alone: without SO_REUSEPORT (the library's
    // default) a second instance cannot bind it and share the requests.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // A header block over the limit is refused before any route. A Range
    // header is ignored: every answer is small, and a list of ranges would
    // make one many times the size of the request. (The request object is
    // the server's own, not a constant; only its view here is.)
    s.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        const_cast<httplib::Request &>(req).ranges.clear();
        // A form has a length: a body sent in chunks, whose size is known
        // only at its end, is refused before any of it is read.
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_content("Informe o tamanho do pedido.", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        size_t size = req.method.size() + req.target.size() + req.version.size() + 4;
        for (const auto &[name, value] : req.headers)
            size += name.size() + value.size() + 4;
        if (size <= size_t(maxHeaders))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 431;
        res.set_content("Cabeçalhos grandes demais.", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    // The same headers on every answer.
    s.set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'self'; img-src 'self'; "
                                                  "script-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Cache-Control", "no-store");
    });
    // Only for answers no route wrote (an unknown path, a body too big).
    s.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return;
        if (res.status == 404)
            show(res, Pages::notFound(), 404);
        else if (res.status == 413)
            show(res, Pages::tooLarge(), 413);
    });
    // Method, path and status only: no query, body, cookie or header.
    s.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        log(requestLine(req) + u' ' + QString::number(res.status));
    });
    d->setRoutes();
}

Portal::~Portal() = default;

bool Portal::bind(const QString &address, int port)
{
    if (port == 0)
        d->port = d->server.bind_to_any_port(bytes(address));
    else
        d->port = d->server.bind_to_port(bytes(address), port) ? port : -1;
    if (d->port > 0)
        d->server.setBacklog(SOMAXCONN);
    return d->port > 0;
}

int Portal::port() const
{
    return d->port;
}

void Portal::run()
{
    d->server.listen_after_bind();
}

void Portal::stop()
{
    d->server.stop();
}

void Portal::setLog(std::function<void(const QString &line)> sink)
{
    logSink() = std::move(sink);
}

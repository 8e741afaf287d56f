// What a browser sends to the hosts' page before any rule sees it: the
// session cookie out of a Cookie header, a form token in the address, and
// the new-invitation form out of its form-encoded body. The input's first
// line is the Cookie header, the rest the body. Whatever is sent, a cookie
// read never runs past its ";", and an invitation the rules let through is
// one the database can hold and the gate can use.

#include "data/Invitations.h"
#include "data/StorableText.h"
#include "web/Http.h"
#include "web/InvitationForm.h"

#include <httplib.h>

#include <QDate>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t newline = input.find('\n');
    const std::string header = input.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    for (const bool https : {false, true}) {
        const QString value = Http::cookie(header, Http::cookieName(https));
        if (value.contains(u';'))
            abort();
    }
    Http::queryHas("/convites?" + body, QStringLiteral("token"));

    httplib::Params fields;
    httplib::detail::parse_query_text(body, fields);
    const InvitationForm form = InvitationForm::read(fields);
    Invitations::Invitation invitation;
    if (form.parse(invitation))
        return 0;
    const QDate today(2026, 12, 14);
    if (Invitations::refusal(invitation, today))
        return 0;
    static const QRegularExpression sevenDays(QStringLiteral("^([SN]{7})?$"));
    const QString guest = invitation.guest.trimmed().toUpper();
    if (guest.isEmpty() || !StorableText::typeable(guest) || !StorableText::typeable(invitation.document)
        || !StorableText::typeable(invitation.obs, true) || invitation.first < today || invitation.last < invitation.first
        || invitation.first.daysTo(invitation.last) >= Invitations::maxDays || invitation.entries < 0
        || invitation.entries > Invitations::maxEntries || !sevenDays.match(invitation.weekdays).hasMatch()
        || invitation.from.isValid() != invitation.to.isValid()
        || (invitation.from.isValid() && invitation.from == invitation.to))
        abort();
    return 0;
}

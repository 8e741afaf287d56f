/*
 * Works out cookie names and values, query parameters and the site's own origin from plain
 * strings, keeping no state between calls.
 */
#include "web/Http.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace Http {

std::string cookieName(bool https)
{
    return https ? "__Host-qm_sessao" : "qm_sessao";
}

QString cookie(const std::string &header, const std::string &name)
{
    // The equals sign is part of the prefix, so "qm_sessao2=x" does not match qm_sessao.
    const QString prefix = QString::fromStdString(name) + u'=';
    for (const QString &part : QString::fromStdString(header).split(u';')) {
        const QString item = part.trimmed();
        if (item.startsWith(prefix))
            return item.mid(prefix.size());
    }
    return QString();
}

bool queryHas(const std::string &target, const QString &name)
{
    const size_t query = target.find('?');
    if (query == std::string::npos)
        return false;
    const QUrlQuery items(QString::fromStdString(target.substr(query + 1)));
    // A parameter without a value counts too.
    for (const auto &[key, value] : items.queryItems(QUrl::FullyDecoded))
        if (key == name)
            return true;
    return false;
}

std::string expectedOrigin(const std::string &host, bool https)
{
    std::string bare = host;
    const std::string defaultPort = https ? ":443" : ":80";
    // Over HTTPS "portal:443" becomes "portal", while "portal:8443" keeps its port because its
    // last four characters are "8443", not ":443".
    if (bare.size() > defaultPort.size()
        && bare.compare(bare.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        bare.resize(bare.size() - defaultPort.size());
    return (https ? "https://" : "http://") + bare;
}

} // namespace Http

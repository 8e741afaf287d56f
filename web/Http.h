#pragma once

#include <QString>

#include <string>

// What the hosts' page reads from a request's headers and address, apart
// from any server: the session cookie, a form token kept out of the
// address, and the Origin a browser sends from this site's own pages.
namespace Http {

// The session cookie's name: with the __Host- prefix over HTTPS, where a
// browser then keeps it only when Secure, for "/" and for this host alone.
std::string cookieName(bool https);

// The value of the named cookie in a Cookie header; empty when absent.
QString cookie(const std::string &header, const std::string &name);

// Whether the query part of a request target holds a parameter of the name
// (percent-encoding decoded, as the server decodes it).
bool queryHas(const std::string &target, const QString &name);

// The Origin a browser sends from a page of this site: the scheme and the
// Host it came in by, without the scheme's default port (a browser leaves
// it out; a proxy may put it in).
std::string expectedOrigin(const std::string &host, bool https);

} // namespace Http

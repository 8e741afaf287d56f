#pragma once

#include <QString>

// The only way text reaches a page: every value the pages show goes
// through escape(), and pages are put together from these pieces.
namespace Html {

// &, <, >, " and ' as entities.
QString escape(const QString &text);

// A whole page: the document, its head (viewport for phones, the page's own
// style sheet) and the body given, which must be made of escaped pieces.
// `signedIn` names the host in the page's heading, with the form that
// signs out (its token `token`).
QString page(const QString &title, const QString &body, const QString &signedIn = QString(),
             const QString &token = QString());

// A message above a form: the kind is "erro" or "ok".
QString message(const QString &kind, const QString &text);

// The hidden field with the session's form token.
QString tokenField(const QString &token);

// The style sheet every page links to.
QByteArray styleSheet();

} // namespace Html

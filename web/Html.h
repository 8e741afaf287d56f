#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// The only way text reaches a page. A page is made of Safe pieces, and only
// escape() (any text, its markup characters as entities), literal() (markup
// written in the code) and number() make one: a raw value put into a page
// does not compile.
namespace Html {

class Safe
{
public:
    Safe() = default;

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    Safe &operator+=(const Safe &other)
    {
        m_text += other.m_text;
        return *this;
    }
    friend Safe operator+(Safe a, const Safe &b) { return a += b; }

    // %1, %2, … replaced by the pieces, all in one step (a "%2" inside a
    // piece stays as it is).
    template<typename... Pieces>
    Safe arg(const Pieces &...pieces) const
    {
        return Safe(m_text.arg(pieces.m_text...));
    }

private:
    explicit Safe(QString text)
        : m_text(std::move(text))
    {
    }
    QString m_text;

    friend Safe escape(const QString &text);
    template<qsizetype N>
    friend Safe literal(const char16_t (&markup)[N]);
    friend Safe number(qint64 value);
};

// &, <, >, " and ' as entities.
Safe escape(const QString &text);

// Markup written in the code, as a string literal: u"<p>".
template<qsizetype N>
Safe literal(const char16_t (&markup)[N])
{
    return Safe(QString::fromUtf16(markup, N - 1));
}

Safe number(qint64 value);

// A whole page: the document, its head (the title and the site's name,
// viewport for phones, the page's own style sheet), a link past the heading
// to the content, and the body given. `signedIn` names the host in the page's
// heading, with a link to change the password and the form that signs out
// (its token `token`).
Safe page(const QString &title, const Safe &body, const QString &signedIn = QString(),
          const QString &token = QString());

// A message above a form; its text as a sentence().
enum class Kind { Error, Ok };
Safe message(Kind kind, const QString &text);
// A message of the rules shared with the desk as the page words it: the
// desk's closing " !!!" becomes a plain full stop.
QString sentence(const QString &text);

// The hidden field with the session's form token.
Safe tokenField(const QString &token);

// The style sheet every page links to, and the script of the invitation
// form (resources of the program).
QByteArray styleSheet();
QByteArray script();

} // namespace Html

/*
 * Ties a manual page to a window through a child object and an F1 shortcut, both owned by the
 * window. The shortcut calls open(), which checks the file, hands it to the desktop and reports
 * either failure over the window.
 */
#include "ui/HelpManual.h"

#include "ui/Messages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;

HelpManual::HelpManual(QWidget *window, const QString &page)
    : QObject(window)
    , m_window(window)
    , m_page(page)
    , m_folder(installedFolder())
{
    // of() searches by this name, so the two must stay equal.
    setObjectName(u"HelpManual"_s);
}

HelpManual *HelpManual::install(QWidget *window, const QString &page)
{
    auto *help = new HelpManual(window, page);
    // The window's own key: a dialog it opens has the focus of its own.
    auto *key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, help, &HelpManual::open);
    return help;
}

HelpManual *HelpManual::of(const QWidget *window)
{
    return window->findChild<HelpManual *>(u"HelpManual"_s, Qt::FindDirectChildrenOnly);
}

QString HelpManual::path() const
{
    return m_folder + u'/' + m_page;
}

bool HelpManual::open()
{
    const QString page = path();
    // Checked first because openUrl() only tells whether the request was passed on; a browser
    // could start and then find no page.
    if (!QFileInfo(page).isFile()) {
        Messages::error(u"O manual não foi encontrado em %1.\n"
                        u"Ele é instalado com o pacote quelmora; peça ao administrador da estação."_s.arg(page),
                        m_window);
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        Messages::error(u"Não foi possível abrir o manual %1: nenhum navegador respondeu.\n"
                        u"Abra esse arquivo num navegador."_s.arg(page),
                        m_window);
        return false;
    }
    return true;
}

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// F1 on a program's main window opens that program's manual, the HTML page
// the package installs under /usr/share/doc/quelmora, in the station's web
// browser. Where the page is absent (a development build, or a system that
// leaves documentation out) F1 shows an error box naming the path.
class HelpManual : public QObject
{
    Q_OBJECT
public:
    // The page each program opens.
    static QString operatorManual() { return QStringLiteral("manual-do-operador.html"); }
    static QString administratorManual() { return QStringLiteral("manual-do-administrador.html"); }
    // Where the package puts the manuals.
    static QString installedFolder() { return QStringLiteral("/usr/share/doc/quelmora"); }

    // Gives the window its F1; the key lives as long as the window.
    static HelpManual *install(QWidget *window, const QString &page);
    // The window's F1, or null when it has none.
    static HelpManual *of(const QWidget *window);

    QString path() const;
    // The folder the page is looked for in (installedFolder() unless set).
    void setFolder(const QString &folder) { m_folder = folder; }

    // What F1 does: false when the page is absent or no browser took it,
    // after saying so in an error box.
    bool open();

private:
    HelpManual(QWidget *window, const QString &page);

    QPointer<QWidget> m_window;
    QString m_page;
    QString m_folder;
};

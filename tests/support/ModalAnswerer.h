#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Answers the modal boxes a test provokes, as a person would: records what
// each showed and presses a button (the given answer, else the default).
// File dialogs choose the given file or are cancelled; the program's other
// windows are left to the test.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString className;
    };

    explicit ModalAnswerer(QObject *parent = nullptr);

    void answerWith(QMessageBox::StandardButton button) { m_answer = button; }
    // File dialogs choose this file and accept; afterChoice runs once the
    // choice is made, before the program reads the file.
    void chooseFile(const QString &path, std::function<void()> afterChoice = {})
    {
        m_file = path;
        m_afterChoice = std::move(afterChoice);
    }

    const QList<Seen> &seen() const { return m_seen; }
    void clear() { m_seen.clear(); }
    QStringList texts() const;

private:
    void poll();

    QTimer m_timer;
    QList<Seen> m_seen;
    QMessageBox::StandardButton m_answer = QMessageBox::NoButton;
    QString m_file;
    std::function<void()> m_afterChoice;
};

/*
 * Looks every 5 ms for the active modal widget and deals with at most one per tick. A message box
 * is recorded and has a button pressed; a file dialog is given the chosen file, or is rejected
 * when none is set. The timer still fires inside a box's own event loop, which lets poll() act
 * while the program waits there.
 */
#include "ModalAnswerer.h"

using namespace Qt::StringLiterals;

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(5);
}

QStringList ModalAnswerer::texts() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out.append(s.text);
    return out;
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    Seen seen;
    seen.caption = modal->windowTitle();
    seen.className = QString::fromLatin1(modal->metaObject()->className());
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
        m_seen.append(seen);
        // button() gives null when the box lacks the wanted answer; the default button is tried
        // next, then the first one.
        QAbstractButton *button = m_answer != QMessageBox::NoButton ? box->button(m_answer) : nullptr;
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
        return;
    }
    if (auto *files = qobject_cast<QFileDialog *>(modal); files && !m_file.isEmpty()) {
        // Typed into the dialog's file name box, as a person would.
        auto *name = files->findChild<QLineEdit *>(u"fileNameEdit"_s);
        if (!name)
            return;
        name->setText(m_file);
        // Until the dialog reports exactly this path, nothing is recorded and the next tick tries
        // again.
        if (files->selectedFiles() != QStringList{m_file})
            return;
        seen.text = files->nameFilters().join(u";;"_s);
        m_seen.append(seen);
        // The qualified call goes straight to QDialog, past QFileDialog's own override.
        files->QDialog::done(QDialog::Accepted);
        if (m_afterChoice)
            m_afterChoice();
        return;
    }
    // The program's own windows are the test's to drive; an unanswered
    // file dialog is cancelled.
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        m_seen.append(seen);
        dialog->reject();
    }
}

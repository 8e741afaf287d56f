// The conventions every window shares: message kinds, the standard error
// box, the Enter key rule, entry fields and the place lookup box.
#include "../support/ModalAnswerer.h"
#include "../support/Typing.h"

#include "ui/DBLookupComboBox.h"
#include "ui/EnterKeyRule.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/TextFieldValidator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Drives the shared user-interface helpers with simulated typing and key presses and compares what
// a user would see. Tests that raise a message box first put a ModalAnswerer on the stack: it
// records the boxes in seen() and gives the answer set beforehand, so a modal call returns by
// itself. A slot ending in _data fills the table that Qt Test feeds, row by row, to the slot of
// the same name. The class has no fields, so widgets, models and answerers live and die inside one
// test.
class TestConventions : public QObject
{
    Q_OBJECT
private slots:
    void messageKindsHaveTheirCaptionsAndIcons_data()
    {
        // The enums travel as plain int and the test casts kind back to MessageKind. The type
        // given here must match the one in QFETCH, or Qt Test aborts the run.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("warning") << int(MessageKind::Warning) << u"Warning"_s << int(QMessageBox::Warning);
        QTest::newRow("error") << int(MessageKind::Error) << u"Error"_s << int(QMessageBox::Critical);
        QTest::newRow("information") << int(MessageKind::Information) << u"Information"_s
                                     << int(QMessageBox::Information);
        QTest::newRow("confirmation") << int(MessageKind::Confirmation) << u"Confirm"_s
                                      << int(QMessageBox::Question);
    }

    void messageKindsHaveTheirCaptionsAndIcons()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        ModalAnswerer answerer;
        Messages::show(MessageKind(kind), u"Texto com acentuação !!!"_s);
        // QCOMPARE leaves the test when it fails, so checking the count first keeps first() below
        // from reading an empty list.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().caption, caption);
        QCOMPARE(int(answerer.seen().first().icon), icon);
        QCOMPARE(answerer.seen().first().text, u"Texto com acentuação !!!"_s);
    }

    void confirmationReturnsTheAnswer()
    {
        ModalAnswerer answerer;
        // The answer has to be set before the call, because the box is modal and confirm returns
        // only once it is answered.
        answerer.answerWith(QMessageBox::Yes);
        QVERIFY(Messages::confirm(u"Deseja?"_s));
        answerer.answerWith(QMessageBox::No);
        QVERIFY(!Messages::confirm(u"Deseja?"_s));
    }

    void plainBoxHasNoIcon()
    {
        ModalAnswerer answerer;
        Messages::plain(u"Mensagem simples"_s);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().icon, QMessageBox::NoIcon);
        QCOMPARE(answerer.seen().first().caption, QCoreApplication::applicationName());
    }

    void standardErrorTextEndsWithAFullStop_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        // A trailing line break goes before the full stop is considered, so "Table unknown\n" ends
        // as "Table unknown." while the break inside the message stays. Only a full stop counts as
        // an ending: "Falhou !!!" still gets one.
        QTest::newRow("full stop added") << u"abc"_s << u"abc."_s;
        QTest::newRow("full stop kept") << u"abc."_s << u"abc."_s;
        QTest::newRow("trailing line break of a server message")
            << u"Dynamic SQL Error\nTable unknown\n"_s << u"Dynamic SQL Error\nTable unknown."_s;
        QTest::newRow("ends with exclamation marks") << u"Falhou !!!"_s << u"Falhou !!!."_s;
    }

    void standardErrorTextEndsWithAFullStop()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QCOMPARE(StandardErrorBox::text(failure), shown);
    }

    // A failure ends the operation at the step that failed, once: the
    // operation is not run again. The step fails only the first time, as a
    // refused connection may, so an operation run again would get past it
    // and record the steps after it.
    void failureOfAnOperationReachesTheStandardErrorBox()
    {
        ModalAnswerer answerer;
        QStringList steps;
        bool refusedOnce = false;
        const auto openConnection = [&] {
            steps << u"conectar"_s;
            if (!refusedOnce) {
                refusedOnce = true;
                throw std::runtime_error("conexão recusada");
            }
        };
        // An exception thrown inside the operation does not leave run: it becomes a box, and run
        // returns false.
        const bool ok = StandardErrorBox::run([&] {
            steps << u"validar"_s;
            openConnection();
            steps << u"gravar"_s;
        });
        QVERIFY(!ok);
        // The absent "gravar" shows that the operation stopped at the throw; the single "validar"
        // shows that it was not started again.
        QCOMPARE(steps, (QStringList{u"validar"_s, u"conectar"_s}));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().text, u"conexão recusada."_s);
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Critical);
        QCOMPARE(answerer.seen().first().caption, QCoreApplication::applicationName());
        // An operation that ends normally returns true and adds no box, so the count stays at the
        // one from the failure.
        QVERIFY(StandardErrorBox::run([] {}));
        QCOMPARE(answerer.seen().size(), 1);
    }

    void enterMovesToTheNextUsableControl()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit(&window);
        auto *hidden = new QLineEdit(&window);
        auto *disabled = new QLineEdit(&window);
        auto *memo = new QPlainTextEdit(&window);
        auto *last = new QLineEdit(&window);
        // The casts give the braced list a single element type; with mixed widget pointers the
        // loop's list type could not be deduced.
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(hidden),
                           static_cast<QWidget *>(disabled), static_cast<QWidget *>(memo),
                           static_cast<QWidget *>(last)})
            layout->addWidget(w);
        // Both fields stand between first and memo, so Enter in first has to pass over the two of
        // them to reach memo.
        hidden->hide();
        disabled->setEnabled(false);
        EnterKeyRule::install(&window);
        window.show();
        // A widget gets the keyboard focus only in an active window; without this wait
        // focusWidget() could still be null below.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        first->setFocus();
        first->setText(u"abc"_s);
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), memo);
        QCOMPARE(first->text(), u"abc"_s);

        typeText(memo, u"linha1"_s);
        // In a field of several lines Enter keeps its own meaning: it breaks the line and the
        // focus stays.
        QTest::keyClick(memo, Qt::Key_Return);
        typeText(memo, u"linha2"_s);
        QCOMPARE(QApplication::focusWidget(), memo);
        QCOMPARE(memo->toPlainText(), u"linha1\nlinha2"_s);

        last->setFocus();
        // The keypad's Enter is a different key code from Return, so the rule has to handle both.
        QTest::keyClick(last, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), first);   // wraps around
    }

    void entryFieldsForceUpperCaseAndRefuseForeignCharacters()
    {
        QLineEdit upper, asTyped;
        TextFieldValidator::apply(&upper, TextFieldValidator::Case::Upper, 5);
        TextFieldValidator::apply(&asTyped, TextFieldValidator::Case::AsTyped, 30);
        typeText(&upper, u"joão silva"_s);
        // The limit of five counts characters: J, O, Ã, O and the space fill the field, and
        // "silva" is refused. The accented letter is turned into a capital too.
        QCOMPARE(upper.text(), u"JOÃO "_s);
        typeText(&asTyped, u"ramal 12a"_s);
        QCOMPARE(asTyped.text(), u"ramal 12a"_s);
        // The field holds 9 of its 30 characters, so it is the character that is refused and not
        // the length. The euro sign below is let in although it lies outside Latin-1, so the
        // permitted set is wider than that.
        typeText(&asTyped, u"日"_s);
        QCOMPARE(asTyped.text(), u"ramal 12a"_s);
        typeText(&asTyped, u"€"_s);
        QCOMPARE(asTyped.text(), u"ramal 12a€"_s);
    }

    void lookupBoxShowsNamesAndHoldsKeys()
    {
        QStandardItemModel places(0, 2);
        places.setHorizontalHeaderLabels({u"ID"_s, u"LOCALIDADE"_s});
        for (const auto &[id, name] : {std::pair{7, u"ADMINISTRAÇÃO"_s}, std::pair{3, u"BLOCO A"_s}}) {
            auto *code = new QStandardItem;
            // The key is stored as a number, not as text, in column 0; the name goes into column
            // 1.
            code->setData(id, Qt::DisplayRole);
            places.appendRow({code, new QStandardItem(name)});
        }

        DBLookupComboBox box;
        box.setListSource(&places, u"LOCALIDADE"_s, u"ID"_s);
        // Giving the box its list picks nothing: two rows are there, yet the index is -1 and the
        // key is null.
        QCOMPARE(box.currentIndex(), -1);
        QVERIFY(box.keyValue().isNull());
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.itemText(0), u"ADMINISTRAÇÃO"_s);

        // Key 3 belongs to the second row, so a box that mixed up keys and row numbers would fail
        // here.
        box.setKeyValue(3);
        QCOMPARE(box.currentText(), u"BLOCO A"_s);
        QCOMPARE(box.keyValue().toInt(), 3);

        // An unknown key must clear the earlier choice; leaving "BLOCO A" on show would pass off
        // the old place as the new one.
        box.setKeyValue(99);   // a code no place has
        QCOMPARE(box.currentText(), QString());
        QVERIFY(box.keyValue().isNull());

        // Rows arriving later choose nothing by themselves.
        auto *code = new QStandardItem;
        code->setData(9, Qt::DisplayRole);
        places.appendRow({code, new QStandardItem(u"PORTARIA"_s)});
        QCOMPARE(box.currentIndex(), -1);
        box.setKeyValue(3);
        // A row that arrives while a place is chosen, here with a text key, must leave that choice
        // alone.
        places.appendRow({new QStandardItem(u"10"_s), new QStandardItem(u"OUTRA"_s)});
        QCOMPARE(box.keyValue().toInt(), 3);
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included after
// it, in the line below.
QTEST_MAIN(TestConventions)
#include "tst_conventions.moc"

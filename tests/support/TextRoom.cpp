/*
 * Measures whether the widgets of a window have room for their texts, and can save a picture of
 * the window. A report walks the window's child widgets and hands each to the check for its kind.
 * The check works out the room and the size needed, mostly by asking the widget's style as
 * painting would, and passes both to one comparing method that records a line when the text does
 * not fit. The collected lines are the result, in the order the widgets were visited.
 */
#include "TextRoom.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The text as a button or label shows it: "&&" is an ampersand, a single
// "&" marks the shortcut letter and takes no room.
QString shown(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and takes the character after it, so "Save && &Quit" becomes "Save &
        // Quit". An ampersand at the very end has nothing to mark and is kept.
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

// Collects the findings for one window: walk() has to run before cut() has anything to answer.
class Report
{
public:
    explicit Report(QWidget *window)
        : m_window(window)
    {
    }

    // Records at most one line per call: height is compared when the width fits, so a text needing
    // 120 x 16 in a room of 100 x 10 is reported for its width alone. An exact fit passes. Callers
    // give 0 for a direction they do not want judged.
    void need(const QWidget *w, const QString &what, const QString &text, QSize needed, QSize room)
    {
        QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (!what.isEmpty())
            name += u' ' + what;
        if (needed.width() > room.width())
            m_cut.append(u"%1: «%2» needs %3 px wide, has %4 px"_s.arg(name, text).arg(needed.width()).arg(room.width()));
        else if (needed.height() > room.height())
            m_cut.append(u"%1: «%2» needs %3 px high, has %4 px"_s.arg(name, text).arg(needed.height()).arg(room.height()));
    }

    void label(QLabel *l)
    {
        // A label showing a picture has no text to measure.
        if (l->text().isEmpty() || l->pixmap().toImage().width() > 0)
            return;
        const QFontMetrics fm(l->font());
        QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        // Follows QLabel's rule for a negative indent: half the width of an "x" when the label has
        // a frame, otherwise nothing. With an "x" 8 px wide, a framed label loses 4 px.
        const int indent = l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0);
        room.setWidth(room.width() - indent);
        // AutoText is resolved with the same guess QLabel makes, so markup is measured as laid out
        // and not as its source text.
        const bool rich = l->textFormat() == Qt::RichText
                          || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        QSize needed;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            // A QTextDocument has a margin of its own by default, which would be added to the size
            // needed.
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap())
                doc.setTextWidth(room.width());
            // Wrapped text adapts to the width it is given, so just its height is judged.
            // Fractions are rounded up, since half a pixel missing still cuts.
            needed = QSize(l->wordWrap() ? 0 : int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
        } else if (l->wordWrap()) {
            // The very tall rectangle leaves the height open, so the result is what the wrapped
            // lines need at the label's width.
            needed = QSize(0, fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, l->text()).height());
        } else {
            // The flag leaves the shortcut's ampersand out of the width.
            needed = fm.size(Qt::TextShowMnemonic, l->text());
        }
        need(l, QString(), l->text(), needed, room.size());
    }

    void pushButton(QPushButton *b)
    {
        if (b->text().isEmpty())
            return;
        // The option is filled from the button's state before the style is asked, because flat,
        // default and menu buttons may be given different contents rectangles.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (b->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (b->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (b->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (b->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QFontMetrics fm(b->font());
        QSize needed = fm.size(Qt::TextShowMnemonic, b->text());
        // The icon shares the contents rectangle with the text, with 4 px between them: a text of
        // 50 px beside a 16 px icon needs 70.
        if (!b->icon().isNull())
            needed.rwidth() += b->iconSize().width() + 4;
        need(b, QString(), shown(b->text()), needed, room.size());
    }

    // Tool buttons, check and radio boxes know what they need.
    void sizedByHint(QAbstractButton *b)
    {
        if (b->text().isEmpty())
            return;
        // The hint covers the whole control, indicator included, so it is compared with the whole
        // size and not with a text rectangle.
        need(b, QString(), shown(b->text()), b->sizeHint(), b->size());
    }

    void lineEdit(QLineEdit *e)
    {
        // The text as displayed, so a password is measured by its mask characters; an empty field
        // is judged by its placeholder.
        const QString text = e->displayText().isEmpty() ? e->placeholderText() : e->displayText();
        if (text.isEmpty())
            return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->contentsRect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        room = room.marginsRemoved(e->textMargins());
        room.adjust(2, 1, -2, -1);   // the field's own margin around its text
        const QFontMetrics fm(e->font());
        // Asks one pixel more than the text's advance, so a text of 100 px in a room of exactly
        // 100 is reported.
        need(e, QString(), text, QSize(fm.horizontalAdvance(text) + 1, fm.height()), room.size());
    }

    void comboBox(QComboBox *c)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.subControls = QStyle::SC_All;
        // The edit field's rectangle leaves out the frame and the arrow. It does not depend on the
        // item, so one measurement serves the whole loop.
        const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const QFontMetrics fm(c->font());
        // Every item is shown in the box once chosen.
        for (int i = 0; i < c->count(); ++i) {
            const QString text = c->itemText(i);
            need(c, u"item %1"_s.arg(i), text, QSize(fm.horizontalAdvance(text), fm.height()), room.size());
        }
    }

    void groupBox(QGroupBox *g)
    {
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        opt.textAlignment = g->alignment();
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const QFontMetrics fm(g->font());
        // The title may run from where the style puts it to the right edge of the box: at 200 px
        // wide with the label starting at 9, the room is 191. Height is not judged.
        need(g, u"title"_s, shown(g->title()), QSize(fm.horizontalAdvance(shown(g->title())), 0),
             QSize(g->width() - qMax(0, label.left()), 0));
    }

    void tableView(QTableView *t)
    {
        QHeaderView *header = t->horizontalHeader();
        QAbstractItemModel *model = t->model();
        if (!model)
            return;
        // sizeHintForColumn() is protected in QTableView but public in its base class; the call is
        // virtual, so the table's own version still runs.
        const auto *view = static_cast<const QAbstractItemView *>(t);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (t->isColumnHidden(c))
                continue;
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            if (!header->isHidden())
                need(t, u"title of column %1"_s.arg(c), title, QSize(header->sectionSizeHint(c), 0),
                     QSize(header->sectionSize(c), 0));
            // The width needed comes from the column as a whole, while the text quoted is that of
            // the first row, so the cell named in the message need not be the one that is cut.
            if (model->rowCount() > 0)
                need(t, u"cells of column %1"_s.arg(title), model->index(0, c).data().toString(),
                     QSize(view->sizeHintForColumn(c), 0), QSize(t->columnWidth(c), 0));
        }
    }

    void listView(QListView *l)
    {
        QAbstractItemModel *model = l->model();
        if (!model || qobject_cast<QTableView *>(l))
            return;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Takes the model column the list displays, which need not be the first.
            const QModelIndex index = model->index(r, l->modelColumn());
            const QSize needed = l->sizeHintForIndex(index);
            // Compared with the viewport, which leaves out the frame and a visible scroll bar.
            need(l, u"item %1"_s.arg(r), index.data().toString(), QSize(needed.width(), 0),
                 QSize(l->viewport()->width(), 0));
        }
    }

    // A bar too narrow for its buttons hides the last behind its extension.
    void toolBar(QToolBar *b)
    {
        // These texts just tell the reader which bar is meant; the judgement rests on the size
        // hint.
        const QStringList texts = [b] {
            QStringList out;
            for (const QAction *a : b->actions())
                if (!a->text().isEmpty())
                    out.append(a->text());
            return out;
        }();
        need(b, QString(), texts.join(u' '), b->sizeHint(), b->size());
    }

    void walk()
    {
        const QList<QWidget *> all = m_window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            // isVisibleTo() leaves out hidden widgets, such as those on tab pages not in front,
            // without needing the window itself to be on screen. findChildren() also returns the
            // contents of child dialogs, which belong to another window and are skipped.
            if (!w->isVisibleTo(m_window) || w->window() != m_window)
                continue;
            // The order of the casts matters: a QPushButton is also a QAbstractButton and has to
            // be caught first. The line edit inside a combo box is passed over, since comboBox()
            // measures that field with its items.
            if (auto *l = qobject_cast<QLabel *>(w))
                label(l);
            else if (auto *b = qobject_cast<QPushButton *>(w))
                pushButton(b);
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                sizedByHint(b);
            else if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<QComboBox *>(e->parent()))
                lineEdit(e);
            else if (auto *c = qobject_cast<QComboBox *>(w))
                comboBox(c);
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                groupBox(g);
            else if (auto *t = qobject_cast<QTableView *>(w))
                tableView(t);
            else if (auto *v = qobject_cast<QListView *>(w))
                listView(v);
            else if (auto *b = qobject_cast<QToolBar *>(w))
                toolBar(b);
        }
    }

    QStringList cut() const { return m_cut; }

private:
    // Not owned; has to outlive the report.
    QWidget *m_window;
    QStringList m_cut;
};

} // namespace

namespace TextRoom {

// Reads the sizes the widgets have at the moment of the call, so the window should be laid out
// before. An empty list means nothing was found cut.
QStringList cutTexts(QWidget *window)
{
    Report report(window);
    report.walk();
    return report.cut();
}

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUELMORA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // Lets pending layout and paint events run first, so that the picture shows the window's
    // current state.
    QCoreApplication::processEvents();
    QDir().mkpath(folder);
    window->grab().save(folder + u'/' + name + u".png"_s);
}

} // namespace TextRoom

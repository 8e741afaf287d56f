/*
 * Keeps a column of radio buttons in a QButtonGroup whose ids are the item positions, so the
 * checked id is the group's value. Clicks are passed on as itemClicked; setItemIndex changes the
 * choice without that signal.
 */
#include "ui/RadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

void RadioGroup::setItems(const QStringList &items)
{
    // Deleting a button also takes it out of the layout, so the new ones start from an empty
    // column.
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        // Uses the group's object name as it is now, so set that name before the items.
        button->setObjectName(objectName() + QString::number(i));
        m_group->addButton(button, i);
        layout()->addWidget(button);
    }
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (QAbstractButton *b : m_group->buttons())
        out.append(b->text());
    return out;
}

QList<QAbstractButton *> RadioGroup::buttons() const
{
    return m_group->buttons();
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its chosen button, so exclusivity is lifted for
        // this one step. An index without a button, such as -1, leads here.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

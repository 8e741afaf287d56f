/*
 * Links the current row of a combo box to a key, finding both columns by field name in the model's
 * header. The key is kept in m_key, and relink() looks its row up again after the model resets or
 * gains rows. A choice by the user arrives through activated() and is the one path that emits
 * keyValueChanged().
 */
#include "ui/DBLookupComboBox.h"

#include <QAbstractItemModel>

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int row) {
        const int keyColumn = columnOf(m_keyField);
        m_key = keyColumn < 0 ? QVariant() : model()->index(row, keyColumn).data();
        emit keyValueChanged(m_key);
    });
}

int DBLookupComboBox::columnOf(const QString &field) const
{
    QAbstractItemModel *m = model();
    for (int c = 0; m && c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DBLookupComboBox::setListSource(QAbstractItemModel *model, const QString &listField,
                                     const QString &keyField)
{
    m_listField = listField;
    m_keyField = keyField;
    // setModel() selects a first row by itself, so relink() has to follow. The connections are
    // made after it too, so that relink() runs after the combo box's own handling of new rows.
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &DBLookupComboBox::relink);
    // A list box picks its first row when rows arrive; this one keeps its key.
    connect(model, &QAbstractItemModel::rowsInserted, this, &DBLookupComboBox::relink);
    relink();
}

void DBLookupComboBox::relink()
{
    const int listColumn = columnOf(m_listField);
    setModelColumn(listColumn < 0 ? 0 : listColumn);
    setKeyValue(m_key);
}

QVariant DBLookupComboBox::keyValue() const
{
    const int keyColumn = columnOf(m_keyField);
    if (currentIndex() < 0 || keyColumn < 0)
        return QVariant();
    return model()->index(currentIndex(), keyColumn).data();
}

void DBLookupComboBox::setKeyValue(const QVariant &key)
{
    m_key = key;
    int found = -1;
    const int keyColumn = columnOf(m_keyField);
    // A null key means no choice, even if some row holds a null key. With duplicate keys the first
    // row wins.
    if (!key.isNull() && keyColumn >= 0) {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->index(row, keyColumn).data() == key) {
                found = row;
                break;
            }
        }
    }
    if (found < 0)
        m_key = QVariant();
    setCurrentIndex(found);
}

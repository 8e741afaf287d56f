#pragma once

#include <QComboBox>
#include <QVariant>

// A drop-down list of database rows: shows one field of each row, and its
// value is another field (the key) of the chosen row. No choice is made on
// its own: the value is empty until the user or the program sets it.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setListSource(QAbstractItemModel *model, const QString &listField, const QString &keyField);

    // The key of the chosen row; null when nothing is chosen.
    QVariant keyValue() const;
    // Chooses the row holding the key; a key no row holds leaves no choice.
    void setKeyValue(const QVariant &key);

signals:
    void keyValueChanged(const QVariant &key);

private:
    int columnOf(const QString &field) const;
    void relink();

    QString m_listField;
    QString m_keyField;
    QVariant m_key;
};

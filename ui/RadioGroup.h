#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

// A framed group of exclusive choices whose value is the chosen position.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const;

    QList<QAbstractButton *> buttons() const;

    int itemIndex() const;          // -1 when nothing is chosen
    void setItemIndex(int index);

signals:
    // A choice made by the user (mouse or keyboard).
    void itemClicked(int index);

private:
    QButtonGroup *m_group;
};

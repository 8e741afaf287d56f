#include "desk/devices/CaptureFormatDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CaptureFormatDialog::CaptureFormatDialog(const QList<VideoFormat> &formats, int currentIndex,
                                         QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(u"CaptureFormatDialog"_s);
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Formato de captura:"_s, this));
    for (const VideoFormat &f : formats)
        m_list->addItem(u"%1 x %2  (%3)"_s.arg(f.width).arg(f.height).arg(QString::fromLatin1(f.fourcc)));
    m_list->setCurrentRow(currentIndex);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

int CaptureFormatDialog::chosenIndex() const
{
    return m_list->currentRow();
}

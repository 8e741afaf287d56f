/*
 * Lets the user pick one of a device's capture formats and adjust its controls with sliders. The
 * dialog changes nothing on the device: the caller reads chosenIndex and chosenControls afterwards
 * and applies them. Rows and sliders are built in the order of the lists passed in, and the
 * results rely on that order.
 */
#include "desk/devices/CaptureFormatDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QFormLayout>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CaptureFormatDialog::CaptureFormatDialog(const QList<VideoFormat> &formats, int currentIndex,
                                         const QList<VideoControl> &controls, QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
    , m_controls(controls)
{
    setObjectName(u"CaptureFormatDialog"_s);
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Formato de captura:"_s, this));
    // One row for each format in list order, so chosenIndex is a position in the caller's list and
    // not a format's id.
    for (const VideoFormat &f : formats)
        m_list->addItem(u"%1 x %2  (%3)"_s.arg(f.width).arg(f.height).arg(QString::fromLatin1(f.fourcc)));
    m_list->setCurrentRow(currentIndex);
    layout->addWidget(m_list);
    if (!controls.isEmpty()) {
        auto *form = new QFormLayout;
        for (const VideoControl &c : controls) {
            auto *slider = new QSlider(Qt::Horizontal, this);
            slider->setObjectName(c.name);
            // The range comes before the value because a slider clamps to its current range: with
            // the default 0..99, a value of -50 would turn into 0.
            slider->setRange(c.minimum, c.maximum);
            slider->setValue(c.value);
            form->addRow(c.name + u':', slider);
            m_sliders.append(slider);
        }
        layout->addLayout(form);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QList<VideoControl> CaptureFormatDialog::chosenControls() const
{
    // Starts from a copy, so names and limits are kept and only the values change. Slider i
    // belongs to control i.
    QList<VideoControl> out = m_controls;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].value = m_sliders.at(i)->value();
    return out;
}

QSlider *CaptureFormatDialog::slider(const QString &name) const
{
    for (QSlider *s : m_sliders)
        if (s->objectName() == name)
            return s;
    return nullptr;
}

int CaptureFormatDialog::chosenIndex() const
{
    // Gives -1 when no row is selected, which callers must check before indexing.
    return m_list->currentRow();
}

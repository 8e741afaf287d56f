#pragma once

#include "desk/devices/VideoDevice.h"

#include <QDialog>

class QListWidget;
class QSlider;

// The device's capture formats, to choose the one in force.
class CaptureFormatDialog : public QDialog
{
    Q_OBJECT
public:
    CaptureFormatDialog(const QList<VideoFormat> &formats, int currentIndex,
                        const QList<VideoControl> &controls = {}, QWidget *parent = nullptr);

    int chosenIndex() const;
    QListWidget *formatList() const { return m_list; }
    // The adjustable settings, as the dialog's sliders hold them.
    QList<VideoControl> chosenControls() const;
    QSlider *slider(const QString &name) const;

private:
    QListWidget *m_list;
    QList<VideoControl> m_controls;
    QList<QSlider *> m_sliders;
};

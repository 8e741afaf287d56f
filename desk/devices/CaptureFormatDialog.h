#pragma once

#include "desk/devices/VideoDevice.h"

#include <QDialog>

class QListWidget;

// The device's capture formats, to choose the one in force.
class CaptureFormatDialog : public QDialog
{
    Q_OBJECT
public:
    CaptureFormatDialog(const QList<VideoFormat> &formats, int currentIndex, QWidget *parent = nullptr);

    int chosenIndex() const;
    QListWidget *formatList() const { return m_list; }

private:
    QListWidget *m_list;
};

// The worker that brings the reader's firmware up to the carried version: reboot into the
// bootloader, then erase, write and verify the flash page by page, over HID or the drive.
#pragma once

#include <QString>
#include <QThread>

namespace cartrex {

class UpdateThread : public QThread {
    Q_OBJECT

public:
    UpdateThread() = default;

signals:
    void log(QString);
    void set_progress(int ile, int max);
    void error(int err);

protected:
    void run() override;

private:
    struct Outcome;
    Outcome runUpdate();
};

}  // namespace cartrex

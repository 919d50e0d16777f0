// The "Update" page: starts the reader's firmware update and shows its log and progress.
#pragma once

#include "ui/tabslots.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace cartrex {

class Console;
class UpdateThread;

class FirmwareUpdateTab : public QWidget {
    Q_OBJECT

public:
    explicit FirmwareUpdateTab(QWidget* parent = nullptr);
    ~FirmwareUpdateTab() override;

public slots:
    void push_update();
    void info(QString);
    void setEnabledButtons(bool stan);
    void setProgress(int ile, int max);
    void print_error(int err);

public:
    Console* console;
    QProgressBar* progressBar;
    QPushButton* updateButton;
    QVBoxLayout* buttonLayout;
    QVBoxLayout* consoleLayout;
    QHBoxLayout* progressLayout;
    QVBoxLayout* mainLayout;
    UpdateThread* workerThread;

private:
    TabSlots tabSlots;
};

}  // namespace cartrex

// The "GB" page: cartridge settings, the action buttons, the log and progress, and the one
// cartridge worker that runs every operation started here.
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
class FamicomThread;
class ReaderSession;
class Settings;
struct CartridgeInfo;
struct FlashChipInfo;
struct OperationRow;

class MainTab : public QWidget {
    Q_OBJECT

public:
    explicit MainTab(QWidget* parent = nullptr);
    ~MainTab() override;

    // Script path, device initialisation, checks and the copy of the settings into the
    // worker. False after a failure it has reported (silently for an empty name).
    bool prepareOperation(const QString& fileName);

public slots:
    void push_info();
    void push_read_rom();
    void push_read_ram();
    void push_write_flash();
    void push_write_ram();
    void info(QString);
    void setProgress(int ile, int max);
    void setEnabledButtons(bool stan);
    void print_error(int err);

public:
    Settings* settings;
    Console* console;
    QProgressBar* progressBar;
    QPushButton* cancelButton;
    QPushButton* infoButton;
    QPushButton* dumpButton;
    QPushButton* readRamButton;
    QPushButton* flashButton;
    QPushButton* writeRamButton;
    QVBoxLayout* buttonLayout;
    QHBoxLayout* topLayout;
    QVBoxLayout* consoleLayout;
    QHBoxLayout* progressLayout;
    QVBoxLayout* mainLayout;
    FamicomThread* workerThread;

private:
    void startOperation(const OperationRow& row);
    bool prepareOperationOnReader(ReaderSession& reader, const QString& fileName);
    void useFlashChip(const FlashChipInfo& chip);
    void showCartridgeInfo(const CartridgeInfo& found);
    void printReaderBusy();

    TabSlots tabSlots;
};

}  // namespace cartrex

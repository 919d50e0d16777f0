// The cartridge worker: runs one cartridge operation (dump, flash write, save read/write)
// on its own thread and reports only through its three signals.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

namespace cartrex {

class FamicomThread : public QThread {
    Q_OBJECT

public:
    FamicomThread();
    ~FamicomThread() override;

    // Set by canceled() on the GUI thread, read by the natives and the erase wait on the
    // worker thread. Cleared by whoever hands a run over, before start(), and again when a
    // run ends: clearing it inside run would lose a Cancel pressed before run begins.
    std::atomic<int> cancelFlag{0};

    // Inputs, written by the cartridge tab while no run is active.
    QString localFilePath;
    QString scriptPath;
    int operation = 0;     // an OperationCode
    int romSize = 0;       // replaced by the file's size for the two flash writes
    int ramSize = 0;
    int ramType = 0;       // a GbaSaveKind; GBA operations only
    int flash16 = 0;       // 1 for a 16-bit GB flash chip
    int flashChipSize = 0; // bytes, as the GB flash chip's query gave it; 0: no size given

    // Working fields of a run.
    int dataPos = 0;       // buffer offset of the next transfer, also the progress value
    bool checkType = false;  // the verify box: read written data back and compare
    std::uint8_t* dataBuffer = nullptr;
    int dataSize = 0;      // bytes in dataBuffer; transfers must stay inside it

signals:
    void log(QString);
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

protected:
    void run() override;

private:
    int work();  // the run up to its result; logs its own failure line
    int failWith(const QString& line);  // logs the line; returns ResultFailure
    int readUserFile(int size);
    int verifyWrite(int size);
    bool wasCancelled() const { return cancelFlag.load() == 1; }
};

}  // namespace cartrex

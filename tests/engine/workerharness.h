// Runs FamicomThread end to end against the in-process simulated reader and records every
// signal it emits, in order, as the window would receive them.
#pragma once

#include "engine/famicomthread.h"
#include "sim/readermodel.h"
#include "sim/simplatform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace cartrex::test {

struct Emission {
    enum Kind { Log, Progress, Error } kind;
    QString text;
    int a = 0;
    int b = 0;
};

// Signals collected through direct connections, so they are seen on the worker thread in
// emission order with nothing queued in between.
class Recording {
public:
    explicit Recording(FamicomThread& worker);
    std::vector<Emission> emissions() const;
    QStringList logs() const;
    int errorCount() const;
    int result() const;  // argument of the one error(), -1 when none came
    // The run ended with set_progress(1, 1) and then exactly one error(), nothing after.
    bool endsWithCompletion() const;

private:
    mutable std::mutex mutex_;
    std::vector<Emission> emissions_;
};

struct Job {
    int operation = 0;
    QString script;  // mapper script name or a full path
    QString file;
    int romSize = 0;
    int ramSize = 0;
    int ramType = 0;
    int flash16 = 0;
    bool checkType = false;
    int flashChipSize = 0;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh reader and platform (the default ones are made by SetUp).
    void install(const sim::ReaderConfig& config = {});
    sim::ReaderModel& reader() { return *reader_; }

    // Runs one operation to its end on the worker's own thread.
    std::unique_ptr<Recording> run(const Job& job, FamicomThread* worker = nullptr);
    // Far beyond any run of these tests, even under the sanitizers: only a hang reaches it.
    static constexpr unsigned long kRunLimitMs = 120000;

    QString mapper(const char* name) const;
    QString path(const QString& name) const;
    QString writeScript(const QString& name, const QByteArray& text) const;
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

    // Called on every reading of the fast erase-wait clock (from the worker thread).
    std::function<void(long tick)> onClockTick;
    std::atomic<long> clockTicks{0};

private:
    std::unique_ptr<sim::ReaderModel> reader_;
    std::unique_ptr<sim::SimPlatform> platform_;
    QTemporaryDir dir_;
};

QByteArray toBytes(const std::vector<std::uint8_t>& v);
std::vector<std::uint8_t> toVector(const QByteArray& b);
std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed);

}  // namespace cartrex::test

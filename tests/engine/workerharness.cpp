// The end-to-end harness: simulated reader installed as the platform, a fast erase-wait
// clock, and the worker's signals recorded in emission order.
#include "tests/engine/workerharness.h"

#include "common/busydelay.h"
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/platform.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace cartrex::test {

// Each handler runs on the thread that emits, which is the worker's own thread, because of
// Qt::DirectConnection, so every push takes the mutex. The worker is also the context object,
// which lets run() remove all three handlers with one disconnect.
Recording::Recording(FamicomThread& worker) {
    QObject::connect(&worker, &FamicomThread::log, &worker, [this](const QString& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        emissions_.push_back({Emission::Log, text});
    }, Qt::DirectConnection);
    QObject::connect(&worker, &FamicomThread::set_progress, &worker, [this](int ile, int max) {
        std::lock_guard<std::mutex> lock(mutex_);
        emissions_.push_back({Emission::Progress, {}, ile, max});
    }, Qt::DirectConnection);
    QObject::connect(&worker, &FamicomThread::error, &worker, [this](int err) {
        std::lock_guard<std::mutex> lock(mutex_);
        emissions_.push_back({Emission::Error, {}, err});
    }, Qt::DirectConnection);
}

// Returns a copy taken under the lock, so callers can loop over it without holding the mutex while
// the worker may still append.
std::vector<Emission> Recording::emissions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return emissions_;
}

QStringList Recording::logs() const {
    QStringList lines;
    for (const Emission& e : emissions())
        if (e.kind == Emission::Log)
            lines << e.text;
    return lines;
}

int Recording::errorCount() const {
    int count = 0;
    for (const Emission& e : emissions())
        count += e.kind == Emission::Error;
    return count;
}

// The result is the argument of the first error emission, or -1 if no error was emitted.
int Recording::result() const {
    for (const Emission& e : emissions())
        if (e.kind == Emission::Error)
            return e.a;
    return -1;
}

// True only for exactly one error, emitted last, with a Progress(1, 1) just before it. For
// example, [Log, Progress(1,1), Error(0)] passes, but [Progress(1,1), Log, Error(0)] fails.
bool Recording::endsWithCompletion() const {
    const std::vector<Emission> all = emissions();
    if (all.size() < 2 || errorCount() != 1)
        return false;
    const Emission& progress = all[all.size() - 2];
    return all.back().kind == Emission::Error && progress.kind == Emission::Progress &&
           progress.a == 1 && progress.b == 1;
}

void EngineTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    install();
    // Each reading moves the clock 100 ms on: an erase-wait step costs ten readings.
    setBusyDelayClock([this] {
        // onClockTick sees the new tick before the time is returned, so the third reading reports
        // 300 ms.
        const long tick = ++clockTicks;
        if (onClockTick)
            onClockTick(tick);
        return static_cast<std::int64_t>(tick) * 100;
    });
}

// Takes down the fake clock and platform and resets the link layers, so no state carries over into
// the next test.
void EngineTest::TearDown() {
    setBusyDelayClock({});
    setPlatform(nullptr);
    resetHidChannel();
    resetDeviceLinkState();
    resetCartTransport();
}

// The old platform refers to the old reader, so it is unset and destroyed before the reader is
// replaced. The link state is reset only after the new platform is in place.
void EngineTest::install(const sim::ReaderConfig& config) {
    setPlatform(nullptr);
    resetHidChannel();
    platform_.reset();
    reader_ = std::make_unique<sim::ReaderModel>(config);
    platform_ = std::make_unique<sim::SimPlatform>();
    platform_->addReader(*reader_);
    setPlatform(platform_.get());
    resetDeviceLinkState();
    resetCartTransport();
}

// A script name without '/' is looked up in the mapper folder. The Recording is connected before
// start() so that no emission is missed. If no worker is given, a local one is used and destroyed
// on return.
std::unique_ptr<Recording> EngineTest::run(const Job& job, FamicomThread* given) {
    FamicomThread own;
    FamicomThread& worker = given ? *given : own;
    worker.operation = job.operation;
    worker.scriptPath = job.script.contains('/') ? job.script : mapper(job.script.toUtf8());
    worker.localFilePath = job.file;
    worker.romSize = job.romSize;
    worker.ramSize = job.ramSize;
    worker.ramType = job.ramType;
    worker.flash16 = job.flash16;
    worker.checkType = job.checkType;
    worker.flashChipSize = job.flashChipSize;
    auto recording = std::make_unique<Recording>(worker);
    worker.start(QThread::NormalPriority);
    // No run may hold the test up for ever: a run that has not ended by the limit fails
    // the test, and is cancelled so it can end.
    if (!worker.wait(kRunLimitMs)) {
        ADD_FAILURE() << "the run did not end within " << kRunLimitMs / 1000 << " s";
        worker.canceled();
        if (!worker.wait(kRunLimitMs)) {
            std::fprintf(stderr, "the run ignored Cancel too: the test program stops here\n");
            std::abort();
        }
    }
    // Drops the Recording's handlers so that a caller-supplied worker that lives longer never
    // calls into a Recording that has already been freed.
    QObject::disconnect(&worker, nullptr, &worker, nullptr);
    return recording;
}

QString EngineTest::mapper(const char* name) const {
    return QStringLiteral(CARTREX_MAPPER_DIR "/") + QString::fromUtf8(name);
}

QString EngineTest::path(const QString& name) const {
    return dir_.filePath(name);
}

QString EngineTest::writeScript(const QString& name, const QByteArray& text) const {
    const QString file = path(name);
    writeFile(file, text);
    return file;
}

// Being void, a failed ASSERT here leaves only this helper; the calling test keeps running but is
// marked failed.
void EngineTest::writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, the same as a file of zero bytes.
QByteArray EngineTest::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray toBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
}

std::vector<std::uint8_t> toVector(const QByteArray& b) {
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

// The same seed always gives the same bytes; each byte is the low 8 bits of one generator output.
std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

}  // namespace cartrex::test

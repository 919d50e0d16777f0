// Dumps through the whole path (worker, script engine, mapper script, command set, drive
// channel) against the in-process simulator: time, process CPU, the simulator's traffic and
// the peak memory a run adds. Flat-memory cartridges keep the simulator's own share small.
#include "common/result.h"
#include "engine/carttypes.h"
#include "engine/famicomthread.h"
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/platform.h"
#include "sim/gbacart.h"
#include "sim/gbcart.h"
#include "sim/readermodel.h"
#include "sim/romimage.h"
#include "sim/simplatform.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <atomic>

#include <memory>

namespace cartrex {
namespace {

// GBA ROM as plain memory: a read costs one load.
class FlatGbaCartridge : public sim::GbaCartridge {
public:
    explicit FlatGbaCartridge(std::vector<std::uint8_t> rom) : rom_(std::move(rom)) {}
    std::uint16_t readRom16(std::uint32_t address) override {
        // Clearing bit 0 aligns to a halfword: address 0x101 reads bytes 0x100 and 0x101, low byte
        // first. A halfword past the end reads as 0xFFFF.
        const std::size_t i = address & ~1u;
        return i + 1 < rom_.size() ? static_cast<std::uint16_t>(rom_[i] | rom_[i + 1] << 8) : 0xFFFF;
    }
    // No save chip, so only ROM dumps can run against this cartridge.
    sim::GbaSaveChip* save() override { return nullptr; }
    std::vector<std::uint8_t> romContents() override { return rom_; }
    std::string describe() const override { return "flat GBA"; }

private:
    std::vector<std::uint8_t> rom_;
};

// An MBC5 bank register in front of plain memory.
class FlatMbc5Cartridge : public sim::GbCartridge {
public:
    explicit FlatMbc5Cartridge(std::vector<std::uint8_t> rom) : rom_(std::move(rom)) {}
    // 0x0000-0x3FFF always shows the first 16 KiB and 0x4000-0x7FFF shows bank_. Bank 3 at 0x4010
    // reads ROM offset 0xC010, and the modulo wraps banks past the image size.
    std::uint8_t read(std::uint16_t address) override {
        if (address < 0x4000)
            return rom_[address];
        if (address < 0x8000)
            return rom_[(bank_ * 0x4000u + (address - 0x4000u)) % rom_.size()];
        return 0xFF;
    }
    // Writes to 0x2000-0x2FFF set the bank's low eight bits and writes to 0x3000-0x3FFF its ninth,
    // enough for the 512 banks of the 8 MiB image.
    void write(std::uint16_t address, std::uint8_t value) override {
        if (address >= 0x2000 && address < 0x3000)
            bank_ = (bank_ & 0x100) | value;
        else if (address >= 0x3000 && address < 0x4000)
            bank_ = (bank_ & 0xFF) | ((value & 1) << 8);
    }
    std::vector<std::uint8_t> romContents() override { return rom_; }
    std::string describe() const override { return "flat MBC5"; }

private:
    std::vector<std::uint8_t> rom_;
    // Starts at 1 so the switchable window shows the second bank before any write.
    unsigned bank_ = 1;
};

// CPU time of the calling thread only, in nanoseconds, so time the thread spends blocked does not
// count.
std::int64_t threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Forwards to the simulator and adds up the CPU time the calling thread spends inside it,
// so the run's own share can be told apart from the simulated reader's.
class TimedPlatform : public Platform {
    // Charges the calling thread's CPU time during the forwarded call. inside_ is atomic because
    // whichever thread makes the call adds to it.
    template <typename F>
    auto timed(F call) {
        const std::int64_t start = threadCpuNs();
        auto result = call();
        inside_ += threadCpuNs() - start;
        return result;
    }

public:
    explicit TimedPlatform(Platform& inner) : inner_(inner) {}
    std::int64_t insideNs() const { return inside_; }
    void reset() { inside_ = 0; }

    std::vector<RemovableDrive> listRemovableDrives() override {
        return timed([&] { return inner_.listRemovableDrives(); });
    }
    std::uint64_t mountedDevice(const std::string& root) override {
        return timed([&] { return inner_.mountedDevice(root); });
    }
    long long readFileUncached(const std::string& path, long long offset, void* dst,
                               std::size_t length) override {
        return timed([&] { return inner_.readFileUncached(path, offset, dst, length); });
    }
    long long writeFileThrough(const std::string& path, const void* src, std::size_t length) override {
        return timed([&] { return inner_.writeFileThrough(path, src, length); });
    }
    long long readUserFile(const std::string& path, long long offset, void* dst,
                           std::size_t length) override {
        return inner_.readUserFile(path, offset, dst, length);
    }
    long long writeUserFile(const std::string& path, const void* src, std::size_t length) override {
        return inner_.writeUserFile(path, src, length);
    }
    std::vector<HidInterfaceInfo> hidEnumerate() override {
        return timed([&] { return inner_.hidEnumerate(); });
    }
    void* hidOpenPath(const std::string& path) override { return inner_.hidOpenPath(path); }
    void hidClose(void* handle) override { inner_.hidClose(handle); }
    int hidWriteReport(void* handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override {
        return timed([&] { return inner_.hidWriteReport(handle, data, length, timeoutMs); });
    }
    int hidReadReport(void* handle, std::uint8_t* data, std::size_t length, int timeoutMs) override {
        return timed([&] { return inner_.hidReadReport(handle, data, length, timeoutMs); });
    }
    void sleepMs(int ms) override { inner_.sleepMs(ms); }

private:
    Platform& inner_;
    std::atomic<std::int64_t> inside_{0};
};

// Peak resident set so far, as a high-water mark; the benchmark subtracts the peak taken before
// the runs to get what the runs added.
long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The benchmark argument: 0 for the flat cartridges, 1 for the emulated ones.
enum Kind { Flat = 0, Mgba = 1 };

void runDump(benchmark::State& state, bool gba) {
    // 32 MiB for GBA and 8 MiB for the MBC5 cartridge.
    const std::size_t size = gba ? 0x2000000 : 0x800000;
    sim::ReaderModel reader;
    if (gba) {
        std::vector<std::uint8_t> rom = sim::makeTaggedRom(size);
        if (state.range(0) == Flat)
            reader.insertGba(std::make_shared<FlatGbaCartridge>(std::move(rom)));
        else
            reader.insertGba(std::make_shared<sim::MgbaGbaCartridge>(std::move(rom), nullptr));
    } else {
        sim::GbHeaderFields fields;
        fields.cartType = 0x19;
        std::vector<std::uint8_t> rom = sim::makeGbRom(size, fields);
        if (state.range(0) == Flat)
            reader.insertGb(std::make_shared<FlatMbc5Cartridge>(std::move(rom)));
        else
            reader.insertGb(std::make_shared<sim::MgbaGbCartridge>(std::move(rom)));
    }
    reader.setPacketLogging(false);
    sim::SimPlatform platform;
    platform.addReader(reader);
    TimedPlatform timed(platform);
    // The timing wrapper becomes the process platform so every drive and HID call the worker makes
    // is measured; link state from earlier runs is then cleared.
    setPlatform(&timed);
    resetDeviceLinkState();
    resetCartTransport();
    QTemporaryDir dir;

    FamicomThread worker;
    worker.operation = gba ? GbaReadRom : GbReadRom;
    // The mapper script that drives the dump. The output goes into the temporary directory, which
    // is removed when dir goes out of scope.
    worker.scriptPath = QStringLiteral(CARTREX_MAPPER_DIR) + (gba ? "/gba.nut" : "/gb_mbc5.nut");
    worker.localFilePath = dir.filePath("dump.bin");
    worker.romSize = static_cast<int>(size);
    int result = -1;
    std::int64_t runStart = 0;
    std::int64_t runNs = 0;
    // Both on the worker thread: its CPU time from the start of run to its completion.
    QObject::connect(&worker, &QThread::started, &worker, [&runStart] { runStart = threadCpuNs(); },
                     Qt::DirectConnection);
    // Runs on each completion, so runNs sums the worker's CPU over all iterations and result holds
    // the last run's outcome.
    QObject::connect(&worker, &FamicomThread::error, &worker, [&](int err) {
        result = err;
        runNs += threadCpuNs() - runStart;
    }, Qt::DirectConnection);

    const long rssBefore = peakRssKiB();
    sim::ReaderCounters counters;
    timed.reset();
    for (auto _ : state) {
        // Counters are reset before each run, so the reported traffic is that of the final run.
        reader.resetCounters();
        worker.start();
        worker.wait();
        counters = reader.counters();
    }
    if (result != ResultSuccess)
        state.SkipWithError("the dump failed");
    const double mib = static_cast<double>(size) / (1 << 20);
    const double runs = static_cast<double>(state.iterations());
    // Worker CPU minus the simulator's share, per run and per MiB. For example, 3 runs of 32 MiB
    // with runNs 960 ms and 480 ms inside give (960 - 480) / 3 / 32 = 5 ms per MiB.
    state.counters["ourCpuMsPerMiB"] = static_cast<double>(runNs - timed.insideNs()) / 1e6 / runs / mib;
    state.counters["simCpuMsPerMiB"] = static_cast<double>(timed.insideNs()) / 1e6 / runs / mib;
    state.counters["transactions"] = static_cast<double>(counters.transactions);
    state.counters["dumpRomBytes"] = static_cast<double>(counters.bytesRead[sim::kDumpFile]);
    state.counters["dumpRomReads"] = static_cast<double>(counters.reads[sim::kDumpFile]);
    state.counters["statusBytes"] = static_cast<double>(counters.bytesRead[sim::kStatusFile]);
    state.counters["addedPeakMiB"] = static_cast<double>(peakRssKiB() - rssBefore) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    // Clears the process platform before timed, which it points at, goes out of scope.
    setPlatform(nullptr);
    resetHidChannel();
}

void BM_GbaDump32MiB(benchmark::State& state) { runDump(state, true); }
void BM_Mbc5Dump8MiB(benchmark::State& state) { runDump(state, false); }

// Each benchmark runs once with flat and once with emulated cartridges, for a fixed number of
// iterations, reported by wall clock with process CPU also measured.
BENCHMARK(BM_GbaDump32MiB)->Arg(Flat)->Arg(Mgba)->ArgName("mgba")->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK(BM_Mbc5Dump8MiB)->Arg(Flat)->Arg(Mgba)->ArgName("mgba")->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace cartrex

int main(int argc, char** argv) {
    // The application object exists before any worker thread starts and lives through every
    // benchmark.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// One- or two-line set-up of a simulated reader for tests: build the reader, insert a
// cartridge, install the in-process platform (removed again on destruction), read back.
#pragma once

#include "sim/cartridge.h"
#include "sim/flatcart.h"
#include "sim/gbacart.h"
#include "sim/gbasave.h"
#include "sim/gbcart.h"
#include "sim/gbflashcart.h"
#include "sim/readermodel.h"
#include "sim/romimage.h"
#include "sim/simplatform.h"

#include <memory>
#include <string>

namespace cartrex::sim {

enum class GbFlashChip { Flash8bit2M, Flash16bit4M, Flash16bit8M, Flash8bit512K };

// A reader configuration by firmware version: label "ZMK_PCB02_FW<version>".
ReaderConfig readerWithVersion(int firmwareVersion, bool hid = false);

class SimFixture {
public:
    static constexpr const char* kRoot = "/media/sim0/";

    explicit SimFixture(ReaderConfig config = {}, bool install = true);
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    ReaderModel& reader() { return reader_; }
    SimPlatform& platform() { return platform_; }
    void install();    // setPlatform(&platform())
    void uninstall();  // setPlatform(nullptr)

    // Cartridges, made from bytes or files; each replaces the one inserted before.
    MgbaGbCartridge& insertGb(GbMbc mbc, std::vector<std::uint8_t> rom,
                              std::vector<std::uint8_t> save = {}, std::size_t ramSize = 0);
    MgbaGbCartridge& insertGbFile(GbMbc mbc, const std::string& romPath,
                                  const std::string& savePath = "");
    FlatGbCartridge& insertFlatGb(std::vector<std::uint8_t> rom, std::vector<std::uint8_t> ram = {});
    GbFlashCartridge& insertGbFlash(GbFlashChip chip, std::vector<std::uint8_t> contents = {},
                                    FlashBoardMapper mapper = FlashBoardMapper::Mbc5);
    MgbaGbaCartridge& insertGba(std::vector<std::uint8_t> rom, GbaSaveType save = GbaSaveType::None,
                                std::vector<std::uint8_t> saveContents = {});
    MgbaGbaCartridge& insertGbaFile(const std::string& romPath, GbaSaveType save = GbaSaveType::None,
                                    const std::string& savePath = "");
    void eject();

    // What the inserted cartridge holds now (for a flash cartridge the flash array).
    std::vector<std::uint8_t> romContents();
    std::vector<std::uint8_t> saveContents();
    std::vector<std::uint8_t> flashContents() { return romContents(); }

    std::string path(const std::string& file) const { return kRoot + file; }

private:
    ReaderModel reader_;
    SimPlatform platform_;
    bool installed_ = false;
};

}  // namespace cartrex::sim

// The test fixture: a reader on the in-process platform at /media/sim0/.
#include "sim/fixture.h"

#include "link/platform.h"

namespace cartrex::sim {

ReaderConfig readerWithVersion(int firmwareVersion, bool hid)
{
    ReaderConfig config;
    config.label = "ZMK_PCB02_FW" + std::to_string(firmwareVersion);
    config.firmwareVersion = firmwareVersion;
    config.hidPresent = hid;
    return config;
}

SimFixture::SimFixture(ReaderConfig config, bool install) : reader_(std::move(config))
{
    platform_.addReader(reader_, kRoot);
    if (install)
        this->install();
}

SimFixture::~SimFixture()
{
    uninstall();
}

void SimFixture::install()
{
    setPlatform(&platform_);
    installed_ = true;
}

void SimFixture::uninstall()
{
    if (installed_)
        setPlatform(nullptr);
    installed_ = false;
}

MgbaGbCartridge& SimFixture::insertGb(GbMbc mbc, std::vector<std::uint8_t> rom,
                                      std::vector<std::uint8_t> save, std::size_t ramSize)
{
    auto cart = std::make_shared<MgbaGbCartridge>(std::move(rom), mbc, std::move(save), ramSize);
    reader_.insertGb(cart);
    return *cart;
}

MgbaGbCartridge& SimFixture::insertGbFile(GbMbc mbc, const std::string& romPath,
                                          const std::string& savePath)
{
    return insertGb(mbc, readFileBytes(romPath),
                    savePath.empty() ? std::vector<std::uint8_t>{} : readFileBytes(savePath));
}

FlatGbCartridge& SimFixture::insertFlatGb(std::vector<std::uint8_t> rom, std::vector<std::uint8_t> ram)
{
    auto cart = std::make_shared<FlatGbCartridge>(std::move(rom), std::move(ram));
    reader_.insertGb(cart);
    return *cart;
}

GbFlashCartridge& SimFixture::insertGbFlash(GbFlashChip chip, std::vector<std::uint8_t> contents,
                                            FlashBoardMapper mapper)
{
    static const struct {
        GbFlashChip chip;
        FlashChipInfo (*info)();
    } kChips[] = {
        {GbFlashChip::Flash8bit2M, flash8bit2M},
        {GbFlashChip::Flash16bit4M, flash16bit4M},
        {GbFlashChip::Flash16bit8M, flash16bit8M},
        {GbFlashChip::Flash8bit512K, flash8bit512K},
    };
    FlashChipInfo (*info)() = flash8bit2M;
    for (const auto& row : kChips)
        if (row.chip == chip)
            info = row.info;
    auto cart = std::make_shared<GbFlashCartridge>(info(), std::move(contents), mapper);
    reader_.insertGb(cart);
    return *cart;
}

MgbaGbaCartridge& SimFixture::insertGba(std::vector<std::uint8_t> rom, GbaSaveType save,
                                        std::vector<std::uint8_t> saveContents)
{
    auto cart = std::make_shared<MgbaGbaCartridge>(std::move(rom),
                                                   makeGbaSaveChip(save, std::move(saveContents)));
    reader_.insertGba(cart);
    return *cart;
}

MgbaGbaCartridge& SimFixture::insertGbaFile(const std::string& romPath, GbaSaveType save,
                                            const std::string& savePath)
{
    return insertGba(readFileBytes(romPath), save,
                     savePath.empty() ? std::vector<std::uint8_t>{} : readFileBytes(savePath));
}

void SimFixture::eject()
{
    reader_.eject();
}

std::vector<std::uint8_t> SimFixture::romContents()
{
    if (auto gb = reader_.gbCartridge())
        return gb->romContents();
    if (auto gba = reader_.gbaCartridge())
        return gba->romContents();
    return {};
}

std::vector<std::uint8_t> SimFixture::saveContents()
{
    if (auto gb = reader_.gbCartridge())
        return gb->saveContents();
    if (auto gba = reader_.gbaCartridge())
        return gba->save() ? gba->save()->contents() : std::vector<std::uint8_t>{};
    return {};
}

}  // namespace cartrex::sim

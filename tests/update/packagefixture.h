// Synthetic firmware for the update tests: a tagged image whose pages 22..47 are erased,
// its package bytes, and a package file installed as the one the update reads.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

#include "update/firmwarepackage.h"

namespace cartrex::test {

inline const BootloaderEntryMarker kTestMarker = {0x5E, 0x71, 0xC0, 0x9B};

inline bool erasedInCarriedData(std::size_t page) { return page >= 22 && page <= 47; }

inline void putWord(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Every byte depends on its page and offset, so a page written to the wrong place or a
// byte left masked changes a checksum. It opens with the vector table of an application
// with 16 KiB of RAM whose reset handler lies in its first page.
inline std::vector<std::uint8_t> syntheticImage() {
    std::vector<std::uint8_t> image(kFirmwareImageSize, 0xFF);
    for (std::size_t k = 0; k < kFirmwarePageCount; ++k) {
        if (erasedInCarriedData(k)) continue;
        for (std::size_t i = 0; i < kFirmwarePageSize; ++i) {
            image[k * kFirmwarePageSize + i] = static_cast<std::uint8_t>(k * 37 + i * 13 + (i >> 8));
        }
    }
    putWord(image, 0, 0x20004000);
    putWord(image, 4, 0x080040C1);
    return image;
}

inline FirmwareData syntheticFirmware() {
    FirmwareData data;
    data.firmwareLabel = kCarriedFirmwareLabel;
    data.bootloaderEntryMarker = kTestMarker;
    data.firmwareImage = syntheticImage();
    computePageTables(data);
    return data;
}

// Installs a package file in a temporary folder for as long as it lives.
class InstalledPackage {
public:
    explicit InstalledPackage(const QByteArray& bytes = encodeFirmwarePackage(syntheticFirmware())) {
        path_ = dir_.filePath("fw.ctfw");
        write(bytes);
        setFirmwarePackagePath(path_);
    }
    ~InstalledPackage() { setFirmwarePackagePath(QString()); }
    void write(const QByteArray& bytes) const {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }
    void remove() const { QFile::remove(path_); }
    const QString& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace cartrex::test

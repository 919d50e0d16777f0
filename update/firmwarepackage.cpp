// Reading, writing and checking the firmware package; nothing in it reaches the reader's
// flash unless every table entry matches its page.
#include "update/firmwarepackage.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>

#include "common/littleendian.h"
#include "common/translation.h"
#include "link/devicelink.h"
#include "update/crc32.h"

namespace cartrex {
namespace {

QString packageOverride;

// The package's problems are lines of the update's log.
constexpr TextContext text("UpdateThread");

const std::uint8_t* pageOf(const std::vector<std::uint8_t>& image, std::size_t k) {
    return image.data() + k * kFirmwarePageSize;
}

bool fail(FirmwareData& out, QString& problem, const QString& why) {
    out = FirmwareData{};
    problem = why;
    return false;
}

}  // namespace

FirmwareData& firmwareData() {
    static FirmwareData data;
    return data;
}

QString firmwarePackagePath() {
    if (!packageOverride.isEmpty()) return packageOverride;
    return QCoreApplication::applicationDirPath() + '/' + QLatin1String(kFirmwarePackageFile);
}

void setFirmwarePackagePath(const QString& path) { packageOverride = path; }

bool checkFirmwareImage(const std::vector<std::uint8_t>& image, QString& problem) {
    auto hex = [](std::uint32_t value) { return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')); };
    if (image.size() != kFirmwareImageSize) {
        problem = text("the image has %1 bytes, an image has %2").arg(image.size()).arg(kFirmwareImageSize);
        return false;
    }
    if (std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        problem = text("the image is blank (every byte reads as erased flash)");
        return false;
    }
    // The stack grows down from the pointer's value: the top of RAM is a valid value.
    const std::uint32_t stack = getLe(image.data(), 4);
    if (stack <= kFirmwareRamStart || stack > kFirmwareRamEnd) {
        problem = text("the image's initial stack pointer %1 is not in the reader's RAM (%2 to %3)")
                      .arg(hex(stack), hex(kFirmwareRamStart), hex(kFirmwareRamEnd));
        return false;
    }
    const std::uint32_t reset = getLe(image.data() + 4, 4);
    const std::uint32_t entry = reset & ~1u;
    if ((reset & 1u) == 0 || entry < kFirmwareFlashStart || entry >= kFirmwareFlashEnd) {
        problem = text("the image's reset handler %1 is not a Thumb address inside the image (%2 to %3)")
                      .arg(hex(reset), hex(kFirmwareFlashStart), hex(kFirmwareFlashEnd - 1));
        return false;
    }
    problem.clear();
    return true;
}

void computePageTables(FirmwareData& data) {
    for (std::size_t k = 0; k < kFirmwarePageCount; ++k) {
        const std::uint8_t* page = pageOf(data.firmwareImage, k);
        data.firmwarePageCrc32[k] = crc32Ieee(page, kFirmwarePageSize);
        data.firmwarePageCrc16[k] = crc16Xmodem(page, kFirmwarePageSize);
    }
}

QByteArray encodeFirmwarePackage(const FirmwareData& data) {
    std::vector<std::uint8_t> bytes(kFirmwarePackageSize, 0);
    std::uint8_t* out = bytes.data();
    std::memcpy(out, kFirmwarePackageMagic, sizeof kFirmwarePackageMagic);
    putLe(out + 8, kFirmwarePackageVersion, 4);
    std::memcpy(out + kPackageLabelOffset, data.firmwareLabel.data(),
                std::min(data.firmwareLabel.size(), kPackageLabelField - 1));
    std::memcpy(out + kPackageMarkerOffset, data.bootloaderEntryMarker.data(), 4);
    for (std::size_t k = 0; k < kFirmwarePageCount; ++k) {
        putLe(out + kPackageCrc32Offset + 4 * k, data.firmwarePageCrc32[k], 4);
        putLe(out + kPackageCrc16Offset + 2 * k, data.firmwarePageCrc16[k], 2);
    }
    std::memcpy(out + kPackageImageOffset, data.firmwareImage.data(),
                std::min(data.firmwareImage.size(), kFirmwareImageSize));
    putLe(out + kPackageTrailerOffset, crc32Ieee(out, kPackageTrailerOffset), 4);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(bytes.size()));
}

bool decodeFirmwarePackage(const QByteArray& bytes, FirmwareData& out, QString& problem) {
    if (static_cast<std::size_t>(bytes.size()) != kFirmwarePackageSize) {
        return fail(out, problem, text("the file has %1 bytes, a package has %2")
                                      .arg(bytes.size())
                                      .arg(kFirmwarePackageSize));
    }
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (std::memcmp(in, kFirmwarePackageMagic, sizeof kFirmwarePackageMagic) != 0) {
        return fail(out, problem, text("the file is not a firmware package"));
    }
    if (getLe(in + 8, 4) != kFirmwarePackageVersion) {
        return fail(out, problem, text("package format %1 is not supported").arg(getLe(in + 8, 4)));
    }
    if (getLe(in + kPackageTrailerOffset, 4) != crc32Ieee(in, kPackageTrailerOffset)) {
        return fail(out, problem, text("the file is damaged (its checksum does not match)"));
    }

    FirmwareData data;
    const char* label = reinterpret_cast<const char*>(in + kPackageLabelOffset);
    data.firmwareLabel.assign(label, strnlen(label, kPackageLabelField));
    if (data.firmwareLabel != kCarriedFirmwareLabel) {
        return fail(out, problem, text("it carries firmware \"%1\", expected \"%2\"")
                                      .arg(QString::fromLatin1(data.firmwareLabel.c_str()),
                                           QLatin1String(kCarriedFirmwareLabel)));
    }
    std::memcpy(data.bootloaderEntryMarker.data(), in + kPackageMarkerOffset, 4);
    // An all-zero marker is the reboot-back report: the reader would never enter its
    // bootloader.
    if (getLe(data.bootloaderEntryMarker.data(), 4) == 0) {
        return fail(out, problem, text("the bootloader entry marker is empty"));
    }
    data.firmwareImage.assign(in + kPackageImageOffset, in + kPackageTrailerOffset);
    QString imageProblem;
    if (!checkFirmwareImage(data.firmwareImage, imageProblem)) return fail(out, problem, imageProblem);

    for (std::size_t k = 0; k < kFirmwarePageCount; ++k) {
        data.firmwarePageCrc32[k] = getLe(in + kPackageCrc32Offset + 4 * k, 4);
        data.firmwarePageCrc16[k] = static_cast<std::uint16_t>(getLe(in + kPackageCrc16Offset + 2 * k, 2));
        const std::uint8_t* page = pageOf(data.firmwareImage, k);
        // A zero entry would match a reader that does not answer.
        if (data.firmwarePageCrc32[k] == 0 || data.firmwarePageCrc16[k] == 0) {
            return fail(out, problem, text("the checksum entry of page %1 is 0").arg(k));
        }
        if (data.firmwarePageCrc32[k] != crc32Ieee(page, kFirmwarePageSize)) {
            return fail(out, problem, text("the CRC-32 entry of page %1 does not match the image").arg(k));
        }
        if (data.firmwarePageCrc16[k] != crc16Xmodem(page, kFirmwarePageSize)) {
            return fail(out, problem, text("the CRC-16 entry of page %1 does not match the image").arg(k));
        }
    }
    out = std::move(data);
    problem.clear();
    return true;
}

bool loadFirmwarePackage(const QString& path, FirmwareData& out, QString& problem) {
    QFile file(path);
    if (!file.exists()) return fail(out, problem, text("the file does not exist"));
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(out, problem, text("the file cannot be read (%1)").arg(file.errorString()));
    }
    if (file.size() != static_cast<qint64>(kFirmwarePackageSize)) {
        return fail(out, problem, text("the file has %1 bytes, a package has %2")
                                      .arg(file.size())
                                      .arg(kFirmwarePackageSize));
    }
    return decodeFirmwarePackage(file.readAll(), out, problem);
}

void maskFirmwareImage(std::vector<std::uint8_t>& image, const std::uint8_t (&mask)[8]) {
    for (std::size_t i = 0; i < image.size(); ++i) image[i] ^= mask[i % 8];
}

}  // namespace cartrex

// The firmware package: our CRC-32 against zlib, the erased-page constants against both
// independent CRCs, and every way a package can be refused before the reader is touched.
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/crc.hpp>

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <random>

#include "packagefixture.h"
#include "update/crc32.h"

namespace cartrex {
namespace {

using test::syntheticFirmware;

std::uint32_t zlibCrc(const std::uint8_t* data, std::size_t length) {
    return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
}

std::uint16_t boostXmodem(const std::uint8_t* data, std::size_t length) {
    boost::crc_optimal<16, 0x1021, 0, 0, false, false> crc;
    crc.process_bytes(data, length);
    return crc.checksum();
}

TEST(Crc32, MatchesZlib) {
    const char* check = "123456789";
    EXPECT_EQ(crc32Ieee(reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(crc32Ieee(nullptr, 0), 0u);

    std::mt19937 random(6);
    std::vector<std::uint8_t> data(4099);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (std::size_t length : {1u, 3u, 255u, 1024u, 4099u}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(crc32Ieee(data.data(), length), zlibCrc(data.data(), length));
    }
    // Chaining over two parts equals one pass, as with zlib.
    EXPECT_EQ(crc32Ieee(data.data() + 1000, 3099, crc32Ieee(data.data(), 1000)), zlibCrc(data.data(), 4099));
}

TEST(FirmwarePackage, ErasedPageConstantsAreTheCrcsOfAnErasedPage) {
    const std::vector<std::uint8_t> erased(kFirmwarePageSize, 0xFF);
    EXPECT_EQ(erasedPageCrc32, zlibCrc(erased.data(), erased.size()));
    EXPECT_EQ(erasedPageCrc16, boostXmodem(erased.data(), erased.size()));
}

TEST(FirmwarePackage, RoundTripKeepsEveryField) {
    const FirmwareData source = syntheticFirmware();
    const QByteArray bytes = encodeFirmwarePackage(source);
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), kFirmwarePackageSize);

    FirmwareData loaded;
    QString problem;
    ASSERT_TRUE(decodeFirmwarePackage(bytes, loaded, problem)) << problem.toStdString();
    EXPECT_EQ(loaded.firmwareLabel, "ZMK_PCB02_FW310");
    EXPECT_EQ(loaded.bootloaderEntryMarker, test::kTestMarker);
    EXPECT_EQ(loaded.firmwareImage, source.firmwareImage);
    for (std::size_t k = 0; k < kFirmwarePageCount; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* page = source.firmwareImage.data() + k * kFirmwarePageSize;
        EXPECT_EQ(loaded.firmwarePageCrc32[k], zlibCrc(page, kFirmwarePageSize));
        EXPECT_EQ(loaded.firmwarePageCrc16[k], boostXmodem(page, kFirmwarePageSize));
        if (test::erasedInCarriedData(k)) {
            EXPECT_EQ(loaded.firmwarePageCrc32[k], erasedPageCrc32);
            EXPECT_EQ(loaded.firmwarePageCrc16[k], erasedPageCrc16);
        }
    }
}

// Rewrites the trailer so that only the deliberate fault remains.
void resealed(QByteArray& bytes) {
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    const std::uint32_t crc = crc32Ieee(p, kPackageTrailerOffset);
    for (int i = 0; i < 4; ++i) p[kPackageTrailerOffset + i] = (crc >> (8 * i)) & 0xFF;
}

void flip(QByteArray& bytes, std::size_t at, std::uint8_t bits) {
    bytes[static_cast<int>(at)] = static_cast<char>(bytes[static_cast<int>(at)] ^ bits);
}

struct BadPackage {
    const char* name;
    std::function<void(QByteArray&)> spoil;
    const char* problem;  // part of the reported text
};

TEST(FirmwarePackage, RefusesBadPackages) {
    const std::size_t image = kPackageImageOffset;
    const std::vector<BadPackage> cases = {
        {"flipped image byte", [&](QByteArray& b) { flip(b, image + 5 * 1024 + 17, 0x01); },
         "damaged"},
        {"flipped image byte, resealed", [&](QByteArray& b) { flip(b, image + 5 * 1024 + 17, 0x01); resealed(b); },
         "CRC-32 entry of page 5"},
        {"erased page no longer erased", [&](QByteArray& b) { b[int(image + 30 * 1024)] = 0; resealed(b); },
         "page 30"},
        {"wrong CRC-32 entry", [](QByteArray& b) { flip(b, kPackageCrc32Offset + 4 * 9, 0x40); resealed(b); },
         "CRC-32 entry of page 9"},
        {"wrong CRC-16 entry", [](QByteArray& b) { flip(b, kPackageCrc16Offset + 2 * 63 + 1, 0x02); resealed(b); },
         "CRC-16 entry of page 63"},
        {"zero entry", [](QByteArray& b) { std::memset(b.data() + kPackageCrc16Offset + 2 * 3, 0, 2); resealed(b); },
         "page 3 is 0"},
        {"short file", [](QByteArray& b) { b.chop(1); }, "65971 bytes"},
        {"empty file", [](QByteArray& b) { b.clear(); }, "0 bytes"},
        {"long file", [](QByteArray& b) { b.append('\0'); }, "65973 bytes"},
        {"wrong magic", [](QByteArray& b) { b[0] = 'X'; resealed(b); }, "not a firmware package"},
        {"newer format", [](QByteArray& b) { b[8] = 2; resealed(b); }, "format 2"},
        {"other firmware", [](QByteArray& b) { b[int(kPackageLabelOffset + 14)] = '9'; resealed(b); },
         "ZMK_PCB02_FW319"},
        {"empty marker", [](QByteArray& b) { std::memset(b.data() + kPackageMarkerOffset, 0, 4); resealed(b); },
         "marker"},
    };
    const QByteArray good = encodeFirmwarePackage(syntheticFirmware());
    for (const BadPackage& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = good;
        c.spoil(bytes);
        FirmwareData out = syntheticFirmware();
        QString problem;
        EXPECT_FALSE(decodeFirmwarePackage(bytes, out, problem));
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
        EXPECT_TRUE(out.firmwareImage.empty());  // nothing half-loaded is left behind
    }
}

TEST(FirmwarePackage, LoadsFromFile) {
    test::InstalledPackage package;
    FirmwareData out;
    QString problem;
    EXPECT_TRUE(loadFirmwarePackage(package.path(), out, problem)) << problem.toStdString();
    EXPECT_EQ(out.firmwareImage, test::syntheticImage());

    package.write(encodeFirmwarePackage(syntheticFirmware()).left(1000));
    EXPECT_FALSE(loadFirmwarePackage(package.path(), out, problem));
    EXPECT_TRUE(problem.contains("1000 bytes")) << problem.toStdString();

    package.remove();
    EXPECT_FALSE(loadFirmwarePackage(package.path(), out, problem));
    EXPECT_TRUE(problem.contains("does not exist")) << problem.toStdString();
}

TEST(FirmwarePackage, MaskTwiceRestores) {
    std::vector<std::uint8_t> image = test::syntheticImage();
    const std::uint8_t mask[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    maskFirmwareImage(image, mask);
    EXPECT_EQ(image[8 * 100 + 5], std::uint8_t(test::syntheticImage()[8 * 100 + 5] ^ 32));
    maskFirmwareImage(image, mask);
    EXPECT_EQ(image, test::syntheticImage());
}

TEST(FwPack, BuildsAPackageTheProgramAccepts) {
    QTemporaryDir dir;
    const QString imagePath = dir.filePath("image.bin");
    const QString packagePath = dir.filePath("out.ctfw");
    {
        const std::vector<std::uint8_t> image = test::syntheticImage();
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    }
    auto run = [](const QStringList& args) {
        QProcess tool;
        tool.start(CARTREX_FWPACK, args);
        tool.waitForFinished(30000);
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    ASSERT_EQ(run({imagePath, "5E71C09B", packagePath}), 0);
    FirmwareData out;
    QString problem;
    ASSERT_TRUE(loadFirmwarePackage(packagePath, out, problem)) << problem.toStdString();
    EXPECT_EQ(out.bootloaderEntryMarker, test::kTestMarker);
    EXPECT_EQ(encodeFirmwarePackage(out), encodeFirmwarePackage(syntheticFirmware()));

    EXPECT_EQ(run({imagePath, "5E71C0", dir.filePath("bad.ctfw")}), 1);
    EXPECT_EQ(run({imagePath, "5E71C09B", dir.filePath("bad.ctfw"), "ZMK_PCB02_FW309"}), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.ctfw")));
}

}  // namespace
}  // namespace cartrex

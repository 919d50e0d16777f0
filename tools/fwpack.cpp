// cartrex-fwpack: turns a 64 KiB firmware image into the package the update reads,
// computing both page-checksum tables and checking the result the way the program will.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "update/firmwarepackage.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: cartrex-fwpack IMAGE MARKER OUTPUT [LABEL]\n"
                 "  IMAGE   the firmware image, exactly %zu bytes (flash from 0x%08X on)\n"
                 "  MARKER  the bootloader entry marker as 8 hex digits, in the order the\n"
                 "          bytes go out in report bytes 4..7 (e.g. 1A2B3C4D)\n"
                 "  OUTPUT  the package to write (the program reads %s)\n"
                 "  LABEL   the image's firmware label (default %s)\n",
                 cartrex::kFirmwareImageSize, unsigned{cartrex::kFirmwareBaseAddress},
                 cartrex::kFirmwarePackageFile, cartrex::kCarriedFirmwareLabel);
    return 2;
}

bool parseMarker(const QString& hex, cartrex::BootloaderEntryMarker& marker) {
    if (hex.size() != 8) return false;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() != 4 || bytes.toHex().compare(hex.toLatin1(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    for (int i = 0; i < 4; ++i) marker[i] = static_cast<std::uint8_t>(bytes[i]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || args.size() > 4) return usage();

    cartrex::FirmwareData data;
    data.firmwareLabel = args.size() == 4 ? args[3].toStdString() : cartrex::kCarriedFirmwareLabel;
    if (!parseMarker(args[1], data.bootloaderEntryMarker)) {
        std::fprintf(stderr, "cartrex-fwpack: marker must be 8 hex digits, got '%s'\n",
                     qPrintable(args[1]));
        return 1;
    }

    QFile image(args[0]);
    if (!image.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cartrex-fwpack: cannot read %s: %s\n", qPrintable(args[0]),
                     qPrintable(image.errorString()));
        return 1;
    }
    const QByteArray bytes = image.readAll();
    if (static_cast<std::size_t>(bytes.size()) != cartrex::kFirmwareImageSize) {
        std::fprintf(stderr, "cartrex-fwpack: %s has %d bytes, an image has %zu\n",
                     qPrintable(args[0]), bytes.size(), cartrex::kFirmwareImageSize);
        return 1;
    }
    data.firmwareImage.assign(bytes.begin(), bytes.end());
    QString problem;
    if (!cartrex::checkFirmwareImage(data.firmwareImage, problem)) {
        std::fprintf(stderr, "cartrex-fwpack: %s is not the reader's application: %s\n",
                     qPrintable(args[0]), qPrintable(problem));
        return 1;
    }
    cartrex::computePageTables(data);

    const QByteArray package = cartrex::encodeFirmwarePackage(data);
    // Refuse to write what the program would refuse to load.
    cartrex::FirmwareData check;
    if (!cartrex::decodeFirmwarePackage(package, check, problem)) {
        std::fprintf(stderr, "cartrex-fwpack: the package would be refused: %s\n",
                     qPrintable(problem));
        return 1;
    }

    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(package) != package.size()) {
        std::fprintf(stderr, "cartrex-fwpack: cannot write %s: %s\n", qPrintable(args[2]),
                     qPrintable(out.errorString()));
        return 1;
    }
    std::printf("%s: %s, %d bytes\n", qPrintable(args[2]), data.firmwareLabel.c_str(),
                package.size());
    return 0;
}

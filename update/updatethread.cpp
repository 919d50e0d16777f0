// The firmware update flow. The run ends in one place, so every path gives exactly one
// final progress signal and one result, after the image is restored and the reader freed.
#include "update/updatethread.h"

#include "common/busydelay.h"
#include "common/result.h"
#include "common/translation.h"
#include "link/devicelink.h"
#include "link/firmwarelabel.h"
#include "link/hidchannel.h"
#include "link/platform.h"
#include "link/readerguard.h"
#include "update/bootloadercommands.h"
#include "update/firmwarepackage.h"
#include "common/readeraccess.h"


namespace cartrex {

// The progress pair and result code that run() emits once at the end; failures report 1 of 1,
// while the init-error path and success after flashing report 100 of 100.
struct UpdateThread::Outcome {
    int ile;
    int max;
    int result;
};

namespace {

constexpr TextContext text("UpdateThread");

// How many leading characters of the carried firmware label a running device's label must share
// before it is accepted as the same family.
constexpr int kFamilyPrefixLength = 13;
// A running device whose label yields this version or higher is reported as current and left
// untouched.
constexpr int kCarriedVersion = 310;
// The bootloader label must start with this prefix when reached over HID; the next prefix applies
// to the drive path.
constexpr char kHidBootloaderPrefix[] = "BOOT_ZMK_V2_V00";
constexpr char kDriveBootloaderPrefix[] = "BOOT_ZMK_V2_4";
// The reboot wait runs 20 steps of 1000 ms, about 20 seconds, with progress moving from 0 to 20.
constexpr int kRebootWaitSteps = 20;
constexpr int kRebootWaitStepMs = 1000;
constexpr int kFirstEraseSleepMs = 100;
constexpr int kPageWaitMs = 100;

QString labelText() { return QString::fromStdU16String(deviceLinkState().deviceLabel); }

// Keeps the image masked for exactly as long as it lives.
class MaskedImage {
public:
    // The destructor applies the copied mask once more, so every exit from the flashing block,
    // including a failed page write, leaves the image as it was loaded.
    MaskedImage(std::vector<std::uint8_t>& image, const std::uint8_t (&mask)[8])
        : image_(image) {
        // The mask is copied so the destructor does not depend on the caller's array keeping its
        // bytes.
        std::copy(mask, mask + 8, mask_);
        maskFirmwareImage(image_, mask_);
    }
    ~MaskedImage() { maskFirmwareImage(image_, mask_); }
    MaskedImage(const MaskedImage&) = delete;
    MaskedImage& operator=(const MaskedImage&) = delete;

private:
    std::vector<std::uint8_t>& image_;
    std::uint8_t mask_[8];
};

}  // namespace

// Every return from runUpdate() lands here, so the final progress and result are emitted exactly
// once.
void UpdateThread::run() {
    const Outcome outcome = runUpdate();
    emit set_progress(outcome.ile, outcome.max);
    emit error(outcome.result);
}

UpdateThread::Outcome UpdateThread::runUpdate() {
    const Outcome failed{1, 1, ResultFailure};
    auto fail = [&](const QString& line) {
        emit log(line);
        return failed;
    };

    emit log(text("Start Update firmware."));
    // The guard is held for the whole update and released on whichever return ends it.
    const ReaderGuard reader;
    if (!reader.held()) return fail(text("The reader is busy with another operation."));
    auto notFound = [&] {
        const QString access = readerAccessLine(text, hidUnopenedPath());
        if (!access.isEmpty()) emit log(access);
        return fail(text("Can not found dump device."));
    };

    if (!findDevice()) return notFound();
    const DeviceLinkState& link = deviceLinkState();
    QString label = labelText();
    emit log(text("Device: ") + label);

    // A device already in its bootloader skips the family and version checks, which only make
    // sense for an application label.
    if (!link.bootloaderMode) {
        const QString family = QLatin1String(kCarriedFirmwareLabel).left(kFamilyPrefixLength);
        if (!label.startsWith(family)) return fail(text("Not support your device: ") + label);
        if (firmwareVersionFromLabel(link.deviceLabel) >= kCarriedVersion) {
            emit log(text("Do not need update firmware: ") + label);
            return Outcome{1, 1, ResultSuccess};
        }
    }

    // Needed only now that an update is due, and checked before any command reaches the
    // reader: a bad package must not leave it in its bootloader.
    FirmwareData& firmware = firmwareData();
    const QString packagePath = firmwarePackagePath();
    QString problem;
    if (!loadFirmwarePackage(packagePath, firmware, problem)) {
        return fail(text("Firmware package %1: %2.").arg(packagePath, problem));
    }

    if (!link.bootloaderMode) {
        emit log(text("Reboot to bootloader mode, please wait..."));
        rebootDevice(1, firmware.bootloaderEntryMarker);
        emit set_progress(0, kRebootWaitSteps);
        for (int i = 1; i <= kRebootWaitSteps; ++i) {
            emit set_progress(i, kRebootWaitSteps);
            platform().sleepMs(kRebootWaitStepMs);
        }
    }

    // The device is searched for again after the reboot, and it must now report bootloader mode.
    if (!findDevice()) return notFound();
    if (!link.bootloaderMode) return fail(text("Please try again."));
    label = labelText();
    const bool accepted = link.hidMode ? label.startsWith(QLatin1String(kHidBootloaderPrefix))
                                       : label.startsWith(QLatin1String(kDriveBootloaderPrefix));
    if (!accepted) return fail(text("Bootloader not support."));
    emit log(text("Start update firmware."));

    // Only the drive path needs this initialisation; a return of 0 means it failed.
    if (!link.hidMode && updateInit() == 0) {
        emit log(text("Update init error."));
        return Outcome{100, 100, ResultFailure};
    }

    {
        // The image stays masked only while the pages are written and the final reboot is sent.
        const MaskedImage masked(firmware.firmwareImage, link.deviceIdentifier);
        emit log(link.hidMode ? text("Updating...(HID)") : text("Updating...(USB MSC)"));

        // The base page is erased unconditionally before the loop, followed by a short sleep.
        erasePage(kFirmwareBaseAddress);
        platform().sleepMs(kFirstEraseSleepMs);

        // A page whose checksum equals this blank-page value is written without being erased
        // first.
        const std::uint32_t erased = link.hidMode ? erasedPageCrc32 : erasedPageCrc16;
        int count = 1;
        // Pages are visited from last to first, while count still reports progress upward; with 4
        // pages, k runs 3, 2, 1, 0 and progress runs 1 through 4.
        for (int k = static_cast<int>(kFirmwarePageCount) - 1; k >= 0; --k) {
            const std::uint32_t address =
                kFirmwareBaseAddress + static_cast<std::uint32_t>(kFirmwarePageSize * k);
            const std::uint32_t expected =
                link.hidMode ? firmware.firmwarePageCrc32[k] : firmware.firmwarePageCrc16[k];
            std::uint32_t c = pageChecksum(address);
            // Pages that already match are neither erased nor written, but they are still counted
            // toward progress.
            if (c != expected) {
                if (c != erased) {
                    erasePage(address);
                    busyDelay(kPageWaitMs);
                }
                writePage(address, firmware.firmwareImage.data() + kFirmwarePageSize * k,
                          kFirmwarePageSize);
                busyDelay(kPageWaitMs);
                c = pageChecksum(address);
                // Each page gets one write and one verification; a mismatch ends the update with
                // the image restored.
                if (c != expected) {
                    emit log(text("Error Write Firmware: ") + QString::number(k));
                    return fail(text("Upgrade firmware failed!"));
                }
                emit log(text("Update success for bank: ") + QString::number(k));
            }
            emit set_progress(count++, static_cast<int>(kFirmwarePageCount));
        }
        // This is reached only when every page has matched its expected checksum.
        rebootDevice(0, firmware.bootloaderEntryMarker);
    }

    emit log(text("Update firmware successful."));
    return Outcome{100, 100, ResultSuccess};
}

}  // namespace cartrex

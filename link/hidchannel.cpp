// The search for the reader (HID first, then the removable drives) and the HID channel
// that moves one report each way, each direction serialised by its own lock.
#include "link/hidchannel.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "link/devicelink.h"
#include "link/platform.h"

namespace cartrex {

namespace {

constexpr std::size_t kMaxWireBytes = 516;  // report id included
// The kernel keeps at most 64 input reports per hidraw reader; more cannot be waiting, and
// the bound keeps a device that never stops sending from holding the exchange for ever.
constexpr int kMaxWaitingReports = 64;

struct HidDeviceNode {
    void* handle;
    Platform* owner;  // the platform that opened the handle closes it
    int open;
};

// The interfaces opened by the last enumeration, in the order found.
std::vector<HidDeviceNode> hidDeviceList;
std::mutex hidReadLock;
std::mutex hidWriteLock;
std::string unopenedPath;

void closeAll() {
    for (HidDeviceNode& node : hidDeviceList) {
        if (node.handle) node.owner->hidClose(node.handle);
    }
    hidDeviceList.clear();
}

const HidDeviceNode* nodeAt(int deviceIndex) {
    const std::size_t index = deviceIndex <= 0 ? 0 : static_cast<std::size_t>(deviceIndex);
    if (index >= hidDeviceList.size()) return nullptr;
    const HidDeviceNode& node = hidDeviceList[index];
    return node.open ? &node : nullptr;
}

}  // namespace

bool findDevice() {
    DeviceLinkState& link = deviceLinkState();
    link.deviceLabel.clear();
    link.volumeLabel.clear();
    link.driveRoot.clear();
    link.driveDevice = 0;

    if (hidOpenDevices(1, kReaderVendorId, kReaderProductId, -1, -1) == 0 &&
        hidOpenDevices(1, kReaderVendorId, kReaderProductId, -1, -1) == 0) {
        if (!findDeviceDrive()) return false;
        link.hidMode = false;
        return true;
    }

    link.hidMode = true;
    std::uint8_t request[kHidReportSize] = {kHidLabel};
    std::uint8_t answer[kHidReportSize];
    hidReportExchange(request, answer);
    link.bootloaderMode = isBootLabel(answer);
    link.deviceLabel = readerLabel(answer, sizeof answer);
    request[0] = kHidIdentifier;
    link.identifierKnown = hidReportExchange(request, answer) >= static_cast<int>(kIdentifierSize);
    std::memcpy(link.deviceIdentifier, answer, kIdentifierSize);
    return true;
}

int hidOpenDevices(int maxCount, int vendorId, int productId, int usagePage, int usage) {
    // Everything the channel holds comes from here, so the hook is in place before it does.
    setPlatformSwitchHook(resetHidChannel);
    closeAll();
    unopenedPath.clear();
    if (maxCount < 1) return 0;
    Platform& os = platform();
    int count = 0;
    for (const HidInterfaceInfo& info : os.hidEnumerate()) {
        if (vendorId >= 1 && vendorId != info.vendorId) continue;
        if (productId >= 1 && productId != info.productId) continue;
        if (usagePage > 0 && usagePage != info.usagePage) continue;
        if (usage > 0 && usage != info.usage) continue;
        void* handle = os.hidOpenPath(info.path);
        if (!handle) {
            unopenedPath = info.path;
            continue;
        }
        hidDeviceList.push_back(HidDeviceNode{handle, &os, 1});
        if (++count == maxCount) break;
    }
    return count;
}

int hidWrite(int deviceIndex, const std::uint8_t* data, std::size_t length, int timeoutMs) {
    if (length + 1 > kMaxWireBytes) return -1;
    const HidDeviceNode* node = nodeAt(deviceIndex);
    if (!node) return -1;
    std::lock_guard<std::mutex> hold(hidWriteLock);
    std::uint8_t wire[kMaxWireBytes] = {};
    if (length) std::memcpy(wire + 1, data, length);
    const int n = node->owner->hidWriteReport(node->handle, wire, length + 1, timeoutMs);
    if (n == 0) return 0;  // time-out: the platform has given the request up
    // A completion that moved no data byte is an error, not a time-out.
    if (n <= 1) return -1;
    return n - 1;
}

int hidRead(int deviceIndex, std::uint8_t* data, std::size_t length, int timeoutMs) {
    if (length + 1 > kMaxWireBytes) return -1;
    const HidDeviceNode* node = nodeAt(deviceIndex);
    if (!node) return -1;
    std::lock_guard<std::mutex> hold(hidReadLock);
    std::uint8_t wire[kMaxWireBytes] = {};
    const int n = node->owner->hidReadReport(node->handle, wire, length + 1, timeoutMs);
    if (n == 0) return 0;
    if (n <= 1) return -1;
    const std::size_t delivered = std::min(length, static_cast<std::size_t>(n) - 1);
    std::memcpy(data, wire + 1, delivered);
    return static_cast<int>(delivered);
}

int hidReportExchange(const std::uint8_t (&request)[kHidReportSize],
                      std::uint8_t (&answer)[kHidReportSize]) {
    std::memset(answer, 0, sizeof answer);
    // Without this, one answer that came after its time-out would be read as the answer to
    // every later request, each one exchange late.
    for (int i = 0; i < kMaxWaitingReports && hidRead(0, answer, sizeof answer, 0) > 0; ++i) {
    }
    std::memset(answer, 0, sizeof answer);
    hidWrite(0, request, sizeof request, kHidTimeoutMs);
    return hidRead(0, answer, sizeof answer, kHidTimeoutMs);
}

const std::string& hidUnopenedPath() {
    return unopenedPath;
}

void resetHidChannel() {
    closeAll();
    unopenedPath.clear();
}

}  // namespace cartrex

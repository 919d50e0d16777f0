// The one search for the reader (HID first, then the drives) and the HID report channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/protocol.h"

namespace cartrex {

constexpr int kReaderVendorId = 0x0483;
constexpr int kReaderProductId = 0x5750;
constexpr int kHidTimeoutMs = 100;

bool findDevice();
int hidOpenDevices(int maxCount, int vendorId, int productId, int usagePage, int usage);
// Results: data bytes moved, 0 on a time-out, -1 on an error.
int hidWrite(int deviceIndex, const std::uint8_t* data, std::size_t length, int timeoutMs);
int hidRead(int deviceIndex, std::uint8_t* data, std::size_t length, int timeoutMs);

// One 64-byte request to the first device and one 64-byte answer read, 100 ms each. The
// answer is zeroed first, so one that does not come reads 0; the result is the answer
// read's (bytes delivered, 0 time-out, -1 error). Input reports already waiting (a late
// answer to an earlier request) are read and dropped first, so that they cannot pass for
// this request's answer.
int hidReportExchange(const std::uint8_t (&request)[kHidReportSize],
                      std::uint8_t (&answer)[kHidReportSize]);

// The path of an interface that the last enumeration matched but could not open, empty when
// there was none. For the reader that usually means the user lacks the permission the udev
// rule grants; callers word it for the user when the search fails.
const std::string& hidUnopenedPath();

// Test hook: closes every handle and empties the device list.
void resetHidChannel();

}  // namespace cartrex

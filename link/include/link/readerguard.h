// One reader activity at a time: a cartridge run, the Info request and a firmware update
// each hold this process-wide guard while they use the reader.
#pragma once

namespace cartrex {

// Try-acquire: true when the caller now holds the reader, false when it is busy.
bool tryAcquireReader();
void releaseReader();

// RAII holder; held() tells whether the acquisition succeeded.
class ReaderGuard {
public:
    ReaderGuard() : held_(tryAcquireReader()) {}
    ~ReaderGuard() { if (held_) releaseReader(); }
    ReaderGuard(const ReaderGuard&) = delete;
    ReaderGuard& operator=(const ReaderGuard&) = delete;
    bool held() const { return held_; }
private:
    bool held_;
};

}  // namespace cartrex

// The cartridge tab's own device work under one hold of the reader, done at once on the
// caller's thread (the GUI thread): the initialisation before an operation, the GB flash
// chip's query and the Info request's search, header read and identification. The tab
// only words and shows what these return.
#pragma once

#include <string>

#include "engine/gbacart.h"
#include "engine/gbheader.h"

#include <QString>
#include <QtGlobal>

namespace cartrex {

// How far the Info request got.
enum class CartridgeFound {
    NoReader,     // the search found no reader
    InitFailed,   // the initialisation for the system being tried failed
    ReadFailed,   // the first 8 KiB of the cartridge did not come
    Gb,           // gb holds the decoded header
    Gba,          // gba holds the database record; romSize 0: a GBA cartridge it does not know
    Unknown,      // neither header matched
};

struct CartridgeInfo {
    CartridgeFound found = CartridgeFound::NoReader;
    // With NoReader: an interface with the reader's ids that would not open, if the search saw one.
    std::string unopenedReaderPath;
    // The reader's labels up to their first zero character, once the search found it.
    QString driveLabel;
    QString firmwareLabel;
    GbCartInfo gb;
    GbaCartInfo gba;
};

// The GB flash chip's answer to the CFI query.
struct FlashChipInfo {
    bool wide = false;        // 16-bit bus: the chip answered the query
    quint64 reportedKib = 0;  // the size the chip gave, in KiB (wide chips only)
    int size = 0;             // bytes a file may hold; 0 when the chip gave no usable size
};

// Takes the process-wide reader guard for its life; every other call is made only while
// held() is true.
class ReaderSession {
public:
    ReaderSession();
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    bool held() const { return held_; }

    // initGb or initGba. False only when it failed on a reader whose drive the last search
    // found: without a known drive nothing is sent, and the worker's own search reports the
    // missing reader.
    bool initialise(bool gba);
    // Searches when no search has found the reader's drive yet.
    void findReaderDriveIfUnknown();
    // Asks the GB flash chip for its CFI answer through the GB transfers of initGb.
    FlashChipInfo queryFlashChip();
    // The search, then the first 8 KiB read as GB and, if that is no GB header, as GBA.
    CartridgeInfo readCartridgeInfo();

private:
    bool held_;
};

}  // namespace cartrex

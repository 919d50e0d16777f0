// The cartridge command set byte for byte, the transfer table and how it is chosen.
#include "fakeplatform.h"
#include "link/firmwarelabel.h"

namespace cartrex::test {
namespace {

const char kCmd[] = "/media/reader/CMD.CMD";
const char kStatus[] = "/media/reader/K-DRIVER.DMP";

struct Field {
    std::size_t at;
    std::uint32_t value;
    int bytes;
};

// The packet the reader must see, laid out from the field list alone.
Bytes expectedPacket(std::uint8_t cls, std::uint8_t op, std::initializer_list<Field> fields,
                     const std::uint8_t* data = nullptr, std::size_t dataAt = 0,
                     std::size_t count = 0) {
    Bytes p(512, 0);
    p[0] = 0x5A;
    p[1] = cls;
    p[2] = op;
    for (const Field& f : fields) {
        for (int i = 0; i < f.bytes; ++i) p[f.at + i] = static_cast<std::uint8_t>(f.value >> (8 * i));
    }
    if (count) std::memcpy(p.data() + dataAt, data, count);
    XmodemReference crc;
    crc.process_bytes(p.data(), 510);
    p[510] = static_cast<std::uint8_t>(crc.checksum() >> 8);
    p[511] = static_cast<std::uint8_t>(crc.checksum());
    return p;
}

Bytes concat(const std::vector<Bytes>& packets) {
    Bytes all;
    for (const Bytes& p : packets) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes pattern(std::size_t length, std::uint8_t seed = 1) {
    Bytes b(length);
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 8));
    return b;
}

class Transport : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        useDrive();
        fake.files[kStatus] = Bytes(8192 + 1024, 0);
    }
};

struct ChunkedWriter {
    const char* name;
    TransferFn fn;
    std::uint8_t cls, op;
    std::uint32_t chunk;
    std::size_t addrAt;
    int addrBytes;
    std::size_t lenAt, dataAt;
};

TEST_F(Transport, OneWriteChunkedWritersLayOutEveryChunk) {
    const ChunkedWriter writers[] = {
        {"gbRamWrite", gbRamWrite, 0x02, 0x0C, 480, 3, 2, 5, 7},
        {"gbaFlash64kWrite", gbaFlash64kWrite, 0x03, 0x0A, 256, 4, 2, 8, 12},
        {"gbaFlash128kWrite", gbaFlash128kWrite, 0x03, 0x0B, 256, 4, 3, 8, 12},
        {"gbaSramWrite", gbaSramWrite, 0x03, 0x10, 256, 4, 2, 8, 12},
    };
    for (const ChunkedWriter& w : writers) {
        const std::uint32_t mask = w.addrBytes == 2 ? 0xFFFFu : 0xFFFFFFu;
        // Chunks that pass the top of the field carry only its low bits.
        const std::uint32_t address = 0x0E000000u | (mask - 300);
        for (std::uint32_t length : {0u, 1u, w.chunk, w.chunk + 1, 2 * w.chunk + 7}) {
            SCOPED_TRACE(std::string(w.name) + " length " + std::to_string(length));
            fake.writes.clear();
            Bytes src = pattern(length);
            const Bytes original = src;
            std::vector<Bytes> expected;
            for (std::uint32_t off = 0; off < length; off += w.chunk) {
                const std::uint32_t c = std::min(w.chunk, length - off);
                expected.push_back(expectedPacket(w.cls, w.op,
                                                  {{w.addrAt, (address + off) & mask, w.addrBytes},
                                                   {w.lenAt, c, 2}},
                                                  src.data() + off, w.dataAt, c));
            }
            EXPECT_EQ(w.fn(address, src.data(), length), static_cast<std::int32_t>(expected.size() * 512));
            ASSERT_EQ(fake.writes.size(), 1u);  // one transaction, even for no data
            EXPECT_EQ(fake.writes[0].path, kCmd);
            EXPECT_EQ(fake.writes[0].bytes, concat(expected));
            EXPECT_EQ(src, original);
        }
    }
}

TEST_F(Transport, BusWritersSendAllPairsInOneWrite) {
    const std::uint32_t addresses[] = {0x12000, 0x2100, 0xFFFF};
    const std::uint32_t values[] = {0x1FF, 0x05, 0xABCD};
    EXPECT_EQ(gbBusWrite(addresses, values, 3), 1536);
    EXPECT_EQ(fake.writes.back().bytes,
              concat({expectedPacket(0x02, 0x0D, {{3, 0x2000, 2}, {5, 0xFF, 1}}),
                      expectedPacket(0x02, 0x0D, {{3, 0x2100, 2}, {5, 0x05, 1}}),
                      expectedPacket(0x02, 0x0D, {{3, 0xFFFF, 2}, {5, 0xCD, 1}})}));

    const std::uint32_t gbaAddresses[] = {0x0E005555, 0x08000000};
    const std::uint32_t gbaValues[] = {0x123AA, 0x55};
    EXPECT_EQ(gbaBusWrite16(gbaAddresses, gbaValues, 2), 1024);
    EXPECT_EQ(fake.writes.back().bytes,
              concat({expectedPacket(0x03, 0x13, {{4, 0x0E005555, 4}, {8, 0x23AA, 2}}),
                      expectedPacket(0x03, 0x13, {{4, 0x08000000, 4}, {8, 0x55, 2}})}));
    EXPECT_EQ(gbBusWrite(addresses, values, 0), 0);
    EXPECT_EQ(gbaBusWrite16(addresses, values, 0), 0);
}

TEST_F(Transport, RequestPerChunkReadersAskForEach4096Bytes) {
    // The reader answers each request with bytes tagged by the request's address.
    fake.onCommand = [](FakePlatform& f, const Bytes& cmd) {
        if (cmd.size() != 512) return;
        Bytes& status = f.files[kStatus];
        for (std::size_t i = 0; i < 4096; ++i) status[i] = static_cast<std::uint8_t>(cmd[5] + i);
    };
    fake.files[kStatus].resize(8192 + 1024);
    struct Reader { const char* name; TransferFn fn; std::uint8_t op; };
    for (const Reader& r : {Reader{"gbaSramRead", gbaSramRead, 0x11},
                            Reader{"gbaFlash64kRead", gbaFlash64kRead, 0x08},
                            Reader{"gbaFlash128kRead", gbaFlash128kRead, 0x09}}) {
        SCOPED_TRACE(r.name);
        const std::uint32_t address = 0x0EFFF000;  // the second chunk passes 24 bits
        for (std::uint32_t length : {4096u, 4097u}) {
            fake.writes.clear();
            fake.uncachedReads.clear();
            Bytes dst(length, 0xAA);
            EXPECT_EQ(r.fn(address, dst.data(), length), static_cast<std::int32_t>(length));
            std::vector<Bytes> expected{expectedPacket(0x03, r.op, {{4, 0xFFF000, 3}, {8, 4096, 2}})};
            if (length > 4096) expected.push_back(expectedPacket(0x03, r.op, {{4, 0x000000, 3}, {8, 1, 2}}));
            ASSERT_EQ(fake.writes.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(fake.writes[k].bytes, expected[k]);
            EXPECT_EQ(dst[0], 0xF0);       // answer to the first request
            EXPECT_EQ(dst[4095], static_cast<std::uint8_t>(0xF0 + 4095));
            if (length > 4096) {
                EXPECT_EQ(dst[4096], 0x00);  // answer to the second one
            }
            for (const FileRead& read : fake.uncachedReads) {
                EXPECT_EQ(read.path, kStatus);
                EXPECT_EQ(read.offset, 0);
                EXPECT_GE(read.length, 1024u);
            }
        }
        fake.writes.clear();
        Bytes dst(1);
        EXPECT_EQ(r.fn(address, dst.data(), 0), 0);
        EXPECT_TRUE(fake.writes.empty());
    }
}

TEST_F(Transport, SingleRequestReaders) {
    Bytes& status = fake.files[kStatus];
    for (std::size_t i = 0; i < 1024; ++i) status[i] = static_cast<std::uint8_t>(i ^ 0x5C);
    struct Reader { TransferFn fn; std::uint8_t op; };
    for (const Reader& r : {Reader{gbaEeprom4kRead, 0x0C}, Reader{gbaEeprom64kRead, 0x0D}}) {
        Bytes dst(8);
        EXPECT_EQ(r.fn(0x12340, dst.data(), 8), 8);
        EXPECT_EQ(fake.writes.back().bytes, expectedPacket(0x03, r.op, {{4, 0x2340, 2}, {8, 8, 2}}));
        EXPECT_EQ(dst, Bytes(status.begin(), status.begin() + 8));
    }
    fake.files["/media/reader/DUMP.ROM"] = pattern(2048, 9);
    Bytes dst(2048);
    EXPECT_EQ(gbaRomReadRequest(0x08123456, dst.data(), 2048), 2048);
    EXPECT_EQ(fake.writes.back().bytes, expectedPacket(0x03, 0x06, {{4, 0x08123456, 4}}));
    EXPECT_EQ(dst, pattern(2048, 9));
    EXPECT_EQ(fake.uncachedReads.back().offset, 0);

    EXPECT_EQ(gbaFlashChipErase(), 512);
    EXPECT_EQ(fake.writes.back().bytes, expectedPacket(0x03, 0x07, {}));
    EXPECT_EQ(gbaSpareNothing(), 0);
}

TEST_F(Transport, Eeprom4kWriteSendsTheFirst512BytesOnly) {
    Bytes src = pattern(1000);
    EXPECT_EQ(gbaEeprom4kWrite(0x100, src.data(), 1000), 512);
    ASSERT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(fake.writes[0].bytes, expectedPacket(0x03, 0x0E, {{4, 0, 4}}, src.data(), 12, 256));
    EXPECT_EQ(fake.writes[1].bytes, expectedPacket(0x03, 0x0E, {{4, 256, 4}}, src.data() + 256, 12, 256));
    Bytes tooShort = pattern(511);
    EXPECT_EQ(gbaEeprom4kWrite(0, tooShort.data(), 511), 0);
    EXPECT_EQ(gbaEeprom64kWrite(0, tooShort.data(), 511), 0);
    EXPECT_EQ(fake.writes.size(), 2u);
}

TEST_F(Transport, Eeprom64kWriteSendsEachHalfBlockAndNeverReadsPastTheSource) {
    struct Case { std::uint32_t address, length; };
    for (const Case c : {Case{0, 8192}, Case{0xFF00, 1000}, Case{0x200, 768}, Case{0, 513}}) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        fake.writes.clear();
        Bytes src = pattern(c.length);  // exactly as long as said: an overread is a heap error
        EXPECT_EQ(gbaEeprom64kWrite(c.address, src.data(), c.length), static_cast<std::int32_t>(c.length));
        const std::uint32_t halves = (c.length + 511) / 512 * 2;
        ASSERT_EQ(fake.writes.size(), halves);
        for (std::uint32_t h = 0; h < halves; ++h) {
            const std::uint32_t off = h * 256;
            const std::size_t count = off < c.length ? std::min<std::uint32_t>(256, c.length - off) : 0;
            // The partial last block: the remaining source bytes, then zeros.
            EXPECT_EQ(fake.writes[h].bytes,
                      expectedPacket(0x03, 0x0F, {{4, (c.address + off) & 0xFFFF, 2}},
                                     src.data() + std::min(off, c.length), 12, count))
                << "half " << h;
        }
    }
}

TEST_F(Transport, SaveTransfersReportAReaderThatStopsAnswering) {
    // Readers and writers that send several requests must not report the length asked
    // when one of them never reached the reader or was never answered.
    fake.files[kStatus].resize(8192 + 1024);
    Bytes buffer(8192, 0x11);
    struct Transfer { const char* name; TransferFn fn; };
    const Transfer transfers[] = {{"gbaSramRead", gbaSramRead},
                                  {"gbaFlash64kRead", gbaFlash64kRead},
                                  {"gbaFlash128kRead", gbaFlash128kRead},
                                  {"gbaEeprom4kWrite", gbaEeprom4kWrite},
                                  {"gbaEeprom64kWrite", gbaEeprom64kWrite}};
    for (const Transfer& t : transfers) {
        SCOPED_TRACE(t.name);
        fake.failWrites = true;
        EXPECT_EQ(t.fn(0, buffer.data(), 8192), 0);
        fake.failWrites = false;
    }
    fake.files.erase(kStatus);  // requests go out, answers cannot be read
    for (const Transfer& t : {transfers[0], transfers[1], transfers[2]}) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.fn(0, buffer.data(), 8192), 0);
    }
}

TEST_F(Transport, UnsentRequestReadsNoAnswer) {
    // The reader still holds the answer to the last request that did reach it; handing that
    // back would copy one transfer's data into another's place.
    fake.files[kStatus] = pattern(8192 + 1024, 3);
    fake.files["/media/reader/DUMP.ROM"] = pattern(0x10000, 4);
    struct Transfer { const char* name; TransferFn fn; std::uint32_t length; };
    const Transfer transfers[] = {{"gbaEeprom4kRead", gbaEeprom4kRead, 512},
                                  {"gbaEeprom64kRead", gbaEeprom64kRead, 8192},
                                  {"gbaRomReadRequest", gbaRomReadRequest, 0x8000},
                                  {"gbaRomReadRequest, short", gbaRomReadRequest, 100}};
    for (const Transfer& t : transfers) {
        SCOPED_TRACE(t.name);
        fake.failWrites = true;
        fake.uncachedReads.clear();
        Bytes buffer(t.length, 0x11);
        EXPECT_EQ(t.fn(0x1000, buffer.data(), t.length), 0);
        EXPECT_EQ(buffer, Bytes(t.length, 0x11));
        EXPECT_TRUE(fake.uncachedReads.empty());
        fake.failWrites = false;
        EXPECT_EQ(t.fn(0x1000, buffer.data(), t.length), static_cast<std::int32_t>(t.length));
    }
}

TEST_F(Transport, InitialisationFillsOnlyItsOwnSlots) {
    CartTransport& t = cartTransport();
    EXPECT_EQ(initGb(), 512);
    ASSERT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(fake.writes[0].bytes, expectedPacket(0xF0, 0x02, {}));
    EXPECT_EQ(fake.writes[1].bytes, expectedPacket(0x02, 0x01, {}));
    EXPECT_EQ(t.gbRead, &gbReadDump);
    EXPECT_EQ(t.gbBusWrite, &gbBusWrite);
    EXPECT_EQ(t.gbRamWrite, &gbRamWrite);
    EXPECT_EQ(t.gbRomWrite, &gbRomWriteMode0);
    EXPECT_EQ(t.gbaRomRead, nullptr);
    EXPECT_EQ(t.gbaSaveRead, nullptr);
    EXPECT_EQ(t.gbaSpare, nullptr);

    deviceLinkState().deviceLabel = u"ZMK_PCB02_FW310";
    EXPECT_EQ(initGba(), 512);
    EXPECT_EQ(fake.writes[2].bytes, expectedPacket(0xF0, 0x03, {}));
    EXPECT_EQ(fake.writes[3].bytes, expectedPacket(0x03, 0x01, {}));
    EXPECT_EQ(t.gbaRomRead, &gbReadDump);
    EXPECT_EQ(t.gbaBusWrite16, &gbaBusWrite16);
    EXPECT_EQ(t.gbaSaveRead, &gbaSramRead);
    EXPECT_EQ(t.gbaSaveWrite, &gbaSramWrite);
    EXPECT_EQ(t.gbaSpare, &gbaSpareNothing);
    EXPECT_EQ(t.gbRomWrite, &gbRomWriteMode0);

    // Without a reader drive the table is still filled, and the result says it failed.
    resetDeviceLinkState();
    resetCartTransport();
    fake.writes.clear();
    EXPECT_EQ(initGb(), 0);
    EXPECT_EQ(initGba(), 0);
    EXPECT_EQ(t.gbRead, &gbReadDump);
    EXPECT_EQ(t.gbaRomRead, &gbaRomReadRequest);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(Transport, FirmwareVersionRule) {
    struct Case { const char16_t* label; std::int32_t version; bool direct; };
    const Case cases[] = {
        {u"ZMK_PCB02_FW310", 310, true},
        {u"ZMK_PCB02_FW309", 309, false},
        {u"ZMK_F072_FW400", 400, true},
        {u"ZMK_L072_FW400", 400, true},
        {u"ZMK_F070_FW400", 400, true},
        {u"XKR_PCB02_FW318", 309, false},
        {u"XKR_PCB02_FW320", 310, true},
        {u"XKR_PCB02_FW9999", 310, true},
        {u"ZMK_PCB02_FW  311abc", 311, true},
        {u"ZMK_PCB02_FW+312", 312, true},
        {u"ZMK_PCB02_FW-400", -400, false},
        {u"ZMK_PCB02_FW99999999999", 2147483647, true},
        {u"ZMK_PCB02_FW", 0, false},
        {u"zmk_pcb02_fw310", 0, false},
        {u"ZMK_F072_F400", 0, false},
        {u"BOOT_ZMK_V2_V002", 0, false},
        {u"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label, c.label + std::char_traits<char16_t>::length(c.label)));
        EXPECT_EQ(firmwareVersionFromLabel(c.label), c.version);
        deviceLinkState().deviceLabel = c.label;
        initGba();
        EXPECT_EQ(cartTransport().gbaRomRead, c.direct ? &gbReadDump : &gbaRomReadRequest);
    }
}

TEST_F(Transport, SaveChipAndFlashModeSelection) {
    CartTransport& t = cartTransport();
    initGba();
    struct Case { std::int32_t chip; TransferFn read, write; };
    const Case cases[] = {
        {ChipFlash64k, gbaFlash64kRead, gbaFlash64kWrite},
        {ChipFlash128k, gbaFlash128kRead, gbaFlash128kWrite},
        {ChipEeprom4k, gbaEeprom4kRead, gbaEeprom4kWrite},
        {ChipEeprom64k, gbaEeprom64kRead, gbaEeprom64kWrite},
        {5, gbaEeprom64kRead, gbaEeprom64kWrite},   // unknown: unchanged
        {-1, gbaEeprom64kRead, gbaEeprom64kWrite},
        {ChipSram, gbaSramRead, gbaSramWrite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectGbaSave(c.chip), 0);
        EXPECT_EQ(t.gbaSaveRead, c.read) << c.chip;
        EXPECT_EQ(t.gbaSaveWrite, c.write) << c.chip;
    }
    selectGbaSave(ChipEeprom4k);
    initGba();
    EXPECT_EQ(t.gbaSaveRead, &gbaSramRead);
    EXPECT_EQ(t.gbaSaveWrite, &gbaSramWrite);

    initGb();
    EXPECT_EQ(setRomFlashMode(1), 0);
    EXPECT_EQ(t.gbRomWrite, &gbRomWriteMode1);
    setRomFlashMode(0);
    EXPECT_EQ(t.gbRomWrite, &gbRomWriteMode0);
    setRomFlashMode(2);
    EXPECT_EQ(t.gbRomWrite, &gbRomWriteMode1);
    initGb();
    EXPECT_EQ(t.gbRomWrite, &gbRomWriteMode0);
    EXPECT_EQ(t.gbaSaveRead, &gbaSramRead);  // GB initialisation leaves the GBA slots alone
}

TEST_F(Transport, GbBusReadsAreReadsAtTheCartridgeAddress) {
    const Bytes rom = pattern(0x10000, 3);
    fake.files["/media/reader/DUMP.ROM"] = rom;
    Bytes dst(16);
    EXPECT_EQ(gbReadDump(0x4000, dst.data(), 16), 16);
    EXPECT_EQ(dst, Bytes(rom.begin() + 0x4000, rom.begin() + 0x4010));
    EXPECT_EQ(fake.uncachedReads.back().offset, 0x4000);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(Transport, NoReaderDriveMeansNoFileIsTouched) {
    fake.drives.clear();
    ASSERT_FALSE(findDevice());
    fake.uncachedReads.clear();
    Bytes buffer = pattern(9000);
    const Bytes original = buffer;
    const std::uint32_t addresses[] = {0x2000};
    const std::uint32_t values[] = {1};
    EXPECT_EQ(initGb(), 0);
    EXPECT_EQ(initGba(), 0);
    EXPECT_EQ(gbRamWrite(0, buffer.data(), 600), 0);
    EXPECT_EQ(gbRomWriteMode0(0, buffer.data(), 600), 0);
    EXPECT_EQ(gbBusWrite(addresses, values, 1), 0);
    EXPECT_EQ(gbaSramWrite(0, buffer.data(), 600), 0);
    EXPECT_EQ(gbaEeprom4kWrite(0, buffer.data(), 512), 0);
    EXPECT_EQ(gbReadDump(0, buffer.data(), 4096), 0);
    EXPECT_EQ(gbaEeprom4kRead(0, buffer.data(), 512), 0);
    EXPECT_EQ(gbaRomReadRequest(0, buffer.data(), 4096), 0);
    EXPECT_EQ(gbaSramRead(0, buffer.data(), 8192), 0);
    EXPECT_EQ(gbaEeprom64kWrite(0, buffer.data(), 1024), 0);
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_TRUE(fake.uncachedReads.empty());
    EXPECT_EQ(buffer, original);
}

}  // namespace
}  // namespace cartrex::test

// The generated game table against its data file (count, order, field contents and
// padding), sampled lookups through it, and the generator's refusal of rows that do not fit.
#include "engine/gbacart.h"
#include "romfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace cartrex {
namespace {

struct FieldView {
    const char* data;
    std::size_t width;
};

std::vector<FieldView> fieldsOf(const GbaGameRecord& r)
{
    return {{r.titleText, sizeof r.titleText},         {r.yearText, sizeof r.yearText},
            {r.publisherText, sizeof r.publisherText}, {r.codesText, sizeof r.codesText},
            {r.romSizeText, sizeof r.romSizeText},     {r.saveTypeText, sizeof r.saveTypeText}};
}

TEST(GbaGameTable, HoldsEveryRowOfTheDataFileInOrder)
{
    const std::vector<std::string> lines = test::readLines(CARTREX_GBA_GAMES_TSV);
    ASSERT_GT(lines.size(), 1u);
    ASSERT_EQ(lines.size() - 1, gbaGameCount);
    for (std::size_t i = 0; i < gbaGameCount; ++i) {
        const std::vector<std::string> expected = test::splitTsvLine(lines[i + 1]);
        const std::vector<FieldView> fields = fieldsOf(gbaGameTable[i]);
        ASSERT_EQ(fields.size(), expected.size()) << "row " << i + 1;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const FieldView& field = fields[f];
            const std::size_t length = strnlen(field.data, field.width);
            ASSERT_LT(length, field.width) << "row " << i + 1 << " field " << f << " has no NUL";
            EXPECT_EQ(expected[f], std::string(field.data, length)) << "row " << i + 1;
            for (std::size_t b = length; b < field.width; ++b)
                ASSERT_EQ(0, field.data[b]) << "row " << i + 1 << " field " << f << " padding";
        }
    }
}

std::vector<std::uint8_t> gbaHeader(const char* code)
{
    std::vector<std::uint8_t> header(test::headerBufferSize, 0);
    std::memcpy(&header[0x04], gbaHeaderLogo, gbaHeaderLogoSize);
    std::memcpy(&header[0xAC], code, strnlen(code, 4));
    return header;
}

TEST(GbaGameTable, SampledLookups)
{
    const struct {
        const char* code;
        const char* title;
        const char* year;
        const char* publisher;
        const char* codes;
        std::int32_t romSize;
        std::int32_t saveSize;
        GbaSaveKind saveKind;
    } cases[] = {
        // A homebrew header's empty code names no game, not the table's first record.
        {"", "", "", "", "", 0, 0, SaveSram},
        {"BFBP",
         "2 Disney Games: Disney Sports - Football + Disney Sports - Skateboarding (Euro)",
         "200?", "Buena Vista Games", "AGB-BFBP", 33554432, 32768, SaveSram},
        {"BUFE",
         "2 Games in 1!: Dragon Ball Z - Buu's Fury + Dragon Ball GT - Transformation (USA)",
         "2006", "Atari", "AGB-BUFE-USA", 16777216, 8192, SaveEeprom},
        {"BKGJ", "Kawaii Pet Game Gallery (Jpn)", "2003", "Culture Brain", "AGB-BKGJ-JPN",
         8388608, 512, SaveEeprom},
        {"BW9P", "2 Games in 1: Columns Crown + ChuChu Rocket! (Euro)", "2006?", "THQ",
         "AGB-BW9P-EUR", 16777216, 65536, SaveFlash},
        {"BPGJ", "Pocket Monsters: LeafGreen (Jpn)", "2004", "The Pok\xC3\xA9mon Company",
         "AGB-BPGJ-JPN", 16777216, 131072, SaveFlash},
        {"BB4P",
         "2 Game Pack!: Matchbox Missions - Emergency Response & Air, Land and Sea Rescue (Euro)",
         "2006", "DSI Games", "AGB-BB4P", 4194304, 0, SaveSram},
        {"FBME", "Classic NES Series: Bomberman (Euro, USA)", "2004", "Nintendo", "AGB-FBME",
         1048576, 512, SaveEeprom},
        {"ABRE", "Blender Bros. (USA)", "2002", "Infogrames", "AGB-ABRE-USA", 8388608, 32768,
         SaveSram},
    };
    for (const auto& c : cases) {
        GbaCartInfo info;
        ASSERT_NE(0, lookupGbaCart(gbaHeader(c.code).data(), &info)) << c.code;
        EXPECT_EQ(QString::fromUtf8(c.title), info.gameTitle) << c.code;
        EXPECT_EQ(QString::fromUtf8(c.year), info.releaseYear) << c.code;
        EXPECT_EQ(QString::fromUtf8(c.publisher), info.publisher) << c.code;
        EXPECT_EQ(QString::fromUtf8(c.codes), info.productCodes) << c.code;
        EXPECT_EQ(c.romSize, info.romSize) << c.code;
        EXPECT_EQ(c.saveSize, info.saveSize) << c.code;
        EXPECT_EQ(c.saveKind, info.saveKind) << c.code;
    }
}

TEST(GbaGameTable, AccentedTextDecodes)
{
    GbaCartInfo info;
    ASSERT_NE(0, lookupGbaCart(gbaHeader("BPGJ").data(), &info));
    EXPECT_EQ(QStringLiteral("The Pok") + QChar(0xE9) + QStringLiteral("mon Company"),
              info.publisher);
}

struct GeneratorRun {
    int status;
    std::string errors;
    bool wroteOutput;
};

GeneratorRun runGenerator(const QTemporaryDir& dir, const std::string& tsv)
{
    const std::string base = dir.path().toStdString();
    const std::string input = base + "/games.tsv";
    const std::string output = base + "/table.cpp";
    const std::string errors = base + "/errors.txt";
    std::remove(output.c_str());
    std::ofstream(input, std::ios::binary) << tsv;
    const std::string command = std::string("'") + CARTREX_GBADBGEN + "' '" + input + "' '" +
                                output + "' 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {status, text, QFile::exists(QString::fromStdString(output))};
}

TEST(GbaDbGen, RefusesRowsThatDoNotFit)
{
    const std::string header = "title\tyear\tpublisher\tcodes\trom_size\tsave_type\n";
    const std::string good = "Good (Euro)\t2003\tPub\tAGB-GOOD\t4194304\tgba_sram\n";
    const std::string e = "\xC3\xA9";  // two UTF-8 bytes, one letter
    std::string fourteenAccents;
    for (int i = 0; i < 14; ++i)
        fourteenAccents += e;
    const struct {
        const char* name;
        std::string rows;
        const char* field;  // nullptr: accepted
    } cases[] = {
        {"title of 139 bytes", std::string(139, 'T') + "\t2003\tPub\tAGB-AAAP\t4194304\t\n",
         nullptr},
        {"title of 140 bytes", std::string(140, 'T') + "\t2003\tPub\tAGB-AAAP\t4194304\t\n",
         "title"},
        {"publisher of 29 bytes", "T\t2003\t" + fourteenAccents + "x\tAGB-AAAP\t4194304\t\n",
         nullptr},
        {"publisher of 15 letters in 30 bytes",
         "T\t2003\t" + fourteenAccents + e + "\tAGB-AAAP\t4194304\t\n", "publisher"},
        {"year of 10 bytes", "T\t2003-04-05\tPub\tAGB-AAAP\t4194304\t\n", "year"},
        {"codes of 40 bytes", "T\t2003\tPub\t" + std::string(40, 'C') + "\t4194304\t\n", "codes"},
        {"rom size of 10 digits", "T\t2003\tPub\tAGB-AAAP\t1234567890\t\n", "rom_size"},
        {"rom size not a number", "T\t2003\tPub\tAGB-AAAP\t4M\t\n", "rom_size"},
        {"save type of 20 bytes", "T\t2003\tPub\tAGB-AAAP\t4194304\tgba_eeprom_64k_extra\n",
         "save_type"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        const GeneratorRun run = runGenerator(dir, header + good + c.rows);
        if (!c.field) {
            EXPECT_EQ(0, run.status) << c.name << ": " << run.errors;
            EXPECT_TRUE(run.wroteOutput) << c.name;
            continue;
        }
        EXPECT_NE(0, run.status) << c.name;
        EXPECT_FALSE(run.wroteOutput) << c.name;
        EXPECT_NE(std::string::npos, run.errors.find("line 3")) << c.name << ": " << run.errors;
        EXPECT_NE(std::string::npos, run.errors.find(std::string("'") + c.field + "'"))
            << c.name << ": " << run.errors;
    }
}

TEST(GbaDbGen, RefusesMalformedFiles)
{
    const struct {
        const char* name;
        std::string tsv;
        const char* where;
    } cases[] = {
        {"no header line", "Good (Euro)\t2003\tPub\tAGB-GOOD\t4194304\tgba_sram\n", "line 1"},
        {"missing field",
         "title\tyear\tpublisher\tcodes\trom_size\tsave_type\nGood (Euro)\t2003\tAGB-GOOD\t4194304\t\n",
         "line 2"},
        {"no rows", "title\tyear\tpublisher\tcodes\trom_size\tsave_type\n", "no game rows"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        const GeneratorRun run = runGenerator(dir, c.tsv);
        EXPECT_NE(0, run.status) << c.name;
        EXPECT_FALSE(run.wroteOutput) << c.name;
        EXPECT_NE(std::string::npos, run.errors.find(c.where)) << c.name << ": " << run.errors;
    }
}

}  // namespace
}  // namespace cartrex

// The settings group box: combos filled from the constant tables, members holding the
// value of each shown row, and selection by value for the cartridge identification.
#include "ui/settings.h"

#include "common/savechips.h"
#include "common/translation.h"
#include "ui/settingstables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace cartrex {

namespace {

constexpr TextContext text("Settings");

template <typename Row>
void fillCombo(QComboBox* combo, const RowTable<Row>& table) {
    for (std::size_t i = 0; i < table.count; ++i) {
        combo->insertItem(static_cast<int>(i), QString::fromUtf8(table[i].name));
    }
    combo->setCurrentIndex(0);
}

// The row shown at a combo position, or nullptr for a position outside the table.
template <typename Row>
const Row* rowAt(const RowTable<Row>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.count) return nullptr;
    return &table[static_cast<std::size_t>(index)];
}

// The position of the first row holding value, or -1.
template <typename Row>
int findValue(const RowTable<Row>& table, int value) {
    for (std::size_t i = 0; i < table.count; ++i) {
        if (table[i].value == value) return static_cast<int>(i);
    }
    return -1;
}

// GBA save sizes offered for a save kind: the sizes of its rows in the save-chip table.
std::vector<std::int32_t> offeredGbaRamSizes(int kind) {
    std::vector<std::int32_t> sizes;
    for (const SaveChipRow& row : kSaveChips) {
        if (row.kind == kind) sizes.push_back(row.size);
    }
    return sizes;
}

// Shows the found row (nothing for -1) and does what the combo's slot does for it: showing
// a row from code emits no activated(), so the slot would not run otherwise.
template <typename Slot>
void showRow(QComboBox* combo, int index, Slot slot) {
    if (index < 0) return;
    combo->setCurrentIndex(index);
    slot(index);
}

}  // namespace

Settings::Settings(QWidget* parent) : QGroupBox(text("Settings"), parent) {
    labelLayout = new QVBoxLayout;
    comboLayout = new QVBoxLayout;
    checkLayout = new QVBoxLayout;
    rowLayout = new QHBoxLayout;
    mainLayout = new QVBoxLayout;

    sysTypeLabel = new QLabel(text("SYS TYPE:"), this);
    item1Label = new QLabel(text("MBC TYPE:"), this);
    item2Label = new QLabel(text("ROM SIZE:"), this);
    item3Label = new QLabel(text("RAM SIZE:"), this);
    sysTypeCombo = new QComboBox(this);
    item1Combo = new QComboBox(this);
    item2Combo = new QComboBox(this);
    item3Combo = new QComboBox(this);
    verifyCheckBox = new QCheckBox(text("Verify the data after writing"), this);
    verifyCheckBox->setChecked(false);

    checkType = false;

    fillCombo(sysTypeCombo, sysTypeTable);
    sysType = SysGb;
    updateItems(SysGb);

    labelLayout->addWidget(sysTypeLabel);
    labelLayout->addWidget(item1Label);
    labelLayout->addWidget(item2Label);
    labelLayout->addWidget(item3Label);
    comboLayout->addWidget(sysTypeCombo);
    comboLayout->addWidget(item1Combo);
    comboLayout->addWidget(item2Combo);
    comboLayout->addWidget(item3Combo);
    checkLayout->addWidget(verifyCheckBox);
    rowLayout->addLayout(labelLayout);
    rowLayout->addLayout(comboLayout);
    mainLayout->addLayout(rowLayout);
    mainLayout->addLayout(checkLayout);
    setLayout(mainLayout);

    // activated has a text overload besides the index one in Qt 5.
    const auto activated = qOverload<int>(&QComboBox::activated);
    connect(sysTypeCombo, activated, this, &Settings::setSysType);
    connect(item1Combo, activated, this, &Settings::setItem1);
    connect(item2Combo, activated, this, &Settings::setItem2);
    connect(item3Combo, activated, this, &Settings::setItem3);
    connect(verifyCheckBox, &QCheckBox::stateChanged, this, &Settings::setCheck);
}

Settings::~Settings() = default;

void Settings::updateItems(int type) {
    const bool gba = type == SysGba;
    item1Label->setText(gba ? text("ROM SIZE:") : text("MBC TYPE:"));
    item2Label->setText(gba ? text("RAM TYPE:") : text("ROM SIZE:"));
    item3Label->setText(text("RAM SIZE:"));

    item1Combo->clear();
    item2Combo->clear();
    item3Combo->clear();

    if (gba) {
        fillCombo(item1Combo, gbaRomSizeTable);
        gbaRomSize = gbaRomSizeTable[0].value;
        fillCombo(item2Combo, gbaRamTypeTable);
        gbaRamType = SaveSram;
        updateGbaRamSizes(SaveSram);
    } else {
        constexpr int kDefaultMbcRow = 4;  // MBC5
        fillCombo(item1Combo, mbcTypeTable);
        item1Combo->setCurrentIndex(kDefaultMbcRow);
        mbcType = mbcTypeTable[kDefaultMbcRow].value;
        fillCombo(item2Combo, gbRomSizeTable);
        gbRomSize = gbRomSizeTable[0].value;
        fillCombo(item3Combo, gbRamSizeTable);
        gbRamSize = gbRamSizeTable[0].value;
    }
}

void Settings::updateGbaRamSizes(int kind) {
    // A kind without rows keeps the sizes offered before.
    if (!offeredGbaRamSizes(kind).empty()) gbaRamSizeKind = kind;
    const std::vector<std::int32_t> sizes = offeredGbaRamSizes(gbaRamSizeKind);
    item3Combo->clear();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const SettingsItem* row = rowAt(gbaRamSizeTable, findValue(gbaRamSizeTable, sizes[i]));
        item3Combo->insertItem(static_cast<int>(i), row ? QString::fromUtf8(row->name) : QString());
    }
    item3Combo->setCurrentIndex(0);
    gbaRamSize = sizes.front();
}

void Settings::setSysType(int type) {
    sysType = type;
    updateItems(type);
}

void Settings::setSysTypeValue(int type) {
    setSysType(type);
    sysTypeCombo->setCurrentIndex(type);
}

void Settings::setItem1(int index) {
    if (sysType == SysGba) {
        if (const SettingsItem* row = rowAt(gbaRomSizeTable, index)) gbaRomSize = row->value;
    } else if (const MbcItem* row = rowAt(mbcTypeTable, index)) {
        mbcType = row->value;
    }
}

void Settings::setItem2(int index) {
    if (sysType == SysGba) {
        if (const SettingsItem* row = rowAt(gbaRamTypeTable, index)) {
            gbaRamType = row->value;
            updateGbaRamSizes(gbaRamType);
        }
    } else if (const SettingsItem* row = rowAt(gbRomSizeTable, index)) {
        gbRomSize = row->value;
    }
}

void Settings::setItem3(int index) {
    if (sysType == SysGba) {
        const std::vector<std::int32_t> sizes = offeredGbaRamSizes(gbaRamSizeKind);
        if (index >= 0 && static_cast<std::size_t>(index) < sizes.size())
            gbaRamSize = sizes[static_cast<std::size_t>(index)];
    } else if (const SettingsItem* row = rowAt(gbRamSizeTable, index)) {
        gbRamSize = row->value;
    }
}

void Settings::setCheck(int index) {
    checkType = index == Qt::Checked;
}

void Settings::setItem1Value(int value) {
    showRow(item1Combo,
            sysType == SysGba ? findValue(gbaRomSizeTable, value) : findValue(mbcTypeTable, value),
            [this](int index) { setItem1(index); });
}

void Settings::setItem2Value(int value) {
    showRow(item2Combo,
            sysType == SysGba ? findValue(gbaRamTypeTable, value) : findValue(gbRomSizeTable, value),
            [this](int index) { setItem2(index); });
}

void Settings::setItem3Value(int value) {
    int index = -1;
    if (sysType == SysGba) {
        const std::vector<std::int32_t> sizes = offeredGbaRamSizes(gbaRamSizeKind);
        const auto found = std::find(sizes.begin(), sizes.end(), value);
        if (found != sizes.end()) index = static_cast<int>(found - sizes.begin());
    } else {
        index = findValue(gbRamSizeTable, value);
    }
    showRow(item3Combo, index, [this](int shown) { setItem3(shown); });
}

int Settings::getSysType() { return sysType; }
int Settings::getMbcType() { return mbcType; }

QString Settings::getMbcScript() {
    const MbcItem* row = rowAt(mbcTypeTable, item1Combo->currentIndex());
    return row ? QString::fromUtf8(row->scriptName) : QString();
}

int Settings::getGbRomSize() { return gbRomSize; }
int Settings::getGbRamSize() { return gbRamSize; }
int Settings::getGbaRamType() { return gbaRamType; }
int Settings::getGbaRomSize() { return gbaRomSize; }
int Settings::getGbaRamSize() { return gbaRamSize; }
bool Settings::getCheckType() { return checkType; }

}  // namespace cartrex

// The "Settings" group box of the cartridge tab: system, controller, ROM and save sizes,
// GBA save kind and the verify box; the values of the shown rows feed the next operation.
#pragma once

#include <QGroupBox>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace cartrex {

class Settings : public QGroupBox {
    Q_OBJECT

public:
    explicit Settings(QWidget* parent = nullptr);
    ~Settings() override;

    void updateItems(int type);
    void updateGbaRamSizes(int kind);
    void setSysTypeValue(int type);
    void setItem1Value(int value);
    void setItem2Value(int value);
    void setItem3Value(int value);

public slots:
    void setSysType(int type);
    void setItem2(int index);
    void setItem1(int index);
    void setItem3(int index);
    void setCheck(int index);
    int getSysType();
    int getMbcType();
    QString getMbcScript();
    int getGbRomSize();
    int getGbRamSize();
    int getGbaRamType();
    int getGbaRomSize();
    int getGbaRamSize();
    bool getCheckType();

public:
    QComboBox* sysTypeCombo;
    QComboBox* item1Combo;
    QComboBox* item2Combo;
    QComboBox* item3Combo;
    QCheckBox* verifyCheckBox;
    QLabel* sysTypeLabel;
    QLabel* item1Label;
    QLabel* item2Label;
    QLabel* item3Label;
    std::int32_t sysType = 0;
    std::int32_t mbcType = 0;
    std::int32_t gbRomSize = 0;
    std::int32_t gbRamSize = 0;
    std::int32_t gbaRomSize = 0;
    std::int32_t gbaRamType = 0;
    std::int32_t gbaRamSize = 0;
    std::int32_t gbaRamSizeKind = 0;  // the GbaSaveKind whose sizes item3 offers
    bool checkType = false;
    QVBoxLayout* labelLayout;
    QVBoxLayout* comboLayout;
    QVBoxLayout* checkLayout;
    QHBoxLayout* rowLayout;
    QVBoxLayout* mainLayout;
};

}  // namespace cartrex

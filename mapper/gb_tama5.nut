// TAMA5: every access goes through two registers, 0xA001 selects a register and 0xA000
// carries a 4-bit value. The 32 save bytes are read and written a nibble at a time, so the
// save file keeps one nibble per byte, low nibble first.
//
// Entry points and the natives each one uses (mapper/README.md holds the whole contract):
//   ROM dump     cpu_dump(d, rom_size, rom_size)     cpu_write, cpu_read
//   save dump    save_dump(d, ram_size, ram_size)    cpu_write, cpu_read
//   save write   save_write(d, ram_size, ram_size)   cpu_write, ram_write
//   flash write  none: without cpu_erase the host refuses it before anything is erased
// Verify reads a written save back through save_dump.

// The two bus registers, written with cpu_write(d, register, value, ...).
const TAMA_DATA   = 0xA000;  // the selected register's 4-bit value, written or read
const TAMA_SELECT = 0xA001;  // which register TAMA_DATA reaches
// Register numbers, written at TAMA_SELECT.
const REG_ROM_LOW   = 0x0;  // ROM bank bits 0-3
const REG_ROM_HIGH  = 0x1;  // ROM bank bits 4-7
const REG_DATA_LOW  = 0x4;  // the save byte to write: low nibble
const REG_DATA_HIGH = 0x5;  // and high nibble
const REG_COMMAND   = 0x6;  // a command above save address bit 4
const REG_ADDRESS   = 0x7;  // save address bits 0-3; writing them starts the command
const UNLOCK        = 0xA;  // selected first, before any other register is reached
const REG_READ_LOW  = 0xC;  // the save byte read: low nibble
const REG_READ_HIGH = 0xD;  // and high nibble
const CMD_READ  = 0x2;  // command 1, above address bit 4
const CMD_WRITE = 0x0;  // command 0

// Windows on the bus: bank 0 and the selected ROM bank.
const ROM_FIXED  = 0x0000;
const ROM_SWITCH = 0x4000;
const BANK_SIZE  = 0x4000;
const SAVE_BYTES = 32;

function min_of(a, b) {
    return a < b ? a : b;
}

function unlock(d) {
    cpu_write(d, TAMA_SELECT, UNLOCK);
}

function select_rom_bank(d, bank) {
    cpu_write(d, TAMA_SELECT, REG_ROM_LOW, TAMA_DATA, bank & 0x0F,
              TAMA_SELECT, REG_ROM_HIGH, TAMA_DATA, (bank >> 4) & 0x0F);
}

function cpu_dump(d, rom_size, unused) {
    unlock(d);
    cpu_read(d, ROM_FIXED, min_of(rom_size, BANK_SIZE));
    for (local bank = 1; bank * BANK_SIZE < rom_size; bank++) {
        select_rom_bank(d, bank);
        cpu_read(d, ROM_SWITCH, min_of(rom_size - bank * BANK_SIZE, BANK_SIZE));
    }
    select_rom_bank(d, 1);
}

// Each save byte: the read command with its address, then the two nibbles it answers.
function save_dump(d, ram_size, unused) {
    unlock(d);
    local bytes = min_of(ram_size / 2, SAVE_BYTES);
    for (local a = 0; a < bytes; a++) {
        cpu_write(d, TAMA_SELECT, REG_COMMAND, TAMA_DATA, CMD_READ | (a >> 4),
                  TAMA_SELECT, REG_ADDRESS, TAMA_DATA, a & 0x0F, TAMA_SELECT, REG_READ_LOW);
        cpu_read(d, TAMA_DATA, 1);
        cpu_write(d, TAMA_SELECT, REG_READ_HIGH);
        cpu_read(d, TAMA_DATA, 1);
    }
}

// Each save byte: the two nibbles, then the write command with its address. Only a value's
// low four bits count, so each file byte can go to the data register as it stands.
function save_write(d, ram_size, unused) {
    unlock(d);
    local bytes = min_of(ram_size / 2, SAVE_BYTES);
    for (local a = 0; a < bytes; a++) {
        cpu_write(d, TAMA_SELECT, REG_DATA_LOW);
        ram_write(d, TAMA_DATA, 1);
        cpu_write(d, TAMA_SELECT, REG_DATA_HIGH);
        ram_write(d, TAMA_DATA, 1);
        cpu_write(d, TAMA_SELECT, REG_COMMAND, TAMA_DATA, CMD_WRITE | (a >> 4),
                  TAMA_SELECT, REG_ADDRESS, TAMA_DATA, a & 0x0F);
    }
}

// The script host: one Squirrel machine per cartridge operation, the mapper script's entry
// calls with the flash-erase waits between them, and the engine's print output as log lines.
#pragma once

#include <squirrel.h>

#include <QString>

#include <string>

namespace cartrex {

class FamicomThread;

// The whole script part of one operation; true when its last entry call succeeded.
bool runOperationScript(FamicomThread* worker);

// Reads a written save or flash image back through the script's own dump entry point,
// in a fresh machine with the dump's natives, into the worker's current buffer.
bool runReadBackScript(FamicomThread* worker);

HSQUIRRELVM createScriptVm(FamicomThread* worker);
void registerNative(HSQUIRRELVM vm, const SQChar* name, SQFUNCTION fn);
bool runMapper(HSQUIRRELVM vm, FamicomThread* worker);

// Calls the root-table function name as name(d, values...) with count int values.
// Returns the call's SQRESULT, or -1 without a call when the root table has no such slot.
int callScriptFunction(HSQUIRRELVM vm, const SQChar* name, FamicomThread* worker, int count, ...);

// Print and error function of every machine: one log line per call.
void scriptPrint(HSQUIRRELVM vm, const SQChar* format, ...);

// One log line of at most 1023 characters from UTF-8 text; never splits a character.
QString printLine(const std::string& utf8);

enum class EraseProbe { Gb, Gba };
enum class EraseEnd { Erased, Cancelled, NoAnswer };

// Waits, a second at a time, until the erased chip reads 0xFF at address 0. Cancel is
// looked at after a probe that did not read erased; a probe that delivers no byte means
// the reader is gone, and waiting longer would wait for ever.
EraseEnd eraseWait(FamicomThread* worker, EraseProbe probe);

}  // namespace cartrex

#pragma once
// What differs between target board models, as data: one row per board type code.
#include <QString>
#include <cstdint>

namespace quarvelta {

// How a program file built for a board type is treated by the download.
enum class ProgramKind {
    Incompatible, // refused: no program of this kind is loaded through this tool
    Logic,        // a logic-controller program: revision file needed
    LogicConfig,  // the same, on a board that also needs the configuration file
    Pls,          // a PLS program: refused, it is loaded with the PLS tools
};

struct BoardTypeRow {
    char code;          // the board type character ('1'..'E')
    const char* name;   // model name
    char family;        // first character of a configuration file, or 0 when there is none
    uint32_t areaStart; // program area read by the upload (length 0: none)
    uint32_t areaLength;
    ProgramKind program;
    bool configBoard; // has configuration bytes B8188..B8190 (codes 56 to 65)
    bool pls;         // runs as a position-driven channel switch
};

// The row of a board type code, or nullptr for codes outside 49..69.
const BoardTypeRow* FindBoardType(int code);

// "R2600(PLC)"; for an unknown code the character followed by " Is Not Defined.".
QString BoardTypeName(int code);
// The family character of configuration files, or empty text.
QString BoardFamilyCode(int code);
bool IsConfigBoard(int code);
bool IsPlsBoard(int code);
ProgramKind ProgramKindOf(int code);

struct ProgramArea {
    uint32_t start = 0;
    uint32_t length = 0;
};
ProgramArea ProgramAreaOf(int code);

} // namespace quarvelta

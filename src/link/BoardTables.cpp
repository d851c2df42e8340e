/*
 * Answers questions about a board type code from one constant table. The lookups all go through
 * FindBoardType, which turns the code into a row position, so the rows must stay in character
 * order without gaps. For a code outside the table the other functions return a neutral answer: no
 * family, false, Incompatible or an area of length zero.
 */
#include "link/BoardTables.h"

#include <array>

namespace quarvelta {
namespace {

using K = ProgramKind;

// Codes 49 ('1') to 69 ('E'), in order.
constexpr std::array<BoardTypeRow, 21> kBoards = {{
    {'1', "P6130", '1', 0, 0, K::Incompatible, false, false},
    {'2', "P6132", '1', 0x5000, 0xB000, K::Logic, false, false},
    {'3', "P6134", '?', 0x2000, 0x6000, K::Logic, false, false},
    {'4', "P6150", '2', 0x2000, 0x2000, K::Logic, false, false},
    {'5', "P6152", '3', 0x2000, 0x2000, K::Logic, false, false},
    {'6', "P6136", 'D', 0x2000, 0x6000, K::Logic, false, false},
    {'7', "P6170", 0, 0, 0, K::Pls, false, true},
    {'8', "P6154", 'F', 0x2000, 0x2000, K::LogicConfig, true, false},
    {'9', "Not Defined", 0, 0, 0, K::Incompatible, true, false},
    {':', "R2830", '@', 0x2000, 0x6000, K::LogicConfig, true, false},
    {';', "R2831", 'A', 0x2000, 0x6000, K::LogicConfig, true, false},
    {'<', "R2832", 'B', 0x2000, 0x6000, K::LogicConfig, true, false},
    {'=', "R2850(PLC)", 'C', 0x2000, 0x6000, K::LogicConfig, true, false},
    {'>', "R2850(PLS)", 0, 0, 0, K::Pls, true, true},
    {'?', "R2870", 0, 0, 0, K::Pls, true, true},
    {'@', "R2871", 0, 0, 0, K::Pls, true, true},
    {'A', "T2930", 'E', 0x2000, 0x6000, K::LogicConfig, true, false},
    {'B', "R2851(PLC)", 0, 0x2000, 0x6000, K::Logic, false, false},
    {'C', "R2851(PLS)", 0, 0, 0, K::Pls, false, true},
    {'D', "R2600(PLC)", 'G', 0x4000, 0x8000, K::Logic, false, false},
    {'E', "R2600(PLS)", 0, 0, 0, K::Pls, false, true},
}};

} // namespace

// The row's own code field is not compared: 'A' is 65, and 65 - 49 = 16 selects the seventeenth
// row. Adding a row at the end means raising the upper bound here together with the array size.
const BoardTypeRow* FindBoardType(int code) {
    if (code < '1' || code > 'E')
        return nullptr;
    return &kBoards[size_t(code - '1')];
}

QString BoardTypeName(int code) {
    if (const BoardTypeRow* r = FindBoardType(code))
        return QString::fromLatin1(r->name);
    // Just the low 16 bits become the character, so 70 gives "F Is Not Defined.".
    return QString(QChar(char16_t(code & 0xFFFF))) + QStringLiteral(" Is Not Defined.");
}

QString BoardFamilyCode(int code) {
    const BoardTypeRow* r = FindBoardType(code);
    // A family of 0 must be caught here, or the result would be a text holding one NUL character
    // instead of an empty text.
    return r && r->family ? QString(QChar::fromLatin1(r->family)) : QString();
}

bool IsConfigBoard(int code) {
    const BoardTypeRow* r = FindBoardType(code);
    return r && r->configBoard;
}

bool IsPlsBoard(int code) {
    const BoardTypeRow* r = FindBoardType(code);
    return r && r->pls;
}

ProgramKind ProgramKindOf(int code) {
    const BoardTypeRow* r = FindBoardType(code);
    return r ? r->program : ProgramKind::Incompatible;
}

ProgramArea ProgramAreaOf(int code) {
    const BoardTypeRow* r = FindBoardType(code);
    return r ? ProgramArea{r->areaStart, r->areaLength} : ProgramArea{};
}

} // namespace quarvelta

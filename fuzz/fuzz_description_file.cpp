// The description files (Support/FaultErrCodes.txt, CommErrCodes.txt): the field reader over
// any bytes always moves on and ends, and the fault description built from such a file is the
// code's own prefix followed by at most one field.
#include "FuzzSupport.h"
#include "link/FaultTexts.h"
#include "link/FieldReader.h"
#include "link/RSComm.h"

using namespace quarvelta;
using namespace quarvelta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Input(data, size);
    FieldReader fields(bytes);
    qsizetype total = 0;
    int count = 0;
    while (const std::optional<QByteArray> field = fields.Next()) {
        // Every field is a part of the data, and each one costs at least one byte, or ends the
        // line after a comma: never more fields than bytes plus one.
        FUZZ_CHECK(field->size() <= bytes.size());
        FUZZ_CHECK(++count <= bytes.size() + 1);
        total += field->size();
        (void)FieldText(*field);
    }
    FUZZ_CHECK(total <= bytes.size());
    FUZZ_CHECK(fields.AtEnd());

    WriteBytes(ProgramDir() + QStringLiteral("/Support/FaultErrCodes.txt"), bytes);
    SimulatedLink s;
    for (int code : {0, 0x42, 0xFF, -1}) {
        const QString d = FaultDescription(s.link.ProgramDir(), s.link.UserPrompts(), code);
        FUZZ_CHECK(d.startsWith(QStringLiteral("Fault Code (")));
        FUZZ_CHECK(d.size() <= bytes.size() + 32);
    }
    FUZZ_CHECK(s.prompts.shown == 0);
    return 0;
}

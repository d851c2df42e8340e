// The Intel HEX reader: any text is a valid image or a refusal with a reason, never a crash;
// a valid image lies inside 64 KiB and reads back the same when written out again.
#include "FuzzSupport.h"
#include "link/IntelHex.h"

using namespace quarvelta;
using namespace quarvelta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HexImage image = ParseIntelHex(Input(data, size));
    if (!image.valid) {
        FUZZ_CHECK(!image.Problem().isEmpty());
        FUZZ_CHECK(image.line >= 0);
        return 0;
    }
    FUZZ_CHECK(!image.records.empty());
    QByteArray text;
    for (const HexRecord& r : image.records) {
        FUZZ_CHECK(!r.data.isEmpty() && r.data.size() <= 255);
        FUZZ_CHECK(r.address + r.data.size() <= 0x10000);
        FUZZ_CHECK(r.line >= 1);
        text += HexRecordLine(r.address, r.data) + "\r\n";
    }
    text += HexEndRecord() + "\r\n";
    const HexImage again = ParseIntelHex(text);
    FUZZ_CHECK(again.valid && again.records.size() == image.records.size());
    for (size_t i = 0; i < image.records.size(); ++i)
        FUZZ_CHECK(again.records[i].address == image.records[i].address &&
                   again.records[i].data == image.records[i].data);
    return 0;
}

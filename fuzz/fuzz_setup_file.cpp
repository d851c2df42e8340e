// The set-up file reader (.sdt): any bytes give Valid, Invalid or Damaged without reading past
// the end or allocating from an unchecked count, and what it reads is what the writer writes
// back.
#include "FuzzSupport.h"
#include "data/SetupFile.h"

using namespace quarvelta;
using namespace quarvelta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Input(data, size);
    const SdtReadResult all = ParseSetupFile(bytes, std::numeric_limits<int>::max());
    const SdtReadResult kept = ParseSetupFile(bytes);
    const SdtReadResult few = ParseSetupFile(bytes, 3);
    FUZZ_CHECK(all.status == kept.status && all.status == few.status);
    if (all.status != SdtStatus::Valid) {
        FUZZ_CHECK(!all.why.isEmpty());
        return 0;
    }
    FUZZ_CHECK(kept.data.Address.size() <= size_t(kDataItemCount));
    FUZZ_CHECK(few.data.Address.size() <= 3 && few.data.Value.size() <= 3);
    FUZZ_CHECK(few.data.Version == all.data.Version);
    // What was read is written back as the same record, and read again unchanged.
    const QByteArray again = SerializeSetupFile(all.data);
    FUZZ_CHECK(again.size() <= bytes.size());
    FUZZ_CHECK(bytes.startsWith(again));
    const SdtReadResult reread = ParseSetupFile(again, std::numeric_limits<int>::max());
    FUZZ_CHECK(reread.status == SdtStatus::Valid && reread.data == all.data);
    return 0;
}

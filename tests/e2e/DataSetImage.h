#pragma once
// Data sets as the board's memory holds them, for tests that load the simulator with one.
#include "data/DataSet.h"
#include "link/Address.h"

#include <QByteArray>

namespace quarvelta::test {

// The board's memory as it holds a data set.
inline QByteArray MemoryImage(const DataSet& d) {
    QByteArray memory(65536, '\0');
    for (int i = 0; i <= kDataCount; ++i) {
        const AddressParse p = ParseAddress(d.Address[size_t(i)]);
        const auto bytes = SplitValue(p.address, uint64_t(d.Value[size_t(i)]));
        for (int k = 0; k < p.address.Width(); ++k)
            memory[qsizetype(p.address.number + k)] = char(bytes[size_t(k)]);
    }
    return memory;
}

// A data set as a plant would have it: every label set.
inline DataSet PlantData() {
    DataSet d = DefaultDataSet(VersionKey());
    d.Value[kItemMaxCycle] = 480;
    d.Value[kItemMaxOn] = 180;
    d.Value[kItemFeedbackMask] = 0x0F;
    for (int L = 0; L < kLabelCount; ++L)
        for (int k = 0; k < kDuctorCount; ++k) {
            d.Value[size_t(OnItem(L, k))] = (L * 7 + k) % 150;
            d.Value[size_t(CycleItem(L, k))] = 150 + (L + k) % 50;
        }
    for (int k = 0; k < kDuctorCount; ++k)
        d.Value[size_t(ShiftItem(k))] = 100000 * k + 17;
    return d;
}

} // namespace quarvelta::test

/*
 * Readies a scratch module for an upload that leaves the working data set alone, then compares
 * what that upload read, as side A, with the data set as side B.
 */
#include "data/ControllerCompare.h"

#include "data/DataTransfer.h"

namespace quarvelta {

void PrepareReadBack(modUtility& scratch, const DataSet& data, int uploadMode) {
    scratch.gDataSet = data;
    // Tables that came in short are padded, so the upload finds a slot for each item index.
    ResizeToDataCount(scratch.gDataSet);
    scratch.gTransferMode = int16_t(uploadMode);
    scratch.gLabelFrom = 0;
    scratch.gLabelTo = kLabelCount - 1;
    scratch.gTransferCancelled = false;
}

CompareResult CompareWithReadBack(const modUtility& scratch, const DataTransfer& t,
                                  const DataSet& data, SectionSet sections) {
    const CompareSide controller{&scratch.gDataSet, &t.ItemsTransferred()};
    const CompareSide file{&data, nullptr};
    return CompareDataSets(controller, file, t.Plan().first, t.Plan().last, sections);
}

} // namespace quarvelta

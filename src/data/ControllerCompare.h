#pragma once
// Comparing the controller with a data set: the controller's values are uploaded into a scratch
// copy that carries the data set's addresses (as a transfer would use them), so that neither
// the working data set, its file nor its upload time changes; then the two are compared item
// by item over what the upload covered.
#include "data/DataSetCompare.h"
#include "data/modUtility.h"

namespace quarvelta {

class DataTransfer;

// Sets scratch up for the upload of mode (kUploadSetup, kUploadShift, kUploadLabels for every
// label, kUploadAll) with the addresses of data.
void PrepareReadBack(modUtility& scratch, const DataSet& data, int uploadMode);

// The controller (side A: what the finished upload t read into scratch) against data (side B),
// over the items of the upload. An item the upload could not read counts as one the
// controller does not hold.
CompareResult CompareWithReadBack(const modUtility& scratch, const DataTransfer& t,
                                  const DataSet& data, SectionSet sections = kAllSections);

} // namespace quarvelta

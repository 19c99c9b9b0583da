#pragma once
// The scan reports: before a scan the previous ones (and the liveries cache)
// are deleted; after it every report list that is not empty goes to its text
// file below output/errors or output/info, with a summary line in the log.
// The database correction of the scanned liveries feeds one more list.
#include "liveries/livery_data.h"

#include <filesystem>
#include <string>
#include <vector>

namespace skt {

extern const std::filesystem::path g_invalidAirlinesPath;            // errors/InvalidAirlineCodes.txt
extern const std::filesystem::path g_invalidModelsPath;              // errors/InvalidAircraftCodes.txt
extern const std::filesystem::path g_fixesPath;                      // errors/Fixes.txt
extern const std::filesystem::path g_invalidCfgFilesPath;            // errors/InvalidAircraftCfgFiles.txt
extern const std::filesystem::path g_incompleteSectionsPath;         // errors/IncompleFltsimSections.txt
extern const std::filesystem::path g_inlineRegcodesPath;             // errors/InlineRegcodes.txt
extern const std::filesystem::path g_noFltsimReportPath;             // info/AircraftCfgWithNoFltsimSection.txt
extern const std::filesystem::path g_airlineModelConversionsPath;    // info/AirlineModelConversions.txt
extern const std::filesystem::path g_liveriesSkippedOnPriorityPath;  // info/LiveriesSkippedOnPriority.txt
extern const std::filesystem::path g_reportErrorsFolder;             // output/errors

// Deletes the cache first, on its own, then the previous reports in order,
// stopping at the first that cannot be deleted, then the errors folder when
// it is empty. Failures are logged; the scan goes on.
void lf_removeOldReports();
// The database record of the livery's registration corrects its cargo flag,
// airline (operator, else airline) and model; an empty airline or model of
// the record keeps the livery's own. Each change is a line of g_conversionLines.
void lf_applyDbaseToLivery(LiveryData& livery);
// Writes the report lists that are not empty and logs their summaries; a
// report that cannot be written gets a marked line instead.
void lf_writeScanReports();
// Each text as one CR LF line; false when the file cannot be written.
bool lf_writeLinesToFile(const std::vector<std::string>& lines, const std::filesystem::path& path);

}  // namespace skt

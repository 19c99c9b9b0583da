/*
 * Defines the settings objects with their defaults and, for numbers, their bounds, plus the shared
 * paths and list patterns. The objects are globals, and everything else here points at them:
 * gf_loadLists groups the stored ones by type for the loader, and gf_findParameterControl maps a
 * control id back to the setting behind it. Neither finds settings on its own, so a new setting
 * must be added by hand to each table it belongs in. The parameters.xml path starts out relative
 * and has to be set with gf_setAppDataFolder before anything is loaded from the user's folder.
 */
#include "settings/settings.h"

#include "platform/platform.h"

namespace skt {

// Load list 1.
BoolParameter g_RANDOM("RANDOM", true);

// Load list 2.
CheckBoxParameter g_AEROWINX("AEROWINX", false, 32775, 203);
CheckBoxParameter g_MSFS_2020("MSFS_2020", true, 32790, 119);
CheckBoxParameter g_CALLSIGN_OBJECTIDS("CALLSIGN_OBJECTIDS", false, 32822, 231);
CheckBoxParameter g_COLLISION_USER_AIR("COLLISION_USER_AIR", true, 32833, 287);
CheckBoxParameter g_COLLISION_USER_GND("COLLISION_USER_GND", true, 32834, 287);
CheckBoxParameter g_COLLISION_LIVE_PARKED_GND("COLLISION_LIVE_PARKED_GND", false, 32835, 287);
CheckBoxParameter g_SUPPRESS_STUB("SUPPRESS_STUB", true, 32801, 147);
CheckBoxParameter g_LOG("LOG", true, 32779, 147);
CheckBoxParameter g_ALWAYS_ON_TOP("ALWAYS_ON_TOP", false, 32771, 147);
CheckBoxParameter g_SCAN_LIVERIES("SCAN_LIVERIES", true, 32797, 147);
CheckBoxParameter g_LIG_AUTOMATIC("LIG_AUTOMATIC", true, 32798, 147);
CheckBoxParameter g_LIG_PRIORITIZE("LIG_PRIORITIZE", false, 32799, 147);
CheckBoxParameter g_SCAN_AIRPORTS("SCAN_AIRPORTS", true, 32802, 175);
CheckBoxParameter g_LIGHT_AIRCRAFT("LIGHT_AIRCRAFT", true, 32809, 203);
CheckBoxParameter g_HELICOPTERS("HELICOPTERS", true, 32810, 203);
CheckBoxParameter g_HIGH_PERF_AIRCRAFT("HIGH_PERF_AIRCRAFT", true, 32811, 203);
CheckBoxParameter g_NAV_LIGHTS_WHILE_PARKED("NAV_LIGHTS_WHILE_PARKED", true, 32778, 175);
CheckBoxParameter g_AUTO_RANGE("AUTO_RANGE", true, 32819, 231);
CheckBoxParameter g_LEARN_SOFT("LEARN_SOFT", true, 32777, 175);
CheckBoxParameter g_STRAIGHT_PBS_ONLY("STRAIGHT_PBS_ONLY", false, 32856, 315);
CheckBoxParameter g_PARK_SOFT("PARK_SOFT", true, 32851, 371);
CheckBoxParameter g_PARK_FAKE("PARK_FAKE", false, 32852, 371);
CheckBoxParameter g_WEEK("WEEK", false, 32854, 371);
CheckBoxParameter g_INITIAL_LOAD_ONLY("INITIAL_LOAD_ONLY", false, 32850, 371);
CheckBoxParameter g_GUID_CHANGES("GUID_CHANGES", true, 32773, 203);

// Load list 3.
IntParameter g_CUSTOM_PARKING_PERCENTAGE("CUSTOM_PARKING_PERCENTAGE", -1, -1, 100);
// Negative positions are within the bounds because a monitor placed left of or above the primary
// one has negative coordinates on Windows.
IntParameter g_MAIN_WINDOW_X("MAIN_WINDOW_X", 400, -30000, 30000);
IntParameter g_MAIN_WINDOW_Y("MAIN_WINDOW_Y", 20, -30000, 30000);
// The upper bound is the largest signed 32-bit value, so the whole non-negative int range is
// accepted.
IntParameter g_LAST_EPOCH_TIME("LAST_EPOCH_TIME", 0, 0, 2147483647);
IntParameter g_HOLDING_THRESHOLD_METERS("HOLDING_THRESHOLD_METERS", 250, 10, 4000);
IntParameter g_MAX_HOLDING_MINUTES("MAX_HOLDING_MINUTES", 20, 1, 60);

// Load list 4.
IntEditParameter g_MATCHING_DEPTH("MATCHING_DEPTH", 4, 1, 4, 32808, 203);
// The default 40 is repeated as the starting value of g_injectionRadiusNm and g_injectionRadiusM
// below; change all three together, or the radius before loading will disagree with the setting.
IntEditParameter g_LATERAL_RANGE("LATERAL_RANGE", 40, 2, 100, 32818, 231);
// Counts half-hour steps that start at half an hour: 0 stands for 0 x 0.5 + 0.5 = 0.5 hours and 47
// for 47 x 0.5 + 0.5 = 24 hours. The bounds of g_MAX_FIT_FL are these two results, so the two
// ranges must change together.
IntEditParameter g_MAX_FIT("MAX_FIT", 47, 0, 47, 32853, 371);
IntEditParameter g_AUTO_RANGE_ABOVE_HEIGHT("AUTO_RANGE_ABOVE_HEIGHT", 49000, 18000, 49000, 32820, 231);
// The default -1 is also the lower bound; raising that bound to 0 would put the default outside
// its own range.
IntEditParameter g_MAX_LIVE("MAX_LIVE", -1, -1, 300, 32821, 315);
IntEditParameter g_AIRPORT_RANGE("AIRPORT_RANGE", 20, 8, 30, 32841, 343);
IntEditParameter g_AIRPORT_HEIGHT("AIRPORT_HEIGHT", 18000, 2000, 45000, 32842, 343);
IntEditParameter g_CUSTOM_MAX_PARK("CUSTOM_MAX_PARK", -1, -1, 500, 32865, 315);
IntEditParameter g_AI_PACKAGE_ORDER("AI_PACKAGE_ORDER", 1, 1, 6, 32800, 147);

// Load list 5.
StringParameter g_PROGRAM_VERSION("PROGRAM_VERSION", "");
StringParameter g_MSFS_INSTALL_PATH("MSFS_INSTALL_PATH", "");
// Held as text, so unlike the integer settings it carries no bounds here.
StringParameter g_PORT_NUMBER("PORT_NUMBER", "10747");
// The ten keys share the text "lfolder", which is what lf_isLiveryFolderKey looks for; an
// unrelated key containing it would be taken for a livery folder too.
StringParameter g_lfolder0("lfolder0", "");
StringParameter g_lfolder1("lfolder1", "");
StringParameter g_lfolder2("lfolder2", "");
StringParameter g_lfolder3("lfolder3", "");
StringParameter g_lfolder4("lfolder4", "");
StringParameter g_lfolder5("lfolder5", "");
StringParameter g_lfolder6("lfolder6", "");
StringParameter g_lfolder7("lfolder7", "");
StringParameter g_lfolder8("lfolder8", "");
StringParameter g_lfolder9("lfolder9", "");
StringParameter g_PROGRAM_INSTALL_PATH("PROGRAM_INSTALL_PATH", "");
StringParameter g_MYSIMADDON24_VERSION("MYSIMADDON24_VERSION", "");
StringParameter g_MSFS_2024_INSTALL_PATH("MSFS_2024_INSTALL_PATH", "");
StringEditParameter g_DESTINATION("DESTINATION", "", 32840, 343);

// Load list 6.
StringEditParameter g_BLOCK_CALLSIGN("BLOCK_CALLSIGN", "", 32828, 259);

// Read when present, never written.
StringParameter g_UPDATE_SERVER("UPDATE_SERVER", "");

// Not stored.
IntEditParameter g_parking_percentage("parking_percentage", 30, 0, 100, 32848, 371);
// Default and upper bound match g_MAX_FIT at 47, the lower bound matches it at 0.
FloatEditParameter g_MAX_FIT_FL("MAX_FIT_FL", 24.0f, 0.5f, 24.0f, 32855, 371);
StringEditParameter g_ALL_INSTALL_PATH("ALL_INSTALL_PATH", "", 32788, 119);
StringEditParameter g_CALLSIGN_2_OBJECTID("CALLSIGN_2_OBJECTID", "", 32774, 259);

// The size is fixed at ten: with fewer entries the rest would be null pointers, which gf_loadLists
// would copy into its texts.
const std::array<StringParameter*, 10> g_liveryFolders{&g_lfolder0, &g_lfolder1, &g_lfolder2, &g_lfolder3,
                                                       &g_lfolder4, &g_lfolder5, &g_lfolder6, &g_lfolder7,
                                                       &g_lfolder8, &g_lfolder9};

// Buttons.
ButtonParameter g_Unblock("Unblock", 32829, 257);
ButtonParameter g_Re_read("Re-read", 32838, 341);
ButtonParameter g_Flush_static("Flush static", 32858, 369);

// Meta records.
StringParameter g_meta_author("author", "");
StringParameter g_meta_date("date", "");
StringParameter g_meta_version("version", "");
StringParameter g_meta_copyright("copyright", "Copyright (c) Skytender. All rights reserved.");
StringParameter g_meta_MSFS("MSFS", "");

// Builds fresh vectors on each call, but the pointers lead to the same globals, so a value loaded
// through one copy is seen everywhere. Settings kept out on purpose, such as g_UPDATE_SERVER and
// g_parking_percentage, must stay out, since these lists stand for what is stored.
LoadLists gf_loadLists() {
    LoadLists lists;
    lists.plainSwitches = {&g_RANDOM};
    lists.checkBoxes = {&g_AEROWINX,       &g_MSFS_2020,          &g_CALLSIGN_OBJECTIDS,
                        &g_COLLISION_USER_AIR, &g_COLLISION_USER_GND, &g_COLLISION_LIVE_PARKED_GND,
                        &g_SUPPRESS_STUB,  &g_LOG,                &g_ALWAYS_ON_TOP,
                        &g_SCAN_LIVERIES,  &g_LIG_AUTOMATIC,      &g_LIG_PRIORITIZE,
                        &g_SCAN_AIRPORTS,  &g_LIGHT_AIRCRAFT,     &g_HELICOPTERS,
                        &g_HIGH_PERF_AIRCRAFT, &g_NAV_LIGHTS_WHILE_PARKED, &g_AUTO_RANGE,
                        &g_LEARN_SOFT,     &g_STRAIGHT_PBS_ONLY,  &g_PARK_SOFT,
                        &g_PARK_FAKE,      &g_WEEK,               &g_INITIAL_LOAD_ONLY,
                        &g_GUID_CHANGES};
    lists.plainIntegers = {&g_CUSTOM_PARKING_PERCENTAGE, &g_MAIN_WINDOW_X,           &g_MAIN_WINDOW_Y,
                           &g_LAST_EPOCH_TIME,           &g_HOLDING_THRESHOLD_METERS, &g_MAX_HOLDING_MINUTES};
    lists.integerEdits = {&g_MATCHING_DEPTH, &g_LATERAL_RANGE,  &g_MAX_FIT,
                          &g_AUTO_RANGE_ABOVE_HEIGHT, &g_MAX_LIVE, &g_AIRPORT_RANGE,
                          &g_AIRPORT_HEIGHT, &g_CUSTOM_MAX_PARK, &g_AI_PACKAGE_ORDER};
    lists.texts = {&g_PROGRAM_VERSION, &g_MSFS_INSTALL_PATH, &g_PORT_NUMBER};
    // Splices the folders in after the first three texts, keeping their scan order; with the four
    // that follow, the list holds 3 + 10 + 4 = 17 entries.
    lists.texts.insert(lists.texts.end(), g_liveryFolders.begin(), g_liveryFolders.end());
    // g_DESTINATION has an edit box but goes in here as a plain StringParameter pointer, which is
    // why the loader handles it as text only.
    lists.texts.insert(lists.texts.end(),
                       {&g_PROGRAM_INSTALL_PATH, &g_MYSIMADDON24_VERSION, &g_MSFS_2024_INSTALL_PATH, &g_DESTINATION});
    lists.textEdits = {&g_BLOCK_CALLSIGN};
    return lists;
}

// Linear search by exact id; returns null when no setting has it, so the caller must check before
// using the result.
ParameterControl* gf_findParameterControl(std::uint16_t controlId) {
    // Keep the size equal to the number of entries. Too small does not compile, but too large
    // leaves null pointers at the end, and the loop below would dereference them for an id it has
    // not found earlier.
    static const std::array<ParameterControl*, 43> controls{
        &g_AEROWINX, &g_MSFS_2020, &g_CALLSIGN_OBJECTIDS, &g_COLLISION_USER_AIR, &g_COLLISION_USER_GND,
        &g_COLLISION_LIVE_PARKED_GND, &g_SUPPRESS_STUB, &g_LOG, &g_ALWAYS_ON_TOP, &g_SCAN_LIVERIES,
        &g_LIG_AUTOMATIC, &g_LIG_PRIORITIZE, &g_SCAN_AIRPORTS, &g_LIGHT_AIRCRAFT, &g_HELICOPTERS,
        &g_HIGH_PERF_AIRCRAFT, &g_NAV_LIGHTS_WHILE_PARKED, &g_AUTO_RANGE, &g_LEARN_SOFT, &g_STRAIGHT_PBS_ONLY,
        &g_PARK_SOFT, &g_PARK_FAKE, &g_WEEK, &g_INITIAL_LOAD_ONLY, &g_GUID_CHANGES,
        &g_MATCHING_DEPTH, &g_LATERAL_RANGE, &g_MAX_FIT, &g_AUTO_RANGE_ABOVE_HEIGHT, &g_MAX_LIVE,
        &g_AIRPORT_RANGE, &g_AIRPORT_HEIGHT, &g_CUSTOM_MAX_PARK, &g_AI_PACKAGE_ORDER, &g_parking_percentage,
        &g_MAX_FIT_FL, &g_DESTINATION, &g_BLOCK_CALLSIGN, &g_ALL_INSTALL_PATH, &g_CALLSIGN_2_OBJECTID,
        &g_Unblock, &g_Re_read, &g_Flush_static};
    for (auto* control : controls) {
        // The first match wins, so ids must be unique across the table; a second control with the
        // same id could never be reached.
        if (control->controlId == controlId) return control;
    }
    return nullptr;
}

// Each value is atomic only by itself. A reader should take the unit it needs rather than combine
// both, since an update may fall between the two reads.
std::atomic<double> g_injectionRadiusNm{40.0};
// 40 nm x 1852 m = 74080 m.
std::atomic<double> g_injectionRadiusM{40.0 * 1852.0};

std::filesystem::path g_appDataFolder;
std::filesystem::path g_parametersPath{"parameters.xml"};

// Replaces both paths together so that they cannot drift apart. An empty folder gives plain
// "parameters.xml" again, the same as the initial value. Call it before other threads read the
// paths, because a path must not be written while it is being read.
void gf_setAppDataFolder(const std::filesystem::path& folder) {
    g_appDataFolder = folder;
    g_parametersPath = folder / "parameters.xml";
}

namespace {
// Joins the parts with the platform's separator: {"output", "info"} becomes output\info on Windows
// and output/info elsewhere. Parts must be relative, as an absolute one would discard what came
// before it.
std::filesystem::path lf_path(std::initializer_list<const char*> parts) {
    std::filesystem::path path;
    for (const char* part : parts) path /= part;
    return path;
}
}  // namespace

// These paths are built while static objects are initialised, so a static initialiser in another
// source file must not rely on them being ready.
const std::filesystem::path g_installerPath{"install_new_version.exe"};
const std::filesystem::path g_airportsFolder{"airports"};
const std::filesystem::path g_mySimaddonFolder = lf_path({"airports", "my_simaddon"});
const std::filesystem::path g_versionJsonPath{"version.json"};
const std::filesystem::path g_docsFolder{"docs"};
const std::filesystem::path g_outputFolder{"output"};
const std::filesystem::path g_outputInfoFolder = lf_path({"output", "info"});
const std::filesystem::path g_outputErrorsFolder = lf_path({"output", "errors"});
const std::filesystem::path g_learnedStockFolder = lf_path({"airports", "learned", "stock"});
const std::filesystem::path g_learnedSimaddonFolder = lf_path({"airports", "learned", "simaddon"});
const std::filesystem::path g_learnedThirdpartyFolder = lf_path({"airports", "learned", "thirdparty"});
const std::filesystem::path g_inputFolder{"input"};
const std::filesystem::path g_myRegcodesFolder = lf_path({"input", "my_regcodes"});
const std::filesystem::path g_aigRegcodesPath = lf_path({"input", "AIG-regcodes.xml"});
const std::filesystem::path g_liveriesScannedPath = lf_path({"output", "LiveriesScanned.xml"});
const std::filesystem::path g_callsign2ObjectIdPath{"Callsign2ObjectId.txt"};
const std::filesystem::path g_myParkAirportsPath = lf_path({"airports", "my_park_airports.txt"});
// Matches the runs between separators, so empty entries vanish while blanks stay: "a;; b" yields
// "a" and " b". Compiled once here because building a regex is costly compared with using it.
const std::regex g_semicolonListRegex("[^;]+");
const std::regex g_commaListRegex("[^,]+");

}  // namespace skt

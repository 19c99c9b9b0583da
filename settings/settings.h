#pragma once
// The program's settings, defined in one place. Naming rule: every setting is
// the global g_ followed by its key exactly as parameters.xml spells it
// (g_MSFS_2020, g_RANDOM, g_lfolder0, g_parking_percentage); a push button is
// g_ followed by its label with blanks and dashes as '_' (g_Unblock, g_Re_read,
// g_Flush_static); a meta record is g_meta_ followed by its record name
// (g_meta_author, g_meta_MSFS). Keys are case-sensitive.
//
// All are objects with static storage duration, holding their defaults before
// main runs. The loader (settings/parameters_xml.h) fills them from the file.
#include "common/version.h"
#include "settings/parameter.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <regex>
#include <string_view>
#include <vector>

namespace skt {

// ---- Load list 1: plain switches ---------------------------------------------
extern BoolParameter g_RANDOM;

// ---- Load list 2: check boxes (stored), in load order -------------------------
extern CheckBoxParameter g_AEROWINX;
extern CheckBoxParameter g_MSFS_2020;
extern CheckBoxParameter g_CALLSIGN_OBJECTIDS;
extern CheckBoxParameter g_COLLISION_USER_AIR;
extern CheckBoxParameter g_COLLISION_USER_GND;
extern CheckBoxParameter g_COLLISION_LIVE_PARKED_GND;
extern CheckBoxParameter g_SUPPRESS_STUB;
extern CheckBoxParameter g_LOG;
extern CheckBoxParameter g_ALWAYS_ON_TOP;
extern CheckBoxParameter g_SCAN_LIVERIES;
extern CheckBoxParameter g_LIG_AUTOMATIC;
extern CheckBoxParameter g_LIG_PRIORITIZE;
extern CheckBoxParameter g_SCAN_AIRPORTS;
extern CheckBoxParameter g_LIGHT_AIRCRAFT;
extern CheckBoxParameter g_HELICOPTERS;
extern CheckBoxParameter g_HIGH_PERF_AIRCRAFT;
extern CheckBoxParameter g_NAV_LIGHTS_WHILE_PARKED;
extern CheckBoxParameter g_AUTO_RANGE;
extern CheckBoxParameter g_LEARN_SOFT;
extern CheckBoxParameter g_STRAIGHT_PBS_ONLY;
extern CheckBoxParameter g_PARK_SOFT;
extern CheckBoxParameter g_PARK_FAKE;
extern CheckBoxParameter g_WEEK;
extern CheckBoxParameter g_INITIAL_LOAD_ONLY;
extern CheckBoxParameter g_GUID_CHANGES;

// ---- Load list 3: plain integers ------------------------------------------------
extern IntParameter g_CUSTOM_PARKING_PERCENTAGE;
// The main window's position (read by the window before the loader runs).
extern IntParameter g_MAIN_WINDOW_X;
extern IntParameter g_MAIN_WINDOW_Y;
extern IntParameter g_LAST_EPOCH_TIME;
extern IntParameter g_HOLDING_THRESHOLD_METERS;
extern IntParameter g_MAX_HOLDING_MINUTES;

// ---- Load list 4: integers with an edit box -------------------------------------
extern IntEditParameter g_MATCHING_DEPTH;
extern IntEditParameter g_LATERAL_RANGE;
extern IntEditParameter g_MAX_FIT;  // no control is created; shown through g_MAX_FIT_FL
extern IntEditParameter g_AUTO_RANGE_ABOVE_HEIGHT;
extern IntEditParameter g_MAX_LIVE;
extern IntEditParameter g_AIRPORT_RANGE;
extern IntEditParameter g_AIRPORT_HEIGHT;
extern IntEditParameter g_CUSTOM_MAX_PARK;
extern IntEditParameter g_AI_PACKAGE_ORDER;

// ---- Load list 5: texts ------------------------------------------------------------
extern StringParameter g_PROGRAM_VERSION;
extern StringParameter g_MSFS_INSTALL_PATH;
extern StringParameter g_PORT_NUMBER;
extern StringParameter g_lfolder0;
extern StringParameter g_lfolder1;
extern StringParameter g_lfolder2;
extern StringParameter g_lfolder3;
extern StringParameter g_lfolder4;
extern StringParameter g_lfolder5;
extern StringParameter g_lfolder6;
extern StringParameter g_lfolder7;
extern StringParameter g_lfolder8;
extern StringParameter g_lfolder9;
extern StringParameter g_PROGRAM_INSTALL_PATH;
extern StringParameter g_MYSIMADDON24_VERSION;
extern StringParameter g_MSFS_2024_INSTALL_PATH;
extern StringEditParameter g_DESTINATION;  // last of list 5; the loader does not fill its box

// ---- Load list 6: texts with an edit box --------------------------------------------
extern StringEditParameter g_BLOCK_CALLSIGN;

// ---- Read from parameters.xml when the user put it there, never added to it ----------------
// The update server's address (https, or http to this computer); empty: none,
// and the update steps only log that. See settings/update_settings.h.
extern StringParameter g_UPDATE_SERVER;

// ---- Not stored in parameters.xml -------------------------------------------------------
extern IntEditParameter g_parking_percentage;  // kept per park-airport file
extern FloatEditParameter g_MAX_FIT_FL;        // hours; MAX_FIT x 0.5 + 0.5
extern StringEditParameter g_ALL_INSTALL_PATH;
extern StringEditParameter g_CALLSIGN_2_OBJECTID;

// The ten livery folders in scan order.
extern const std::array<StringParameter*, 10> g_liveryFolders;

// ---- Push buttons (never stored) -----------------------------------------------------------
extern ButtonParameter g_Unblock;       // "Unblock"
extern ButtonParameter g_Re_read;       // "Re-read"
extern ButtonParameter g_Flush_static;  // "Flush static"

// ---- Meta records of data files (not settings) ----------------------------------------------
extern StringParameter g_meta_author;
extern StringParameter g_meta_date;
extern StringParameter g_meta_version;
extern StringParameter g_meta_copyright;  // its default is the notice written into files
extern StringParameter g_meta_MSFS;

// ---- The six load lists, in load order (pointers; they own nothing) -------------------------
struct LoadLists {
    std::vector<BoolParameter*> plainSwitches;       // 1
    std::vector<CheckBoxParameter*> checkBoxes;      // 2
    std::vector<IntParameter*> plainIntegers;        // 3
    std::vector<IntEditParameter*> integerEdits;     // 4
    std::vector<StringParameter*> texts;             // 5
    std::vector<StringEditParameter*> textEdits;     // 6
};
LoadLists gf_loadLists();

// Every setting that owns a control (check boxes, edit boxes, buttons); lookup by id.
ParameterControl* gf_findParameterControl(std::uint16_t controlId);

// ---- Injection radius, set from LATERAL_RANGE (nm, and metres = nm x 1852) --------------------
extern std::atomic<double> g_injectionRadiusNm;  // 40.0 before loading
extern std::atomic<double> g_injectionRadiusM;   // 74080.0 before loading

// ---- Folder and file names ---------------------------------------------------------------------
// g_programVersion: common/version.h.
// Roaming application data joined with "Skytender", and parameters.xml in it.
// Empty folder (parameters.xml in the current folder) until gf_setAppDataFolder.
extern std::filesystem::path g_appDataFolder;
extern std::filesystem::path g_parametersPath;
// Sets g_appDataFolder and g_parametersPath (start-up, tests).
void gf_setAppDataFolder(const std::filesystem::path& folder);
// The roaming application-data folder of the user joined with "Skytender".
std::filesystem::path gf_defaultAppDataFolder();

// Relative to the program's folder.
extern const std::filesystem::path g_installerPath;          // install_new_version.exe
extern const std::filesystem::path g_airportsFolder;         // airports
extern const std::filesystem::path g_mySimaddonFolder;       // airports/my_simaddon
extern const std::filesystem::path g_versionJsonPath;        // version.json
extern const std::filesystem::path g_docsFolder;             // docs
extern const std::filesystem::path g_outputFolder;           // output
extern const std::filesystem::path g_outputInfoFolder;       // output/info
extern const std::filesystem::path g_outputErrorsFolder;     // output/errors
extern const std::filesystem::path g_learnedStockFolder;     // airports/learned/stock
extern const std::filesystem::path g_learnedSimaddonFolder;  // airports/learned/simaddon
extern const std::filesystem::path g_learnedThirdpartyFolder;  // airports/learned/thirdparty
extern const std::filesystem::path g_inputFolder;            // input
extern const std::filesystem::path g_myRegcodesFolder;       // input/my_regcodes
extern const std::filesystem::path g_aigRegcodesPath;        // input/AIG-regcodes.xml
extern const std::filesystem::path g_liveriesScannedPath;    // output/LiveriesScanned.xml
extern const std::filesystem::path g_callsign2ObjectIdPath;  // Callsign2ObjectId.txt
extern const std::filesystem::path g_myParkAirportsPath;     // airports/my_park_airports.txt
inline constexpr std::string_view g_communityFolderName = "Community";
inline constexpr std::string_view g_officialFolderName = "Official";
inline constexpr std::string_view g_official2024FolderName = "Official2024";
inline constexpr std::string_view g_realTrafficFolderName = "InsideSystems";
inline constexpr std::string_view g_tbloName = "TBLO";
inline constexpr std::string_view g_fsBaseName = "fs-base";
inline constexpr std::string_view g_airportsDatabaseName = "airports_msfs.xml";
extern const std::regex g_semicolonListRegex;  // [^;]+
extern const std::regex g_commaListRegex;      // [^,]+

// XML names of parameters.xml and of the meta section.
inline constexpr const char* kParametersElement = "parameters";
inline constexpr const char* kParameterElement = "parameter";
inline constexpr const char* kNameAttribute = "name";
inline constexpr const char* kValueAttribute = "value";
inline constexpr const char* kMetaElement = "meta";
inline constexpr const char* kInfoElement = "info";

}  // namespace skt

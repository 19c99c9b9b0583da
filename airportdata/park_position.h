#pragma once
// The stands of the current park airport. Live traffic reads and marks them
// (a live aircraft given a stand, parked there, or gone); the airport-file
// reader fills them and static parking plans with them. All on the service
// thread.
#include <string>
#include <vector>

namespace skt {

// One stand of the park airport.
struct ParkPosition {
    std::string id;               // the stand's name, shown in log lines
    std::vector<int> neighbours;  // numbers of the adjacent stands (overlapping circles)
    double latitude = 0.0;        // degrees
    double longitude = 0.0;       // degrees
    double heading = 0.0;         // radians
    double radiusNm = 0.0;        // nautical miles
    int number = 0;               // 1 .. count; 0 is never a stand's number
    bool cargoChanged = false;    // cargo was set by learning (with cargo)
    bool occupied = false;        // a live aircraft stands or is parking there
    bool cargo = false;           // cargo stand
};

// Stands of the current park airport, empty while no park-airport file is loaded.
extern std::vector<ParkPosition> g_stands;

}  // namespace skt

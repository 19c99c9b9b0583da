// The database as the traffic side and the user aircraft see it: what the
// aircraft records take from it, and the user aircraft's hooks filled at
// program start.
#include "aircraftdb/dbase_lookups.h"
#include "liveries_fixture.h"
#include "shell/control_links.h"
#include "shell/program_services.h"
#include "shell/run_services.h"
#include "simlink/user_aircraft.h"
#include "traffic/flight_records.h"
#include "traffic/traffic_links.h"

#include <gtest/gtest.h>

namespace skt::test {
namespace {

constexpr double kNmPerMetre = 0.0005399568034557236;

class DbaseServicesTest : public LiveriesTest {
protected:
    void TearDown() override {
        gf_setTrafficLinks({});
        gf_setControlLinks({});
        gf_setUserAircraftServices({});
        gf_setRunServices(nullptr);
        LiveriesTest::TearDown();
    }
};

TEST_F(DbaseServicesTest, AircraftRecordsGetCategoryAndHalfSpanFromTheDatabase) {
    gf_installProgramServices();
    placeDbase(standardDbase());
    ASSERT_TRUE(gf_readDbase());

    // The user's stand comes from the park airport's stands (none loaded here).
    ASSERT_TRUE(gf_userAircraftServices().nearestStandName);
    EXPECT_EQ(gf_userAircraftServices().nearestStandName({}), "");

    const std::tuple<const char*, int, double> cases[] = {
            {"B744", kCategoryHeavy, 64.4 * 0.5 * kNmPerMetre},
            {"CRJ7", kCategoryLarge, 35.8 * 0.5 * kNmPerMetre},  // Large average
            {"H60", kCategoryRotorcraft, 16.4 * 0.5 * kNmPerMetre},
            {"C25A", kCategoryBuzjets, 15.9 * 0.5 * kNmPerMetre},
            {"XXXX", kCategoryLight, 11.0 * 0.5 * kNmPerMetre},
    };
    for (const auto& [model, category, span] : cases) {
        FlightIdent ident;
        ident.model = model;
        const FlightData data = makeFlightData(std::move(ident));
        EXPECT_EQ(data.category, category) << model;
        EXPECT_DOUBLE_EQ(data.halfSpanNm, span) << model;
        EXPECT_EQ(data.flareTicks, g_flareTicks[static_cast<std::size_t>(category)]) << model;
    }

    const auto& services = gf_userAircraftServices();
    ASSERT_TRUE(services.halfWingSpanNm && services.maxHalfSpan && services.categoryName);
    EXPECT_DOUBLE_EQ(services.halfWingSpanNm("B738"), 35.8 * 0.5 * kNmPerMetre);
    EXPECT_DOUBLE_EQ(services.maxHalfSpan(), 64.8 * 0.5 * kNmPerMetre);
    EXPECT_EQ(services.categoryName("H60"), "Rotorcraft");
    EXPECT_EQ(services.categoryName("F16"), "HighPerf");
    EXPECT_EQ(services.categoryName(""), "Light");
}

}  // namespace
}  // namespace skt::test

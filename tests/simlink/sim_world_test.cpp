// The simulator link against the odd behaviour of a real simulator, played by
// the stand-in: object ids reused after a removal, refused creations, ATC ids
// that come empty, late or in other letters, helicopters, static CG values,
// terrain, the range limit; and no call at all without a usable link.
#include "tests/simlink/simlink_fixture.h"

#include <cmath>
#include <limits>

namespace skt::test {
namespace {

class SimWorldTest : public test::SimLinkTest {
protected:
    // Connected, the user at 50/8, one answer of the user aircraft taken.
    void connectAtTheUser() {
        connect();
        gf_standin("user position 50 8");
        answerUser();
    }
    // One creation sent and its ObjectAdded handled.
    void create(const char* tail, std::int32_t requestId, const char* title = "Standin_A320") {
        CreateRequest request = lf_creation(tail, requestId);
        request.liveryTitle = title;
        lf_queueCreateRequest(request);
        // The first frame sends the queued request. ObjectAdded follows two frames after the
        // creation, so two more frames and a settle are needed before the id is on the waiting
        // list.
        gf_standin("frame");
        settle();
        gf_standin("frame 2");
        settle();
    }
    void rangeReply() {
        gf_requestAircraftInRange();
        settle();
    }
    std::vector<SimEvent> takeEvents() {
        std::lock_guard lock(g_simEventMutex);
        return std::exchange(g_simEvents, {});
    }
    // Empties the queue of every kind, not only the one asked for: events of other kinds are
    // dropped, and a later call can't find them.
    std::vector<SimEvent> eventsOfKind(std::int32_t kind) {
        std::vector<SimEvent> found;
        for (const auto& e : takeEvents()) {
            if (e.kind == kind) found.push_back(e);
        }
        return found;
    }
};

// ---- Ids -------------------------------------------------------------------------------------

TEST_F(SimWorldTest, AnObjectRemovedBeforeItsFirstRangeReplyIsNoLongerWaitedFor) {
    connectAtTheUser();
    // Foreign aircraft beyond the radius never appear in a range reply.
    gf_standin("object 2600 55 8 3000 FAR1\nobject 2601 55.1 8 3000 FAR2");
    settle();
    // 5 degrees north of the user is 300 nm, while a range request reaches at most 200000 m, about
    // 108 nm. No reply can clear these two ids, so the removal has to.
    ASSERT_EQ(g_addedObjectIds.size(), 2u);
    gf_standin("remove_object 2600\nremove_object 2601");
    settle();
    EXPECT_TRUE(g_addedObjectIds.empty());
    EXPECT_EQ(eventsOfKind(OBJECT_REMOVED).size(), 2u);
}

TEST_F(SimWorldTest, AReusedObjectIdIsMatchedToItsNewCreation) {
    connectAtTheUser();
    // The removed object's id 2501 goes to the next creation. The second match must therefore
    // report request 10002 and keep nothing of 10001.
    gf_standin("ids reuse");
    create("FIRST1", 10001);
    rangeReply();
    ASSERT_EQ(eventsOfKind(LIVE_CREATED).size(), 1u);
    lf_queueRemoveObject(2501);
    for (int i = 0; i < 2; ++i) {  // the removal is sent, ObjectRemoved comes a frame later
        gf_standin("frame");
        settle();
    }
    ASSERT_EQ(eventsOfKind(OBJECT_REMOVED).size(), 1u);

    create("SECOND2", 10002);
    EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{2501}));  // the same id again, waited for once
    rangeReply();
    const auto created = eventsOfKind(LIVE_CREATED);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].objectId, 2501u);
    EXPECT_EQ(created[0].requestId, 10002);
}

// ---- Refusals -------------------------------------------------------------------------------

TEST_F(SimWorldTest, CreationsRefusedByTitleOrEveryNthComeBackAsCreateFailed) {
    connectAtTheUser();
    // Both rules work together, and a creation refused by title still counts towards every third
    // one: the second fails by title, the third and sixth by count, so 10002, 10003 and 10006 are
    // expected.
    gf_standin("refuse title Standin_Broken\nrefuse every 3");
    const std::pair<const char*, bool> creations[] = {
        {"Standin_A320", false}, {"Standin_Broken", true}, {"Standin_A320", true},  // the third
        {"Standin_A320", false}, {"Standin_A320", false}, {"Standin_A320", true},   // the sixth
    };
    std::vector<std::int32_t> refused, expected;
    for (std::size_t i = 0; i < std::size(creations); ++i) {
        const auto requestId = static_cast<std::int32_t>(10001 + i);
        create(fmt::format("T{}", i).c_str(), requestId, creations[i].first);
        if (creations[i].second) expected.push_back(requestId);
    }
    for (const auto& e : eventsOfKind(CREATE_FAILED)) refused.push_back(e.requestId);
    EXPECT_EQ(refused, expected);
    // Six creations less three refused; no range reply was asked for, so the other three still
    // wait for their match.
    EXPECT_EQ(g_pendingCallsigns.size(), 3u);
}

// ---- ATC ids --------------------------------------------------------------------------------

TEST_F(SimWorldTest, AtcIdsThatComeLateOrInOtherLettersStillMatch) {
    struct Case {
        const char* name;
        const char* setting;
        const char* tail;
        int emptyReplies;  // range replies before the match
    };
    const Case cases[] = {
        {"Exact", "atcid exact", "BAW12", 0},
        {"Late", "atcid late 2", "BAW12", 2},
        {"Upper", "atcid upper", "baw12", 0},
        {"Lower", "atcid lower", "BAW12", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case afresh, so the object is 2501 every time and no waiting id, event or
        // log line of the previous case counts.
        resetProgram();
        connectAtTheUser();
        gf_standin(c.setting);
        create(c.tail, 10007);
        // With "late 2" the first two replies match nothing and must leave the id waiting; the
        // third brings LIVE_CREATED.
        for (int i = 0; i < c.emptyReplies; ++i) {
            rangeReply();
            EXPECT_TRUE(eventsOfKind(LIVE_CREATED).empty());
            EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{2501}));  // still waited for
        }
        rangeReply();
        const auto created = eventsOfKind(LIVE_CREATED);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].requestId, 10007);
        EXPECT_TRUE(g_addedObjectIds.empty());
        EXPECT_TRUE(g_pendingCallsigns.empty());
        EXPECT_FALSE(logHas("just created, but not by"));
    }
}

TEST_F(SimWorldTest, AnObjectWithoutAtcIdWaitsUntilItIsRemoved) {
    connectAtTheUser();
    gf_standin("atcid empty");
    create("QUIET1", 10008);
    // An empty ATC id is neither a match nor a sign of a foreign object, so three replies in a row
    // leave the id waiting and log nothing.
    for (int i = 0; i < 3; ++i) rangeReply();
    EXPECT_TRUE(eventsOfKind(LIVE_CREATED).empty());
    EXPECT_TRUE(eventsOfKind(GROUND_DATA).empty());
    EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{2501}));
    EXPECT_FALSE(logHas("just created, but not by"));
    gf_standin("remove_object 2501");
    settle();
    EXPECT_TRUE(g_addedObjectIds.empty());
}

// ---- Helicopters ------------------------------------------------------------------------------

TEST_F(SimWorldTest, AHelicopterIsMatchedLikeAnAircraft) {
    connectAtTheUser();
    gf_standin("helicopter Standin_H145");
    create("HELI1", 10009, "Standin_H145");
    EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{2501}));
    gf_markStandinTrace();
    rangeReply();
    std::vector<std::string> types;
    // Word 4 of the traced call is the object type. One range request makes two calls, 2 for
    // aircraft and 3 for helicopters, and the object must still be reported just once.
    for (const auto& c : calls("RequestDataOnSimObjectType")) types.push_back(c.at(4));
    EXPECT_EQ(types, (std::vector<std::string>{"2", "3"}));
    const auto created = eventsOfKind(LIVE_CREATED);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].objectId, 2501u);
    EXPECT_EQ(created[0].requestId, 10009);
}

// ---- Static CG and terrain ---------------------------------------------------------------------

TEST_F(SimWorldTest, StaticCgComesPerTitleAlsoWhenItIsWrong) {
    connectAtTheUser();
    gf_standin("cg 0.5 0.05 Standin_Bad Livery");
    create("GOOD1", 10010);
    create("BAD1", 10011, "Standin_Bad Livery");
    rangeReply();
    takeEvents();
    for (const DWORD id : {2501u, 2502u}) {
        std::lock_guard lock(g_simConnectMutex);
        ASSERT_EQ(g_sc.RequestDataOnSimObject(gf_usableSimConnect(), REQ_STATIC_CG, DEF_STATIC_CG, id,
                                              SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0),
                  S_OK);
    }
    settle();
    const auto cg = eventsOfKind(STATIC_CG);
    ASSERT_EQ(cg.size(), 2u);
    EXPECT_EQ(cg[0].objectId, 2501u);
    EXPECT_DOUBLE_EQ(cg[0].value1, 9.5);
    EXPECT_DOUBLE_EQ(cg[0].value2, 0.01);
    EXPECT_EQ(cg[1].objectId, 2502u);
    EXPECT_DOUBLE_EQ(cg[1].value1, 0.5);
    EXPECT_DOUBLE_EQ(cg[1].value2, 0.05);
}

TEST_F(SimWorldTest, GroundDataFollowsTheTerrainUnderEachAircraft) {
    connectAtTheUser();
    // 100 ft, rising 600 ft per nm to the north of 50/8; a 300 ft hill at 50/8.05.
    gf_standin("ground 100\nterrain slope 50 8 600 0\nterrain hill 50 8.05 1 300\n"
               "object 2600 50.01 8 2000 NORTH1\nobject 2601 50 8.05 1000 HILL1");
    settle();
    rangeReply();  // the first reply of the foreign objects: "just created, but not by"
    takeEvents();
    rangeReply();
    std::map<std::uint32_t, SimEvent> ground;
    for (const auto& e : eventsOfKind(GROUND_DATA)) ground[e.objectId] = e;
    ASSERT_EQ(ground.size(), 2u);
    // The 100 ft base plus 0.6 nm at 600 ft per nm is 460, and 2000 less 460 leaves 1540 above the
    // ground. The hill gives 100 plus 300, so 400 and 600.
    EXPECT_NEAR(ground[2600].value1, 460.0, 1e-6);   // 0.6 nm north
    EXPECT_NEAR(ground[2600].value2, 1540.0, 1e-6);
    EXPECT_NEAR(ground[2601].value1, 400.0, 1e-6);   // on the hill's top
    EXPECT_NEAR(ground[2601].value2, 600.0, 1e-6);
    gf_markStandinTrace();
    gf_standin("terrain flat\nreport ground 50.01 8");
    EXPECT_EQ(calls("ground").at(0), (std::vector<std::string>{"ground", "50.010000", "8.000000", "100.0"}));
}

// ---- The range limit ------------------------------------------------------------------------------

TEST_F(SimWorldTest, TheRangeRadiusNeverExceedsTheSimulatorsLimit) {
    // Fractions are cut off, values above 200000 are capped, and negative or NaN input gives 0.
    // The bounds must come before the conversion, because C++ leaves converting -5.0, 1e300 or NaN
    // to an unsigned integer undefined.
    const struct {
        double metres;
        DWORD radius;
    } cases[] = {{74080.0, 74080}, {185200.4, 185200}, {200000.0, 200000}, {463000.0, 200000}, {1e300, 200000},
                 {0.0, 0},         {-5.0, 0},          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(gf_rangeRadiusMeters(c.metres), c.radius) << c.metres;

    connectAtTheUser();
    const double saved = g_injectionRadiusM.load();
    // This is 463000 m, beyond the limit. The old value is put back right after the reply, because
    // the radius is a global that outlives this test.
    g_injectionRadiusM = 250 * 1852.0;
    gf_markStandinTrace();
    rangeReply();
    g_injectionRadiusM = saved;
    for (const auto& c : calls("RequestDataOnSimObjectType")) EXPECT_EQ(c.at(3), "200000");
    EXPECT_TRUE(calls("fault").empty());

    // The stand-in refuses a larger radius as the simulator does.
    gf_markStandinTrace();
    {
        std::lock_guard lock(g_simConnectMutex);
        // Goes past gf_rangeRadiusMeters with one metre too many. The refusal is read from an
        // exception message and not from the call's result, so settle must run before the checks.
        g_sc.RequestDataOnSimObjectType(gf_usableSimConnect(), REQ_NEARBY_AIRCRAFT, DEF_NEARBY_AIRCRAFT, 200001,
                                        SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    }
    settle();
    ASSERT_EQ(calls("exception").size(), 1u);
    EXPECT_EQ(calls("exception")[0].at(1), "31");
    const auto dispatched = calls("dispatch");
    EXPECT_TRUE(std::none_of(dispatched.begin(), dispatched.end(),
                             [](const auto& w) { return w.at(1) == "9"; }));  // no range answer
}

// ---- No link, no call -------------------------------------------------------------------------------

TEST_F(SimWorldTest, NoCallIsMadeWhileTheHandleIsNullOrTheLinkFailed) {
    // Not connected: the handle is null.
    gf_markStandinTrace();
    // Without connect the handle is null, and these four must return without a call, a counted
    // error or a stop.
    gf_requestUserAircraft();
    gf_requestUserTitleAndModel();
    gf_requestAircraftInRange();
    lf_releaseAiControl(2600);
    gf_standin("report objects");
    for (const auto& line : gf_standinTrace()) {
        const auto w = lf_words(line);
        // Only ctl, ack and object lines may appear, as the report command brings them; a traced
        // SimConnect call would start with its own name.
        EXPECT_TRUE(w.empty() || w[0] == "ctl" || w[0] == "ack" || w[0] == "object") << line;
    }
    EXPECT_EQ(g_requestErrorCount.load(), 0);
    EXPECT_TRUE(stops().empty());

    // Connected, but the link has failed.
    connectAtTheUser();
    gf_standin("object 2600 50.01 8.01 2000 FOREIGN");
    settle();
    // The handle is set here, so this flag alone has to hold the calls back. The trace is marked
    // afterwards, because connecting makes calls of its own.
    g_simConnectFailed = true;
    gf_markStandinTrace();
    gf_requestUserAircraft();
    gf_requestUserTitleAndModel();
    gf_requestAircraftInRange();
    lf_releaseAiControl(2600);
    gf_standin("frame");
    settle();
    for (const char* call : {"RequestDataOnSimObject", "RequestDataOnSimObjectType", "AIReleaseControl"}) {
        EXPECT_TRUE(calls(call).empty()) << call;
    }
}

// ---- Logs of the stand-in ---------------------------------------------------------------------------

// A measurement turns the calls' trace lines off: the calls still work, the
// reports still trace, and "on" brings the call lines back.
TEST_F(SimWorldTest, CallTracesCanBeTurnedOffForAMeasurement) {
    connectAtTheUser();
    gf_standin("trace calls off");
    gf_markStandinTrace();
    create("TRC1", 10101);
    rangeReply();
    EXPECT_TRUE(calls("AICreateNonATCAircraft").empty());
    const auto created = eventsOfKind(LIVE_CREATED);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].requestId, 10101);
    gf_standin("report objects");
    EXPECT_FALSE(calls("object").empty());
    gf_standin("trace calls on");
    gf_requestAircraftInRange();
    // Counted since the mark made while tracing was off: the range reply in between made its calls
    // too, so a total of 2 also shows that those left no trace.
    EXPECT_EQ(calls("RequestDataOnSimObjectType").size(), 2u);  // aircraft and helicopters
}

TEST_F(SimWorldTest, EveryObjectKeepsATimeStampedLog) {
    connectAtTheUser();
    gf_standin("framerate 50 60");  // a frame is 20 ms of the world clock
    create("LOGGED1", 10012);
    rangeReply();
    // One more frame after the match, so that the release and the events that follow from it are
    // sent and logged.
    gf_standin("frame");
    settle();
    gf_markStandinTrace();
    gf_standin("report log 2501");
    const auto line = calls("log").at(0);
    ASSERT_GE(line.size(), 7u);
    EXPECT_EQ(line[1], "2501");
    std::vector<std::string> what;
    std::vector<double> stamps;
    // Words 0 and 1 are "log" and the object id; from word 2 on, each is a time in ms, a colon and
    // what happened.
    for (std::size_t i = 2; i < line.size(); ++i) {
        const auto colon = line[i].find(':');
        stamps.push_back(std::stod(line[i].substr(0, colon)));
        what.push_back(line[i].substr(colon + 1));
    }
    EXPECT_EQ(what, (std::vector<std::string>{"created", "added", "release", "ev214=1", "ev215=1", "ev216=1"}));
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    EXPECT_NEAR(stamps[1] - stamps[0], 40.0, 1e-6);  // ObjectAdded two frames after the creation
}

}  // namespace
}  // namespace skt::test

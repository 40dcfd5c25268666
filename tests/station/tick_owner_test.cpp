/*
 * Tests the station's tick owner, which keeps one tick handler attached at a time and sets its
 * timer interval from that handler. Suspensions nest and restore the timer and the attached
 * handler when the outer one ends. A tick is skipped while a port transaction is open or another
 * tick is still running. Each Station also owns its own configuration and ticks, with none shared.
 */
#include <gtest/gtest.h>

#include "station/station.h"

namespace bp {
namespace {

TEST(TickOwner, OneHandlerAttachedWithItsPeriodAndSuspensionsNest) {
    Station station;
    TickOwner& ticks = station.ticks;
    int connection = 0;
    int monitor = 0;
    ticks.setHandler(TickHandler::Connection, [&] { ++connection; });
    ticks.setHandler(TickHandler::Monitor, [&] { ++monitor; });

    EXPECT_FALSE(ticks.running());
    ticks.attach(TickHandler::Connection);
    EXPECT_TRUE(ticks.running());
    EXPECT_EQ(ticks.interval(), 500);
    EXPECT_TRUE(ticks.tick());
    // Attaching Monitor replaces Connection, so the interval changes from Connection's 500 to
    // Monitor's 250. Both handlers ran exactly once, one per tick.
    ticks.attach(TickHandler::Monitor);
    EXPECT_EQ(ticks.interval(), 250);
    EXPECT_TRUE(ticks.tick());
    EXPECT_EQ(connection, 1);
    EXPECT_EQ(monitor, 1);

    {
        TickSuspension outer(ticks);
        { TickSuspension inner(ticks); }
        // Ending the inner suspension does not resume the timer. Only when the outer one ends does
        // running() turn true again, and the handler attached before stays attached.
        EXPECT_FALSE(ticks.running());
        EXPECT_FALSE(ticks.tick());
    }
    EXPECT_TRUE(ticks.running());
    EXPECT_EQ(ticks.attached(), TickHandler::Monitor);

    // A calibration tick without a handler runs nothing; None stops the timer.
    ticks.attach(TickHandler::Calibration);
    EXPECT_FALSE(ticks.tick());
    ticks.attach(TickHandler::None);
    EXPECT_FALSE(ticks.running());
}

TEST(TickOwner, SkipsWhileATransactionHoldsThePortOrATickRuns) {
    Station station;
    int runs = 0;
    station.ticks.setHandler(TickHandler::Connection, [&] {
        ++runs;
        // Events processed in the middle of an exchange may fire the timer again.
        EXPECT_FALSE(station.ticks.tick());
    });
    station.ticks.attach(TickHandler::Connection);
    {
        PortTransaction transaction(station.port);
        // While the transaction holds the port, tick() returns false and does not call the
        // handler. Inside the handler, a re-entrant tick also returns false, so runs stays at 1.
        EXPECT_FALSE(station.ticks.tick());
    }
    EXPECT_TRUE(station.ticks.tick());
    EXPECT_EQ(runs, 1);
}

TEST(Station, TwoStationsAreIndependent) {
    Station a;
    Station b;
    a.configuration.AdapterProps.AdapterID = QStringLiteral("A-1");
    a.ticks.attach(TickHandler::Connection);
    EXPECT_TRUE(b.configuration.AdapterProps.AdapterID.isEmpty());
    EXPECT_EQ(b.ticks.attached(), TickHandler::None);
}

}  // namespace
}  // namespace bp

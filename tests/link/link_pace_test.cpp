// The gap the fast exchange keeps between a reply and the next frame.
#include <gtest/gtest.h>

#include "link/link_mb.h"

namespace {

TEST(LinkPace, GapIsThreeAndAHalfCharactersAtTheLineSpeedAndNeverBelowTheMinimum) {
  struct Case { TLink_mb::TMode_io mode; int baud; int databits; char parity; int stopbits; int minGap; int gapMs; };
  const Case cases[] = {
      {TLink_mb::ioTcp, 9600, 8, 'E', 2, 2, 0},        // over TCP: at once
      {TLink_mb::ioNormal, 9600, 8, 'E', 2, 2, 5},     // 3.5 x 12 bits at 9600: 4.4 ms
      {TLink_mb::ioNormal, 9600, 8, 'N', 0, 2, 4},     // 3.5 x 10 bits: 3.6 ms
      {TLink_mb::ioNormal, 1200, 8, 'E', 2, 2, 35},    // a slow line: 35 ms
      {TLink_mb::ioNormal, 115200, 8, 'E', 2, 2, 2},   // 0.4 ms: the minimum holds
      {TLink_mb::ioEvents, 115200, 8, 'E', 2, 10, 10}, // a larger minimum
      {TLink_mb::ioNormal, 115200, 8, 'E', 2, 0, 1},   // no minimum: whole milliseconds, rounded up
  };
  for (const Case& c : cases) {
    TLink_mb link;
    link.Mode_io = c.mode;
    link.Baud = c.baud;
    link.Databits = c.databits;
    link.Parity = c.parity;
    link.Stopbits = c.stopbits;
    link.setMinGapMs(c.minGap);
    EXPECT_EQ(link.lineGapMs(), c.gapMs) << c.baud << " " << c.parity << " min " << c.minGap;
  }
  TLink_mb link;
  EXPECT_FALSE(link.tickExchange()) << "the fast exchange is the default";
  EXPECT_EQ(link.minGapMs(), 2);
}

}  // namespace

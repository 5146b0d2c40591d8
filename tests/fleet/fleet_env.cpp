// The private PostgreSQL server of the fleet tests: started once for the
// test program, stopped at its end. A server that does not start fails
// every test that needs it, loudly.
#include <gtest/gtest.h>

#include "pg_cluster.h"

namespace pgtest {

Cluster& cluster() {
  static Cluster c;
  return c;
}

namespace {

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!cluster().start()) FAIL() << "the private PostgreSQL server did not start: " << cluster().error().toStdString();
  }
  void TearDown() override { cluster().stop(); }
};

::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

}  // namespace pgtest

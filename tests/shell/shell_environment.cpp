/*
 * Registers a gtest environment during static initialisation, whose set-up starts the shared
 * application object.
 */
#include "tests/shell/shell_environment.h"

#include <gtest/gtest.h>

namespace shelltest {

UnpackApp app;

namespace {

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        app.Start(GetModuleHandleA(nullptr), "", SW_SHOWNORMAL);
        app.InitApplication();
    }
};
// googletest takes ownership of the environment and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

}  // namespace shelltest

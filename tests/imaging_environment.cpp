// Every test program that converts files runs with the start-up
// registrations in place, as the program does.
#include <gtest/gtest.h>

#include <memory>

#include "app/imaging_session.h"

namespace {

class TImagingEnvironment : public testing::Environment {
public:
    void SetUp() override { FSession = std::make_unique<TImagingSession>(); }
    void TearDown() override { FSession.reset(); }

private:
    std::unique_ptr<TImagingSession> FSession;
};

[[maybe_unused]] testing::Environment* const Registered = testing::AddGlobalTestEnvironment(new TImagingEnvironment);

}  // namespace

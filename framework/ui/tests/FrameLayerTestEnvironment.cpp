// The frame tests' start-up: the frame layer registers its readers once
// for the whole run, as the program's start-up does. A test that replaces
// or clears one of them registers the layer again before it ends.
#include "framework/ui/VFrame.h"

#include <gtest/gtest.h>

namespace {

class FrameLayerEnvironment : public testing::Environment {
public:
    void SetUp() override { RegisterFrameLayerHooks(); }
};

// GoogleTest owns and deletes the environment.
testing::Environment* const gFrameLayerEnvironment = testing::AddGlobalTestEnvironment(new FrameLayerEnvironment);

} // namespace

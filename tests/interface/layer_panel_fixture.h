// The layer buttons of the right-hand column driven through the real tick,
// on a small animation: the panel's own state is reset around each test.
#pragma once
#include "interface/layer_panel.h"
#include "tests/functions/frame_fixture.h"

namespace layertest {

struct LayerPanelFixture : frametest::FrameFixture {
    void SetUp() override {
        FrameFixture::SetUp();
        ResetLayerPanel();
    }
    void TearDown() override {
        for (auto& k : keyState)
            k = 0;
        ResetLayerPanel();
        FrameFixture::TearDown();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }
    i32 W() const { return i32(screenWidth); }
};

} // namespace layertest

/*
 * Runs a headless engine frame by frame and checks how sound follows it. One test follows audio
 * sources through a scene: they start, one ends with its clip, and a scene change clears them. The
 * other plugs in a recording device and checks which stop and start requests reach it as the
 * window loses and regains focus. In both, input or scene requests are made first and
 * engine.frame() runs before the result is read.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/runtime/engine.h"
#include "tests/support/quiet_engine.h"

namespace vollary {
namespace {

using test::quietOptions;

TEST(AudioInTheFrameLoop, SourcesStartOnAwakeEndWithTheirClipAndDumpPerScene) {
    Engine engine(quietOptions());
    // Set by the scene builder when openScene runs it. The components belong to the scene's world,
    // so neither pointer is used after loadScene.
    AudioSource* crash = nullptr;
    AudioSource* music = nullptr;
    engine.addScene({"Menu", [&](Engine& e) {
                         auto& m = e.world().create("Music").addComponent<AudioSource>();
                         m.clip = kClipMenuMusic;
                         m.loop = true;
                         m.playOnAwake = true;
                         music = &m;
                         auto& c = e.world().create("Sounds").addComponent<AudioSource>();
                         c.clip = kClipCrash;
                         crash = &c;
                     }});
    engine.addScene({"Empty", [](Engine&) {}});
    ASSERT_TRUE(engine.openScene("Menu"));
    EXPECT_TRUE(music->isPlaying());
    crash->play();
    // The cast drops the fraction and the 2 extra frames cover it: a 0.51 s clip gives 30 + 2 = 32
    // frames.
    const int frames = static_cast<int>(engine.audio().clipDuration(kClipCrash) * 60.f) + 2;
    for (int i = 0; i < frames; ++i) engine.frame(1.f / 60.f);
    EXPECT_FALSE(crash->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(engine.audio().dump(), Json::parse(R"([
        {"object": "Music", "plays": 1, "playing": true, "muted": false},
        {"object": "Sounds", "plays": 1, "playing": false, "muted": false}
    ])"));
    engine.loadScene("Empty");
    engine.frame(1.f / 60.f);
    EXPECT_EQ(engine.audio().dump(), Json::array());
    EXPECT_FALSE(engine.audio().deviceOpen()) << "the headless engine never opens a device";
}

}  // namespace
}  // namespace vollary

namespace vollary {
namespace {

// Records what the engine asks of the sound card.
class HoldableDevice : public AudioDevice {
public:
    // The log is held by reference so the test can still read it after giving the device away; the
    // vector has to outlive the device.
    explicit HoldableDevice(std::vector<bool>& calls) : calls_(calls) {}
    bool open(int, MixFn, std::string&) override { return true; }
    void close() override {}
    bool pullsAudio() const override { return true; }
    const char* name() const override { return "holdable"; }
    void setSuspended(bool s) override { calls_.push_back(s); }

private:
    std::vector<bool>& calls_;
};

TEST(AudioInTheFrameLoop, TheDeviceStopsWhileThePlayerLooksAwayAndAStopBeforeOpeningHolds) {
    Engine engine(quietOptions());
    engine.addScene({"Empty", [](Engine&) {}});
    ASSERT_TRUE(engine.openScene("Empty"));
    std::vector<bool> calls;
    // Lost before the device opens (the first frame of a window that starts behind another one).
    engine.input().focus(false);
    engine.frame(1.f / 60.f);
    EXPECT_TRUE(engine.audio().suspended());
    ASSERT_TRUE(engine.audio().openDevice(std::make_unique<HoldableDevice>(calls)));
    EXPECT_EQ(calls, std::vector<bool>{true}) << "a device opened while away starts stopped";
    engine.input().focus(false);  // lost again: nothing new
    engine.frame(1.f / 60.f);
    engine.input().focus(true);
    engine.frame(1.f / 60.f);
    EXPECT_FALSE(engine.audio().suspended());
    engine.input().focus(false);
    engine.input().focus(true);  // away and back within one frame ends up playing
    engine.frame(1.f / 60.f);
    // The repeated loss added nothing, the return added false, and the loss and return within one
    // frame added nothing.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(engine.audio().suspended());
    // calls is declared after engine and so is destroyed before it; closing here ends the device's
    // use of the log first.
    engine.audio().closeDevice();
}

}  // namespace
}  // namespace vollary

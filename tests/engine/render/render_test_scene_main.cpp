// Draws a small known scene in a window and saves a screenshot: an orange box in the middle under
// a sun, a sky from deep blue to pale, a green ground plane below, a white text at the top left.
// Usage: render_test_scene <out.png> [width height frames]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gui/gui.h"
#include "engine/overlay/overlay.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/window_app.h"
#include "engine/runtime/engine.h"
#include "tests/support/quiet_engine.h"

using namespace vollary;

// The X and GL libraries keep a few allocations until exit; they are not ours to free.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {
// A window with one magenta button near the bottom left.
class TestMenu : public Component {
public:
    void onGui() override {
        Gui& gui = engine().gui();
        // A copy, so the changes below stay with this button and leave the skin as it is.
        GuiStyle style = gui.defaultSkin().button;
        style.setBackgrounds(Image::solid("Magenta", 4, 4, {1, 0, 1, 1}), Image::solid("Magenta", 4, 4, {1, 0, 1, 1}));
        // The other states look like the normal one, so the picture does not depend on where the
        // pointer happens to be.
        style.hover = style.normal;
        style.active = style.normal;
        style.fontSize = 24;
        // Stretching both ways makes the button fill its window, whatever the size of its text.
        style.stretchWidth = true;
        style.stretchHeight = true;
        // Measured from the top left: in a 640 by 360 picture, x from 20 to 220 and y from 250 to
        // 300, which is about 0.69 to 0.83 of the height.
        gui.window(0, GuiRect{20, 250, 200, 50}, [&](int) { gui.button("Play", style); });
    }
    VOLLARY_COMPONENT(TestMenu)
};
}  // namespace

int main(int argc, char** argv) {
    markProcessStart();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [width height frames]\n", argv[0]);
        return 2;
    }
    WindowOptions w;
    w.screenshotPath = argv[1];
    // A width alone is ignored; the size changes only when both numbers are given. `atoi` turns
    // text that is no number into 0.
    if (argc >= 4) {
        w.width = std::atoi(argv[2]);
        w.height = std::atoi(argv[3]);
    }
    // The frame count is the fourth argument, so it can be given only together with a size.
    w.frames = argc >= 5 ? std::atoi(argv[4]) : 3;

    Engine::Options o = test::quietOptions();
    Engine engine(std::move(o));
    // The scene is registered under its name first, as `openScene` below looks it up by that name.
    // The builder captures nothing and reaches the world through the engine passed in.
    engine.addScene(
        {"RenderTest", [](Engine& e) {
             World& world = e.world();
             auto& cam = world.create("Main Camera");
             // The same height as the box, which puts the box in the middle of the picture.
             cam.setPosition({0, 1, -10});
             cam.addComponent<Camera>();
             auto& env = world.create("Environment").addComponent<Environment>();
             env.skyTop = {0.15f, 0.35f, 0.80f, 1};
             env.skyHorizon = {0.80f, 0.88f, 0.96f, 1};
             // Fog takes the colour of the horizon, so the ground fades into the sky. Its far edge
             // is 210 from the camera, past the end of the fog at 200, and so does not show as a
             // line.
             env.fogColour = env.skyHorizon;
             env.fogStart = 60;
             env.fogEnd = 200;
             auto& sun = world.create("Sun");
             sun.setEulerAngles({50, -30, 0});
             sun.addComponent<Light>(LightType::Directional, Colour(1.f, 0.96f, 0.9f, 1.f), 1.f);
             auto& lamp = world.create("Lamp");
             lamp.setPosition({-2, 2, -2});
             lamp.addComponent<Light>(LightType::Point, Colour(1.f, 0.8f, 0.5f, 1.f), 0.6f, 8.f);
             auto& box = world.create("Box");
             // 2.5 high around y = 1, so it spans -0.25 to 2.25 and floats above the ground at -1.
             box.setPosition({0, 1, 0});
             box.setEulerAngles({0, 30, 0});
             box.addComponent<MeshRenderer>(Mesh::box({2.5f, 2.5f, 2.5f}), Material("Orange", {0.95f, 0.5f, 0.1f, 1}));
             auto& ground = world.create("Ground");
             ground.setPosition({0, -1, 0});
             Material grass("Grass", {0.35f, 0.7f, 0.3f, 1});
             grass.texture = Texture::checker("Tiles", 64, 2, {1, 1, 1, 1}, {0.85f, 0.9f, 0.85f, 1});
             // 400 units divided by 20 repeats: the texture covers 20 units each time.
             grass.tiling = {20, 20};
             ground.addComponent<MeshRenderer>(Mesh::plane({400, 400}), grass);
             auto& sparks = world.create("Sparks");
             sparks.setPosition({3.5f, 0, 0});
             sparks.addComponent<ParticleSystem>();
             auto& label = world.create("Label");
             // Overlay positions are fractions of the window with y counted from the bottom, so
             // 0.98 is near the top.
             label.setPosition({0.02f, 0.98f, 0});
             auto& t = label.addComponent<TextOverlay>();
             t.text = "Vollary";
             t.fontSize = 48;
             auto& big = world.create("Big");
             // 0.62 from the bottom is 0.38 from the top, where the screenshot test begins to look
             // for the big letter.
             big.setPosition({0.72f, 0.62f, 0});
             auto& b = big.addComponent<TextOverlay>();
             b.text = "W";
             b.fontSize = 200;
             world.create("Menu").addComponent<TestMenu>();
         }});
    engine.openScene("RenderTest");
    // The result becomes the exit code, by which a calling test can tell a missing display from a
    // drawn picture.
    return runWindowed(engine, w);
}

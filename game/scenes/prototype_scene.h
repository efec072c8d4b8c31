#pragma once
// The scene "Prototype": the early flight on energy levels, with the space-key light toggle, the
// parallax background that grows while lit, the camera in its zoom mode and the input readouts.
// It stands outside the game's scene list, so the list and its indices stay as they are.
namespace vollary {

class Engine;

inline constexpr const char* kPrototypeSceneName = "Prototype";

void buildPrototypeScene(Engine& engine);

}  // namespace vollary

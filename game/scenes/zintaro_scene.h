#pragma once
// The arcade scene "Zintaro": the bird, the endless stream of tube segments, the light switch with
// its battery, the camera, the pause broadcaster and the ranking client.
namespace vollary {

class Engine;

void buildZintaroScene(Engine& engine);

}  // namespace vollary

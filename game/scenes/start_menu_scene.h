#pragma once
// The start scene "StartMenu": the menu with its skins, level list and pictures, the help picture,
// the drifting camera, the menu music, the spinning bird and the ranking client.
namespace vollary {

class Engine;

void buildStartMenuScene(Engine& engine);

}  // namespace vollary
